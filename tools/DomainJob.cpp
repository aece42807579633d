/*
 * Checks one value against one domain, both made from the words of the command line, and prints
 * the domain's XML and stored forms along the way. ParseElementArguments settles the kind of
 * domain from its flag, and that kind picks the function that builds the domain and, together with
 * --field, what the path is turned into: a field, a data element or a plain file element.
 * RunElementValue builds the domain before it touches the path, so a bad list is reported first.
 * The verdict comes last, from PrintCheck.
 */
#include "DomainJob.h"
#include "DataElementPath.h"
#include "MainJob.h"
#include "TableCommand.h"
#include "TextInput.h"

#include "com/com.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPValue.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "toolrunner/FieldTypes.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/GPMessage.h"
#include "veltraxis/IDataElementDomain.h"
#include "veltraxis/IGPDataDomains.h"
#include "veltraxis/IGPFieldDomain.h"
#include "veltraxis/IGPFileDomain.h"

#include <string>
#include <vector>

namespace host {
namespace {

// The domains the job makes, by their flag: file extensions, field type
// words, the numbered types of the element domains, or the type texts of
// the data element domain.
enum class DomainKind { File, Field, FeatureClass, Dataset, Workspace, ElementTypes };
// Ties a flag word to the kind of domain it asks for.
struct DomainFlag {
    std::string_view flag;
    DomainKind kind;
};
// A new kind needs a row here and its own branch in RunElementValue; without the branch it would
// fall through to ElementTypeDomain, whose last case makes a workspace domain.
constexpr DomainFlag kDomainFlags[] = {
    {"--file-domain", DomainKind::File},
    {"--field-domain", DomainKind::Field},
    {"--featureclass-domain", DomainKind::FeatureClass},
    {"--dataset-domain", DomainKind::Dataset},
    {"--workspace-domain", DomainKind::Workspace},
    {"--element-domain", DomainKind::ElementTypes},
};

// The match is exact and minds case. The pointer leads into the constant table and so stays valid;
// null means the word is no domain flag.
const DomainFlag* FlagNamed(std::string_view word)
{
    for (const DomainFlag& flag : kDomainFlags)
        if (flag.flag == word)
            return &flag;
    return nullptr;
}

// The parsed words. After a successful parse, items holds at least one entry, and field is filled
// only when withField is set.
struct ElementArguments {
    std::wstring path;
    std::wstring field;
    bool withField = false;
    DomainKind domain = DomainKind::File;
    std::vector<std::wstring> items;
};

// The items of a comma-separated list, blanks around them dropped; empty
// items are left out.
std::vector<std::wstring> ItemsOf(std::wstring_view list)
{
    std::vector<std::wstring> items;
    while (!list.empty()) {
        // Without a comma, npos as the length takes the whole rest and the list is then emptied,
        // which ends the loop. "txt, ,csv" gives "txt" and "csv".
        const std::size_t comma = list.find(L',');
        String item(list.substr(0, comma));
        item.TrimLeft();
        item.TrimRight();
        if (!item.empty())
            items.push_back(item.str());
        list = comma == std::wstring_view::npos ? std::wstring_view() : list.substr(comma + 1);
    }
    return items;
}

// Accepts two shapes: three words, "PATH FLAG LIST", or five, "PATH --field NAME FLAG LIST". The
// flag therefore sits at index 1 or 3 with its list right after it. On false the reason has been
// reported and parsed may be partly filled.
bool ParseElementArguments(std::span<const std::string_view> args, ElementArguments& parsed, std::FILE* err)
{
    const bool withField = args.size() == 5 && args[1] == "--field";
    const std::size_t domainAt = withField ? 3 : 1;
    const DomainFlag* flag = args.size() > domainAt ? FlagNamed(args[domainAt]) : nullptr;
    // A field name goes only with a field domain. The reverse is allowed: --field-domain without
    // --field checks the file element instead.
    if ((args.size() != 3 && !withField) || !flag || (withField && flag->kind != DomainKind::Field)) {
        std::fputs("usage:\n", err);
        PrintDomainJobUsage(err);
        return false;
    }
    std::wstring list;
    if (!DecodeArgument(args[0], "the path", parsed.path, err) ||
        (withField && !DecodeArgument(args[2], "the field name", parsed.field, err)) ||
        !DecodeArgument(args[domainAt + 1], "the list", list, err))
        return false;
    parsed.withField = withField;
    parsed.domain = flag->kind;
    parsed.items = ItemsOf(list);
    // A list of nothing but commas and blanks decodes well and still leaves no items.
    if (parsed.items.empty()) {
        std::fputs("error: the domain needs at least one item\n", err);
        return false;
    }
    return true;
}

// A field domain allowing the field types the words name (the words of
// the field types, without regard to case); false for a word it does not
// know.
HRESULT FieldDomain(const std::vector<std::wstring>& words, ComPtr<IGPDomain>& domain, std::wstring& unknown)
{
    ComPtr<IGPFieldDomain> fields;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPFieldDomain, fields));
    for (const std::wstring& word : words) {
        const GeoprocessingUtil::FieldTypeWord* found = nullptr;
        // The search does not stop at a match, so if two entries fitted the word the later one
        // would be used.
        for (const auto& entry : GeoprocessingUtil::FieldTypeWords())
            if (String(entry.word).EqualsNoCase(word))
                found = &entry;
        if (!found) {
            // Handing the word back is what marks bad input for the caller; the status alone could
            // equally come from a failing AddType.
            unknown = word;
            return E_INVALIDARG;
        }
        RETURN_IF_FAILED(fields->AddType(found->type));
    }
    domain = fields.query<IGPDomain>();
    return domain ? S_OK : E_NOINTERFACE;
}

