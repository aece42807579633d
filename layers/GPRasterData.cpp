#include "layers/GPRasterData.h"

#include "com/errors.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

namespace kavo {
namespace {

constexpr kavoTerrixVersion kSupportedFrom = 2;

} // namespace

HRESULT GPRasterData::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = data_ ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT GPRasterData::Empty()
{
    data_.reset();
    return GPValue::Empty();
}

HRESULT GPRasterData::GetAsText(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    return CopyToBstr(L"", text);
}

HRESULT GPRasterData::SetAsText(BSTR, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    return Empty();
}

HRESULT GPRasterData::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(SetXmlType(data, Identity.name));
    RETURN_IF_FAILED(GPValue::Serialize(data));
    if (EmptyFlag())
        return S_OK;
    if (data_)
        RETURN_IF_FAILED(XmlWriteObject(data, L"Data", data_.get()));
    return XmlWriteString(data, L"Format", format_);
}

HRESULT GPRasterData::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(RecordValue::Deserialize(data));
    if (EmptyFlag())
        data_.reset();
    return S_OK;
}

HRESULT GPRasterData::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(kSupportedFrom, version, supported);
}

HRESULT GPRasterData::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplaceWithText(this, replacement);
}

} // namespace kavo
