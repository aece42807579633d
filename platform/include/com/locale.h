// Win32 locale calls: locale information items, locale names and the
// locale-aware date and time texts. The locale data comes from ICU for the
// locales of a small table; any other locale identifier is treated as
// en-US. The user's default locale is en-US until a test sets another.
#pragma once

#include "com/types.h"

using LCTYPE = DWORD;

// Locale identifiers.
inline constexpr LCID LOCALE_NEUTRAL = 0x0000;
inline constexpr LCID LOCALE_INVARIANT = 0x007F;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_CUSTOM_DEFAULT = 0x0C00;

inline constexpr int LOCALE_NAME_MAX_LENGTH = 85;
// Locale names standing for the user's default and the invariant locale.
inline constexpr const wchar_t* LOCALE_NAME_USER_DEFAULT = nullptr;
inline constexpr const wchar_t LOCALE_NAME_INVARIANT[] = L"";

// Information items of GetLocaleInfoW.
inline constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
inline constexpr LCTYPE LOCALE_SLIST = 0x000C;
inline constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
inline constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
inline constexpr LCTYPE LOCALE_SGROUPING = 0x0010;
inline constexpr LCTYPE LOCALE_SDATE = 0x001D;
inline constexpr LCTYPE LOCALE_STIME = 0x001E;
inline constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
inline constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
inline constexpr LCTYPE LOCALE_S1159 = 0x0028;
inline constexpr LCTYPE LOCALE_S2359 = 0x0029;
inline constexpr LCTYPE LOCALE_SPOSITIVESIGN = 0x0050;
inline constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x0051;
inline constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x0059;
inline constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x005A;
inline constexpr LCTYPE LOCALE_SNAME = 0x005C;
inline constexpr LCTYPE LOCALE_SNAN = 0x0069;
inline constexpr LCTYPE LOCALE_SPOSINFINITY = 0x006A;
inline constexpr LCTYPE LOCALE_SNEGINFINITY = 0x006B;
inline constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
inline constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
// Flags combined with an item.
inline constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
inline constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;

// Flags of LCIDToLocaleName.
inline constexpr DWORD LOCALE_ALLOW_NEUTRAL_NAMES = 0x08000000;

extern "C" {

// Answers the item as a text with its terminating zero into data (chars
// characters of room) and returns the count written with the zero. chars 0
// asks for the count only. With LOCALE_RETURN_NUMBER a numeric item is
// written as a DWORD. 0 on failure, with GetLastError giving
// ERROR_INSUFFICIENT_BUFFER or ERROR_INVALID_PARAMETER (unknown item).
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int chars);
// The same by locale name (null: the user's default).
int GetLocaleInfoEx(LPCWSTR localeName, LCTYPE type, LPWSTR data, int chars);

// The locale's name ("de-DE") with its zero; chars 0 asks for the count.
int LCIDToLocaleName(LCID locale, LPWSTR name, int chars, DWORD flags);
// The identifier of a name in the table; 0 with ERROR_INVALID_PARAMETER
// when it is not there.
LCID LocaleNameToLCID(LPCWSTR name, DWORD flags);

LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
int GetUserDefaultLocaleName(LPWSTR name, int chars);

// Sets the user's default locale (0 goes back to en-US). Process-wide.
void SetUserDefaultLocaleForTests(LCID locale);

// A calendar time, as the date calls take it.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek; // 0 Sunday .. 6 Saturday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// Flags of GetDateFormatEx.
inline constexpr DWORD DATE_SHORTDATE = 0x00000001;
inline constexpr DWORD DATE_LONGDATE = 0x00000002;
// Flags of GetTimeFormatEx.
inline constexpr DWORD TIME_NOMINUTESORSECONDS = 0x00000001;
inline constexpr DWORD TIME_NOSECONDS = 0x00000002;
inline constexpr DWORD TIME_NOTIMEMARKER = 0x00000004;
inline constexpr DWORD TIME_FORCE24HOURFORMAT = 0x00000008;

// The date as text under the locale: the picture format (d, dd, ddd, dddd,
// M, MM, MMM, MMMM, y, yy, yyyy, text in single quotes) or, when it is
// null, the locale's short date (long date with DATE_LONGDATE). A null time
// means today. Returns the count written with the zero; chars 0 asks for
// the count; 0 on failure with GetLastError set. calendar must be null.
int GetDateFormatEx(LPCWSTR localeName, DWORD flags, const SYSTEMTIME* date, LPCWSTR format,
                    LPWSTR out, int chars, LPCWSTR calendar);
// The time as text under the locale: the picture format (h, hh, H, HH, m,
// mm, s, ss, t, tt, text in single quotes) or, when it is null, the
// locale's time format; the TIME_ flags apply.
int GetTimeFormatEx(LPCWSTR localeName, DWORD flags, const SYSTEMTIME* time, LPCWSTR format,
                    LPWSTR out, int chars);

} // extern "C"
