/*
 * Turns the domain options of a command line into one domain object, and a comma list of type
 * names into one composite data type. The kOptions table drives the first part: IsDomainOption
 * tells a caller whether a word is an option and takes a text, and MakeDomain later finds the same
 * row and runs its maker. Makers share one contract: they read the option's text, fill the domain,
 * and answer an exit code in which kDone means go on. A single domain is handed out as it is,
 * while several are wrapped in a composite.
 */
#include "DomainOptions.h"
#include "MainJob.h"

#include "com/com.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/IRangeDomain.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/GPMessage.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/IGPCompositeDomain.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "veltraxis/IGPFieldInfoDomain.h"
#include "veltraxis/IGPMap.h"
#include "veltraxis/IGPNumericDomain.h"
#include "veltraxis/IGPUnitDomain.h"
#include "veltraxis/UnitInterfaces.h"

#include <cerrno>
#include <cwchar>
#include <optional>

namespace host {
namespace {

constexpr CLSID kRangeDomain = MakeGuid("{5B2241C0-A61C-11D5-931D-0080C71A3226}");
// The unit value classes, asked in this order which of them knows a unit
// name.
constexpr CLSID kLinearUnit = MakeGuid("{842DE5C7-80FB-4C41-8621-69DEAD3CC024}");
constexpr CLSID kArealUnit = MakeGuid("{62C28A96-B84E-49F8-ACF5-0B1B5A87EF08}");
constexpr CLSID kTimeUnit = MakeGuid("{4F5249B5-5190-45BE-AB45-02EF3829AFA5}");

// The whole text as a finite number, or nothing.
std::optional<double> NumberOf(std::wstring_view text)
{
    // wcstod needs a terminated string, which a view into a longer text does not give.
    const std::wstring copy(text);
    // Admits only the characters of a decimal number, because wcstod would also take leading
    // blanks, "inf", "nan" and hexadecimal forms such as "0x10".
    if (copy.empty() || copy.find_first_not_of(L"0123456789+-.eE") != std::wstring::npos)
        return std::nullopt;
    wchar_t* end = nullptr;
    // wcstod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // spoil the test below.
    errno = 0;
    const double number = std::wcstod(copy.c_str(), &end);
    // The end must be reached: "1-2" stops after the 1 and is refused. "1e999" is read to its end
    // but overflows, which ERANGE catches.
    if (errno == ERANGE || end != copy.c_str() + copy.size())
        return std::nullopt;
    return number;
}

// Reports the option with its text and the expected form, and returns the bad-input code so that a
// maker can return this call directly.
int Unreadable(std::FILE* err, const DomainOption& option, const char* expected)
{
    std::fprintf(err, "error: %s \"%s\" cannot be read: %s\n", option.option.c_str(),
                 Utf8FromWide(option.spec).c_str(), expected);
    return kBadInput;
}

// Turns the creation of an object into an exit code, taking a success status without an object as
// E_FAIL. The pointer comes in by reference, so callers can create the object in the first
// argument and still have the filled pointer tested here. Callers take any nonzero result as
// failure, so kDone has to be 0.
template <class I>
int Made(HRESULT hr, ComPtr<I>& made, const char* what, std::FILE* err)
{
    if (FAILED(hr) || !made)
        return Fail(err, what, FAILED(hr) ? hr : E_FAIL);
    return kDone;
}

// "[low,high)": brackets include a limit, parentheses leave it out.
int NumericDomain(const DomainOption& option, ComPtr<IGPDomain>& domain, std::FILE* err)
{
    constexpr const char* kForm = "it must be [low,high], (low,high), [low,high) or (low,high]";
    const std::wstring_view spec = option.spec;
    const std::size_t comma = spec.find(L',');
    // Five characters are the shortest interval, as in "[0,1]". The bracket tests also keep the
    // comma off both ends, so the two substr calls below stay in range.
    if (spec.size() < 5 || comma == std::wstring_view::npos || (spec.front() != L'[' && spec.front() != L'(') ||
        (spec.back() != L']' && spec.back() != L')'))
        return Unreadable(err, option, kForm);
    const auto low = NumberOf(spec.substr(1, comma - 1));
    // For "[0,100)" the comma is at 2 and the size is 7, so this takes 7 - 2 - 2 = 3 characters
    // from index 3: "100". A second comma would land in this part and be refused by NumberOf.
    const auto high = NumberOf(spec.substr(comma + 1, spec.size() - comma - 2));
    if (!low || !high)
        return Unreadable(err, option, kForm);
    ComPtr<IGPNumericDomain> numeric;
    if (const int failed = Made(OxCreateInstance(CLSID_GPNumericDomain, numeric), numeric,
                                "the numeric domain cannot be made", err))
        return failed;
    numeric->put_LowLimit(*low);
    // Each end has its own bracket: "[0,100)" makes 0 an allowed value and 100 a refused one.
    numeric->put_LowInclusive(spec.front() == L'[' ? VARIANT_TRUE : VARIANT_FALSE);
    numeric->SetHighLimit(spec.back() == L']' ? VARIANT_TRUE : VARIANT_FALSE, *high);
    domain = numeric.query<IGPDomain>();
    return kDone;
}

// "MIN,MAX": two numbers.
int RangeDomain(const DomainOption& option, ComPtr<IGPDomain>& domain, std::FILE* err)
{
    const std::wstring_view spec = option.spec;
    const std::size_t comma = spec.find(L',');
    // Without the npos test, comma + 1 would wrap to 0 and the whole text would be read as the
    // maximum, so a lone "5" needs this guard.
    const auto min = comma == std::wstring_view::npos ? std::nullopt : NumberOf(spec.substr(0, comma));
    const auto max = comma == std::wstring_view::npos ? std::nullopt : NumberOf(spec.substr(comma + 1));
    if (!min || !max)
        return Unreadable(err, option, "it must be MIN,MAX with two numbers");
    ComPtr<IRangeDomain> range;
    if (const int failed = Made(OxCreateInstance(kRangeDomain, range), range, "the range domain cannot be made", err))
        return failed;
    // Both limits go in as doubles, even when the text holds whole numbers such as "1,5".
    range->put_Min(Variant::FromR8(*min).get());
    range->put_Max(Variant::FromR8(*max).get());
    domain = range.query<IGPDomain>();
    return kDone;
}

// The kind and code of a unit name, found by the unit value that reads
// "1 <name>"; false when none does.
template <class Unit>
bool ReadsUnit(REFCLSID valueClass, const std::wstring& name, LONG& units)
{
    ComPtr<IGPValue> value;
    if (FAILED(OxCreateInstance(valueClass, value)) || !value)
        return false;
    ComPtr<IGPMessage> message;
    BString text(L"1 " + name);
    // Only a plain S_OK without a problem in the message counts; another success code is taken as
    // a unit this class does not know.
    if (value->SetAsText(text.get(), message.put()) != S_OK || !Problem(message.get()).empty())
        return false;
    auto unit = value.query<Unit>();
    // A unit code of 0 is taken as no unit, so the caller goes on to the next class.
    return unit && SUCCEEDED(unit->get_Units(&units)) && units != 0;
}

// "UNIT:INTERVAL": a unit domain judging in that unit, its value domain the
// numeric domain of the interval.
int UnitDomain(const DomainOption& option, ComPtr<IGPDomain>& domain, std::FILE* err)
{
    const std::size_t colon = option.spec.find(L':');
    if (colon == std::wstring::npos)
        return Unreadable(err, option, "it must be UNIT:INTERVAL, such as Kilometers:[0,100]");
    // "Kilometers:[0,100]" splits at index 10 into the unit name and the interval "[0,100]".
    const std::wstring name = option.spec.substr(0, colon);
    ComPtr<IGPDomain> numbers;
    // The interval is read by NumericDomain under this option's name, so an error message names
    // --unit-domain, though it quotes only the part after the colon.
    if (const int failed = NumericDomain({"--unit-domain", option.spec.substr(colon + 1)}, numbers, err))
        return failed;
    ComPtr<IGPUnitDomain> unitDomain;
    if (const int failed = Made(OxCreateInstance(CLSID_GPUnitDomain, unitDomain), unitDomain,
                                "the unit domain cannot be made", err))
        return failed;
    LONG units = 0;
    // The first class that reads the name wins, and its code goes to the property of the same
    // kind; the codes are not mixed between kinds.
    if (ReadsUnit<IGPLinearUnit>(kLinearUnit, name, units))
        unitDomain->put_LinearUnits(units);
    else if (ReadsUnit<IGPArealUnit>(kArealUnit, name, units))
        unitDomain->put_AreaUnits(units);
    else if (ReadsUnit<IGPTimeUnit>(kTimeUnit, name, units))
        unitDomain->put_TimeUnits(units);
    else
        return Unreadable(err, option, "no linear, areal or time unit has that name");
    unitDomain->SetDomains(numbers.get(), nullptr);
    domain = unitDomain.query<IGPDomain>();
    return kDone;
}

// "a,b,...": a coded-value domain whose codes (and names) are the items.
int CodedDomain(const DomainOption& option, ComPtr<IGPDomain>& domain, std::FILE* err)
{
    // Only the wholly empty text is caught here; other lists are left for SetCodesFromText to
    // judge.
    if (option.spec.empty()) {
        std::fputs("error: --domain needs at least one code\n", err);
        return kBadInput;
    }
    ComPtr<IGPCodedValueDomain> coded;
    if (const int failed = Made(OxCreateInstance(CLSID_GPCodedValueDomain, coded), coded,
                                "the coded-value domain cannot be made", err))
        return failed;
    BString list(option.spec);
    // The same list serves as codes and as names, so "a,b" gives the code a named "a" and the code
    // b named "b".
    if (const HRESULT hr = coded->SetCodesFromText(list.get(), list.get(), nullptr); FAILED(hr))
        return Fail(err, "the coded-value domain cannot be made", hr);
    domain = coded.query<IGPDomain>();
    return kDone;
}

// A domain of the library's class registered under the name
// "kavoGeoprocessing.<name>", with its defaults.
int DomainOfClass(const DomainOption& option, ComPtr<IGPDomain>& domain, std::FILE* err)
{
    const std::wstring progId = L"kavoGeoprocessing." + option.spec;
    CLSID clsid = GUID_NULL;
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    // The object is made only when the name was found, so hr keeps the status of the first step
    // that failed.
    if (SUCCEEDED(hr))
        hr = OxCreateInstance(clsid, domain);
    // Also reached by a registered class that is no domain, since the creation asks for IGPDomain.
    // The name comes from the user, so this is answered as bad input and not through Fail.
    if (FAILED(hr) || !domain) {
        std::fprintf(err, "error: no domain of the class \"%s\" can be made (status 0x%08X)\n",
                     Utf8FromWide(option.spec).c_str(), static_cast<unsigned>(FAILED(hr) ? hr : E_NOINTERFACE));
        return kBadInput;
    }
    return kDone;
}

// The field info domain, which admits field info values only.
int FieldInfoDomain(const DomainOption&, ComPtr<IGPDomain>& domain, std::FILE* err)
{
    return Made(OxCreateInstance(CLSID_GPFieldInfoDomain, domain), domain, "the field info domain cannot be made", err);
}

// The words of a comma list, each a word of the table, as codes; false at
// the first other word.
template <std::size_t N>
bool WordCodes(std::wstring_view list, const std::array<std::wstring_view, N>& words, std::vector<LONG>& codes)
{
    // An empty list is valid and gives no codes. Blanks are not trimmed, so "Map, Scene" looks up
    // " Scene" with its blank. On false, codes may already hold the words before the bad one.
    while (!list.empty()) {
        const std::size_t comma = list.find(L',');
        const std::wstring_view word = list.substr(0, comma);
        if (!docmodel::IsWordOf(words, word))
            return false;
        codes.push_back(docmodel::CodeOf(words, word));
        list = comma == std::wstring_view::npos ? std::wstring_view() : list.substr(comma + 1);
    }
    return true;
}

// "TYPES[/MODES]": a map domain of those map types and viewing modes (the
// words "Map", "Scene", ..., "SceneLocal", ...; either list may be empty).
int MapDomain(const DomainOption& option, ComPtr<IGPDomain>& domain, std::FILE* err)
{
    const std::wstring_view spec = option.spec;
    const std::size_t slash = spec.find(L'/');
    std::vector<LONG> types;
    std::vector<LONG> modes;
    // Without a slash, npos as the length makes the whole text the list of types, and the modes
    // stay empty. "/SceneLocal" gives one mode and no type.
    if (!WordCodes(spec.substr(0, slash), docmodel::kMapTypeWords, types) ||
        (slash != std::wstring_view::npos && !WordCodes(spec.substr(slash + 1), docmodel::kViewingModeWords, modes)))
        return Unreadable(err, option, "map type words, then \"/\" and viewing mode words");
    ComPtr<IGPMapDomain> maps;
    if (const int failed = Made(OxCreateInstance(CLSID_GPMapDomain, maps), maps, "the map domain cannot be made", err))
        return failed;
    for (const LONG type : types)
        maps->AddMapType(static_cast<kavoCIMMapType>(type));
    for (const LONG mode : modes)
        maps->AddViewingMode(static_cast<kavoCIMMapViewingMode>(mode));
    domain = maps.query<IGPDomain>();
    return kDone;
}

using DomainMaker = int (*)(const DomainOption&, ComPtr<IGPDomain>&, std::FILE*);
// One option: its word, whether a text follows it, and the function that makes its domain.
struct OptionRow {
    std::string_view option;
    bool takesText;
    DomainMaker make;
};
// Both IsDomainOption and MakeDomain go by this table, so a new option needs just its maker and a
// row here, besides its line in the usage text.
constexpr OptionRow kOptions[] = {
    {"--domain", true, &CodedDomain},        {"--domain-class", true, &DomainOfClass},
    {"--numeric", true, &NumericDomain},     {"--range", true, &RangeDomain},
    {"--unit-domain", true, &UnitDomain},    {"--fieldinfo-domain", false, &FieldInfoDomain},
    {"--map-domain", true, &MapDomain},
};

// Finds the row by an exact match; null means the word is no domain option.
const OptionRow* RowOf(std::string_view word)
{
    for (const OptionRow& row : kOptions)
        if (row.option == word)
            return &row;
    return nullptr;
}

} // namespace

// takesText is set on every call and is false for a word that is no option, so the caller need not
// prepare it.
bool IsDomainOption(std::string_view word, bool& takesText)
{
    const OptionRow* row = RowOf(word);
    takesText = row && row->takesText;
    return row != nullptr;
}

int MakeDomain(const std::vector<DomainOption>& options, ComPtr<IGPDomain>& domain, std::FILE* err)
{
    // Cleared first, so that after an error the caller does not hold a domain from an earlier
    // call.
    domain.reset();
    std::vector<ComPtr<IGPDomain>> made;
    for (const DomainOption& option : options) {
        ComPtr<IGPDomain> one;
        const OptionRow* row = RowOf(option.option);
        // Words are expected to have passed IsDomainOption, so an unknown one ends here without a
        // message.
        if (!row)
            return kBadInput;
        if (const int failed = row->make(option, one, err))
            return failed;
        made.push_back(std::move(one));
    }
    // No options at all is a success with a null domain, which callers must be ready for. One
    // option gives its own domain, with no composite around it.
    if (made.size() <= 1) {
        domain = made.empty() ? nullptr : made.front();
        return kDone;
    }
    ComPtr<IGPCompositeDomain> composite;
    if (const int failed = Made(OxCreateInstance(CLSID_GPCompositeDomain, composite), composite,
                                "the composite domain cannot be made", err))
        return failed;
    // Members are added in the order of the options, which the usage text promises.
    for (const auto& member : made)
        if (const HRESULT hr = composite->AddDomain(member.get()); FAILED(hr))
            return Fail(err, "the composite domain cannot be made", hr);
    domain = composite.query<IGPDomain>();
    return kDone;
}

// A comma is the whole test: "GPLong,GPString" is a list, "GPLong" is not.
bool IsTypeList(std::wstring_view name) { return name.find(L',') != std::wstring_view::npos; }

// Makes a composite data type of the named types, in their order. A name the factory cannot make
// is bad input, while trouble with the composite itself goes through Fail; type is assigned only
// once every member is in.
int MakeTypeList(IGPDataTypeFactory* factory, std::wstring_view list, ComPtr<IGPDataType>& type, std::FILE* err)
{
    ComPtr<IGPCompositeDataType> composite;
    if (const int failed = Made(OxCreateInstance(CLSID_GPCompositeDataType, composite), composite,
                                "the composite data type cannot be made", err))
        return failed;
    while (true) {
        const std::size_t comma = list.find(L',');
        BString name(list.substr(0, comma));
        ComPtr<IGPDataType> member;
        // The loop tests for its end only after a name is handled, so the part behind the last
        // comma is looked up as well. "GPLong," therefore fails on its empty second name, and an
        // empty list fails on its first.
        if (name.empty() || FAILED(factory->GetDataType(name.get(), member.put())) || !member) {
            std::fprintf(err, "error: no data type named \"%s\" can be made in this build (see \"types\")\n",
                         Utf8FromWide(name.view()).c_str());
            return kBadInput;
        }
        if (const HRESULT hr = composite->AddDataType(member.get()); FAILED(hr))
            return Fail(err, "the composite data type cannot be made", hr);
        if (comma == std::wstring_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    type = composite.query<IGPDataType>();
    return kDone;
}

void PrintDomainOptionsUsage(std::FILE* err)
{
    std::fputs("        domain options, several making one composite domain in their order:\n"
               "          --domain a,b,...          a coded-value domain of those codes\n"
               "          --domain-class NAME       a domain of that registered class name, with its defaults\n"
               "          --numeric \"[0,100)\"       limits; brackets include a limit, parentheses do not\n"
               "          --range MIN,MAX           a range from MIN to MAX\n"
               "          --unit-domain UNIT:INTERVAL  values judged in UNIT against the numeric INTERVAL\n"
               "          --fieldinfo-domain        the field info domain\n"
               "          --map-domain TYPES/MODES  maps of those types (Map,Scene,...) and viewing modes\n"
               "        a list of type names (GPLong,GPString) makes a composite data type.\n",
               err);
}

} // namespace host
