// Any text through the names of a catalog path, the known data path test,
// the container of a path, the workspace name and the catalog path split,
// with the real workspace factories in an empty working folder: no crash,
// no leak, nothing written there, and a failure whenever the split refuses
// the trimmed text. Only the split sees paths that leave the folder.
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "dataelements/DEUtilities.h"

#include "elemfound/GPDataType.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/IName.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/ParseCatalogPath.h"

#include <cstdint>
#include <string>

namespace {

struct Scratch {
    Scratch() : folder("catalog-path-names-fuzz")
    {
        FUZZ_CHECK(StorefoundRegisterClasses() == S_OK);
        object = new kavo::DEUtilities(nullptr);
    }
    ~Scratch()
    {
        object->Release();
        StorefoundUnregisterClasses();
    }
    fuzztarget::ScratchFolder folder;
    kavo::DEUtilities* object;
};

Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

} // namespace

// Paths of every road: files of data and parser extensions, workspace
// members, folders, in-memory and service texts, blanks and mixed
// separators.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    for (const wchar_t* path :
         {L"C:\\d\\roads.shp", L"d/t.csv", L"dem.tif", L"city.gpkg\\parcels", L"x.gdb\\fds\\fc", L"b.xlsx\\Sheet1$",
          L"m.lyrx", L"memory\\t", L"in_memory", L"https://h/a/rest/services/s/FeatureServer/0",
          L"https:\\\\h\\kg\\KnowledgeGraphServer", L"  /  ", L"folder/", L"grid\\w001001.adf", L"a.parquet\\x",
          L"conn.zor", L"NETCDF:\"f.nc\":t"})
        seeds.Add(Text::Utf16, path);
    seeds.Words(Text::Utf16, {L"\\", L"/", L".gdb", L".gpkg", L".shp", L".xls", L".lyrx", L".tif", L"memory",
                              L"https://", L"FeatureServer", L".parquet", L"main."});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Scratch& scratch = TheScratch();
    std::wstring text;
    for (std::size_t at = 0; at + 1 < size; at += 2)
        text.push_back(static_cast<wchar_t>(data[at] | (data[at + 1] << 8)));
    // The split reads no file; the rest only inside the working folder.
    GeoprocessingUtil::CatalogPathParts parts;
    const LONG split = GeoprocessingUtil::ParseCatalogPath(text, parts);
    FUZZ_CHECK(split == 0 || split == 1);
    if (!fuzztarget::StaysInside(text))
        return 0;
    kavo::DEUtilities* object = scratch.object;

    ComPtr<IArray> names;
    const HRESULT found = object->GetNamesFromPath(text, nullptr, names.put());
    FUZZ_CHECK(SUCCEEDED(found) == static_cast<bool>(names));
    object->IsKnownDataPath(text);
    ComPtr<IGPDataType> type;
    object->GetContainerPathAndType(text, type.put());
    ComPtr<IName> workspace;
    BString path(text);
    const HRESULT named = object->GetWorkspaceName(path.get(), workspace.put());
    FUZZ_CHECK(SUCCEEDED(named) == static_cast<bool>(workspace));
    FUZZ_CHECK(scratch.folder.IsEmpty());
    // The caches stay small over a long run.
    object->ClearDatasetCache(200);
    object->ClearDatasetCache(-200);
    object->ResetCaches(1);
    return 0;
}
