// The thread's locale, and the automation runtime's date texts under a
// locale and a calendar. Dates are variant dates (days since 30 December
// 1899, the fraction the time of day); texts are read and written to the
// second.
#pragma once

#include "com/locale.h"

// Flags of VarBstrFromDate and VarDateFromStr.
inline constexpr ULONG VAR_TIMEVALUEONLY = 0x00000001;
inline constexpr ULONG VAR_DATEVALUEONLY = 0x00000002;
inline constexpr ULONG VAR_CALENDAR_HIJRI = 0x00000008;
inline constexpr ULONG VAR_CALENDAR_THAI = 0x00000080;
inline constexpr ULONG VAR_CALENDAR_GREGORIAN = 0x00000100;

extern "C" {

// The calling thread's locale: the user's default until the thread sets
// another. SetThreadLocale takes any locale identifier but 0 and
// LOCALE_NEUTRAL; LOCALE_USER_DEFAULT (and LOCALE_SYSTEM_DEFAULT) make the
// thread follow the user's default again.
LCID GetThreadLocale();
BOOL SetThreadLocale(LCID locale);

// The date as text under the locale. Without a calendar flag the texts are
// the locale's short date and time (GetDateFormatEx, GetTimeFormatEx); with
// VAR_CALENDAR_HIJRI they are ICU's for the locale in the tabular Islamic
// calendar ("islamic-civil"), with VAR_CALENDAR_THAI in the Buddhist
// calendar: the locale's short date with the year in full, and its medium
// time. The date and the time stand behind one blank; VAR_DATEVALUEONLY
// gives the date alone, VAR_TIMEVALUEONLY the time alone; otherwise
// midnight shows the date alone and day 0 the time alone.
// E_INVALIDARG for a null out-argument or a date outside the years 100 to
// 9999 (Gregorian), E_OUTOFMEMORY.
HRESULT VarBstrFromDate(DATE date, LCID locale, ULONG flags, BSTR* out);

// Reads a text that VarBstrFromDate writes under the same locale and
// calendar (the date, the time, or both), blanks around it allowed. Without
// a calendar flag the reading is VariantChangeTypeEx's. VAR_DATEVALUEONLY
// keeps the day, VAR_TIMEVALUEONLY the time of day. E_INVALIDARG for null
// arguments, DISP_E_TYPEMISMATCH for a text that is no date,
// DISP_E_OVERFLOW for a date outside the variant range.
HRESULT VarDateFromStr(LPCOLESTR text, LCID locale, ULONG flags, DATE* out);

} // extern "C"
