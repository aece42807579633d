#include "values/VariantValue.h"

#include "com/errors.h"
#include "values/ValueFrame.h"

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;

} // namespace

VariantValue::VariantValue(IUnknown* outer, const ClassIdentity& identity, Variant initial) noexcept
    : Unknown(outer), GPValue(*identity.clsid, *identity.dataTypeClass), value_(std::move(initial))
{
}

HRESULT VariantValue::get_Value(VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    return value_.CopyTo(value);
}

HRESULT VariantValue::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    Variant read;
    RETURN_HR_IF(E_FAIL, FAILED(Boundary([&] { return read.Read(stream); })));
    value_ = std::move(read);
    return LoadComplete();
}

HRESULT VariantValue::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteStreamVersion(stream, kStreamVersion));
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_HR_IF(E_FAIL, FAILED(Boundary([&] { return value_.Write(stream); })));
    return SaveComplete(clearDirty);
}

HRESULT VariantValue::Store(Variant value)
{
    value_ = std::move(value);
    SetModified();
    return S_OK;
}

} // namespace kavo
