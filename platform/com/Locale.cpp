/*
 * Answers the Win32 locale queries and formats dates and times, with texts taken from ICU. The
 * public functions turn an identifier or a name into a row index of kLocales; DataOf then loads
 * that row's texts on first use and keeps them for the life of the process. Queries pick one text,
 * while the date and time functions split a picture into tokens and print them. Results leave
 * through Answer or AnswerNumber, which apply the buffer rules, and failures leave through Fail.
 * The one setting that can change is g_userLocale, which stores an identifier and not a row.
 */
#include "com/locale.h"

#include "com/casefold.h"
#include "com/CivilDate.h"
#include "com/loader.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr LONG kErrorInvalidFlags = 1004;

// The locales the platform knows: identifier, name, ICU locale, ANSI code
// page. Other identifiers are treated as the first row's.
struct LocaleRow {
    LCID lcid;
    const wchar_t* name;
    const char* icu;
    UINT ansiCodePage;
};

// The order of rows matters. Row 0 is the fallback for unknown identifiers and names, the last row
// is the invariant one, and the first row of a language serves its unlisted sublanguages: 0x0C09
// shares its low ten bits with 0x0409 and 0x0809 and gets en-US because that row comes first.
constexpr LocaleRow kLocales[] = {
    {0x0409, L"en-US", "en_US", 1252}, {0x0809, L"en-GB", "en_GB", 1252},
    {0x0407, L"de-DE", "de_DE", 1252}, {0x040C, L"fr-FR", "fr_FR", 1252},
    {0x0410, L"it-IT", "it_IT", 1252}, {0x0C0A, L"es-ES", "es_ES", 1252},
    {0x0416, L"pt-BR", "pt_BR", 1252}, {0x0413, L"nl-NL", "nl_NL", 1252},
    {0x0419, L"ru-RU", "ru_RU", 1251}, {0x0415, L"pl-PL", "pl_PL", 1250},
    {0x041F, L"tr-TR", "tr_TR", 1254}, {0x0411, L"ja-JP", "ja_JP", 932},
    {0x0412, L"ko-KR", "ko_KR", 949},  {0x0804, L"zh-CN", "zh_CN", 936},
    {0x0404, L"zh-TW", "zh_TW", 950},  {0x0401, L"ar-SA", "ar_SA", 1256},
    {0x041E, L"th-TH", "th_TH", 874},  {0x007F, L"", "en_US_POSIX", 1252},
};
// Counted from the end of the table, so a new row has to go in before the last one.
constexpr std::size_t kInvariantRow = std::size(kLocales) - 1;
constexpr LCID kDefaultUserLocale = 0x0409;

// Kept as it was set, even if no row has this identifier; RowOfLcid maps it at each lookup.
// Atomic, because one thread may set it while others format.
std::atomic<LCID> g_userLocale{kDefaultUserLocale};

// The texts of one locale, read from ICU once.
struct LocaleData {
    // Filled by Load and not changed afterwards. months[0] is January and days[0] is Sunday. Names
    // that ICU does not deliver stay empty, whereas the symbols, pictures and day markers get
    // defaults.
    std::wstring decimal, thousand, grouping, list, minus, plus, nan, posInf, negInf;
    std::wstring shortDate, longDate, timeFormat, dateSep, timeSep, am, pm;
    std::wstring months[12], shortMonths[12], days[7], shortDays[7];
};

// Only ASCII letters are fields in ICU patterns and in pictures. A character such as 年 counts as a
// letter for iswalpha but must pass through as literal text.
constexpr bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

std::wstring Wide(const icu::UnicodeString& s)
{
    // Walks by code point: a surrogate pair gives one element, and i moves on by two units. This
    // needs a wchar_t wide enough for a whole code point.
    std::wstring out;
    for (int32_t i = 0; i < s.length();) {
        const UChar32 c = s.char32At(i);
        out.push_back(static_cast<wchar_t>(c));
        i += U16_LENGTH(c);
    }
    return out;
}

