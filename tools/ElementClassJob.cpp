/*
 * Reads the words of the value command's element form, makes a domain from a class name, turns the
 * paths into a single value and prints the check of that value against the domain.
 * RunElementClassValue runs these steps in order and stops at the first that fails;
 * ParseClassCheck fills the struct that ValueOfPaths later reads. The choices, when asked for,
 * come last and then decide the exit code.
 */
#include "ElementClassJob.h"
#include "DataElementPath.h"
#include "DomainJob.h"
#include "DomainOptions.h"
#include "MainJob.h"

#include "com/com.h"
#include "elemfound/GPValue.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPChoiceList.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/GPMessage.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPMultiValue.h"

#include <algorithm>
#include <string>
#include <vector>

namespace host {
namespace {

// withField is kept apart from field, so the presence of the option is not judged by its text.
// paths keeps the order of the words, which becomes the order of the multivalue.
struct ClassCheckArguments {
    std::vector<std::wstring> paths;
    std::wstring field;
    bool withField = false;
    std::wstring domainClass;
    bool choices = false;
};

// Each text option consumes the word after it, whatever that word is: "--field --choices" hands
// "--choices" to DecodeArgument as the name. A repeated --field or --domain-class replaces the
// earlier one, while each --element adds a path.
bool ParseClassCheck(std::span<const std::string_view> args, ClassCheckArguments& parsed, std::FILE* err)
{
    bool named = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view word = args[i];
        const bool takesText = word == "--element" || word == "--field" || word == "--domain-class";
        if (word == "--choices") {
            parsed.choices = true;
            continue;
        }
        if (!takesText || i + 1 == args.size()) {
            std::fputs("usage:\n", err);
            PrintElementClassUsage(err);
            return false;
        }
        std::wstring text;
        if (!DecodeArgument(args[++i], word == "--element" ? "the path" : "the name", text, err))
            return false;
        if (word == "--element") {
            parsed.paths.push_back(std::move(text));
        } else if (word == "--field") {
            parsed.field = std::move(text);
            parsed.withField = true;
        } else {
            parsed.domainClass = std::move(text);
            named = true;
        }
    }
    // The domain class is required, and a field goes with exactly one path: two --element words
    // and a --field end in the usage text.
    if (parsed.paths.empty() || !named || (parsed.withField && parsed.paths.size() != 1)) {
        std::fputs("usage:\n", err);
        PrintElementClassUsage(err);
        return false;
    }
    return true;
}

// The value the paths stand for: the element of one path (or its table's
// field), or a multivalue of the elements of several.
int ValueOfPaths(const ClassCheckArguments& parsed, ComPtr<IGPValue>& value, std::FILE* err)
{
    // The paths are all opened first, so one that fails ends the job before a multivalue is made.
    std::vector<ComPtr<IGPValue>> elements;
    for (const std::wstring& path : parsed.paths) {
        ComPtr<IGPValue> element;
        const HRESULT hr = parsed.withField ? FieldAtPath(path, parsed.field, element) : ElementAtPath(path, element);
        if (FAILED(hr)) {
            std::fprintf(err, "error: no %s opens at the path \"%s\"\n", parsed.withField ? "field" : "data element",
                         Utf8FromWide(path).c_str());
            return kBadInput;
        }
        elements.push_back(std::move(element));
    }
    // One path gives the element itself, not a multivalue holding one.
    if (elements.size() == 1) {
        value = elements.front();
        return kDone;
    }
    CLSID listClass = GUID_NULL;
    ComPtr<IGPMultiValue> list;
    // The class is looked up by its ProgID at run time. A failed lookup skips the creation and
    // leaves its own status in hr for the message below.
    HRESULT hr = CLSIDFromProgID(L"kavoGeoprocessing.GPMultiValue", &listClass);
    if (SUCCEEDED(hr))
        hr = OxCreateInstance(listClass, list);
    if (FAILED(hr) || !list)
        return Fail(err, "the multivalue cannot be made", FAILED(hr) ? hr : E_NOINTERFACE);
    for (const auto& element : elements)
        if (FAILED(hr = list->AddValue(element.get())))
            return Fail(err, "the multivalue cannot take the element", hr);
    value = list.query<IGPValue>();
    return kDone;
}

// Asks the domain itself for IGPChoiceList, so a domain without that interface answers kBadInput.
// The checked value goes in as the sole entry of the dependencies array, which is how GetChoices
// learns what the choices are for.
int PrintChoices(std::FILE* out, std::FILE* err, IGPDomain* domain, IGPValue* value)
{
    auto list = QueryAs<IGPChoiceList>(domain);
    if (!list) {
        std::fputs("error: the domain offers no choices\n", err);
        return kBadInput;
    }
    ComPtr<IArray> dependencies;
    HRESULT hr = OxCreateInstance(CLSID_ArrayObject, dependencies);
    if (SUCCEEDED(hr))
        hr = dependencies->Add(value);
    if (FAILED(hr))
        return Fail(err, "the dependencies cannot be made", hr);
    ComPtr<IGPCodedValueDomain> choices;
    if (FAILED(hr = list->GetChoices(dependencies.get(), domain, choices.put())))
        return Fail(err, "the choices cannot be had", hr);
    // count stays 0 when GetChoices succeeds without handing out a list, so the loop prints
    // nothing and the answer is still kDone.
    LONG count = 0;
    if (choices && FAILED(hr = choices->get_CodeCount(&count)))
        return Fail(err, "the choices cannot be counted", hr);
    for (LONG i = 0; i < count; ++i) {
        BString name;
        if (FAILED(hr = choices->get_Name(i, name.put())))
            return Fail(err, "a choice has no name", hr);
        Print(out, "choice:    ", name.view());
    }
    return kDone;
}

} // namespace

bool AsksForElementClassCheck(std::span<const std::string_view> args)
{
    return !args.empty() && args[0] == "--element" &&
           std::find(args.begin(), args.end(), std::string_view("--domain-class")) != args.end();
}

void PrintElementClassUsage(std::FILE* err)
{
    std::fputs("  value --element PATH [--element PATH]... [--field NAME] --domain-class NAME [--choices]\n"
               "        check the data element of PATH (several make one multivalue), or the field NAME\n"
               "        of its table, against a domain of that class name; --choices lists the domain's\n"
               "        choices for it\n",
               err);
}

int RunElementClassValue(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    ClassCheckArguments parsed;
    if (!ParseClassCheck(args, parsed, err))
        return kBadInput;
    ComPtr<IGPDomain> domain;
    // Any nonzero code is a failure and becomes the exit code. Making the domain first means a
    // class name that fails is reported before a path is opened.
    if (const int failed = MakeDomain({DomainOption{"--domain-class", parsed.domainClass}}, domain, err))
        return failed;
    ComPtr<IGPValue> value;
    if (const int failed = ValueOfPaths(parsed, value, err))
        return failed;
    BString shown;
    if (const HRESULT hr = value->GetAsText(shown.put()); FAILED(hr))
        return Fail(err, "the value gives no text", hr);
    Print(out, "value:     ", shown.view());

    // The outcome of the check is printed but does not reach the exit code: without --choices the
    // command answers kDone whatever the check finds.
    PrintCheck(out, domain.get(), value.get());
    return parsed.choices ? PrintChoices(out, err, domain.get(), value.get()) : kDone;
}

} // namespace host
