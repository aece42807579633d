// Any bytes as a server connection (".rud"), geodata service (".wex") or
// web coverage, map or tile service (".wcs", ".wms", ".wmts") connection
// file, then each parser's CanParse, Parse and GetDataElements on a path
// through that file: no crash, no leak, no connection and no file written.
#include "FuzzTarget.h"

#include "dataelements/DEUtilities.h"
#include "dataelements/parsers/RudCatalogPathParser.h"
#include "dataelements/parsers/TaskServicesCatalogPathParser.h"
#include "dataelements/parsers/WCSCatalogPathParser.h"
#include "dataelements/parsers/WexCatalogPathParser.h"
#include "server/ClassFactory.h"

#include "cloudlink/GeodataServer.h"
#include "cloudlink/ServerConnections.h"
#include "cloudlink/WebServiceConnections.h"
#include "com/activation.h"
#include "com/registry.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The first input byte modulo five indexes this table, and the switch in the fuzz entry and the
// seed table both rely on this order. Byte 7, for example, gives 7 % 5 = 2, a ".wcs" file.
constexpr const char* kExtensions[] = {".rud", ".wex", ".wcs", ".wms", ".wmts"};

// Setup shared by every input of one process: the folder, the class registrations and the portal
// setting. The process id in the folder name keeps fuzz processes running side by side out of each
// other's files.
struct Scratch {
    Scratch() : root(fs::temp_directory_path() / ("connection-files-fuzz-" + std::to_string(::getpid())))
    {
        fs::create_directories(root);
        // Drops the reference that came from new, so a factory must not be used after it was
        // passed here.
        const auto install = [](const CLSID& clsid, IClassFactory* factory) {
            CoRegisterPlatformClass(clsid, factory);
            factory->Release();
        };
        install(CLSID_DEUtilities, new kavo::SingletonClassFactory<kavo::DEUtilities>());
        install(kavo::CLSID_RudCatalogPathParser, new kavo::ClassFactory<kavo::RudCatalogPathParser>());
        // The portal lists the one server connection file.
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kPortalSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) == ERROR_SUCCESS) {
            // Must stay the name the fuzz entry gives to kind 0, "conn" plus ".rud", or the
            // setting points at a file that is never written.
            const std::wstring servers = (root / "conn.rud").wstring();
            // The length is in bytes and counts the terminator, hence the one added before
            // multiplying.
            RegSetValueExW(key, L"Servers", 0, REG_SZ, reinterpret_cast<const BYTE*>(servers.c_str()),
                           static_cast<DWORD>((servers.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    ~Scratch() { fs::remove_all(root); }
    fs::path root;
};

Scratch& TheScratch()
{
    // Built on the first call and destroyed at normal exit, so registration happens once and the
    // folder outlives each single input.
    static Scratch scratch;
    return scratch;
}

std::size_t Entries(const fs::path& root)
{
    std::size_t count = 0;
    // Counts directories as well as files, at every depth; a default-constructed iterator marks
    // the end.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        ++count;
    return count;
}

// Takes one path through the parser's calls in order. CanParse's answer is ignored on purpose of
// coverage: Parse runs even on a path that was turned down.
void Exercise(IParseNameString* parser, const std::wstring& path, LONG expand)
{
    VARIANT_BOOL accepted = VARIANT_FALSE;
    (void)parser->CanParse(BString(path).get(), &accepted);
    ComPtr<IName> name;
    // GetDataElements needs the name from Parse, so a refused path ends here as a normal outcome.
    if (FAILED(parser->Parse(BString(path).get(), name.put())) || !name)
        return;
    const auto elements = QueryAs<IWorkspaceDataElements>(parser);
    ComPtr<IDEBrowseOptions> options;
    if (!elements || FAILED(OxCreateInstance(CLSID_DERetrievalOptions, options)) || !options)
        return;
    options->put_ExpandLevel(expand);
    ComPtr<IDataElement> element;
    (void)elements->GetDataElements(name.get(), options.get(), element.put());
}

} // namespace

void fuzztarget::WriteSeeds(Seeds& seeds)
{
    // One well-formed file per extension, in the order of kExtensions. Names such as Transport,
    // Roads, Streets, Terrain and DEM recur in the paths the fuzz entry asks for, so lookups have
    // something to match.
    const char* files[] = {
        "<ServerConnection><Properties><Property name=\"URL\">https://gis.test</Property></Properties>"
        "<Catalog><Service name=\"Roads\" type=\"MapServer\" url=\"https://gis.test/Roads\"/>"
        "<Folder name=\"Transport\"><Service name=\"Transport/Roads\" type=\"MapServer\"/></Folder>"
        "</Catalog></ServerConnection>",
        "<GeodataService><Workspace>data.gpkg</Workspace></GeodataService>",
        "<WCS_GDAL><ServiceURL>https://c.test</ServiceURL><Title>Terrain</Title><CoverageName>DEM</CoverageName>"
        "<DataWindow><SizeX>10</SizeX><SizeY>10</SizeY></DataWindow></WCS_GDAL>",
        "<GDAL_WMS><Service><ServerUrl>https://m.test</ServerUrl></Service><DataWindow><SizeX>8</SizeX>"
        "<SizeY>8</SizeY></DataWindow><Projection>EPSG:4326</Projection></GDAL_WMS>",
        "<GDAL_WMTS><GetCapabilitiesUrl>https://t.test</GetCapabilitiesUrl>"
        "<Layer title=\"Streets\">streets_id</Layer></GDAL_WMTS>",
    };
    // The index serves as the leading input byte and picks the file, so the bound must equal the
    // length of both tables.
    for (std::uint8_t kind = 0; kind < 5; ++kind) {
        const std::string_view text = files[kind];
        seeds.Add(kind, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    for (const char* word : {"<ServerConnection>", "<Catalog>", "<Folder name=\"", "<Service name=\"", "type=\"",
                             "<Property name=\"", "<Workspace>", "<WCS_GDAL>", "<GDAL_WMS>", "<GDAL_WMTS>",
                             "<CoverageName>", "<Layer title=\"", "<DataWindow>", "<SizeX>", "<Projection>"}) {
        const std::string_view text = word;
        seeds.Word(Bytes(text.begin(), text.end()));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Runs before the size test, so even an empty input completes the setup.
    Scratch& scratch = TheScratch();
    if (size == 0)
        return 0;
    const std::size_t kind = data[0] % std::size(kExtensions);
    // Each kind reuses one file name, so the folder holds at most one input file per extension
    // however long the run.
    const fs::path file = scratch.root / (std::string("conn") + kExtensions[kind]);
    {
        // The inner block closes the stream, flushing the bytes before a parser opens the file.
        // Truncation removes the tail of a longer earlier input.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    // Taken after the write, so the input file itself is part of the baseline compared at the end.
    const std::size_t entries = Entries(scratch.root);
    const std::wstring path = file.wstring();
    switch (kind) {
    case 0: {
        // attach takes over the reference from new without adding another, so the parser is
        // released when the case ends.
        auto rud = ComPtr<IParseNameString>::attach(new kavo::RudCatalogPathParser(nullptr));
        Exercise(rud.get(), path, 1);
        Exercise(rud.get(), path + L"\\Transport\\Roads.MapServer", 0);
        auto tasks = ComPtr<IParseNameString>::attach(new kavo::TaskServicesCatalogPathParser(nullptr));
        // These paths carry no file name; the connection file just written is named only by the
        // Servers setting.
        Exercise(tasks.get(), L"Quillon Services\\Transport\\Roads.MapServer", 0);
        Exercise(tasks.get(), L"Quillon Services\\Transport", 0);
        break;
    }
    case 1: {
        auto wex = ComPtr<IParseNameString>::attach(new kavo::WexCatalogPathParser(nullptr));
        Exercise(wex.get(), path + L"\\Default (VERSION: v)\\Roads", 0);
        break;
    }
    // Kinds 2, 3 and 4 share one parser, and each file is asked for both paths whatever its
    // extension.
    default: {
        auto web = ComPtr<IParseNameString>::attach(new kavo::WCSCatalogPathParser(nullptr));
        Exercise(web.get(), path + L"\\Layers\\Streets", 0);
        Exercise(web.get(), path + L"\\Terrain\\DEM", 0);
        break;
    }
    }
    // Compares the number of entries, not their contents: a file left behind or removed by a
    // parser changes the count.
    FUZZ_CHECK(Entries(scratch.root) == entries);
    return 0;
}
