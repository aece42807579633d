/*
 * Turns a text into a value through the given data type, then prints the element behind the value,
 * the element's travel modes and the outcome of validation. RunNetworkValue drives it: it builds
 * the optional travel-mode domain first, so a bad unit word ends the run before a value is made,
 * and hands that domain to the choice list at the end. ElementOf finds the element that PrintModes
 * reads. A failed validation is only printed, while a value or choice list that cannot be made
 * ends the run through Fail.
 */
#include "NetworkJob.h"
#include "MainJob.h"
#include "com/com.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "elemfound/IGPDomain.h"
#include "netanalysis/NetworkDataset.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "elemfound/GPLayer.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPChoiceList.h"
#include "toolrunner/GPMessage.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/ILayerKinds.h"
#include "veltraxis/INetworkDomains.h"

#include <sstream>

namespace host {

namespace {

// The element the value is or holds; none for a layer without one.
ComPtr<IDataElement> ElementOf(IGPValue* value)
{
    // The value may be the element itself; otherwise a layer is asked for the one it holds. The
    // result is null when the value is neither.
    if (auto element = QueryAs<IDataElement>(value))
        return element;
    ComPtr<IDataElement> held;
    if (auto layer = QueryAs<IGPLayer>(value))
        layer->get_DataElement(held.put());
    return held;
}

void PrintModes(std::FILE* out, IDataElement* element)
{
    // An element that is no network dataset, or whose mode array cannot be read, prints nothing
    // and is no error.
    auto network = QueryAs<IDENetworkDataset>(element);
    ComPtr<IArray> modes;
    LONG count = 0;
    if (!network || FAILED(network->get_TravelModes(modes.put())) || !modes || FAILED(modes->get_Count(&count)))
        return;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> item;
        auto mode = SUCCEEDED(modes->get_Element(i, item.put())) ? QueryAs<ITravelMode>(item.get()) : nullptr;
        BString name;
        LONG units = 0;
        // A mode whose name or units cannot be read is left out and the loop goes on, so fewer
        // lines than count may appear.
        if (mode && SUCCEEDED(mode->get_Name(name.put())) && SUCCEEDED(mode->get_UnitsDomainType(&units)))
            Print(out, "mode:      ", std::wstring(name.view()) + L" (" + netanalysis::WordOfUnits(units) + L")");
    }
}

// A travel-mode domain of the unit types the words list ("time,distance");
// none for no words. False after saying why for a word it cannot use.
bool MakeTravelModeDomain(const std::string& words, ComPtr<IGPDomain>& domain, std::FILE* err)
{
    // Cleared first, so that an empty list gives a null domain even when the caller passed a
    // filled one. Failures further down leave it null too, because it is set only once all words
    // are accepted.
    domain.reset();
    if (words.empty())
        return true;
    ComPtr<IGPNetworkTravelModeDomain> made;
    if (FAILED(OxCreateInstance(CLSID_GPNetworkTravelModeDomain, made)) || !made) {
        std::fputs("error: no travel-mode domain can be made\n", err);
        return false;
    }
    std::istringstream list(words);
    // "time,distance" gives two words. A trailing comma adds none, as getline finds nothing after
    // it, but "time,,distance" gives an empty word, which is refused. Case and spaces count, so
    // "Time" and " time" are refused as well.
    for (std::string word; std::getline(list, word, ',');) {
        if (word != "time" && word != "distance" && word != "other") {
            std::fprintf(err, "error: \"%s\" is no unit type (time, distance or other)\n", word.c_str());
            return false;
        }
        made->AddUnitType(netanalysis::UnitsOfWord(word));
    }
    domain = made.query<IGPDomain>();
    return true;
}

// The travel-mode choice list's codes for the value, through the domain.
int PrintTravelModeChoices(IGPValue* value, IGPDomain* domain, std::FILE* out, std::FILE* err)
{
    ComPtr<IGPChoiceList> choices;
    ComPtr<IArray> dependencies;
    // The choice list takes its input as an array of dependencies; the value is the only entry.
    if (FAILED(OxCreateInstance(CLSID_GPNetworkTravelModeChoiceList, choices)) || !choices ||
        FAILED(OxCreateInstance(CLSID_ArrayObject, dependencies)) || !dependencies ||
        FAILED(dependencies->Add(value)))
        return Fail(err, "no travel-mode choice list can be made", E_FAIL);
    ComPtr<IGPCodedValueDomain> codes;
    const HRESULT hr = choices->GetChoices(dependencies.get(), domain, codes.put());
    if (FAILED(hr))
        return Fail(err, "the choice list gave no choices", hr);
    // Without a coded-value domain count stays 0, so the loop never touches the null pointer and
    // the total is printed as 0.
    LONG count = 0;
    if (codes)
        codes->get_CodeCount(&count);
    for (LONG i = 0; i < count; ++i) {
        BString name;
        codes->get_Name(i, name.put());
        Print(out, "choice:    ", std::wstring(name.view()));
    }
    std::fprintf(out, "choices:   %ld\n", static_cast<long>(count));
    return kDone;
}

} // namespace

