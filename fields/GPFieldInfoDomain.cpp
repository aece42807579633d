/*
 * Admits values that answer IGPFieldInfo and turns away others with a message, while holding one
 * optional coded-value domain as its only own state. The accessors, the stream and XML methods and
 * the clone methods work on that held object, mostly by passing it to shared helpers. Methods that
 * replace it mark the domain as changed, and a completed Load clears the mark.
 */
#include "fields/GPFieldInfoDomain.h"

#include "veltraxis/IGPFieldInfo.h"

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kCodedValueDomainElement[] = L"GPCodedValueDomain";

} // namespace

HRESULT GPFieldInfoDomain::get_CodedValueDomain(IGPCodedValueDomain** domain)
{
    RETURN_IF_NULL_OUT(domain);
    *domain = QueryAs<IGPCodedValueDomain>(codedValueDomain_.get()).detach();
    return S_OK;
}

HRESULT GPFieldInfoDomain::putref_CodedValueDomain(IGPCodedValueDomain* domain)
{
    // A null argument is taken too and leaves no coded-value domain held.
    codedValueDomain_ = ComPtr<IGPCodedValueDomain>(domain);
    SetChanged();
    return S_OK;
}

HRESULT GPFieldInfoDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    ComPtr<IGPMessageCode> code;
    RETURN_IF_FAILED(NewDomainMessage(message, code));
    ComPtr<IGPValue> unpacked;
    // The interface test below runs on what UnpackValue yields, not on the value passed in.
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    if (QueryAs<IGPFieldInfo>(unpacked.get()))
        return AcceptValue(*message);
    return RejectValueWithoutArgument(code.get(), kNotAFieldInfoMessage);
}

HRESULT GPFieldInfoDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(SaveHeldObject(stream, kStreamVersion, codedValueDomain_.get(), clearDirty));
    // Reached only after the write has succeeded, so a failed save does not touch the changed
    // state.
    Saved(clearDirty);
    return S_OK;
}

HRESULT GPFieldInfoDomain::Load(IStream* stream)
{
    RETURN_IF_FAILED(LoadHeldObject(stream, kStreamVersion, CLSID_GPCodedValueDomain, codedValueDomain_));
    changed_ = false;
    return S_OK;
}

HRESULT GPFieldInfoDomain::Serialize(IXMLSerializeData* data)
{
    return SerializeHeldObject(data, Identity, kCodedValueDomainElement, codedValueDomain_.get());
}

HRESULT GPFieldInfoDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    RETURN_IF_FAILED(DeserializeHeldObject(data, kCodedValueDomainElement, codedValueDomain_));
    // Reading from XML counts as a change, whereas Load ends with the mark cleared.
    SetChanged();
    return S_OK;
}

HRESULT GPFieldInfoDomain::Assign(IClone* source)
{
    ComPtr<IGPFieldInfoDomain> other;
    RETURN_IF_FAILED(AssignSource(source, other));
    SetChanged();
    ComPtr<IGPCodedValueDomain> held;
    RETURN_IF_FAILED(other->get_CodedValueDomain(held.put()));
    // A source without a coded-value domain leaves none here either.
    ComPtr<IGPCodedValueDomain> copy;
    // The copy goes into a local first, so the domain held before stays in place if copying fails.
    RETURN_IF_FAILED(CopyOf(held.get(), copy));
    codedValueDomain_ = copy;
    return S_OK;
}

HRESULT GPFieldInfoDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    ComPtr<IGPFieldInfoDomain> domain;
    // Without a domain to compare, the helper's status is already the final answer and is passed
    // on.
    if (const HRESULT hr = EqualitySource(other, equal, domain); !domain)
        return hr;
    ComPtr<IGPCodedValueDomain> theirs;
    RETURN_IF_FAILED(domain->get_CodedValueDomain(theirs.put()));
    return HeldObjectsEqual(codedValueDomain_.get(), theirs.get(), equal);
}

} // namespace kavo
