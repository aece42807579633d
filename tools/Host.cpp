// veltraxis-host: loads the library through the platform's loader, as a
// host does, and drives it.
//
//   veltraxis-host [--library PATH] [classes]   the classes the library holds
//   veltraxis-host [--library PATH] registry    the keys self-registration writes
//   veltraxis-host [--library PATH] [--key-file PATH] types | value ...
//
// The host learns the library's classes the way an installer leaves them:
// it calls the library's self-registration into the platform's in-memory
// registry and reads back the class keys whose in-process server is the
// library. It links none of the library's internals.
#include "CacheCommand.h"
#include "MissingPathCommand.h"
#include "HistoryCommand.h"
#include "LocatorsCommand.h"
#include "RepositoryIndexCommand.h"
#include "TimestampCommand.h"
#include "DeleteRenameCommands.h"
#include "DisconnectCommand.h"
#include "EditSessionCommand.h"
#include "DatasetNameCommand.h"
#include "ExistsCommand.h"
#include "FieldsCommand.h"
#include "DefaultOutputCommand.h"
#include "OutputNameCommand.h"
#include "MakeValueCommand.h"
#include "DisplayPathCommand.h"
#include "CatalogRootCommand.h"
#include "ElementCommand.h"
#include "FactoriesCommand.h"
#include "NamesCommand.h"
#include "KeyFile.h"
#include "LayersCommand.h"
#include "MainJob.h"
#include "MapJob.h"
#include "FacadeCommand.h"
#include "OpenCommand.h"
#include "ParseCommand.h"
#include "RepositoryCommand.h"
#include "SpatialReferenceCommands.h"
#include "RowsCommand.h"
#include "TableCommand.h"
#include "UtilitiesCommand.h"
#include "TilesCommand.h"
#include "FeatureSolutionsCommand.h"
#include "ResultCommands.h"
#include "ToolboxFamilyCommand.h"
#include "GraphNameCommand.h"
#include "ValidateCommand.h"
#include "DatasetCommand.h"
#include "ServicePathCommand.h"
#include "ExportCommand.h"

#include "com/com.h"
#include "com/loader.h"
#include "com/registry.h"
#include "com/utf8.h"
#include "docmodel/ProjectRepository.h"
#include "oxbase/KAVOLocale.h"
#include "toolrunner/HistoryServices.h"

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The exit codes main hands to the shell: 1 covers a library that will not load, register or
// create its classes, 2 covers words the host cannot accept.
constexpr int kDone = 0;
constexpr int kLibraryFailed = 1;
constexpr int kBadInput = 2;

// Gives the status as eight hex digits, preceded by its name when KnownStatusName has one. A
// status of 0x80004005 without a known name prints as just that number; with one it prints as the
// name followed by the number in parentheses.
std::string Status(HRESULT hr)
{
    // The text needs 11 characters at most: "0x", eight digits and the terminator. The cast is
    // there because HRESULT is signed and %X takes an unsigned value.
    char text[64];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    if (const char* name = host::KnownStatusName(hr))
        return std::string(name) + " (" + text + ")";
    return text;
}


// Goes to stdout when help is asked for and to stderr after bad input, so that err is not always
// the error stream. Commands print their own lines; a new command needs its call here as well as
// its name in main's list and its branch in RunMainJob.
void PrintUsage(std::FILE* err)
{
    std::fputs("usage: veltraxis-host [--library PATH] [--key-file PATH] [command]\n"
               "commands:\n"
               "  classes                                    create one object of every class (default)\n"
               "  registry                                   show the keys self-registration writes\n",
               err);
    host::PrintMainJobUsage(err);
    host::PrintTableUsage(err);
    host::PrintCacheUsage(err);
    host::PrintCatalogRootUsage(err);
    host::PrintNamesUsage(err);
    host::PrintExistsUsage(err);
    host::PrintDatasetNameUsage(err);
    host::PrintFieldsUsage(err);
    host::PrintOutputNameUsage(err);
    host::PrintDefaultOutputUsage(err);
    host::PrintValidateUsage(err);
    host::PrintElementUsage(err);
    host::PrintSpatialReferenceUsage(err);
    host::PrintFactoriesUsage(err);
    host::PrintUtilitiesUsage(err);
    host::PrintRepositoryUsage(err);
    host::PrintOpenUsage(err);
    host::PrintParseUsage(err);
    host::PrintFacadeUsage(err);
    host::PrintTilesUsage(err);
    host::PrintFeatureSolutionsUsage(err);
    host::PrintLayersUsage(err);
    host::PrintRowsUsage(err);
    host::PrintMissingPathUsage(err);
    host::PrintTimestampUsage(err);
    host::PrintRepositoryIndexUsage(err);
    host::PrintHistoryUsage(err);
    host::PrintLocatorsUsage(err);
    host::PrintEditSessionUsage(err);
    host::PrintDisconnectUsage(err);
    host::PrintDisplayPathUsage(err);
    host::PrintToolboxFromFamilyUsage(err);
    host::PrintDeleteRenameUsage(err);
    host::PrintResultUsage(err);
    host::PrintGraphNameUsage(err);
    host::PrintMakeValueUsage(err);
    host::PrintDatasetUsage(err);
    host::PrintServicePathUsage(err);
    host::PrintExportUsage(err);
    std::fputs("  help                                       this text\n", err);
}