std::wstring IcuPattern(icu::DateFormat* format)
{
    // Takes ownership of the format at once, so it is freed on both return paths. A null format,
    // or one that is not a SimpleDateFormat, fails the cast below and gives an empty pattern, for
    // which Load has defaults.
    std::unique_ptr<icu::DateFormat> owner(format);
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format);
    if (!simple)
        return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    // Narrow and ordinary no-break spaces between fields read as blanks.
    std::wstring text = Wide(pattern);
    for (wchar_t& c : text)
        if (c == 0x202F || c == 0x00A0)
            c = L' ';
    return text;
}

// An ICU date or time pattern as a Windows picture: years in four digits,
// weekday names as ddd/dddd, the day-period marker as tt, other field
// letters that have no picture letter dropped.
std::wstring PictureFromIcu(std::wstring_view icu)
{
    // Built in one pass over runs of equal letters, then tidied: "EEEE, d MMMM y G" first becomes
    // "dddd, d MMMM yyyy " and then loses the blank that the era left behind.
    std::wstring out;
    for (std::size_t i = 0; i < icu.size();) {
        const wchar_t c = icu[i];
        if (c == L'\'') { // quoted text, '' is an apostrophe: the same in both
            std::size_t j = i + 1;
            while (j < icu.size()) {
                if (icu[j] == L'\'' && j + 1 < icu.size() && icu[j + 1] == L'\'')
                    j += 2;
                else if (icu[j] == L'\'')
                    break;
                else
                    ++j;
            }
            // For a quote that is never closed j stops at the end of the pattern, and the min
            // keeps the closing quote out of the length. i then lies past the end and the loop
            // stops.
            out.append(icu.substr(i, std::min(j + 1, icu.size()) - i));
            i = j + 1;
            continue;
        }
        if (!IsAsciiLetter(c)) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t n = 1;
        while (i + n < icu.size() && icu[i + n] == c)
            ++n;
        switch (c) {
        case L'y':
        case L'u':
            // The length of the run is ignored, so both "M/d/yy" and "M/d/y" become "M/d/yyyy".
            out += L"yyyy";
            break;
        case L'M':
        case L'L':
            // One to four letters mean the same in both notations; ICU's five-letter narrow form
            // has no counterpart and becomes the full name.
            out.append(std::min<std::size_t>(n, 4), L'M');
            break;
        case L'd':
            out.append(std::min<std::size_t>(n, 2), L'd');
            break;
        case L'E':
        case L'c':
            // ICU writes the short weekday name with one to three letters, so "E" must grow to
            // "ddd"; a single "d" would print the day of the month.
            out += n >= 4 ? L"dddd" : L"ddd";
            break;
        case L'h':
        case L'K':
            // ICU's K counts hours from 0 to 11 and k from 1 to 24. Pictures have just h and H, so
            // K is shown on the 12-hour clock of h and k on the 24-hour clock of H.
            out.append(std::min<std::size_t>(n, 2), L'h');
            break;
        case L'H':
        case L'k':
            out.append(std::min<std::size_t>(n, 2), L'H');
            break;
        case L'm':
        case L's':
            out.append(std::min<std::size_t>(n, 2), c);
            break;
        case L'a':
        case L'b':
        case L'B':
            // One tt for the whole run, whatever its length. The finer day periods of b and B are
            // reduced to the two markers that RenderTime knows.
            out += L"tt";
            break;
        default:
            break; // era, zone and the like: not shown
        }
        i += n;
    }
    // Fields dropped above can leave doubled or hanging blanks.
    std::wstring tidy;
    // Compares with the ordinary blank only, which is why IcuPattern has to replace the no-break
    // spaces first.
    for (wchar_t c : out)
        if (!(c == L' ' && (tidy.empty() || tidy.back() == L' ')))
            tidy.push_back(c);
    while (!tidy.empty() && tidy.back() == L' ')
        tidy.pop_back();
    return tidy;
}

