#include "dataelements/DataElementDomain.h"

#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"

namespace kavo {

int DataElementDomain::Find(std::wstring_view name) const noexcept
{
    if (name.empty())
        return -1;
    for (std::size_t i = 0; i < types_.size(); ++i)
        if (String(types_[i]).EqualsNoCase(name))
            return static_cast<int>(i);
    return -1;
}

HRESULT DataElementDomain::get_TypeCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = static_cast<LONG>(types_.size());
    return S_OK;
}

HRESULT DataElementDomain::get_TypeName(LONG index, BSTR* name)
{
    CLEAR_OUT_OR_RETURN(name);
    RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= types_.size());
    return CopyToBstr(types_[static_cast<std::size_t>(index)], name);
}

HRESULT DataElementDomain::AddType(BSTR name)
{
    return Boundary([&] {
        SetChanged();
        if (Find(BstrView(name)) < 0)
            types_.emplace_back(BstrView(name));
        return S_OK;
    });
}

HRESULT DataElementDomain::RemoveType(BSTR name)
{
    SetChanged();
    if (const int found = Find(BstrView(name)); found >= 0)
        types_.erase(types_.begin() + found);
    return S_OK;
}

HRESULT DataElementDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPMessage> created;
        RETURN_IF_FAILED(NewPlainMessage(created));
        auto code = created.query<IGPMessageCode>();
        RETURN_HR_IF_NULL(E_FAIL, code);
        ComPtr<IGPValue> tested;
        RETURN_IF_FAILED(UnpackValue(value, tested.put()));
        *message = created.detach();

        auto element = QueryAs<IDataElement>(tested.get());
        if (!element)
            return RejectValueWithoutArgument(code.get(), kNotAnElementMessage);
        BString type;
        if (types_.empty() || (SUCCEEDED(element->get_Type(type.put())) && Find(type.view()) >= 0))
            return S_OK;
        return RejectValueWithoutArgument(code.get(), kElementTypeNotListedMessage);
    });
}

// Listing children and the persisted and copy forms belong to the rest of
// the data element subsystem.
HRESULT DataElementDomain::GetChildElements(IGPValue*, IArray** children)
{
    CLEAR_OUT_OR_RETURN(children);
    return E_NOTIMPL;
}
HRESULT DataElementDomain::Load(IStream*) { return E_NOTIMPL; }
HRESULT DataElementDomain::Save(IStream*, BOOL) { return E_NOTIMPL; }
HRESULT DataElementDomain::Serialize(IXMLSerializeData*) { return E_NOTIMPL; }
HRESULT DataElementDomain::Deserialize(IXMLSerializeData*) { return E_NOTIMPL; }
HRESULT DataElementDomain::Assign(IClone*) { return E_NOTIMPL; }
HRESULT DataElementDomain::IsEqual(IClone*, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    return E_NOTIMPL;
}

} // namespace kavo
