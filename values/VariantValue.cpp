#include "values/VariantValue.h"

#include "com/errors.h"
#include "values/ChangeVariantType.h"
#include "values/GPDate.h"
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
    const SHORT empty = empty_;
    RETURN_IF_FAILED(GPValue::Load(stream));
    Variant read;
    HRESULT hr = Boundary([&] { return read.Read(stream); });
    // A stored date of the date value lies in the variant date range (the
    // years 100 to 9999), as every date it reads from a number or a text
    // does; one outside has no text or XML form. The variant value keeps any.
    if (SUCCEEDED(hr) && read.vt() == VT_DATE && dataTypeClass_ == CLSID_GPDateType) {
        Variant date;
        hr = ChangeVariantType(date.put(), &Variant::FromR8(read.get().date).get(), VT_DATE);
    }
    if (FAILED(hr)) {
        empty_ = empty;
        return E_FAIL;
    }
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
