#include "values/VariantValue.h"

#include "com/errors.h"
#include "values/ValueFrame.h"

namespace kavo {

VariantValue::VariantValue(IUnknown* outer, const ClassIdentity& identity, Variant initial) noexcept
    : RecordValue(outer, identity), value_(std::move(initial))
{
}

HRESULT VariantValue::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    Variant read;
    RETURN_FAIL_IF_FAILED(Boundary([&] { return read.Read(stream); }));
    value_ = std::move(read);
    return LoadComplete();
}

HRESULT VariantValue::Store(Variant value)
{
    value_ = std::move(value);
    SetModified();
    return S_OK;
}

} // namespace kavo
