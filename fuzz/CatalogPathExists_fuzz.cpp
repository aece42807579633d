// Any text, with no data type or one of the platform's data element types,
// through the catalog path existence test in a working folder holding a
// project file, a cloud storage connection file over a folder and a few
// files: no crash, no leak, S_OK or E_FAIL with a plain answer, and nothing
// written or removed there. Paths that leave the folder are passed over.
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "dataelements/DEUtilities.h"

#include "elemfound/CoverageElements.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "netanalysis/NetworkDataset.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IWorkspace.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The first byte picks the type: none past the table's end.
const CLSID* const kTypes[] = {&CLSID_DEFileType,         &CLSID_DEFolderType,     &CLSID_DEWorkspaceType,
                               &CLSID_DETextFileType,     &CLSID_DEFeatureClassType, &CLSID_DECoverageType,
                               &CLSID_DENetworkDatasetType, &CLSID_DENoneType};

struct Scratch {
    Scratch() : folder("catalog-path-exists-fuzz")
    {
        FUZZ_CHECK(StorefoundRegisterClasses() == S_OK);
        std::filesystem::create_directories("bucket/tiles/x.crf");
        std::filesystem::create_directories("shapes");
        std::ofstream("bucket/tiles/a.tif") << "not a raster";
        std::ofstream("store.acs") << "ROOT=bucket\n";
        std::ofstream("shapes/t.csv") << "id,name\n1,a\n";
        std::ofstream("p.vmnd") << R"({"maps": [{"name": "Town", "path": "CIMPATH=map/town.json", "layers": [
            {"name": "Wells", "layerKind": "Feature", "data": "shapes/t.csv"},
            {"name": "Group", "kind": "group", "layers": [{"name": "Lanes", "layerKind": "Graphics"}]}]}],
            "layouts": [{"name": "Poster", "path": "CIMPATH=layout/poster.json"}]})";
        entries = fuzztarget::EntriesIn(folder.Root());
        object = new kavo::DEUtilities(nullptr);
        // A type this platform does not make stays null: no type.
        for (std::size_t i = 0; i < std::size(kTypes); ++i)
            OxCreateInstance(*kTypes[i], nullptr, CLSCTX_ALL, IGPDataType::iid, types[i].put_void());
    }
    ~Scratch()
    {
        for (auto& type : types)
            type.reset();
        object->Release();
        StorefoundUnregisterClasses();
    }
    fuzztarget::ScratchFolder folder;
    std::size_t entries = 0;
    kavo::DEUtilities* object;
    ComPtr<IGPDataType> types[std::size(kTypes)];
};

Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

} // namespace

// Paths of every road, behind a type byte: folders, files, project maps
// and members, store items, addresses, in-memory texts and vetoed files.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    std::uint8_t type = 0;
    for (const wchar_t* path :
         {L"shapes", L"shapes/t.csv", L"p.vmnd\\town", L"p.vmnd\\Town\\lanes", L"p.vmnd\\Poster", L"store.acs/tiles/a.tif",
          L"store.acs\\tiles", L"store.acs/tiles/x.crf/band", L"store.acs/../p.vmnd", L"https://h/d/a.csv",
          L"https://h/arcgis/rest/services/s/ImageServer", L"memory\\t", L"roads.shp", L"m.lyrx", L"", L"  "})
        seeds.Add(type++ % (std::size(kTypes) + 1), Text::Utf16, path);
    seeds.Words(Text::Utf16, {L"\\", L"/", L".acs", L".vmnd", L".shp", L".csv", L"memory", L"in_memory",
                              L"arrow_table", L"https://", L"ImageServer", L"KnowledgeGraphServer", L".crf"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Scratch& scratch = TheScratch();
    std::wstring text;
    for (std::size_t at = 1; at + 1 < size; at += 2)
        text.push_back(static_cast<wchar_t>(data[at] | (data[at + 1] << 8)));
    if (!fuzztarget::StaysInside(text))
        return 0;
    IGPDataType* type = data[0] < std::size(kTypes) ? scratch.types[data[0]].get() : nullptr;
    VARIANT_BOOL exists = 7;
    const HRESULT status = scratch.object->CatalogPathExists(BString(text).get(), type, &exists);
    FUZZ_CHECK(status == S_OK || status == E_FAIL);
    FUZZ_CHECK(exists == VARIANT_TRUE || exists == VARIANT_FALSE);
    FUZZ_CHECK(status == S_OK || exists == VARIANT_FALSE);
    FUZZ_CHECK(fuzztarget::EntriesIn(scratch.folder.Root()) == scratch.entries);
    scratch.object->ClearDatasetCache(200);
    scratch.object->ClearDatasetCache(-200);
    scratch.object->ResetCaches(1);
    return 0;
}