// The library as the platform loaded it, with its entry points.
class LoadedLibrary {
public:
    // A failed load leaves module_ null and raises nothing, so main tests module() before it hands
    // the object to a command.
    explicit LoadedLibrary(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {}
    ~LoadedLibrary()
    {
        // A load that failed holds no reference to give back.
        if (module_)
            FreeLibrary(module_);
    }
    // The object owns one load reference; a copy would free it a second time.
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    HMODULE module() const { return module_; }
    // Fn has to match the exported function's real signature, since the lookup goes by name alone.
    // Callers test the result for null before they call through it.
    template <class Fn>
    Fn Entry(const char* name) const
    {
        return GetProcAddressAs<Fn>(module_, name);
    }

    // The path as the platform reports it, which can differ from the one given on the command
    // line. ClassesServedBy compares it with the InprocServer32 values, so this form is used and
    // not the user's words.
    std::wstring Path() const
    {
        // GetModuleFileNameW answers 0 on failure and the buffer size when the path was cut short,
        // so a length of 4096 counts as a failure too. Both give an empty string instead of a
        // partial path.
        wchar_t path[4096];
        const DWORD length = GetModuleFileNameW(module_, path, 4096);
        return length > 0 && length < 4096 ? std::wstring(path, length) : std::wstring();
    }

private:
    HMODULE module_;
};

// One class key read back from the registry. The text is the key's name as enumerated, kept so
// that further key paths can be built from it without formatting the identifier again; progId is
// empty when the key has no readable ProgID.
struct RegisteredClass {
    CLSID clsid;
    std::wstring text;
    std::wstring progId;
};

// Reads a value below HKEY_CLASSES_ROOT: the key's default value when name is null, otherwise the
// named one, such as ThreadingModel. A missing value and an empty one both come back as an empty
// string.
std::wstring ReadDefault(const std::wstring& path, const wchar_t* name = nullptr)
{
    std::wstring value;
    return RegistryReadString(HKEY_CLASSES_ROOT, path.c_str(), name, value) ? value : std::wstring();
}

// The class keys whose in-process server is the library, in registry order.
std::vector<RegisteredClass> ClassesServedBy(const std::wstring& libraryPath)
{
    std::vector<RegisteredClass> classes;
    HKEY root = nullptr;
    // A registry without a CLSID key has no classes, which is an empty list here and not an error.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, &root) != ERROR_SUCCESS)
        return classes;
    // Enumeration goes by index and stops at the first failure, which is also how the end of the
    // keys shows itself. The loop only reads, so the indexes do not shift under it.
    for (DWORD i = 0;; ++i) {
        wchar_t name[300];
        // The length goes in as the buffer's capacity and comes out as the name's length without
        // the terminator. It must be set anew on each pass, or a short name would shrink the room
        // for the next one.
        DWORD length = 300;
        if (RegEnumKeyExW(root, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::wstring key = L"CLSID\\" + std::wstring(name, length);
        RegisteredClass found{};
        // The server path must match character for character. Keys of other servers and key names
        // that do not parse as class identifiers are skipped.
        if (ReadDefault(key + L"\\InprocServer32") != libraryPath || FAILED(CLSIDFromString(name, &found.clsid)))
            continue;
        found.text.assign(name, length);
        found.progId = ReadDefault(key + L"\\ProgID");
        classes.push_back(std::move(found));
    }
    RegCloseKey(root);
    return classes;
}

// Prints what the platform says of the module and its resources.
void ReportModule(const LoadedLibrary& library, std::FILE* out)
{
    std::fprintf(out, "module: %ls\n", library.Path().c_str());
    // A null result means that there is no separate resource module, so there is nothing to name
    // or free.
    HMODULE resources = KAVOLocale::LoadLocalizedRes(library.module());
    if (!resources) {
        std::fprintf(out, "resource module: the module itself (no localized resource module)\n");
        return;
    }
    wchar_t path[4096];
    const DWORD length = GetModuleFileNameW(resources, path, 4096);
    // The same length test as in LoadedLibrary::Path: a path that is missing or cut short prints
    // as "(unnamed)".
    std::fprintf(out, "resource module: %ls\n", length > 0 && length < 4096 ? path : L"(unnamed)");
    // Gives back the reference that came with the resource module, after its path has been read.
    FreeLibrary(resources);
}

// Registers the library, creates one object of each class found, and asks DllCanUnloadNow before,
// during and after the objects' lives. A class that fails is reported and counted while the rest
// are still tried; the exit code then tells of the failure at the end.
int RunClasses(const LoadedLibrary& library, std::FILE* out, std::FILE* err)
{
    auto getClassObject = library.Entry<DllGetClassObjectFn>("DllGetClassObject");
    auto canUnloadNow = library.Entry<DllCanUnloadNowFn>("DllCanUnloadNow");
    auto registerServer = library.Entry<HRESULT (*)()>("kavoDllRegisterServer");
    auto unregisterServer = library.Entry<HRESULT (*)()>("kavoDllUnregisterServer");
    // All four are required before anything is written, so the library is not registered when the
    // way to unregister it is absent.
    if (!getClassObject || !canUnloadNow || !registerServer || !unregisterServer) {
        std::fputs("error: the library lacks one of its entry points\n", err);
        return kLibraryFailed;
    }

    ReportModule(library, out);
    std::fprintf(out, "DllCanUnloadNow before: %s\n", Status(canUnloadNow()).c_str());

    // Registration must come before ClassesServedBy, which sees only the keys already in the
    // registry.
    const HRESULT registered = registerServer();
    if (FAILED(registered)) {
        std::fprintf(err, "error: self-registration failed: %s\n", Status(registered).c_str());
        return kLibraryFailed;
    }
    const std::vector<RegisteredClass> classes = ClassesServedBy(library.Path());
    std::fprintf(out, "classes: %zu\n", classes.size());

    int failures = 0;
    // Holds each created object past its pass of the loop, so that the next DllCanUnloadNow is
    // asked while they are all alive.
    std::vector<ComPtr<IUnknown>> objects;
    for (const RegisteredClass& registeredClass : classes) {
        ComPtr<IClassFactory> factory;
        // The factory comes straight from the library's own entry point and not through the
        // platform's creation by class identifier, so this command does not need
        // CoRegisterInprocServer.
        HRESULT hr = getClassObject(registeredClass.clsid, IClassFactory::iid, factory.put_void());
        ComPtr<IUnknown> object;
        // Without a factory the first failure status is kept and reported for the class.
        if (SUCCEEDED(hr))
            hr = factory->CreateInstance(nullptr, IUnknown::iid, object.put_void());
        std::fprintf(out, "  %ls %-60ls %s\n", registeredClass.text.c_str(), registeredClass.progId.c_str(),
                     SUCCEEDED(hr) ? "created" : Status(hr).c_str());
        if (FAILED(hr))
            ++failures;
        else
            objects.push_back(std::move(object));
    }
    // The number held is the classes less the failures: with 10 classes and 2 failures it is 8.
    std::fprintf(out, "DllCanUnloadNow with %zu objects held: %s\n", objects.size(),
                 Status(canUnloadNow()).c_str());
    // Releases the objects so that the last query shows the library's answer without them. The
    // factories are gone already, each at the end of its pass.
    objects.clear();
    std::fprintf(out, "DllCanUnloadNow after releasing them: %s\n", Status(canUnloadNow()).c_str());

    // Runs before the failures are judged, so that classes that could not be created do not leave
    // the registration behind.
    const HRESULT unregistered = unregisterServer();
    if (FAILED(unregistered)) {
        std::fprintf(err, "error: unregistration failed: %s\n", Status(unregistered).c_str());
        return kLibraryFailed;
    }
    if (failures > 0) {
        std::fprintf(err, "error: %d of %zu classes could not be created\n", failures, classes.size());
        return kLibraryFailed;
    }
    return kDone;
}

// Registers, prints the values found under each class key, then unregisters and counts again. No
// object is created, so this shows the registration alone.
int RunRegistry(const LoadedLibrary& library, std::FILE* out, std::FILE* err)
{
    auto registerServer = library.Entry<HRESULT (*)()>("kavoDllRegisterServer");
    auto unregisterServer = library.Entry<HRESULT (*)()>("kavoDllUnregisterServer");
    if (!registerServer || !unregisterServer) {
        std::fputs("error: the library lacks its registration entry points\n", err);
        return kLibraryFailed;
    }
    const HRESULT registered = registerServer();
    std::fprintf(out, "kavoDllRegisterServer: %s\n", Status(registered).c_str());
    if (FAILED(registered))
        return kLibraryFailed;
    // The loop walks a list gathered before it starts, and the further values are read from the
    // registry key by key while the registration still stands.
    for (const RegisteredClass& registeredClass : ClassesServedBy(library.Path())) {
        const std::wstring key = L"CLSID\\" + registeredClass.text;
        std::fprintf(out, "%ls\n", key.c_str());
        std::fprintf(out, "  ProgID                   %ls\n", registeredClass.progId.c_str());
        std::fprintf(out, "  VersionIndependentProgID %ls\n", ReadDefault(key + L"\\VersionIndependentProgID").c_str());
        std::fprintf(out, "  InprocServer32           %ls (%ls)\n", ReadDefault(key + L"\\InprocServer32").c_str(),
                     ReadDefault(key + L"\\InprocServer32", L"ThreadingModel").c_str());
        std::fprintf(out, "  TypeLib                  %ls\n", ReadDefault(key + L"\\TypeLib").c_str());
    }
    // The count is taken from the registry after unregistering, so 0 means that no class key names
    // this library any more. It is only reported: the exit code follows the status of the
    // unregistration.
    const HRESULT unregistered = unregisterServer();
    std::fprintf(out, "kavoDllUnregisterServer: %s; classes left: %zu\n", Status(unregistered).c_str(),
                 ClassesServedBy(library.Path()).size());
    return FAILED(unregistered) ? kLibraryFailed : kDone;
}

// The main job runs against the library named to the platform, so that
// creation by class identifier reaches it.
int RunMainJob(const LoadedLibrary& library, std::string_view command, std::span<const std::string_view> args,
               std::FILE* out, std::FILE* err)
{
    const std::wstring path = library.Path();
    // Must come before the command runs, since the commands create classes by identifier. Nothing
    // has been registered yet when it fails, so that path has nothing to undo.
    const HRESULT named = CoRegisterInprocServer(path.c_str());
    if (FAILED(named)) {
        std::fprintf(err, "error: the platform does not take the library: %s\n", Status(named).c_str());
        return kLibraryFailed;
    }
    // Classes named by their registered names are found in the registry
    // that self-registration fills.
    auto registerServer = library.Entry<HRESULT (*)()>("kavoDllRegisterServer");
    // Looked up before the command runs, but called only if registration succeeded.
    auto unregisterServer = library.Entry<HRESULT (*)()>("kavoDllUnregisterServer");
    // A missing or failed registration does not stop the command, as creation by class identifier
    // does not depend on it. The flag remembers whether there is something to undo, and the &&
    // keeps a null entry point from being called.
    const bool registered = registerServer && SUCCEEDED(registerServer());
    // The result is stored and not returned at once, because the undoing below has to follow
    // whatever the command answers. The last branch has no test of its own: it serves "value", and
    // would also take any name that main accepts but this chain lacks. RunTypes gets no args
    // because main has already refused them.
    const int result = command == "types"          ? host::RunTypes(out, err)
                       : command == "de-cache"     ? host::RunCacheCommands(args, out, err)
                       : command == "catalog-root" ? host::RunCatalogRoot(args, out, err)
                       : command == "names"        ? host::RunNames(args, out, err)
                       : command == "element"      ? host::RunElement(args, out, err)
                       : command == "utilities"    ? host::RunUtilities(args, out, err)
                       : command == "repository"   ? host::RunRepository(args, out, err)
                       : command == "facade"       ? host::RunFacade(args, out, err)
                       : command == "tiles"        ? host::RunTiles(args, out, err)
                       : command == "feature-solutions" ? host::RunFeatureSolutions(args, out, err)
                       : command == "layers"       ? host::RunLayers(args, out, err)
                       : command == "open"         ? host::RunOpen(args, out, err)
                       : command == "open-table"   ? host::RunOpenTable(args, out, err)
                       : command == "parse"        ? host::RunParse(args, out, err)
                       : command == "output-sr"    ? host::RunOutputSpatialReference(args, out, err)
                       : command == "transformations" ? host::RunTransformations(args, out, err)
                       : command == "rows"         ? host::RunRows(args, out, err)
                       : command == "missing-path" ? host::RunMissingPath(args, out, err)
                       : command == "timestamp"    ? host::RunTimestamp(args, out, err)
                       : command == "repository-index" ? host::RunRepositoryIndex(args, out, err)
                       : command == "history"      ? host::RunHistory(args, out, err)
                       : command == "locators"     ? host::RunLocators(args, out, err)
                       : command == "edit-session" ? host::RunEditSession(args, out, err)
                       : command == "disconnect"   ? host::RunDisconnect(args, out, err)
                       : command == "display-path" ? host::RunDisplayPath(args, out, err)
                       : command == "exists"       ? host::RunExists(args, out, err)
                       : command == "toolbox-from-family" ? host::RunToolboxFromFamily(args, out, err)
                       : command == "delete"       ? host::RunDelete(args, out, err)
                       : command == "rename"       ? host::RunRename(args, out, err)
                       : command == "dataset-name" ? host::RunDatasetName(args, out, err)
                       : command == "graph-name"   ? host::RunGraphName(args, out, err)
                       : command == "fields"       ? host::RunFields(args, out, err)
                       : command == "output-name"  ? host::RunOutputName(args, out, err)
                       : command == "qualify"      ? host::RunQualify(args, out, err)
                       : command == "default-output" ? host::RunDefaultOutput(args, out, err)
                       : command == "open-result"  ? host::RunOpenResult(args, out, err)
                       : command == "consolidate"  ? host::RunConsolidate(args, out, err)
                       : command == "validate"     ? host::RunValidate(args, out, err)
                       : command == "make-value"   ? host::RunMakeValue(args, out, err)
                       : command == "dataset"      ? host::RunDataset(args, out, err)
                       : command == "service-path" ? host::RunServicePath(args, out, err)
                       : command == "export"       ? host::RunExport(args, out, err)
                                                   : host::RunValue(args, out, err);
    // The status is ignored, so the exit code stays the command's own.
    if (registered && unregisterServer)
        unregisterServer();
    // Undone in reverse order, with the same path string that was named above.
    CoRevokeInprocServer(path.c_str());
    return result;
}

} // namespace

// Takes the options off the front of the words, opens the project, checks the command and only
// then loads the library. Bad words therefore end with 2 before the library is touched.
int main(int argc, char** argv)
{
    // Wide text printed with %ls and the conversion in UseKeyFile both follow the C locale, so
    // this comes before either. Under the default "C" locale, paths beyond ASCII could not be
    // relied on to convert.
    std::setlocale(LC_ALL, "C.UTF-8");
    // The views point into argv, which lasts as long as main, so the words are not copied.
    std::vector<std::string_view> words(argv + 1, argv + argc);

    // The empty wide literal joins with the macro's string literal and makes the whole wide, so
    // the macro must expand to a quoted string. It is the path used when --library is not given.
    std::wstring libraryPath = L"" VELTRAXIS_LIBRARY_PATH;
    // Looked for at the front only, and before --key-file, so the two options have a fixed order.
    if (!words.empty() && words[0] == "--library") {
        if (words.size() < 2 || words[1].empty()) {
            std::fputs("error: --library needs a path\n", stderr);
            PrintUsage(stderr);
            return kBadInput;
        }
        if (!WideFromUtf8(words[1], libraryPath)) {
            std::fputs("error: the library path is not valid text\n", stderr);
            return kBadInput;
        }
        // Removes the option and its value, so that the next word moves to the front: "--library L
        // types" leaves "types".
        words.erase(words.begin(), words.begin() + 2);
    }
    // The setting is written before the project opens and before any command that could need the
    // cipher.
    if (!words.empty() && words[0] == "--key-file") {
        if (words.size() < 2 || !host::UseKeyFile(words[1], stderr)) {
            PrintUsage(stderr);
            return kBadInput;
        }
        words.erase(words.begin(), words.begin() + 2);
    }
    // The project opens on this, the main document-model thread, before any
    // command runs, and closes when the host ends.
    if (!host::OpenProjectOption(words, stderr)) {
        PrintUsage(stderr);
        return kBadInput;
    }
    // A guard object, so that the project is closed on each of the many returns below. The returns
    // above come before it exists and do not run it.
    struct ProjectCloser {
        ~ProjectCloser() { docmodel::CloseHostProject(); }
    } closer;
    // The framework's services of the open project: history, locators and
    // project items.
    toolrunner::RegisterProjectServices();
    // Declared after closer and so destroyed before it: the services go while their project is
    // still open. The library object further down is destroyed before both.
    struct ServicesCloser {
        ~ServicesCloser() { toolrunner::UnregisterProjectServices(); }
    } servicesCloser;
    // With no words left the host runs "classes", the default that the usage names.
    const std::string_view command = words.empty() ? std::string_view("classes") : words[0];
    // An empty span has no first element to skip, and subspan(1) on it would be undefined, hence
    // the separate case.
    const std::span<const std::string_view> args =
        words.empty() ? std::span<const std::string_view>() : std::span<const std::string_view>(words).subspan(1);

    // Answered before the library is loaded, so help works without one.
    if (command == "help" || command == "--help" || command == "-h") {
        PrintUsage(stdout);
        return kDone;
    }
    // This command and "factories" return before the library is loaded here, and so run without
    // the registration that RunMainJob sets up.
    if (command == "table")
        return host::RunTable(args, stdout, stderr);
    if (command == "factories")
        return host::RunFactories(args, stdout, stderr);
    // Checked before loading, so a mistyped command ends with 2 even where the library is missing.
    // The names must agree with the chain in RunMainJob, where one that is listed here but has no
    // branch there would run as "value".
    const bool known = command == "classes" || command == "registry" || command == "types" || command == "value" ||
                       command == "de-cache" || command == "catalog-root" || command == "names" ||
                       command == "element" || command == "utilities" || command == "repository" ||
                       command == "tiles" || command == "facade" || command == "open" || command == "open-table" ||
                       command == "output-sr" || command == "transformations" || command == "layers" ||
                       command == "rows" || command == "missing-path" || command == "timestamp" ||
                       command == "parse" || command == "edit-session" || command == "display-path" ||
                       command == "feature-solutions" || command == "disconnect" || command == "exists" ||
                       command == "toolbox-from-family" || command == "delete" || command == "rename" ||
                       command == "dataset-name" || command == "graph-name" || command == "repository-index" ||
                       command == "history" || command == "fields" || command == "output-name" ||
                       command == "qualify" || command == "default-output" || command == "open-result" ||
                       command == "consolidate" || command == "locators" || command == "validate" ||
                       command == "make-value" || command == "dataset" || command == "service-path" ||
                       command == "export";
    if (!known) {
        // A string_view need not end in a terminator, so the length is passed as the precision,
        // which printf takes as an int.
        std::fprintf(stderr, "error: unknown command '%.*s'\n", static_cast<int>(command.size()), command.data());
        PrintUsage(stderr);
        return kBadInput;
    }
    // The functions behind these three commands receive no args, so extra words are refused here
    // instead of being dropped silently. The other commands judge their own.
    if ((command == "classes" || command == "registry" || command == "types") && !args.empty()) {
        std::fprintf(stderr, "error: '%.*s' takes no arguments\n", static_cast<int>(command.size()), command.data());
        PrintUsage(stderr);
        return kBadInput;
    }

    // Lives until main returns, so the library stays loaded for the whole command.
    LoadedLibrary library(libraryPath);
    if (!library.module()) {
        std::fprintf(stderr, "error: cannot load the library %ls (error %u)\n", libraryPath.c_str(),
                     static_cast<unsigned>(GetLastError()));
        return kLibraryFailed;
    }
    // This command and "registry" register and unregister by themselves, so they go around
    // RunMainJob, which would do it a second time.
    if (command == "classes")
        return RunClasses(library, stdout, stderr);
    if (command == "registry")
        return RunRegistry(library, stdout, stderr);
    return RunMainJob(library, command, args, stdout, stderr);
}