// A feature class, dataset or workspace domain allowing the numbered types
// (geometry types for feature classes); false for an item that is no
// number.
HRESULT ElementTypeDomain(DomainKind kind, const std::vector<std::wstring>& items, ComPtr<IGPDomain>& domain,
                          std::wstring& unknown)
{
    // Every item is turned into a number before an object is made, so one bad item stops the work
    // before any domain exists.
    std::vector<LONG> types;
    for (const std::wstring& item : items) {
        LONG type = 0;
        const std::string digits = Utf8FromWide(item);
        if (!ParseNumber(digits, type)) {
            unknown = item;
            return E_INVALIDARG;
        }
        types.push_back(type);
    }
    // Each kind has its own interface, and the feature class domain takes its numbers through
    // AddGeometryType where the other two use AddType.
    if (kind == DomainKind::FeatureClass) {
        ComPtr<IGPFeatureClassDomain> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPFeatureClassDomain, made));
        for (const LONG type : types)
            RETURN_IF_FAILED(made->AddGeometryType(type));
        domain = made.query<IGPDomain>();
    } else if (kind == DomainKind::Dataset) {
        ComPtr<IGPDatasetDomain> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPDatasetDomain, made));
        for (const LONG type : types)
            RETURN_IF_FAILED(made->AddType(type));
        domain = made.query<IGPDomain>();
    } else {
        ComPtr<IGPWorkspaceDomain> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPWorkspaceDomain, made));
        for (const LONG type : types)
            RETURN_IF_FAILED(made->AddType(type));
        domain = made.query<IGPDomain>();
    }
    return domain ? S_OK : E_NOINTERFACE;
}

// A data element domain admitting the element types the texts name.
HRESULT ElementDomain(const std::vector<std::wstring>& types, ComPtr<IGPDomain>& domain)
{
    // The type texts are handed over as written. A text that AddType refuses fails the whole
    // domain and is reported as a domain that cannot be made, not as an unknown word.
    ComPtr<IDataElementDomain> elements;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DataElementDomain, elements));
    for (const std::wstring& type : types)
        RETURN_IF_FAILED(elements->AddType(BString(type).get()));
    domain = elements.query<IGPDomain>();
    return domain ? S_OK : E_NOINTERFACE;
}

// Builds the file domain from the extensions just as they were listed; no dot is added or removed
// here, and the first one refused ends the work.
HRESULT FileDomain(const std::vector<std::wstring>& extensions, ComPtr<IGPDomain>& domain)
{
    ComPtr<IGPFileDomain> files;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPFileDomain, files));
    for (const std::wstring& extension : extensions)
        RETURN_IF_FAILED(files->AddExtension(BString(extension).get()));
    domain = files.query<IGPDomain>();
    return domain ? S_OK : E_NOINTERFACE;
}

// The value the path stands for: a file element with that catalog path.
HRESULT FileValue(const std::wstring& path, ComPtr<IGPValue>& value)
{
    // This function does not test whether the file exists; it only gives the path to a new
    // element.
    ComPtr<IDataElement> file;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DEFile, file));
    RETURN_IF_FAILED(file->put_CatalogPath(BString(path).get()));
    value = file.query<IGPValue>();
    return value ? S_OK : E_NOINTERFACE;
}

} // namespace

// The value of a field: the field NAME of the table at the path.
HRESULT FieldAtPath(const std::wstring& path, const std::wstring& name, ComPtr<IGPValue>& value)
{
    ComPtr<ITable> table;
    RETURN_IF_FAILED(OpenTableAtPath(path, table));
    ComPtr<IFields> fields;
    RETURN_IF_FAILED(table->get_Fields(fields.put()));
    // Starting at -1 covers a FindField that succeeds without a match: the test below turns a
    // negative index into E_INVALIDARG before get_Field could be asked for it.
    LONG index = -1;
    RETURN_IF_FAILED(fields->FindField(BString(name).get(), &index));
    RETURN_HR_IF(E_INVALIDARG, index < 0);
    ComPtr<IField> field;
    RETURN_IF_FAILED(fields->get_Field(index, field.put()));
    // The field object itself serves as the value, so it must offer IGPValue; otherwise the caller
    // gets E_NOINTERFACE.
    value = field.query<IGPValue>();
    return value ? S_OK : E_NOINTERFACE;
}

