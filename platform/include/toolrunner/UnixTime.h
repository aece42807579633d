// Variant dates and Unix time (whole seconds since 1970-01-01 00:00 UTC,
// 64-bit), as the packed row format carries dates.
#pragma once

#include "com/types.h"

namespace GeoprocessingUtil {

// The date rounded to the nearest second. E_INVALIDARG for a date that is
// no number or lies outside the years 100 to 9999 a variant date spans.
HRESULT VariantTimeToUnixTime(DATE date, LONGLONG* seconds) noexcept;
// The variant date of the moment; E_INVALIDARG outside the years 100 to
// 9999.
HRESULT UnixTimeToVariantTime(LONGLONG seconds, DATE* date) noexcept;

} // namespace GeoprocessingUtil
