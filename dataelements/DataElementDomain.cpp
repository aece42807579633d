#include "dataelements/DataElementDomain.h"

#include "domains/ElementDomainSupport.h"
#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"

#include <string>
#include <utility>

namespace kavo {

namespace {

constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kTypeArray[] = L"TypeArray";

} // namespace

int DataElementDomain::Find(std::wstring_view name) const noexcept
{
    if (name.empty())
        return -1;
    int position = 0;
    for (const String& type : types_) {
        if (type.EqualsNoCase(name))
            return position;
        ++position;
    }
    return -1;
}

HRESULT DataElementDomain::get_TypeCount(LONG* count)
{
    return types_.get_Count(count);
}

HRESULT DataElementDomain::get_TypeName(LONG index, BSTR* name)
{
    CLEAR_OUT_OR_RETURN(name);
    return types_.get_Item(index, name);
}

HRESULT DataElementDomain::AddType(BSTR name)
{
    return Boundary([&] {
        SetChanged();
        if (Find(BstrView(name)) < 0)
            return types_.Append(BstrView(name));
        return S_OK;
    });
}

HRESULT DataElementDomain::RemoveType(BSTR name)
{
    SetChanged();
    if (const int found = Find(BstrView(name)); found >= 0)
        return types_.RemoveAt(found);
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
        if (types_.Empty() || (SUCCEEDED(element->get_Type(type.put())) && Find(type.view()) >= 0))
            return S_OK;
        return RejectValueWithoutArgument(code.get(), kElementTypeNotListedMessage);
    });
}

HRESULT DataElementDomain::GetChildElements(IGPValue* value, IArray** children)
{
    CLEAR_OUT_OR_RETURN(children);
    RETURN_HR_IF_NULL(E_POINTER, value);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        const HRESULT unpacking = UnpackValue(value, unpacked.put());
        RETURN_IF_FAILED(unpacking);
        auto element = QueryAs<IDataElement>(unpacked.get());
        RETURN_HR_IF_NULL(E_FAIL, element);
        // One level of children with their full properties.
        RETURN_IF_FAILED(SyncDataElementWith(element.get(), [](IDERetrievalOptions* options) -> HRESULT {
            RETURN_IF_FAILED(options->put_ExpandLevel(1));
            return options->put_RetrieveFullProperties(VARIANT_TRUE);
        }));
        const HRESULT listed = PassingChildren(
            element.get(),
            [&](IUnknown* child) {
                if (types_.Empty())
                    return true;
                auto childElement = QueryAs<IDataElement>(child);
                BString type;
                return childElement && SUCCEEDED(childElement->get_Type(type.put())) && Find(type.view()) >= 0;
            },
            children);
        RETURN_IF_FAILED(listed);
        return unpacking;
    });
}

// Version 1, the count, then the texts; nothing of the domain base.
HRESULT DataElementDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
    RETURN_FAIL_IF_FAILED(types_.Write(stream));
    Saved(clearDirty);
    return S_OK;
}

// Versions up to 1 are read (the stored form has carried -1 too). The
// texts are read into a list of their own, taken only when all of them
// were read: a cut stream leaves the domain as it was.
HRESULT DataElementDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || version > kStreamVersion);
    LONG count = 0;
    RETURN_FAIL_IF_FAILED(OxStreamRead(stream, count));
    return Boundary([&]() -> HRESULT {
        TextList read;
        for (LONG i = 0; i < count; ++i) {
            String text;
            RETURN_FAIL_IF_FAILED(text.Read(stream));
            RETURN_IF_FAILED(read.Append(text.view()));
        }
        types_ = std::move(read);
        changed_ = false;
        return S_OK;
    });
}

HRESULT DataElementDomain::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(SetDomainXmlType(data, Identity));
    return WriteStringArrayIfAny(data, kTypeArray, types_);
}

// Texts equal without regard to case are taken once.
HRESULT DataElementDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    SetChanged();
    types_.Clear();
    return ReadStringArrayEach(data, kTypeArray,
                               [&](const std::wstring& text) { return Find(text) < 0 ? types_.Append(text) : S_OK; });
}

// The source's list in place of this one, entry by entry as it stands, so
// that a copy equals its source.
HRESULT DataElementDomain::Assign(IClone* source)
{
    RETURN_IF_FAILED(CopyTextsOf(source, &IDataElementDomain::get_TypeCount, &IDataElementDomain::get_TypeName, types_));
    SetChanged();
    return S_OK;
}

// Equal when both lists hold the same texts as often, without regard to
// case and order: the answer is the same whichever side asks.
HRESULT DataElementDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    return SameTextsAs(other, &IDataElementDomain::get_TypeCount, &IDataElementDomain::get_TypeName, types_, equal);
}

} // namespace kavo
