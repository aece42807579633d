// Any text with a data type from a table (GPLong, GPString, table view, the
// two-column value table of a join, a LAS composite, the data element
// types), as an input and as an output, through the utilities object's
// value from a path, in a working folder holding a GeoPackage and a CSV:
// no crash, no leak, and no file made or removed there. Paths that leave
// the folder are passed over.
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "elemfound/DataElement.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "library/LibraryClasses.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "server/StringTable.h"
#include "storefound/IWorkspace.h"
#include "tables/TableKinds.h"
#include "toolrunner/IGPValueTable.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesUI.h"

#include <gdal.h>
#include <ogr_api.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr UINT kJoinFeaturesText = 4880;
constexpr UINT kJoinCountText = 4881;

ComPtr<IGPDataType> FactoryType(IGPDataTypeFactory* factory, const wchar_t* name)
{
    ComPtr<IGPDataType> type;
    FUZZ_CHECK(factory->GetDataType(BString(name).get(), type.put()) == S_OK && type);
    return type;
}

ComPtr<IGPDataType> PlatformType(const CLSID& clsid)
{
    ComPtr<IGPDataType> type;
    FUZZ_CHECK(OxCreateInstance(clsid, type) == S_OK && type);
    return type;
}

void WriteGeoPackage(const char* path)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GPKG");
    FUZZ_CHECK(driver);
    GDALDatasetH dataset = GDALCreate(driver, path, 0, 0, 0, GDT_Unknown, nullptr);
    FUZZ_CHECK(dataset);
    FUZZ_CHECK(GDALDatasetCreateLayer(dataset, "points", nullptr, wkbPoint, nullptr));
    FUZZ_CHECK(GDALDatasetCreateLayer(dataset, "notes", nullptr, wkbNone, nullptr));
    GDALClose(dataset);
}

struct Scratch {
    Scratch() : folder("value-from-path-fuzz")
    {
        FUZZ_CHECK(StorefoundRegisterClasses() == S_OK);
        for (const kavo::CoclassDescription& row : kavo::LibraryClassDescriptions()) {
            auto factory = ComPtr<IClassFactory>::attach(row.makeFactory());
            FUZZ_CHECK(factory && CoRegisterPlatformClass(*row.clsid, factory.get()) == S_OK);
        }
        WriteGeoPackage("w.gpkg");
        std::ofstream("t.csv") << "id,name\n1,a\n";
        fs::create_directories("out");

        ComPtr<IGPDataTypeFactory> factory;
        FUZZ_CHECK(OxCreateInstance(CLSID_GPDataTypeFactory, factory) == S_OK && factory);
        types.push_back(FactoryType(factory.get(), L"GPLong"));
        types.push_back(FactoryType(factory.get(), L"GPString"));
        types.push_back(FactoryType(factory.get(), L"GPTableView"));
        // The value table of a join: a feature layer and the name of a count
        // field, named as the join names them.
        ComPtr<IGPValueTableType> join;
        FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPValueTableType, join) == S_OK && join);
        FUZZ_CHECK(join->AddDataType(FactoryType(factory.get(), L"GPFeatureLayer").get(),
                                     BString(kavo::LoadResourceString(kJoinFeaturesText)).get(), 100, nullptr) == S_OK);
        FUZZ_CHECK(join->AddDataType(FactoryType(factory.get(), L"GPString").get(),
                                     BString(kavo::LoadResourceString(kJoinCountText)).get(), 100, nullptr) == S_OK);
        types.push_back(join.query<IGPDataType>());
        // A LAS composite: a file or a feature class.
        ComPtr<IGPCompositeDataType> las;
        FUZZ_CHECK(OxCreateInstance(CLSID_GPCompositeDataType, las) == S_OK && las);
        FUZZ_CHECK(las->AddDataType(PlatformType(CLSID_DEFeatureClassType).get()) == S_OK);
        FUZZ_CHECK(las->AddDataType(PlatformType(CLSID_DEFileType).get()) == S_OK);
        types.push_back(las.query<IGPDataType>());
        for (const CLSID* element : {&CLSID_DEFeatureClassType, &CLSID_DETableType, &CLSID_DEFileType,
                                     &CLSID_DEFolderType, &CLSID_DEWorkspaceType})
            types.push_back(PlatformType(*element));
        for (const auto& type : types)
            FUZZ_CHECK(type.get() != nullptr);
        FUZZ_CHECK(OxCreateInstance(CLSID_GPUtilities, utilities) == S_OK && utilities);
        entries = fuzztarget::EntriesIn(folder.Root());
    }
    ~Scratch()
    {
        utilities.reset();
        types.clear();
        StorefoundUnregisterClasses();
    }
    fuzztarget::ScratchFolder folder;
    std::vector<ComPtr<IGPDataType>> types;
    ComPtr<IGPUtilities4> utilities;
    std::size_t entries = 0;
};

Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

} // namespace

// A type byte, a mode byte, then the text as UTF-16: data paths of the
// folder, memory and document-model texts, a join's text, host references,
// packages and addresses.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    std::uint8_t type = 0;
    for (const wchar_t* path :
         {L"42", L"w.gpkg/points", L"w.gpkg\\notes", L"t.csv", L"out/roads", L"out/t1.csv", L"out/new.gdb",
          L"points 3", L"in_memory\\roads", L"memory/t", L"arrow_table", L"CIMDATA=<x/>", L"CIMPATH=map/a.json",
          L"$MB=1", L"out/a.las", L"bundle.mpkx", L"https://h/rest/services/a/ImageServer?token=abc", L"%s%/x",
          L"", L" "}) {
        for (std::uint8_t mode = 0; mode < 2; ++mode) {
            Bytes input{static_cast<std::uint8_t>(type % 10), mode};
            const Bytes text = BytesOf(Text::Utf16, path);
            input.insert(input.end(), text.begin(), text.end());
            seeds.Add(std::move(input));
        }
        ++type;
    }
    seeds.Words(Text::Utf16, {L"\\", L"/", L".gpkg", L".csv", L".shp", L".dbf", L".las", L".mpkx", L"in_memory",
                              L"memory", L"arrow_table", L"CIMDATA=", L"CIMPATH=", L"$MB=", L"?token=", L"%"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    Scratch& scratch = TheScratch();
    IGPDataType* type = scratch.types[data[0] % scratch.types.size()].get();
    const LONG mode = data[1] % 2;
    std::wstring text;
    for (std::size_t at = 2; at + 1 < size; at += 2)
        text.push_back(static_cast<wchar_t>(data[at] | (data[at + 1] << 8)));
    if (!fuzztarget::StaysInside(text))
        return 0;
    ComPtr<IGPValue> value;
    const HRESULT status = scratch.utilities->MakeDataElementFromValue(BString(text).get(), type, mode, value.put());
    FUZZ_CHECK(SUCCEEDED(status) || !value);
    FUZZ_CHECK(fuzztarget::EntriesIn(scratch.folder.Root()) == scratch.entries);
    value.reset();
    (void)QueryAs<IGPUtilitiesUI>(scratch.utilities.get())->ClearMemoryWorkspaces(0);
    return 0;
}