// The first character between two fields of a picture (the separator).
std::wstring SeparatorOf(std::wstring_view picture, std::wstring_view fallback)
{
    // Starts at 1 because a separator needs a letter before it. "dd.MM.yyyy" gives "." and
    // "HH:mm:ss" gives ":". Only one character is taken, so "d. M. yyyy" gives "." without its
    // blank.
    for (std::size_t i = 1; i < picture.size(); ++i)
        if (!IsAsciiLetter(picture[i]) && picture[i] != L'\'' && IsAsciiLetter(picture[i - 1]))
            return std::wstring(1, picture[i]);
    return std::wstring(fallback);
}

std::wstring Symbol(const icu::DecimalFormatSymbols& symbols, icu::DecimalFormatSymbols::ENumberFormatSymbol which)
{
    return Wide(symbols.getConstSymbol(which));
}

// Runs inside DataOf's call_once. An ICU failure is not reported: the fields it leaves empty get
// defaults. The steps build on each other, as negInf needs the final minus and posInf, longDate
// falls back to shortDate, and the separators are cut from the finished pictures.
void Load(const LocaleRow& row, LocaleData& data)
{
    const icu::Locale locale(row.icu);
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(locale, status);
    // ICU warnings, such as falling back to a parent locale's data, count as success here.
    if (U_SUCCESS(status)) {
        using S = icu::DecimalFormatSymbols;
        data.decimal = Symbol(symbols, S::kDecimalSeparatorSymbol);
        data.thousand = Symbol(symbols, S::kGroupingSeparatorSymbol);
        data.minus = Symbol(symbols, S::kMinusSignSymbol);
        data.plus = Symbol(symbols, S::kPlusSignSymbol);
        data.nan = Symbol(symbols, S::kNaNSymbol);
        data.posInf = Symbol(symbols, S::kInfinitySymbol);
    }
    if (data.decimal.empty())
        data.decimal = L".";
    if (data.thousand.empty())
        data.thousand = L",";
    if (data.minus.empty())
        data.minus = L"-";
    if (data.plus.empty())
        data.plus = L"+";
    if (data.nan.empty())
        data.nan = L"NaN";
    if (data.posInf.empty())
        data.posInf = L"Infinity";
    data.negInf = data.minus + data.posInf;
    // The same for all rows: groups of three digits, with the 0 repeating the last group, as in
    // 1,234,567.
    data.grouping = L"3;0";
    // Lists are separated by a semicolon where the comma is the decimal
    // separator, else by a comma.
    data.list = data.decimal == L"," ? L";" : L",";

    // Compares addresses, not contents, so Load must be given the element of kLocales itself and
    // not a copy. The invariant pictures are fixed here and do not depend on ICU's data.
    if (&row == &kLocales[kInvariantRow]) {
        data.shortDate = L"MM/dd/yyyy";
        data.longDate = L"dddd, dd MMMM yyyy";
        data.timeFormat = L"HH:mm:ss";
    } else {
        data.shortDate = PictureFromIcu(IcuPattern(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale)));
        data.longDate = PictureFromIcu(IcuPattern(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale)));
        // The medium style is the one used because ICU's short time style has no seconds.
        data.timeFormat = PictureFromIcu(IcuPattern(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale)));
    }
    if (data.shortDate.empty())
        data.shortDate = L"M/d/yyyy";
    // Must follow the default for shortDate, so that the long picture cannot end up empty.
    if (data.longDate.empty())
        data.longDate = data.shortDate;
    if (data.timeFormat.empty())
        data.timeFormat = L"HH:mm:ss";
    data.dateSep = SeparatorOf(data.shortDate, L"/");
    data.timeSep = SeparatorOf(data.timeFormat, L":");

    // ICU calls do nothing when they are handed a failed status. Without the reset, a failure with
    // the number symbols would also cost the month and day names.
    status = U_ZERO_ERROR;
    const icu::DateFormatSymbols names(locale, status);
    if (U_SUCCESS(status)) {
        int32_t count = 0;
        const icu::UnicodeString* ampm = names.getAmPmStrings(count);
        if (count >= 2) {
            data.am = Wide(ampm[0]);
            data.pm = Wide(ampm[1]);
        }
        using D = icu::DateFormatSymbols;
        // The FORMAT names are those used beside a day number. In Russian and Polish they differ
        // from the standalone names, which would read wrongly in a full date.
        const icu::UnicodeString* m = names.getMonths(count, D::FORMAT, D::WIDE);
        for (int32_t i = 0; i < 12 && i < count; ++i)
            data.months[i] = Wide(m[i]);
        m = names.getMonths(count, D::FORMAT, D::ABBREVIATED);
        for (int32_t i = 0; i < 12 && i < count; ++i)
            data.shortMonths[i] = Wide(m[i]);
        // ICU counts weekdays from 1 (Sunday).
        const icu::UnicodeString* w = names.getWeekdays(count, D::FORMAT, D::WIDE);
        // Entry 0 of ICU's array is unused, so w[1], Sunday, goes to days[0] and w[7], Saturday,
        // to days[6].
        for (int32_t i = 1; i <= 7 && i < count; ++i)
            data.days[i - 1] = Wide(w[i]);
        w = names.getWeekdays(count, D::FORMAT, D::ABBREVIATED);
        for (int32_t i = 1; i <= 7 && i < count; ++i)
            data.shortDays[i - 1] = Wide(w[i]);
    }
    if (data.am.empty())
        data.am = L"AM";
    if (data.pm.empty())
        data.pm = L"PM";
}

