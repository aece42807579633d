#include "fields/GPFieldInfoDomain.h"

#include "oxbase/ObjectStream.h"
#include "values/XmlMembers.h"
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
    codedValueDomain_ = ComPtr<IGPCodedValueDomain>(domain);
    SetChanged();
    return S_OK;
}

HRESULT GPFieldInfoDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    *message = nullptr;
    ComPtr<IGPMessageCode> code;
    RETURN_IF_FAILED(NewDomainMessage(message, code));
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    if (QueryAs<IGPFieldInfo>(unpacked.get()))
        return AcceptValue(*message);
    return RejectValueWithoutArgument(code.get(), kNotAFieldInfoMessage);
}

HRESULT GPFieldInfoDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_HR_IF(E_FAIL, FAILED(WriteStreamVersion(stream, kStreamVersion)));
    RETURN_HR_IF(E_FAIL, FAILED(SaveObject(stream, codedValueDomain_.get(), clearDirty)));
    Saved(clearDirty);
    return S_OK;
}

HRESULT GPFieldInfoDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_HR_IF(E_FAIL, FAILED(ReadStreamVersion(stream, kStreamVersion, version)));
    ComPtr<IGPCodedValueDomain> loaded;
    RETURN_HR_IF(E_FAIL, FAILED(LoadObject(stream, {CLSID_GPCodedValueDomain}, loaded)));
    codedValueDomain_ = loaded;
    changed_ = false;
    return S_OK;
}

HRESULT GPFieldInfoDomain::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(SetDomainXmlType(data, Identity));
    if (!codedValueDomain_)
        return S_OK;
    return XmlWriteObject(data, kCodedValueDomainElement, codedValueDomain_.get());
}

HRESULT GPFieldInfoDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    ComPtr<IUnknown> read;
    RETURN_HR_IF(E_FAIL, FAILED(XmlReadObject(data, kCodedValueDomainElement, kCodedValueDomainElement, read)));
    codedValueDomain_ = QueryAs<IGPCodedValueDomain>(read.get());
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
    RETURN_IF_FAILED(CopyHeldObject(held.get(), copy));
    codedValueDomain_ = copy;
    return S_OK;
}

HRESULT GPFieldInfoDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    ComPtr<IGPFieldInfoDomain> domain;
    if (const HRESULT hr = EqualitySource(other, equal, domain); !domain)
        return hr;
    ComPtr<IGPCodedValueDomain> theirs;
    RETURN_IF_FAILED(domain->get_CodedValueDomain(theirs.put()));
    return HeldObjectsEqual(codedValueDomain_.get(), theirs.get(), equal);
}

} // namespace kavo
