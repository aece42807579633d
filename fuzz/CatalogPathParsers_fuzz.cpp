// Any text through every catalog path parser of the class table's category,
// in an empty working folder: CanParse, Parse, and the data elements of the
// name a parser gives, with and without full properties. No crash, no leak,
// nothing written in the folder, a name only when Parse succeeds and
// always when it answers S_OK. Paths that leave the folder are not tried.
//
// The input is UTF-16LE: the path, then optionally U+001E and the text of
// the portal's one ".rud" file, then U+001E and the portal settings' JSON
// list of federated servers. The file is written beside the working folder.
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "dataelements/parsers/GpVirtualPathParser.h"
#include "library/LibraryClasses.h"

#include "cloudlink/ServerConnections.h"
#include "com/activation.h"
#include "com/registry.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/IParseNameString.h"
#include "elemfound/IWorkspaceDataElements.h"
#include "oxbase/IName.h"
#include "storefound/IWorkspace.h"
#include "veltraxis/IGPUtilities.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Scratch {
    Scratch() : folder("catalog-path-parsers-fuzz")
    {
        FUZZ_CHECK(StorefoundRegisterClasses() == S_OK);
        // Every class of the table is installed, so that the parsers reach
        // the utilities objects, values and elements they create.
        for (const kavo::CoclassDescription& row : kavo::LibraryClassDescriptions()) {
            auto factory = ComPtr<IClassFactory>::attach(row.makeFactory());
            FUZZ_CHECK(factory && CoRegisterPlatformClass(*row.clsid, factory.get()) == S_OK);
            installed.push_back(row.clsid);
            if (row.singleton)
                singletons.push_back(row.clsid);
            bool parser = false;
            for (const CATID* category : row.categories)
                parser = parser || (category && *category == CATID_CatalogPathParsers);
            if (parser)
                classes.push_back(row.clsid);
        }
        FUZZ_CHECK(!classes.empty());
    }
    ~Scratch()
    {
        RevokeClasses();
        StorefoundUnregisterClasses();
    }
    void RevokeClasses()
    {
        for (const CLSID* clsid : installed)
            CoRevokePlatformClass(*clsid);
        installed.clear();
    }
    fuzztarget::ScratchFolder folder;
    std::vector<const CLSID*> installed;
    // The per-thread singletons, let go after each input while the thread's
    // own data (its memory workspaces) is still there.
    std::vector<const CLSID*> singletons;
    // The parsers, in table order.
    std::vector<const CLSID*> classes;
};

Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

// The utilities object first: it holds the data element utilities.
void ReleaseSingletons(const Scratch& scratch)
{
    std::vector<const CLSID*> order{&CLSID_GPUtilities};
    order.insert(order.end(), scratch.singletons.begin(), scratch.singletons.end());
    for (const CLSID* clsid : order) {
        ComPtr<ISingleton> singleton;
        if (SUCCEEDED(CoGetClassObject(*clsid, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid, singleton.put_void())))
            singleton->ReleaseInstance();
    }
}

// The classes go while the main thread's own data is still there: its
// memory workspace and raster lists, made before the guard so that they go
// after it, are what the utilities object lets go of when it ends.
struct ThreadGuard {
    explicit ThreadGuard(Scratch& held) : scratch(held)
    {
        ComPtr<IParseNameString> parser;
        FUZZ_CHECK(CoCreateInstance(kavo::CLSID_GpVirtualPathParser, nullptr, CLSCTX_INPROC_SERVER,
                                    IParseNameString::iid, parser.put_void()) == S_OK);
        ComPtr<IName> none;
        (void)parser->Parse(BString(L"memory\\x").get(), none.put());
        ReleaseSingletons(scratch);
    }
    ~ThreadGuard() { scratch.RevokeClasses(); }
    Scratch& scratch;
};

constexpr wchar_t kSeparator = L'\x1e';
constexpr wchar_t kPortal[] = L"https://portal.test/portal";

void SetPortalSetting(const wchar_t* name, const std::wstring& value)
{
    HKEY key = nullptr;
    FUZZ_CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, kPortalSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                               nullptr) == 0);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The portal settings of the input's parts after the path: its server's
// ".rud" file and its federated servers.
struct PortalSettings {
    PortalSettings(const Scratch& scratch, std::wstring_view parts)
        : file(scratch.folder.Root().string() + "-portal.rud")
    {
        const std::size_t split = parts.find(kSeparator);
        std::ofstream(file, std::ios::binary) << Utf8FromWide(parts.substr(0, split));
        SetPortalSetting(L"Servers", file.wstring());
        SetPortalSetting(L"DefaultPortal", kPortal);
        SetPortalSetting(L"SignedInPortal", kPortal);
        if (split != std::wstring_view::npos)
            SetPortalSetting(L"FederatedServers", std::wstring(parts.substr(split + 1)));
    }
    ~PortalSettings()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kPortalSettingsKey);
        std::error_code error;
        fs::remove(file, error);
    }
    fs::path file;
};

} // namespace