// Each row has its own flag, so only the locales in use are loaded, and loading one does not hold
// up another. If Load throws, the flag stays unset, the exception goes on to the caller, and the
// next call tries again. The returned reference stays valid and can be read without a lock, since
// the data does not change after loading.
const LocaleData& DataOf(std::size_t row)
{
    static std::once_flag once[std::size(kLocales)];
    static LocaleData data[std::size(kLocales)];
    std::call_once(once[row], [row] { Load(kLocales[row], data[row]); });
    return data[row];
}

// Has no failure result: the index it returns can be used on kLocales directly. An exact match
// wins over a language match, so 0x0809 gives en-GB, while 0x0C07 has no row and goes by its low
// ten bits, 0x007, to de-DE.
std::size_t RowOfLcid(LCID lcid)
{
    // The upper half of an identifier holds the sort order, which plays no part here: 0x00010407
    // is looked up as 0x0407.
    switch (lcid & 0xFFFF) {
    case LOCALE_NEUTRAL:
    case LOCALE_USER_DEFAULT:
    case LOCALE_CUSTOM_DEFAULT:
        lcid = g_userLocale.load();
        break;
    case LOCALE_SYSTEM_DEFAULT:
        lcid = kDefaultUserLocale;
        break;
    default:
        break;
    }
    // Masked again because the value may have just come from g_userLocale, with its upper bits
    // still in place. That value is not put through the switch a second time.
    const LCID language = lcid & 0xFFFF;
    for (std::size_t i = 0; i < std::size(kLocales); ++i)
        if (kLocales[i].lcid == language)
            return i;
    // A neutral or other sublanguage: the first row of its primary language.
    for (std::size_t i = 0; i < std::size(kLocales); ++i)
        if ((kLocales[i].lcid & 0x3FF) == (language & 0x3FF))
            return i;
    return 0;
}

// Compares one character at a time with case folded and "_" equal to "-", so "en_us" matches
// "en-US". Folding here never changes the length, so names of different length can be refused at
// once.
bool SameNameNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const wchar_t x = a[i] == L'_' ? L'-' : a[i];
        const wchar_t y = b[i] == L'_' ? L'-' : b[i];
        if (kavo::FoldCase(x) != kavo::FoldCase(y))
            return false;
    }
    return true;
}

// The row of a name in the table, or -1.
int FindName(LPCWSTR name)
{
    // The name must not be null, since it is turned into a string_view; RowOfName and
    // LocaleNameToLCID both test for that first.
    for (std::size_t i = 0; i < std::size(kLocales); ++i)
        if (SameNameNoCase(name, kLocales[i].name))
            return static_cast<int>(i);
    return -1;
}

