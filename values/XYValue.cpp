#include "values/XYValue.h"

#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"
#include "values/NumberTokens.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/GeometryValueInterfaces.h"

namespace kavo {

template <class Kind>
HRESULT XYValue<Kind>::Empty()
{
    x_ = 0;
    y_ = 0;
    return GPValue::Empty();
}

template <class Kind>
HRESULT XYValue<Kind>::GetAsText(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    *text = nullptr;
    if (EmptyFlag())
        return CopyToBstr(L"", text);
    return Boundary([&] { return CopyToBstr(NumbersText({x_, y_}), text); });
}

template <class Kind>
HRESULT XYValue<Kind>::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, 1, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    double x = 0;
    double y = 0;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, x)) || FAILED(OxStreamRead(stream, y)));
    x_ = x;
    y_ = y;
    return LoadComplete();
}

template <class Kind>
HRESULT XYValue<Kind>::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteStreamVersion(stream, 1));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, x_)) || FAILED(OxStreamWrite(stream, y_)));
    return SaveComplete(clearDirty);
}

template <class Kind>
HRESULT XYValue<Kind>::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(SetXmlType(data, xmlType_));
    RETURN_IF_FAILED(GPValue::Serialize(data));
    if (EmptyFlag())
        return S_OK;
    RETURN_IF_FAILED(XmlWriteDouble(data, L"X", x_));
    return XmlWriteDouble(data, L"Y", y_);
}

template <class Kind>
HRESULT XYValue<Kind>::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    GPValue::Deserialize(data);
    if (EmptyFlag())
        return S_OK;
    RETURN_HR_IF(E_FAIL, XmlReadDouble(data, L"X", x_) != S_OK);
    RETURN_HR_IF(E_FAIL, XmlReadDouble(data, L"Y", y_) != S_OK);
    return S_OK;
}

template <class Kind>
HRESULT XYValue<Kind>::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto other = QueryAs<Kind>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    double x = 0;
    double y = 0;
    RETURN_IF_FAILED(other->get_X(&x));
    RETURN_IF_FAILED(other->get_Y(&y));
    x_ = x;
    y_ = y;
    return GPValue::Assign(source);
}

template <class Kind>
HRESULT XYValue<Kind>::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    RETURN_HR_IF_NULL(E_POINTER, other);
    auto pair = QueryAs<Kind>(other);
    if (!pair)
        return S_OK;
    double x = 0;
    double y = 0;
    RETURN_IF_FAILED(pair->get_X(&x));
    if (x != x_)
        return S_OK;
    RETURN_IF_FAILED(pair->get_Y(&y));
    if (y != y_)
        return S_OK;
    return GPValue::IsEqual(other, equal);
}

template class XYValue<IGPPoint>;
template class XYValue<IGPCellSizeXY>;

} // namespace kavo
