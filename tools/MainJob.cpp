/*
 * Runs the host's "types" and "value" commands and holds the printing and storing helpers they
 * use. RunTypes walks the factory's type names and tries to make each one. RunValue first hands
 * special word forms to their own jobs, then parses the words, finds the data type, and passes
 * layers, rasters, maps and network sources on to theirs. For the other types it makes the value,
 * shows its text and finishes with XML, validation and a reload from a memory stream. Helpers
 * answer an exit code in which zero means go on.
 */
#include "MainJob.h"
#include "ErrorProperties.h"
#include "DataElementPath.h"
#include "DomainJob.h"
#include "ElementClassJob.h"
#include "DomainOptions.h"
#include "RecordSetJob.h"
#include "TextInput.h"
#include "ListTypes.h"
#include "TableCommand.h"

#include "KeyFile.h"
#include "LayerJob.h"
#include "RasterDataJob.h"
#include "GraphJob.h"
#include "MapJob.h"
#include "NetworkJob.h"

#include "com/com.h"
#include "com/utf8.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPName.h"
#include "elemfound/GPValue.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/IGPValueTable.h"
#include "veltraxis/EnumInterfaces.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "elemfound/IGPValueUISupport.h"
#include "veltraxis/IGPFieldMapping.h"
#include "veltraxis/IGPMultiValue.h"

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace host {
namespace {

struct KnownStatus {
    HRESULT hr;
    const char* name;
};
// A status that is not in this table is printed as a hex number by StatusName, so a new entry
// changes only the wording.
constexpr KnownStatus kKnownStatuses[] = {
    {S_OK, "S_OK"},
    {S_FALSE, "S_FALSE"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_POINTER, "E_POINTER"},
    {E_FAIL, "E_FAIL"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {E_UNEXPECTED, "E_UNEXPECTED"},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
    {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
    {SELFREG_E_CLASS, "SELFREG_E_CLASS"},
};

} // namespace

// Answers null for a status the table lacks, which lets the caller choose its own wording.
const char* KnownStatusName(HRESULT hr)
{
    for (const KnownStatus& known : kKnownStatuses)
        if (known.hr == hr)
            return known.name;
    return nullptr;
}

std::string StatusName(HRESULT hr)
{
    if (const char* name = KnownStatusName(hr))
        return name;
    // "0x", eight digits and the closing null take 11 characters, so 16 is enough.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}


void Print(std::FILE* out, std::string_view label, std::wstring_view text)
{
    // A string_view need not end in a null, so the label is printed by its length.
    std::fprintf(out, "%.*s%s\n", static_cast<int>(label.size()), label.data(), Utf8FromWide(text).c_str());
}

// Prints the failure and answers the exit code for it, so that a caller can report and leave in
// one return statement.
int Fail(std::FILE* err, const char* what, HRESULT hr)
{
    std::fprintf(err, "error: %s (status 0x%08X)\n", what, static_cast<unsigned>(hr));
    return kLibraryFailed;
}

namespace {

// Takes the getter as a member pointer, so one function reads the name, the display name and the
// category. A getter that fails gives "?" instead of ending the listing.
std::wstring TextOf(IGPName* name, HRESULT (IGPName::*get)(BSTR*))
{
    BString text;
    if (FAILED((name->*get)(text.put())))
        return L"?";
    return text.str();
}

// A message's number and text, or an empty text for one that reports no
// error.
} // namespace

// The word in what goes into the error line, so the user learns which argument was not readable.
// The message is already printed when this answers false, and callers just leave.
bool DecodeArgument(std::string_view bytes, const char* what, std::wstring& text, std::FILE* err)
{
    std::string problem;
    if (DecodeUtf8(bytes, text, problem))
        return true;
    std::fprintf(err, "error: %s is not UTF-8 text: %s\n", what, problem.c_str());
    return false;
}

HRESULT PrintXml(std::FILE* out, IUnknown* object, const wchar_t* element)
{
    BString xml;
    RETURN_IF_FAILED(XmlSerializeObject(object, element, xml.put()));
    // Line ends and spaces at the end of the XML are cut, because Print adds its own line end. On
    // a failure nothing has been printed yet, so the caller can write a line of its own.
    std::wstring_view form = xml.view();
    while (!form.empty() && (form.back() == L'\n' || form.back() == L'\r' || form.back() == L' '))
        form.remove_suffix(1);
    Print(out, "xml:       ", form);
    return S_OK;
}

// Writes the object to a new memory stream, goes back to the start and loads a second object from
// it. On kDone the caller owns the reference in reloaded.
int StoreAndReload(std::FILE* out, std::FILE* err, IUnknown* object, REFIID riid, void** reloaded)
{
    // Read back accepting only the object's own class.
    ComPtr<IStream> stream;
    HRESULT hr = CreateMemoryStream(stream.put());
    if (FAILED(hr))
        return Fail(err, "no memory stream", hr);
    if (FAILED(hr = SaveObject(stream.get(), object, TRUE)))
        return Fail(err, "the object cannot be stored", hr);
    STATSTG stat{};
    // STATFLAG_NONAME leaves out the stream's name, which the caller would otherwise have to free.
    // The stream was new, so its size is what the save wrote.
    stream->Stat(&stat, STATFLAG_NONAME);
    std::fprintf(out, "stored:    %llu bytes\n", static_cast<unsigned long long>(stat.cbSize.QuadPart));
    // The class stays GUID_NULL when the object has no IPersistStream or does not answer with its
    // class.
    CLSID objectClass = GUID_NULL;
    if (auto persist = QueryAs<IPersistStream>(object))
        persist->GetClassID(&objectClass);
    // After the save the stream stands behind the data just written; without this step the load
    // would start at the end and find nothing.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    const CLSID accepted[] = {objectClass};
    // A load that reports success but gives no object counts as a failure too, with E_FAIL as its
    // status.
    if (FAILED(hr = LoadObject(stream.get(), accepted, riid, reloaded)) || !*reloaded)
        return Fail(err, "the stored object cannot be read back", FAILED(hr) ? hr : E_FAIL);
    return kDone;
}

int PrintReloaded(std::FILE* out, std::FILE* err, IUnknown* value)
{
    ComPtr<IGPValue> reloaded;
    // Nonzero here is the exit code of a step that failed and has been reported, so this test
    // needs kDone to be zero.
    if (const int failed = StoreAndReload(out, err, value, reloaded))
        return failed;
    BString again;
    if (const HRESULT hr = reloaded->GetAsText(again.put()); FAILED(hr))
        return Fail(err, "the reloaded value gives no text", hr);
    // The text of the second object stands under the text of the first in the output, so a loss in
    // storing shows as a difference between the two lines.
    Print(out, "reloaded:  ", again.view());
    return kDone;
}

// Turns a message into one line, where an empty text means that there is no problem. A null
// message, one that cannot be asked and one that is no error all give the empty text, so callers
// need to test only for empty.
std::wstring Problem(IGPMessage* message)
{
    if (!message)
        return {};
    VARIANT_BOOL error = VARIANT_FALSE;
    if (FAILED(message->IsError(&error)) || !error)
        return {};
    LONG code = 0;
    message->get_ErrorCode(&code);
    BString description;
    message->get_Description(description.put());
    // A failure status that a message carries in place of a number reads
    // in hex, as statuses do.
    if (code < 0) {
        // A code of -2147467259 reads "status 0x80004005", followed by a colon and the description
        // if there is one. A code of 12 reads "message 12: " and the description.
        wchar_t status[16];
        std::swprintf(status, std::size(status), L"0x%08X", static_cast<unsigned>(code));
        return L"status " + std::wstring(status) + (description.empty() ? L"" : L": " + description.str());
    }
    return L"message " + std::to_wstring(code) + L": " + description.str();
}

namespace {

HRESULT ThreadFactory(ComPtr<IGPDataTypeFactory>& factory)
{
    return OxCreateInstance(CLSID_GPDataTypeFactory, factory);
}

// The multivalue type, which the factory does not list by name: asked as
// "GPMultiValue:<member type>".
constexpr CLSID kMultiValueType = MakeGuid("{E798AAA9-F35B-48A1-8380-83165F8B1CB8}");
constexpr std::wstring_view kMultiValuePrefix = L"GPMultiValue:";

// The data type of a name, a multivalue type with the factory's member type
// included; a failure status when there is none.
HRESULT NamedType(IGPDataTypeFactory* factory, const std::wstring& name, ComPtr<IGPDataType>& type)
{
    // These two prefixes are tested before the factory is asked, since it would otherwise look for
    // the whole list as one type name.
    if (NamesValueTableType(name))
        return ValueTableTypeOf(factory, name, type);
    if (NamesKeyValueType(name))
        return KeyValueTypeOf(factory, name, type);
    const bool multi = name.starts_with(kMultiValuePrefix);
    // "GPMultiValue:GPLong" asks the factory for "GPLong". What follows the prefix goes to the
    // factory alone and not through this function again, so a list inside a list is not taken
    // apart here.
    BString asked(multi ? std::wstring_view(name).substr(kMultiValuePrefix.size()) : std::wstring_view(name));
    ComPtr<IGPDataType> found;
    RETURN_IF_FAILED(factory->GetDataType(asked.get(), found.put()));
    RETURN_HR_IF_NULL(E_FAIL, found);
    if (!multi) {
        type = std::move(found);
        return S_OK;
    }
    ComPtr<IGPMultiValueType> list;
    RETURN_IF_FAILED(OxCreateInstance(kMultiValueType, list));
    RETURN_HR_IF_NULL(E_FAIL, list);
    // The list type gets its member type before it is handed out, so callers do not see one
    // without a member.
    RETURN_IF_FAILED(list->putref_MemberDataType(found.get()));
    type = list.query<IGPDataType>();
    return type ? S_OK : E_NOINTERFACE;
}

// A data type the factory's table does not hold, by the registered name of
// its class ("GPDistributedWorkerResultType").
HRESULT TypeByClassName(const std::wstring& className, ComPtr<IGPDataType>& type)
{
    // "GPDistributedWorkerResultType" is looked up as
    // "kavoGeoprocessing.GPDistributedWorkerResultType". Case and spelling are passed on as the
    // user typed them.
    const std::wstring progId = L"kavoGeoprocessing." + className;
    CLSID clsid = GUID_NULL;
    RETURN_IF_FAILED(CLSIDFromProgID(progId.c_str(), &clsid));
    return OxCreateInstance(clsid, type);
}

// The words of the value command, decoded.
struct ValueArguments {
    std::wstring typeName;
    std::wstring text;
    // The domain options in their order.
    std::vector<DomainOption> domains;
    // The paths of the tables a field mapping is brought up to date with.
    std::vector<std::wstring> tables;
    // The document version a layer is stored for.
    std::optional<long> documentVersion;
    // The file whose bytes a raster carried by value holds.
    std::optional<std::wstring> dataPath;
    // Whether the type's value-support XML for the value is printed.
    bool valueSupport = false;
    // The paths of the child layers a composite layer is given.
    std::vector<std::wstring> children;
    // The unit types whose travel modes a network data source lists as
    // choices (empty: every mode, without a travel-mode domain).
    std::optional<std::string> travelModes;
};

// "--table PATH": a table for a field mapping.
bool IsTableOption(std::string_view word) { return word == "--table"; }
// "--value-support": the type's value-support XML for the value.
bool IsValueSupportOption(std::string_view word) { return word == "--value-support"; }
// "--child PATH": a child layer, made by the feature layer type from PATH.
bool IsChildOption(std::string_view word) { return word == "--child"; }


// "<TypeName> (<text> | --text-file PATH | -) [<domain option> <text>]...";
// false after saying why for words it cannot use.
bool ParseValueArguments(std::span<const std::string_view> args, ValueArguments& parsed, std::FILE* err)
{
    // The options start at word 2 after "GPLong 5", but at word 3 after "GPLong --text-file PATH".
    // A type name alone gives one word where two are needed and ends in the usage text.
    const std::size_t textWords = args.size() >= 2 && args[1] == "--text-file" ? 2 : 1;
    const std::size_t used = 1 + textWords;
    bool optionsReadable = args.size() >= used;
    // This first pass checks only the shape of the options. It runs before anything is decoded or
    // read, so a mistyped option is refused before a file or standard input is touched.
    for (std::size_t i = used; optionsReadable && i < args.size(); ++i) {
        bool takesText = IsTableOption(args[i]) || IsDocumentVersionOption(args[i]) || IsChildOption(args[i]) ||
                         IsDataOption(args[i]);
        if (IsValueSupportOption(args[i]))
            continue;
        if (IsTravelModesOption(args[i])) {
            // TravelModesWords counts the option itself, and the loop adds one more step, hence
            // the minus one.
            i += TravelModesWords(args.subspan(i)) - 1;
            continue;
        }
        // IsDomainOption is asked only when no option above matched, and it sets takesText for the
        // words it knows. An option with a text moves i onto that text, so an option at the very
        // end fails here. The text may look like an option itself; it is skipped unread.
        optionsReadable = (takesText || IsDomainOption(args[i], takesText)) && (!takesText || ++i < args.size());
    }
    if (!optionsReadable) {
        std::fputs("usage:\n", err);
        PrintMainJobUsage(err);
        return false;
    }
    if (!DecodeArgument(args[0], "the type name", parsed.typeName, err))
        return false;
    if (textWords == 2 || args[1] == "-") {
        // Standard input is named "-" for ReadTextSource, so "--text-file -" reads it as well, and
        // the error wording below follows the path.
        const std::string path = textWords == 2 ? std::string(args[2]) : std::string("-");
        std::string bytes;
        std::string problem;
        if (!ReadTextSource(path, bytes, problem)) {
            std::fprintf(err, "error: %s\n", problem.c_str());
            return false;
        }
        if (!DecodeArgument(bytes, path == "-" ? "the text on standard input" : "the text of the file", parsed.text,
                            err))
            return false;
    } else if (!DecodeArgument(args[1], "the text", parsed.text, err)) {
        return false;
    }
    // The second pass takes the same options in the same steps as the first, which is why
    // args[++i] has no range test here. A new option has to be added to both passes.
    for (std::size_t i = used; i < args.size(); ++i) {
        if (IsValueSupportOption(args[i])) {
            parsed.valueSupport = true;
            continue;
        }
        if (IsTravelModesOption(args[i])) {
            const std::size_t words = TravelModesWords(args.subspan(i));
            // Two words mean that unit types were given. The option alone stores an empty string,
            // which differs from the unset value that stands for no option at all.
            parsed.travelModes = words == 2 ? std::string(args[i + 1]) : std::string();
            i += words - 1;
            continue;
        }
        if (IsDocumentVersionOption(args[i])) {
            long version = 0;
            if (!ParseDocumentVersion(args[++i], version, err))
                return false;
            // When the option is repeated the last version counts, and so does the last data path.
            // Child and table paths are collected in their order instead.
            parsed.documentVersion = version;
            continue;
        }
        if (IsChildOption(args[i])) {
            std::wstring path;
            if (!DecodeArgument(args[++i], "the child layer path", path, err))
                return false;
            parsed.children.push_back(std::move(path));
            continue;
        }
        if (IsDataOption(args[i])) {
            std::wstring path;
            if (!DecodeArgument(args[++i], "the data path", path, err))
                return false;
            parsed.dataPath = std::move(path);
            continue;
        }
        if (IsTableOption(args[i])) {
            std::wstring path;
            if (!DecodeArgument(args[++i], "the table path", path, err))
                return false;
            parsed.tables.push_back(std::move(path));
            continue;
        }
        // Whatever is left here is a domain option, because the first pass let nothing else
        // through. One that takes no text keeps an empty spec.
        DomainOption option{std::string(args[i]), {}};
        bool takesText = false;
        IsDomainOption(args[i], takesText);
        if (takesText && !DecodeArgument(args[++i], option.option.c_str(), option.spec, err))
            return false;
        parsed.domains.push_back(std::move(option));
    }
    return true;
}

// A field mapping brought up to date with the tables at the paths, each the
// data element the path opens to; nothing to do without paths.
int UpdateMappingTables(IGPValue* value, const std::vector<std::wstring>& paths, std::FILE* out, std::FILE* err)
{
    if (paths.empty())
        return kDone;
    // The option is refused for other values, but only when a path was given; without paths the
    // function has already returned.
    auto mapping = QueryAs<IGPFieldMapping>(value);
    if (!mapping) {
        std::fputs("error: --table is for a field mapping\n", err);
        return kBadInput;
    }
    ComPtr<IArray> tables;
    HRESULT hr = OxCreateInstance(CLSID_ArrayObject, tables);
    if (FAILED(hr) || !tables)
        return Fail(err, "no table list", FAILED(hr) ? hr : E_FAIL);
    for (const std::wstring& path : paths) {
        ComPtr<IGPValue> element;
        // A path that opens nothing is the user's mistake and answers kBadInput, while failures of
        // the list or the mapping answer kLibraryFailed.
        if (FAILED(hr = ElementAtPath(path, element))) {
            std::fprintf(err, "error: no table opens at \"%s\": %s\n", Utf8FromWide(path).c_str(),
                         OpenProblem(hr).c_str());
            return kBadInput;
        }
        if (FAILED(hr = tables->Add(element.get())))
            return Fail(err, "the table cannot be listed", hr);
    }
    if (FAILED(hr = mapping->UpdateTables(tables.get(), nullptr)))
        return Fail(err, "the field mapping cannot take the tables", hr);
    LONG count = 0;
    mapping->get_FieldMapCount(&count);
    std::fprintf(out, "field maps: %ld\n", static_cast<long>(count));
    return kDone;
}

} // namespace

void PrintMainJobUsage(std::FILE* err)
{
    std::fputs("  types                                      list the data types\n"
               "  value <TypeName> <text> [--domain a,b,...] make, validate, store and reload a value\n"
               "        GPMultiValue:<TypeName> makes a list of values of that type;\n"
               "        GPValueTable:<TypeName>,<TypeName>,... a value table of those columns.\n"
               "        a type the factory does not list is found by its class's registered name\n"
               "        the text may instead be read from a file (--text-file PATH) or from standard\n"
               "        input (-); one line end at its end is dropped. Texts must be UTF-8.\n"
               "        GPFieldMapping takes --table PATH (repeatable): after the text, the mapping\n"
               "        is brought up to date with the tables at the paths. --value-support prints\n"
               "        the type's value-support XML for the value (its sources for a dialog).\n",
               err);
    PrintLayerJobUsage(err);
    PrintRasterDataJobUsage(err);
    PrintMapJobUsage(err);
    PrintGraphJobUsage(err);
    PrintNetworkJobUsage(err);
    PrintDomainOptionsUsage(err);
    PrintDomainJobUsage(err);
    PrintElementClassUsage(err);
    PrintRecordSetJobUsage(err);
}

// Lists every name the factory enumerates and tries each one, so the last column tells whether the
// type could really be made. A type that cannot be made is counted and the listing goes on; it
// does not change the exit code.
int RunTypes(std::FILE* out, std::FILE* err)
{
    ComPtr<IGPDataTypeFactory> factory;
    HRESULT hr = ThreadFactory(factory);
    if (FAILED(hr) || !factory)
        return Fail(err, "the data type factory is not available", FAILED(hr) ? hr : E_FAIL);
    ComPtr<IEnumGPName> names;
    if (FAILED(hr = factory->GetDataTypeNames(names.put())))
        return Fail(err, "the data type names cannot be listed", hr);

    int count = 0;
    int creatable = 0;
    ComPtr<IGPName> name;
    while (names->Next(name.put()) == S_OK && name) {
        const std::wstring typeName = TextOf(name.get(), &IGPName::get_Name);
        ComPtr<IGPDataType> type;
        BString asked(typeName);
        // A success status with a null type also counts as not made.
        const bool made = SUCCEEDED(factory->GetDataType(asked.get(), type.put())) && type;
        std::fprintf(out, "%-32s %-34s %-12s %s\n", Utf8FromWide(typeName).c_str(),
                     Utf8FromWide(TextOf(name.get(), &IGPName::get_DisplayName)).c_str(),
                     Utf8FromWide(TextOf(name.get(), &IGPName::get_Category)).c_str(),
                     made ? "creatable" : "not built");
        ++count;
        creatable += made ? 1 : 0;
    }
    std::fprintf(out, "%d data types, %d creatable in this build\n", count, creatable);
    return kDone;
}

// Sends the words to the first job that claims them, so the order of the tests matters. Words that
// no special form takes are parsed, and the type found then decides between the layer, raster, map
// and network jobs and the general path at the end.
int RunValue(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    // This exact form has to be tested before the general "--element" further down, which looks at
    // the first word alone and would take it too.
    if (args.size() == 4 && args[0] == "--element" && args[2] == "--type") {
        std::wstring path, typeName;
        if (!DecodeArgument(args[1], "the path", path, err) || !DecodeArgument(args[3], "the type name", typeName, err))
            return kBadInput;
        ComPtr<IGPDataTypeFactory> factory;
        ComPtr<IGPDataType> type;
        if (FAILED(ThreadFactory(factory)) || !factory || FAILED(NamedType(factory.get(), typeName, type)) ||
            !MakesLayers(type.get())) {
            std::fprintf(err, "error: no layer type named \"%s\" can be made in this build\n",
                         Utf8FromWide(typeName).c_str());
            return kBadInput;
        }
        return RunLayerElement(type.get(), path, out, err);
    }
    // Asked before the general "--element" test as well, so words that both would accept go to the
    // class check.
    if (AsksForElementClassCheck(args))
        return RunElementClassValue(args, out, err);
    if (!args.empty() && args[0] == "--element")
        return RunElementValue(args.subspan(1), out, err);
    if (AsksForRecords(args))
        return RunRecordsValue(args, out, err);
    if (AsksForGraph(args))
        return RunGraphValue(args, out, err);
    ValueArguments parsed;
    if (!ParseValueArguments(args, parsed, err))
        return kBadInput;
    const std::wstring& typeName = parsed.typeName;
    const std::wstring& text = parsed.text;

    ComPtr<IGPDataTypeFactory> factory;
    HRESULT hr = ThreadFactory(factory);
    if (FAILED(hr) || !factory)
        return Fail(err, "the data type factory is not available", FAILED(hr) ? hr : E_FAIL);
    ComPtr<IGPDataType> type;
    // A value table or key-value name is kept away from MakeTypeList even if IsTypeList accepts
    // it, because NamedType builds both. For a single name the factory is asked first and the
    // registered class name is tried only when that fails.
    if (IsTypeList(typeName) && !NamesValueTableType(typeName) && !NamesKeyValueType(typeName)) {
        if (const int failed = MakeTypeList(factory.get(), typeName, type, err))
            return failed;
    } else if (FAILED(NamedType(factory.get(), typeName, type)) &&
               (FAILED(TypeByClassName(typeName, type)) || !type)) {
        std::fprintf(err, "error: no data type named \"%s\" can be made in this build (see \"types\")\n",
                     Utf8FromWide(typeName).c_str());
        return kBadInput;
    }

    // Tested before any job starts, since the jobs other than the layer job are not given the
    // child paths and would drop them silently.
    if (!parsed.children.empty() && !MakesLayers(type.get())) {
        std::fputs("error: --child is for layer types\n", err);
        return kBadInput;
    }
    // With a document version a network source does not go to its job; it runs on into the tests
    // below.
    if (MakesNetworkSources(type.get()) && !parsed.documentVersion)
        return RunNetworkValue(type.get(), text, parsed.travelModes, out, err);
    if (parsed.travelModes) {
        std::fputs("error: --travel-modes is for GPNetworkDataSource\n", err);
        return kBadInput;
    }
    if (MakesLayers(type.get())) {
        // The child type is looked up only when child paths were given; otherwise the layer job
        // receives null for it.
        ComPtr<IGPDataType> childType;
        if (!parsed.children.empty() && FAILED(NamedType(factory.get(), L"GPFeatureLayer", childType)))
            return Fail(err, "the feature layer type is not available", E_FAIL);
        return RunLayerValue(type.get(), text, parsed.documentVersion, childType.get(), parsed.children, out, err);
    }
    // The raster job takes both a data path and a document version, so it must come before the two
    // tests that refuse those options.
    if (MakesRasterData(type.get()))
        return RunRasterDataValue(type.get(), text, parsed.dataPath, parsed.documentVersion, out, err);
    if (parsed.dataPath) {
        std::fputs("error: --data is for raster data types\n", err);
        return kBadInput;
    }
    // A map with a document version skips this job and is refused by the next test.
    if (MakesMaps(type.get()) && !parsed.documentVersion) {
        ComPtr<IGPDomain> domain;
        if (const int failed = MakeDomain(parsed.domains, domain, err))
            return failed;
        return RunMapValue(type.get(), text, domain.get(), out, err);
    }
    if (parsed.documentVersion) {
        std::fputs("error: --document-version is for layer types\n", err);
        return kBadInput;
    }

    // The domain first, so that a text the options cannot use is refused
    // before anything is made.
    ComPtr<IGPDomain> domain;
    if (const int failed = MakeDomain(parsed.domains, domain, err))
        return failed;

    // The value is made empty and then read from the text, so that a text
    // the type cannot read is reported with its message; a kind that reads
    // no text is made from it by its type.
    ComPtr<IGPValue> value;
    BString input(text);
    bool keptAsName = false;
    // A composite type reads the text with the member that accepts it.
    if (MadeByTheType(type.get()) || QueryAs<IGPCompositeDataType>(type.get())) {
        // The text goes straight to the type here, so there is no separate reading step and no
        // message to report; a failure is known by its status alone.
        hr = type->CreateValue(input.get(), value.put());
        // KeyProblem is asked before the general test, so that a status it has words for is
        // reported with them.
        if (const std::string problem = KeyProblem(hr); !problem.empty()) {
            std::fprintf(err, "error: %s\n", problem.c_str());
            return kLibraryFailed;
        }
        if (FAILED(hr) || !value)
            return Fail(err, "the data type made no value", FAILED(hr) ? hr : E_FAIL);
    } else {
        // Null in place of a text asks for an empty value, which SetAsText then fills.
        if (FAILED(hr = type->CreateValue(nullptr, value.put())) || !value)
            return Fail(err, "the data type made no value", FAILED(hr) ? hr : E_FAIL);
        ComPtr<IGPMessage> readMessage;
        hr = value->SetAsText(input.get(), readMessage.put());
        const std::wstring unreadable = Problem(readMessage.get());
        // A text is refused for a failure status or for an error message, because either can come
        // without the other.
        if (FAILED(hr) || !unreadable.empty()) {
            std::fprintf(err, "error: the text cannot be read as %s%s%s\n", Utf8FromWide(typeName).c_str(),
                         unreadable.empty() ? "" : ": ", Utf8FromWide(unreadable).c_str());
            return kBadInput;
        }
        // A name that the project does not know stays the value's name.
        keptAsName = hr == S_FALSE;
        int state = 0;
        std::wstring argument;
        // State and argument are printed whenever the value gives them, but only a negative state
        // refuses the text: -1 ends with kBadInput, while 1 is shown and the run goes on.
        if (ReadErrorProperties(value.get(), state, argument)) {
            std::fprintf(out, "ErrorState: %d\n", state);
            Print(out, "ErrorArgs1: ", argument);
            if (state < 0) {
                std::fprintf(err, "error: the text cannot be read as %s (state %d)\n", Utf8FromWide(typeName).c_str(),
                             state);
                return kBadInput;
            }
        }
    }

    // The tables are applied before the text is read, so the text, XML and reload below show the
    // updated mapping.
    if (const int failed = UpdateMappingTables(value.get(), parsed.tables, out, err))
        return failed;

    BString shown;
    if (FAILED(hr = value->GetAsText(shown.put())))
        return Fail(err, "the value gives no text", hr);
    Print(out, "text:      ", shown.view());
    if (keptAsName)
        std::fputs("kept:      the text names nothing in the project; it was kept as the name\n", out);
    // The list interface is asked first, so a value that offers both is counted by its members and
    // not by its records.
    if (auto list = value.query<IGPMultiValue>()) {
        LONG count = 0;
        list->get_Count(&count);
        std::fprintf(out, "members:   %ld\n", static_cast<long>(count));
    } else if (auto table = value.query<IGPValueTable>()) {
        LONG count = 0;
        table->get_RecordCount(&count);
        std::fprintf(out, "records:   %ld\n", static_cast<long>(count));
    }
    if (parsed.valueSupport) {
        auto support = QueryAs<IGPValueUISupport>(type.get());
        BString xml;
        // hr has a meaning only when the interface was there, so the message falls back to
        // E_NOINTERFACE without it.
        if (!support || FAILED(hr = support->GetValueSupportXML(value.get(), nullptr, xml.put())))
            return Fail(err, "the data type gives no value-support XML", support ? hr : E_NOINTERFACE);
        Print(out, "support:   ", xml.view());
    }
    return PrintValidatedAndReloaded(type.get(), value.get(), domain.get(), out, err);
}

// The exit code comes from storing and reloading alone. A value without an XML form and a value
// that does not validate are reported in the output, and the run can still end with kDone.
int PrintValidatedAndReloaded(IGPDataType* type, IGPValue* value, IGPDomain* domain, std::FILE* out, std::FILE* err)
{
    if (FAILED(PrintXml(out, value, L"Value")))
        std::fputs("xml:       (the value has no XML form)\n", out);
    PrintValidated(type, value, domain, out);
    return PrintReloaded(out, err, value);
}

void PrintValidated(IGPDataType* type, IGPValue* value, IGPDomain* domain, std::FILE* out)
{
    ComPtr<IGPMessage> validation;
    // A success status is not enough for "yes": the message may still carry an error, so it is
    // looked at after the status. With a failure status only the status is printed and the message
    // text is left out.
    const HRESULT hr = type->ValidateValue(value, domain, validation.put());
    const std::wstring problem = Problem(validation.get());
    if (FAILED(hr))
        std::fprintf(out, "validated: no (status 0x%08X)\n", static_cast<unsigned>(hr));
    else if (!problem.empty())
        Print(out, "validated: no, ", problem);
    else
        std::fputs("validated: yes\n", out);
}

} // namespace host
