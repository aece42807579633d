// Conversion of VARIANTs between types under a locale, and the calendar
// form of a variant date, as the automation runtime does them.
#pragma once

#include "com/locale.h"
#include "com/variant.h"

extern "C" {

// Converts src to type vt into dest (dest may be src). Handles VT_EMPTY,
// the numeric types (VT_I1 .. VT_UI8, VT_INT, VT_UINT, VT_R4, VT_R8, VT_CY),
// VT_DATE, VT_BOOL and VT_BSTR, and VT_NULL to itself.
// - Numbers become text with the locale's decimal separator (15 significant
//   digits for doubles, 7 for floats, exponent form beyond them); texts
//   become numbers with the locale's decimal and thousands separators,
//   blanks around and a sign; integers take the nearest whole number (ties
//   to even) and "&H" / "&O" forms.
// - VT_BOOL becomes "-1" / "0", or "True" / "False" with VARIANT_ALPHABOOL;
//   texts "True" / "False" (any case) or a number become VT_BOOL.
// - VT_DATE becomes the locale's short date and time ("1/2/2024 3:04:05 PM"
//   in en-US; the date alone at midnight, the time alone on day 0); such
//   texts, in the locale's order of day, month and year, become VT_DATE.
// A value outside the target's range gives DISP_E_OVERFLOW, an unreadable
// text or an impossible pair of types DISP_E_TYPEMISMATCH, an unknown
// target or source type DISP_E_BADVARTYPE; dest is unchanged on failure.
// On success dest's previous contents are cleared.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt);
// The same under the user's default locale.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

// A variant date (days since 30 December 1899, the fraction the time of
// day) as a calendar time rounded to the second; FALSE outside the years
// 100 to 9999.
INT VariantTimeToSystemTime(DATE time, SYSTEMTIME* out);
// A calendar time as a variant date; FALSE for an invalid time.
INT SystemTimeToVariantTime(const SYSTEMTIME* time, DATE* out);

} // extern "C"