bool IsTravelModesOption(std::string_view word) { return word == "--travel-modes"; }

std::size_t TravelModesWords(std::span<const std::string_view> args)
{
    // The first word is the option itself. "--travel-modes time,distance" takes 2 words; the
    // option alone, or followed by another word that starts with "--", takes 1.
    return args.size() >= 2 && !args[1].starts_with("--") ? 2 : 1;
}

bool MakesNetworkSources(IGPDataType* type)
{
    return QueryAs<IGPNetworkDataSourceType>(type) != nullptr;
}

int RunNetworkValue(IGPDataType* type, const std::wstring& text, const std::optional<std::string>& travelModes,
                    std::FILE* out, std::FILE* err)
{
    ComPtr<IGPDomain> domain;
    if (travelModes && !MakeTravelModeDomain(*travelModes, domain, err))
        return kBadInput;
    ComPtr<IGPValue> value;
    BString input(text);
    const HRESULT hr = type->CreateValue(input.get(), value.put());
    // A call that succeeds without giving a value is reported as E_FAIL, so Fail is not handed a
    // success status.
    if (FAILED(hr) || !value)
        return Fail(err, "the data type made no network data source", FAILED(hr) ? hr : E_FAIL);
    const ComPtr<IDataElement> element = ElementOf(value.get());
    if (element) {
        BString kind, path;
        element->get_Type(kind.put());
        element->get_CatalogPath(path.put());
        Print(out, "element:   ", std::wstring(path.view()) + L" (" + std::wstring(kind.view()) + L")");
        VARIANT_BOOL isService = VARIANT_FALSE;
        // The service line is left out when the element lacks this interface or the flag cannot be
        // read.
        if (auto flag = QueryAs<IDENetworkServiceFlag>(element.get()); flag && SUCCEEDED(flag->get_IsService(&isService)))
            std::fprintf(out, "service:   %s\n", isService ? "yes" : "no");
        PrintModes(out, element.get());
    } else {
        std::fputs("element:   none\n", out);
    }
    ComPtr<IGPMessage> validation;
    const HRESULT validated = type->ValidateValue(value.get(), nullptr, validation.put());
    const std::wstring problem = Problem(validation.get());
    // Three outcomes: a failed call prints its status, a call that succeeds with a problem text
    // prints that text, and only an empty text counts as valid.
    if (FAILED(validated))
        std::fprintf(out, "validated: no (status 0x%08X)\n", static_cast<unsigned>(validated));
    else if (!problem.empty())
        Print(out, "validated: no, ", problem);
    else
        std::fputs("validated: yes\n", out);
    // An absent option and an empty one differ: without the option the choices are skipped, while
    // an empty string asks for them with a null domain.
    return travelModes ? PrintTravelModeChoices(value.get(), domain.get(), out, err) : kDone;
}

void PrintNetworkJobUsage(std::FILE* err)
{
    std::fputs("  value GPNetworkDataSource <text>\n"
               "        a network data source: a network folder, a map member, or a network data\n"
               "        service's https address (reached only when downloads allow its host);\n"
               "        prints the element, its travel modes and the validation.\n"
               "        --travel-modes [time,distance,other] then prints the travel-mode choices\n"
               "        for the value, through a travel-mode domain of those unit types (every\n"
               "        mode without a list).\n",
               err);
}

} // namespace host