// Lenient, unlike LocaleNameToLCID: null means the user's locale, and an unknown name silently
// gets row 0.
std::size_t RowOfName(LPCWSTR name)
{
    if (!name)
        return RowOfLcid(LOCALE_USER_DEFAULT);
    const int row = FindName(name);
    return row < 0 ? 0 : static_cast<std::size_t>(row);
}

// Returns 0 so that callers can set the error and return in one statement. Zero cannot be mistaken
// for a result, because successful answers count at least one character.
int Fail(LONG error)
{
    SetLastError(static_cast<DWORD>(error));
    return 0;
}

// Copies text with its zero into out; the Win32 counting rules.
int Answer(std::wstring_view text, LPWSTR out, int chars)
{
    // The count includes the final zero: "en-US" needs 6. With chars 0 the caller gets this 6 and
    // out may be null; with chars 5 the call fails and out is left untouched, as nothing is ever
    // cut short.
    const int need = static_cast<int>(text.size()) + 1;
    if (chars < 0 || (chars > 0 && !out))
        return Fail(ERROR_INVALID_PARAMETER);
    if (chars == 0)
        return need;
    if (chars < need)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::wmemcpy(out, text.data(), text.size());
    out[text.size()] = L'\0';
    return need;
}

int AnswerNumber(DWORD number, LPWSTR out, int chars)
{
    // The size of a DWORD in WCHAR units, rounded up: (4 + 4 - 1) / 4 = 1 where WCHAR has four
    // bytes, (4 + 2 - 1) / 2 = 2 where it has two.
    constexpr int need = static_cast<int>((sizeof(DWORD) + sizeof(WCHAR) - 1) / sizeof(WCHAR));
    if (chars < 0 || (chars > 0 && !out))
        return Fail(ERROR_INVALID_PARAMETER);
    if (chars == 0)
        return need;
    if (chars < need)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    // The raw bytes of the number go into the text buffer, with no zero after them.
    std::memcpy(out, &number, sizeof number);
    return need;
}

// The common core of GetLocaleInfoW and GetLocaleInfoEx. The two numeric items come straight from
// the table; the others go through DataOf, which may load ICU data and throw, so callers need
// their try blocks.
int LocaleInfo(std::size_t row, LCTYPE type, LPWSTR data, int chars)
{
    const bool asNumber = (type & LOCALE_RETURN_NUMBER) != 0;
    // The switch below compares bare item numbers, so the modifier bits have to go first.
    // LOCALE_NOUSEROVERRIDE is accepted and has no effect.
    const LCTYPE item = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_RETURN_NUMBER | 0x40000000u);
    const LocaleRow& r = kLocales[row];

    // Numeric items.
    if (item == LOCALE_ILANGUAGE || item == LOCALE_IDEFAULTANSICODEPAGE) {
        const DWORD number = item == LOCALE_ILANGUAGE ? r.lcid : r.ansiCodePage;
        if (asNumber)
            return AnswerNumber(number, data, chars);
        wchar_t text[16];
        // The language is four hexadecimal digits, 0x0409 as "0409"; the code page is plain
        // decimal, as "1252".
        std::swprintf(text, std::size(text), item == LOCALE_ILANGUAGE ? L"%04X" : L"%u", number);
        return Answer(text, data, chars);
    }
    // Asking for a number is an error for the text items, and is refused before any locale data is
    // loaded.
    if (asNumber)
        return Fail(kErrorInvalidFlags);

    const LocaleData& d = DataOf(row);
    const std::wstring_view name = r.name;
    switch (item) {
    case LOCALE_SLIST: return Answer(d.list, data, chars);
    case LOCALE_SDECIMAL: return Answer(d.decimal, data, chars);
    case LOCALE_STHOUSAND: return Answer(d.thousand, data, chars);
    case LOCALE_SGROUPING: return Answer(d.grouping, data, chars);
    case LOCALE_SDATE: return Answer(d.dateSep, data, chars);
    case LOCALE_STIME: return Answer(d.timeSep, data, chars);
    case LOCALE_SSHORTDATE: return Answer(d.shortDate, data, chars);
    case LOCALE_SLONGDATE: return Answer(d.longDate, data, chars);
    case LOCALE_STIMEFORMAT: return Answer(d.timeFormat, data, chars);
    case LOCALE_S1159: return Answer(d.am, data, chars);
    case LOCALE_S2359: return Answer(d.pm, data, chars);
    case LOCALE_SPOSITIVESIGN: return Answer(d.plus, data, chars);
    case LOCALE_SNEGATIVESIGN: return Answer(d.minus, data, chars);
    case LOCALE_SNAN: return Answer(d.nan, data, chars);
    case LOCALE_SPOSINFINITY: return Answer(d.posInf, data, chars);
    case LOCALE_SNEGINFINITY: return Answer(d.negInf, data, chars);
    case LOCALE_SNAME: return Answer(name, data, chars);
    case LOCALE_SISO639LANGNAME:
        // The part before the dash: "pt-BR" gives "pt".
        return Answer(row == kInvariantRow ? std::wstring_view(L"iv") : name.substr(0, name.find(L'-')), data, chars);
    case LOCALE_SISO3166CTRYNAME: {
        // The part after the dash, "BR" for "pt-BR"; a name with no dash answers "IV".
        const std::size_t dash = name.find(L'-');
        return Answer(dash == std::wstring_view::npos ? std::wstring_view(L"IV") : name.substr(dash + 1), data, chars);
    }
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
}