// Paths of each parser's kinds and their near misses.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    for (const wchar_t* path :
         {L"in_memory", L"IN_MEMORY\\t", L"memory/dem/Band_2", L"memory\\dem\\band_0", L"arrow_table\\t",
          L"memory1", L"a.prj", L"C:\\d\\wells.prj", L"m.mxd", L"m.ZOZU", L"roads.lyrx", L"t.lyr",
          L"https://h/arcgis/rest/services/s/MapServer", L"HOSTING_SERVER", L"My Hosted Services\\Roads.MapServer",
          L"C:\\a\\http:\\b", L""})
        seeds.Add(Text::Utf16, path);
    // Paths with the portal's settings: its server's ".rud" and its
    // federated servers.
    const std::wstring rud =
        L"<ServerConnection><Properties><Property name=\"URL\">https://s.test/server</Property></Properties>"
        L"<Catalog><Service name=\"Roads\" type=\"MapServer\" url=\"https://s.test/server/rest/services/Roads/"
        L"MapServer\"/></Catalog></ServerConnection>";
    const std::wstring federated = L"[{\"url\":\"\"},7,{\"url\":\"https://s.test/server\"}]";
    for (const wchar_t* path : {L"HOSTING_SERVER", L"My Hosted Services\\Roads.MapServer", L"KNOWLEDGE_SERVER\\Roads",
                                L"https://s.test/server/rest/services/Roads/MapServer", L"http://s.test/server",
                                L"https://portal.test/portal/home", L"https://t.test/x"})
        seeds.Add(Text::Utf16, std::wstring(path) + kSeparator + rud + kSeparator + federated);
    seeds.Add(Text::Utf16, std::wstring(L"HOSTING_SERVER") + kSeparator + L"<ServerConnection/>" + kSeparator + L"{}");
    seeds.Words(Text::Utf16, {L"\\", L"/", L"in_memory", L"memory", L"arrow_table", L"Band_", L".prj", L".shp",
                              L".mxd", L".lyrx", L"http:", L"https:", L"/rest/", L"/portal/", L"HOSTING_SERVER",
                              L"\x1e", L"<ServerConnection>", L"<Property name=\"URL\">", L"<Service name=\"",
                              L"\"url\":"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Scratch& scratch = TheScratch();
    static thread_local ThreadGuard guard(scratch);
    std::wstring text;
    for (std::size_t at = 0; at + 1 < size; at += 2)
        text.push_back(static_cast<wchar_t>(data[at] | (data[at + 1] << 8)));
    const std::size_t split = text.find(kSeparator);
    std::optional<PortalSettings> portal;
    if (split != std::wstring::npos)
        portal.emplace(scratch, std::wstring_view(text).substr(split + 1));
    const BString path(text.substr(0, split));
    if (!fuzztarget::StaysInside(path.view()))
        return 0;
    for (const CLSID* clsid : scratch.classes) {
        ComPtr<IParseNameString> parser;
        FUZZ_CHECK(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IParseNameString::iid,
                                    parser.put_void()) == S_OK);
        VARIANT_BOOL accepted = VARIANT_FALSE;
        (void)parser->CanParse(path.get(), &accepted);
        ComPtr<IName> name;
        const HRESULT parsed = parser->Parse(path.get(), name.put());
        FUZZ_CHECK(SUCCEEDED(parsed) || !name);
        FUZZ_CHECK(parsed != S_OK || name);
        auto elements = parser.query<IWorkspaceDataElements>();
        if (!elements || !name)
            continue;
        for (const VARIANT_BOOL full : {VARIANT_FALSE, VARIANT_TRUE}) {
            ComPtr<IDEBrowseOptions> options;
            FUZZ_CHECK(CoCreateInstance(CLSID_DERetrievalOptions, nullptr, CLSCTX_INPROC_SERVER,
                                        IDEBrowseOptions::iid, options.put_void()) == S_OK);
            (void)options->put_RetrieveFullProperties(full);
            ComPtr<IDataElement> element;
            const HRESULT described = elements->GetDataElements(name.get(), options.get(), element.put());
            FUZZ_CHECK(SUCCEEDED(described) || !element);
        }
    }
    FUZZ_CHECK(scratch.folder.IsEmpty());
    ReleaseSingletons(scratch);
    return 0;
}
