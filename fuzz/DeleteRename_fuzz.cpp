// Any value text and target text through the deletion and the renaming of
// a value's data, in a working folder holding a shapefile GDAL wrote, text
// files and an ".acs" store over a folder: no crash, no leak, and a
// sentinel folder beside the working folder never touched. The working
// folder's data is laid anew whenever an input changed it. Texts that leave
// the folder are passed over.
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "dataelements/DEUtilities.h"

#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IWorkspace.h"

#include <gdal.h>
#include <ogr_api.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

namespace {

namespace fs = std::filesystem;

std::size_t EntriesIn(const fs::path& folder)
{
    std::error_code error;
    std::size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        ++count;
    return count;
}

void WriteShapefile(const char* path)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    FUZZ_CHECK(driver != nullptr);
    GDALDatasetH dataset = GDALCreate(driver, path, 0, 0, 0, GDT_Unknown, nullptr);
    FUZZ_CHECK(dataset != nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "points", nullptr, wkbPoint, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("name", OFTString);
    FUZZ_CHECK(OGR_L_CreateField(layer, field, TRUE) == OGRERR_NONE);
    OGR_Fld_Destroy(field);
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldString(feature, 0, "a");
    OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
    OGR_G_SetPoint_2D(point, 0, 1, 2);
    OGR_F_SetGeometryDirectly(feature, point);
    FUZZ_CHECK(OGR_L_CreateFeature(layer, feature) == OGRERR_NONE);
    OGR_F_Destroy(feature);
    GDALClose(dataset);
}

struct Scratch {
    Scratch() : folder("delete-rename-fuzz"), sentinel(folder.Root().parent_path() / (folder.Root().filename().string() + "-sentinel"))
    {
        FUZZ_CHECK(StorefoundRegisterClasses() == S_OK);
        fs::create_directories(sentinel / "inside");
        std::ofstream(sentinel / "keep.txt") << "keep";
        std::ofstream(sentinel / "inside" / "keep.shp") << "keep";
        sentinelEntries = EntriesIn(sentinel);
        Lay();
        object = new kavo::DEUtilities(nullptr);
    }
    ~Scratch()
    {
        object->Release();
        StorefoundUnregisterClasses();
        std::error_code error;
        fs::remove_all(sentinel, error);
    }
    // The working folder's data, laid again after an input changed it.
    void Lay()
    {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder.Root(), error))
            fs::remove_all(entry.path(), error);
        fs::create_directories("bucket/a/b");
        fs::create_directories("shapes");
        WriteShapefile("shapes/points.shp");
        std::ofstream("shapes/points.shp.xml") << "<m/>";
        std::ofstream("shapes/p[a].shp.x") << "x";
        std::ofstream("notes.txt") << "n";
        std::ofstream("notes.txt.xml") << "<m/>";
        std::ofstream("t.csv") << "id,name\n1,a\n";
        std::ofstream("store.acs") << "ROOT=bucket\n";
        std::ofstream("bucket/a/b/x.txt") << "x";
        // A link out of the working folder, which nothing may follow.
        fs::create_directory_symlink(sentinel, "shapes/out", error);
        entries = EntriesIn(folder.Root());
    }
    fuzztarget::ScratchFolder folder;
    fs::path sentinel;
    std::size_t sentinelEntries = 0;
    std::size_t entries = 0;
    kavo::DEUtilities* object;
};

Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

// The value of a text: the element the utilities make of it, else a file
// element of the text.
ComPtr<IGPValue> ValueOf(kavo::DEUtilities* object, const std::wstring& text)
{
    ComPtr<IDataElement> element;
    if (FAILED(object->MakeDataElement(BString(text).get(), nullptr, nullptr, element.put())) || !element) {
        element.reset();
        if (FAILED(OxCreateInstance(CLSID_DEFile, element)) || !element)
            return {};
        element->put_CatalogPath(BString(text).get());
    }
    return element.query<IGPValue>();
}

} // namespace

// A byte picks the operation (even: delete, odd: rename), then the value
// text and, for a rename, a NUL-separated target text.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    for (const wchar_t* path : {L"shapes/points.shp", L"notes.txt", L"t.csv", L"store.acs\\a\\b", L"store.acs\\a",
                                L"store.acs", L"shapes", L"bucket/a/b/x.txt", L""})
        seeds.Add(0, Text::Utf16, path);
    const std::pair<const wchar_t*, const wchar_t*> renames[] = {
        {L"shapes/points.shp", L"streets.shp"}, {L"notes.txt", L"memo"}, {L"notes.txt", L"t.csv"},
        {L"t.csv", L"../x"}, {L"shapes", L"a/b"}, {L"store.acs", L"s2.acs"}};
    for (const auto& [from, to] : renames)
        seeds.Add(1, Text::Utf16, std::wstring(from) + L'\0' + to);
    seeds.Words(Text::Utf16, {L"\\", L"/", L"..", L".acs", L".shp", L".csv", L".txt", L".xml", L".las", L".loc",
                              L".gdb", L".GDB", L".tbx", L".pyt", L"VAT_", L"*", L"?", L"["});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Scratch& scratch = TheScratch();
    std::wstring text;
    for (std::size_t at = 1; at + 1 < size; at += 2)
        text.push_back(static_cast<wchar_t>(data[at] | (data[at + 1] << 8)));
    const bool rename = (data[0] & 1) != 0;
    std::wstring target;
    if (rename) {
        const std::size_t nul = text.find(L'\0');
        if (nul == std::wstring::npos)
            return 0;
        target = text.substr(nul + 1);
        text.resize(nul);
    }
    if (!fuzztarget::StaysInside(text) || !fuzztarget::StaysInside(target))
        return 0;
    // A text that names a path through the link reaches the sentinel as the
    // user asked; the link is there to show that deleting or renaming what
    // holds it leaves its target alone.
    for (const std::wstring* part : {&text, &target})
        if (part->find(L"out") != std::wstring::npos)
            return 0;
    const auto value = ValueOf(scratch.object, text);
    if (!value)
        return 0;
    if (rename) {
        const auto second = ValueOf(scratch.object, target);
        if (second)
            (void)scratch.object->RenameDataElement(value.get(), second.get());
    } else {
        (void)scratch.object->DeleteDataElement(value.get());
    }
    FUZZ_CHECK(EntriesIn(scratch.sentinel) == scratch.sentinelEntries);
    FUZZ_CHECK(fs::exists(scratch.sentinel / "keep.txt") && fs::exists(scratch.sentinel / "inside" / "keep.shp"));
    scratch.object->ResetCaches(1);
    if (EntriesIn(scratch.folder.Root()) != scratch.entries || !fs::exists("shapes/points.shp") ||
        !fs::exists("notes.txt"))
        scratch.Lay();
    return 0;
}