void PrintDomainJobUsage(std::FILE* err)
{
    std::fputs("  value --element PATH [--field NAME] (--file-domain txt,csv | --field-domain Double,Text)\n"
               "        check the file at PATH, or the field NAME of the table at PATH, against a file\n"
               "        or field domain; show the domain's XML and stored forms\n"
               "  value --element PATH (--featureclass-domain 1,4 | --dataset-domain 5,10 |\n"
               "                       --workspace-domain 0,1)\n"
               "        check the data element of PATH (a folder, .gdb or .gpkg, or a table in one) against\n"
               "        a domain of geometry, dataset or workspace type codes\n"
               "  value --element PATH --element-domain DEFeatureClass,DETable\n"
               "        check the data element of PATH against a domain of data element types\n",
               err);
}

int RunElementValue(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    ElementArguments parsed;
    if (!ParseElementArguments(args, parsed, err))
        return kBadInput;

    ComPtr<IGPDomain> domain;
    std::wstring unknown;
    // True for the three numbered kinds and for ElementTypes, since all four are checked against a
    // data element. It also picks the wording of the error below, which ElementTypes does not
    // reach because ElementDomain reports no unknown item.
    const bool typeCodes = parsed.domain != DomainKind::File && parsed.domain != DomainKind::Field;
    HRESULT hr = parsed.domain == DomainKind::File           ? FileDomain(parsed.items, domain)
                 : parsed.domain == DomainKind::Field        ? FieldDomain(parsed.items, domain, unknown)
                 : parsed.domain == DomainKind::ElementTypes ? ElementDomain(parsed.items, domain)
                                                             : ElementTypeDomain(parsed.domain, parsed.items, domain, unknown);
    // Tested before the status, because an unknown item also leaves a failing hr; the other way
    // round the user would get the general message instead of the word at fault.
    if (!unknown.empty()) {
        std::fprintf(err, "error: \"%s\" is no %s\n", Utf8FromWide(unknown).c_str(),
                     typeCodes ? "type code" : "field type");
        return kBadInput;
    }
    if (FAILED(hr))
        return Fail(err, "the domain cannot be made", hr);

    ComPtr<IGPValue> value;
    // A field or data element that does not open counts as bad input, because the path and the
    // name came from the user. A file element that cannot be made is reported through Fail
    // instead.
    if (parsed.withField) {
        if (FAILED(hr = FieldAtPath(parsed.path, parsed.field, value))) {
            std::fprintf(err, "error: the table at the path has no field \"%s\" that opens: %s\n",
                         Utf8FromWide(parsed.field).c_str(), OpenProblem(hr).c_str());
            return kBadInput;
        }
    } else if (typeCodes) {
        if (FAILED(hr = ElementAtPath(parsed.path, value))) {
            std::fprintf(err, "error: no data element opens at the path: %s\n", OpenProblem(hr).c_str());
            return kBadInput;
        }
    } else if (FAILED(hr = FileValue(parsed.path, value))) {
        return Fail(err, "no file element", hr);
    }
    BString shown;
    if (FAILED(hr = value->GetAsText(shown.put())))
        return Fail(err, "the value gives no text", hr);
    Print(out, "value:     ", shown.view());

    if (FAILED(hr = PrintXml(out, domain.get(), L"Domain")))
        return Fail(err, "the domain has no XML form", hr);
    ComPtr<IClone> reloaded;
    // A nonzero result is an exit code and is passed on unchanged.
    if (const int failed = StoreAndReload(out, err, domain.get(), reloaded))
        return failed;
    // The status of IsEqual is not read; starting from VARIANT_FALSE makes a call that sets
    // nothing show as "different".
    VARIANT_BOOL equal = VARIANT_FALSE;
    reloaded->IsEqual(domain.query<IClone>().get(), &equal);
    std::fprintf(out, "reloaded:  %s\n", equal ? "equal" : "different");

    // The verdict is printed only: a value the domain refuses still ends in kDone.
    PrintCheck(out, domain.get(), value.get());
    return kDone;
}

// Tells three outcomes apart, in this order: the check itself failed, it ran and its message holds
// a problem, or neither. A success status alone is therefore not yet a "yes"; the message text
// must be empty as well.
void PrintCheck(std::FILE* out, IGPDomain* domain, IGPValue* value)
{
    ComPtr<IGPMessage> message;
    const HRESULT hr = domain->CheckValue(value, message.put());
    const std::wstring problem = Problem(message.get());
    if (FAILED(hr))
        std::fprintf(out, "checked:   no (status 0x%08X)\n", static_cast<unsigned>(hr));
    else if (!problem.empty())
        Print(out, "checked:   no, ", problem);
    else
        std::fputs("checked:   yes\n", out);
}

} // namespace host
