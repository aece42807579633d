// A field found by its name through the utilities object among the 200
// fields of a GeoPackage table's value, against GDAL's own look-up of the
// name in the same layer's definition; 10,000 names, cycling. The fields
// come from the element the value keeps, so no look-up reopens the table;
// goal at most 3x.
#include "benchmarks/LibraryClasses.h"

#include "com/types.h"
#include "elemfound/DataElement.h"
#include "elemfound/TableElement.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "veltraxis/IGPUtilities.h"

#include <gdal.h>
#include <ogr_api.h>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFields = 200;
constexpr int kNames = 10000;

std::string FieldName(int i) { return "Field_" + std::to_string(i); }

// The GeoPackage of one table of 200 text fields, written once.
class WideTable {
public:
    WideTable()
    {
        GDALAllRegister();
        folder_ = std::filesystem::temp_directory_path() / ("findfield-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / "wide.gpkg").string();
        GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GPKG"), path_.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH layer = dataset ? GDALDatasetCreateLayer(dataset, "wide", nullptr, wkbNone, nullptr) : nullptr;
        for (int i = 0; layer && i < kFields; ++i) {
            OGRFieldDefnH field = OGR_Fld_Create(FieldName(i).c_str(), OFTString);
            OGR_L_CreateField(layer, field, TRUE);
            OGR_Fld_Destroy(field);
        }
        if (dataset)
            GDALClose(dataset);
        // Closing has written the file out; the read-only reopening gives the baseline a
        // definition read back from the file. On failure layer_ stays null, which
        // FindFieldBaseline tests through layer().
        dataset_ = GDALOpenEx(path_.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        layer_ = dataset_ ? GDALDatasetGetLayerByName(dataset_, "wide") : nullptr;
    }
    ~WideTable()
    {
        // The layer belongs to the dataset and goes with it. The folder is removed after the
        // close, when this object no longer has the file open.
        if (dataset_)
            GDALClose(dataset_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& path() const { return path_; }
    OGRLayerH layer() const { return layer_; }

private:
    std::filesystem::path folder_;
    std::string path_;
    GDALDatasetH dataset_ = nullptr;
    OGRLayerH layer_ = nullptr;
};

WideTable& Table()
{
    // Built at the first call and shared by both benchmarks, which make that call before their
    // loops, so writing the file is not timed.
    static WideTable table;
    return table;
}

// The names looked up: the fields' names in another letter case, cycling.
std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) {
        // 7 and 200 have no common factor, so 200 names in a row cover each field once in a
        // scattered order: i = 0, 1, 2 ask for fields 0, 7, 14, and i = 29 asks for field 3. The
        // 10,000 names go round the fields 50 times.
        std::string name = FieldName((i * 7) % kFields);
        // Asking for field_7 where the table has Field_7 makes both look-ups match without regard
        // to case.
        name[0] = 'f';
        names.push_back(name);
    }
    return names;
}

void FindFieldLibrary(benchmark::State& state)
{
    bench::InstallLibraryClasses();
    ComPtr<IGPUtilities4> utilities;
    OxCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_ALL, IGPUtilities4::iid, utilities.put_void());
    ComPtr<IDataElement> element;
    // The table is addressed as a path inside the file: the GeoPackage, a slash and the table
    // name.
    const std::wstring path = std::filesystem::path(Table().path()).wstring() + L"/wide";
    if (!utilities || FAILED(CreateTableElement(path.c_str(), element.put()))) {
        state.SkipWithError("the table's value cannot be had");
        return;
    }
    std::vector<BString> names;
    // Converted ahead of the loop, so that the conversion is not timed. Widening char by char is
    // right because the names are plain ASCII.
    for (const std::string& name : Names())
        names.emplace_back(std::wstring(name.begin(), name.end()));
    std::size_t next = 0;
    for (auto _ : state) {
        ComPtr<IField> field;
        if (utilities->FindField(element.get(), names[next].get(), field.put()) != S_OK) {
            state.SkipWithError("a field was not found");
            break;
        }
        benchmark::DoNotOptimize(field.get());
        next = (next + 1) % names.size();
    }
}
BENCHMARK(FindFieldLibrary)->Name("FindField/Library");

void FindFieldBaseline(benchmark::State& state)
{
    // The layer and its definition belong to the static table, so nothing is closed or released
    // here.
    OGRLayerH layer = Table().layer();
    OGRFeatureDefnH definition = layer ? OGR_L_GetLayerDefn(layer) : nullptr;
    if (!definition) {
        state.SkipWithError("the table cannot be opened");
        return;
    }
    const std::vector<std::string> names = Names();
    std::size_t next = 0;
    for (auto _ : state) {
        const int index = OGR_FD_GetFieldIndex(definition, names[next].c_str());
        benchmark::DoNotOptimize(index);
        next = (next + 1) % names.size();
    }
}
BENCHMARK(FindFieldBaseline)->Name("FindField/Baseline");

} // namespace