// ---------------------------------------------------------------------------
// Pictures of dates and times

bool ValidTime(const SYSTEMTIME& t)
{
    // The fields are unsigned, so upper bounds are enough.
    return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

bool ValidDate(const SYSTEMTIME& t)
{
    // The order counts: DaysInMonth is asked only once the month is known to be 1 to 12.
    // RenderDate relies on this check, as it uses the month as an array index. wDayOfWeek is not
    // looked at.
    return t.wYear >= 1 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= civil::DaysInMonth(t.wYear, t.wMonth);
}

SYSTEMTIME Now()
{
    SYSTEMTIME t{};
    civil::LocalTime(std::time(nullptr), t);
    return t;
}

// One element of a picture: a run of one field letter, or literal text.
struct PictureToken {
    // A field has its letter, a count of at least 1 and no text; literal text has letter 0 and
    // count 0.
    wchar_t letter; // 0 for literal text
    std::size_t count;
    std::wstring text;
};

// The letters given decide what is a field: d is one in a date but literal text in a time. "h:mm
// tt" becomes h once, ":", m twice, " ", t twice.
std::vector<PictureToken> Tokenize(std::wstring_view picture, std::wstring_view letters)
{
    std::vector<PictureToken> tokens;
    // Joins neighbouring literals, quoted or not, so two literal tokens never follow each other.
    // RenderTime counts on this when it drops a field together with the one token beside it.
    auto literal = [&tokens](std::wstring_view text) {
        if (tokens.empty() || tokens.back().letter != 0)
            tokens.push_back({0, 0, {}});
        tokens.back().text += text;
    };
    for (std::size_t i = 0; i < picture.size();) {
        const wchar_t c = picture[i];
        if (c == L'\'') {
            std::size_t j = i + 1;
            std::wstring text;
            while (j < picture.size()) {
                if (picture[j] == L'\'' && j + 1 < picture.size() && picture[j + 1] == L'\'') {
                    // A doubled quote inside quoted text stands for one apostrophe: 'o''clock'
                    // prints as o'clock.
                    text += L'\'';
                    j += 2;
                } else if (picture[j] == L'\'') {
                    break;
                } else {
                    text += picture[j++];
                }
            }
            literal(text);
            i = j + 1;
        } else if (letters.find(c) != std::wstring_view::npos) {
            std::size_t n = 1;
            while (i + n < picture.size() && picture[i + n] == c)
                ++n;
            tokens.push_back({c, n, {}});
            i += n;
        } else {
            literal(std::wstring_view(&picture[i], 1));
            ++i;
        }
    }
    return tokens;
}

// Pads with zeros but never shortens: 5 with two digits gives "05", 12 with one digit stays "12".
std::wstring Number(unsigned value, std::size_t minDigits)
{
    std::wstring digits = std::to_wstring(value);
    if (digits.size() < minDigits)
        digits.insert(0, minDigits - digits.size(), L'0');
    return digits;
}

std::wstring RenderDate(const LocaleData& d, std::wstring_view picture, const SYSTEMTIME& t)
{
    // Worked out from the date itself, so a wrong or unset wDayOfWeek in the caller's structure
    // does no harm. The date must have passed ValidDate.
    const unsigned weekday = civil::Weekday(civil::DaysFromCivil(t.wYear, t.wMonth, t.wDay));
    std::wstring out;
    // g is listed as a field so that it is swallowed below; otherwise it would be printed as
    // literal text.
    for (const PictureToken& token : Tokenize(picture, L"dMyg")) {
        switch (token.letter) {
        case 0: out += token.text; break;
        case L'd':
            // One or two letters print the number, three the short name, four or more the full
            // name; the month below follows the same rule.
            if (token.count <= 2)
                out += Number(t.wDay, token.count);
            else
                out += token.count == 3 ? d.shortDays[weekday] : d.days[weekday];
            break;
        case L'M':
            if (token.count <= 2)
                out += Number(t.wMonth, token.count);
            else
                out += token.count == 3 ? d.shortMonths[t.wMonth - 1] : d.months[t.wMonth - 1];
            break;
        case L'y':
            // For 2005, "y" gives "5", "yy" gives "05", and three or more letters give "2005". The
            // long form is not padded.
            out += token.count <= 2 ? Number(t.wYear % 100, token.count) : Number(t.wYear, 1);
            break;
        default: break; // the era is not shown
        }
    }
    return out;
}

// Works in two passes, first marking which tokens stay and then printing them. At 14:05:09
// "h:mm:ss tt" with TIME_NOSECONDS loses "ss" and the ":" before it and gives "2:05 PM"; with
// TIME_NOMINUTESORSECONDS it gives "2 PM".
std::wstring RenderTime(const LocaleData& d, std::wstring_view picture, const SYSTEMTIME& t, DWORD flags)
{
    std::vector<PictureToken> tokens = Tokenize(picture, L"hHmst");
    auto dropped = [flags](const PictureToken& token) {
        switch (token.letter) {
        case L'm': return (flags & TIME_NOMINUTESORSECONDS) != 0;
        case L's': return (flags & (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS)) != 0;
        case L't': return (flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) != 0;
        default: return false;
        }
    };
    // A dropped field takes the separator before it (after it when it leads).
    std::vector<bool> keep(tokens.size(), true);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].letter == 0 || !dropped(tokens[i]))
            continue;
        keep[i] = false;
        // When "tt" leads, as in "tt h:mm", there is nothing before it, so the blank after it goes
        // instead and the result does not start with a gap.
        if (i > 0 && tokens[i - 1].letter == 0)
            keep[i - 1] = false;
        else if (i + 1 < tokens.size() && tokens[i + 1].letter == 0)
            keep[i + 1] = false;
    }
    const bool force24 = (flags & TIME_FORCE24HOURFORMAT) != 0;
    const std::wstring& marker = t.wHour < 12 ? d.am : d.pm;
    std::wstring out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!keep[i])
            continue;
        const PictureToken& token = tokens[i];
        const std::size_t digits = std::min<std::size_t>(token.count, 2);
        switch (token.letter) {
        case 0: out += token.text; break;
        case L'h':
            // On the 12-hour clock hours 0 and 12 both show as 12, and 13 as 1.
            // TIME_FORCE24HOURFORMAT makes h print the hour as it is.
            out += force24 ? Number(t.wHour, digits) : Number(t.wHour % 12 == 0 ? 12 : t.wHour % 12, digits);
            break;
        case L'H': out += Number(t.wHour, digits); break;
        case L'm': out += Number(t.wMinute, digits); break;
        case L's': out += Number(t.wSecond, digits); break;
        // A single t prints just the first character of the marker, "P" for "PM".
        case L't': out += token.count == 1 ? marker.substr(0, 1) : marker; break;
        default: break;
        }
    }
    return out;
}

} // namespace

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int chars)
{
    // No exception may leave through the Win32 interface; whatever is thrown while loading or
    // building text is reported as lack of memory.
    try {
        return LocaleInfo(RowOfLcid(locale), type, data, chars);
    } catch (...) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

int GetLocaleInfoEx(LPCWSTR localeName, LCTYPE type, LPWSTR data, int chars)
{
    try {
        return LocaleInfo(RowOfName(localeName), type, data, chars);
    } catch (...) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

int LCIDToLocaleName(LCID locale, LPWSTR name, int chars, DWORD)
{
    // Needs no try block, as it reads only the constant table. An identifier without a row is not
    // an error and gets the name of the row it falls back to.
    return Answer(kLocales[RowOfLcid(locale)].name, name, chars);
}

LCID LocaleNameToLCID(LPCWSTR name, DWORD)
{
    if (!name)
        return GetUserDefaultLCID();
    const int row = FindName(name);
    // Here an unknown name is an error, with 0 as the result, so callers can use this function to
    // test whether a name is known.
    if (row < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return kLocales[row].lcid;
}

LCID GetUserDefaultLCID()
{
    // Reports the identifier of the row in use, not the stored value: after setting 0x0C07 this
    // returns 0x0407.
    return kLocales[RowOfLcid(LOCALE_USER_DEFAULT)].lcid;
}

LCID GetSystemDefaultLCID()
{
    return kDefaultUserLocale;
}

int GetUserDefaultLocaleName(LPWSTR name, int chars)
{
    return LCIDToLocaleName(LOCALE_USER_DEFAULT, name, chars, 0);
}

void SetUserDefaultLocaleForTests(LCID locale)
{
    // Zero restores the default. The new value counts from the next lookup on, and loaded texts
    // need no reset because they are kept per row.
    g_userLocale.store(locale == 0 ? kDefaultUserLocale : locale);
}

int GetDateFormatEx(LPCWSTR localeName, DWORD flags, const SYSTEMTIME* date, LPCWSTR format,
                    LPWSTR out, int chars, LPCWSTR calendar)
{
    if (calendar)
        return Fail(ERROR_INVALID_PARAMETER);
    // A style flag chooses one of the locale's own pictures, so it contradicts a picture given by
    // the caller.
    if (format && (flags & (DATE_SHORTDATE | DATE_LONGDATE)))
        return Fail(kErrorInvalidFlags);
    if ((flags & DATE_SHORTDATE) && (flags & DATE_LONGDATE))
        return Fail(kErrorInvalidFlags);
    const SYSTEMTIME t = date ? *date : Now();
    if (!ValidDate(t))
        return Fail(ERROR_INVALID_PARAMETER);
    try {
        const LocaleData& d = DataOf(RowOfName(localeName));
        // Without a picture and without DATE_LONGDATE the short picture is used, so DATE_SHORTDATE
        // is the default.
        const std::wstring picture = format ? std::wstring(format)
                                            : ((flags & DATE_LONGDATE) ? d.longDate : d.shortDate);
        return Answer(RenderDate(d, picture, t), out, chars);
    } catch (...) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

int GetTimeFormatEx(LPCWSTR localeName, DWORD flags, const SYSTEMTIME* time, LPCWSTR format,
                    LPWSTR out, int chars)
{
    // Unlike in GetDateFormatEx, flags and a given picture go together, because RenderTime applies
    // the flags to whichever picture it gets. Only the time fields are checked, so the date part
    // may be left unset.
    const SYSTEMTIME t = time ? *time : Now();
    if (!ValidTime(t))
        return Fail(ERROR_INVALID_PARAMETER);
    try {
        const LocaleData& d = DataOf(RowOfName(localeName));
        return Answer(RenderTime(d, format ? std::wstring_view(format) : d.timeFormat, t, flags), out, chars);
    } catch (...) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}
