// Any text through the raster name of a path, in a working folder holding a
// GeoTIFF GDAL wrote: raster function texts (their templates kept, never
// run, and "uri" texts nested to any depth), service addresses and paths.
// No crash, no leak, a status with a name only on success, and nothing
// written or removed there. Paths that leave the folder are passed over.
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "dataelements/DEUtilities.h"

#include "oxbase/IName.h"

#include <gdal.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

std::size_t EntriesIn(const std::filesystem::path& folder)
{
    std::size_t count = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        ++count;
    return count;
}

struct Scratch {
    Scratch() : folder("raster-name-text-fuzz")
    {
        FUZZ_CHECK(StorefoundRegisterClasses() == S_OK);
        GDALAllRegister();
        GDALDriverH driver = GDALGetDriverByName("GTiff");
        FUZZ_CHECK(driver != nullptr);
        GDALDatasetH made = GDALCreate(driver, "dem.tif", 4, 4, 1, GDT_Byte, nullptr);
        FUZZ_CHECK(made != nullptr);
        GDALClose(made);
        std::filesystem::create_directories("rasters");
        entries = EntriesIn(folder.Root());
        object = new kavo::DEUtilities(nullptr);
    }
    ~Scratch()
    {
        object->Release();
        StorefoundUnregisterClasses();
    }
    fuzztarget::ScratchFolder folder;
    std::size_t entries = 0;
    kavo::DEUtilities* object;
};

Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

// A function text may name its raster anywhere in its "uri" texts, so one
// keeps to names without a separator or a "..".
bool NamesOnlyInside(std::wstring_view text)
{
    if (!fuzztarget::StaysInside(text))
        return false;
    return text.find(L'{') == std::wstring_view::npos ||
           (text.find_first_of(L"/\\") == std::wstring_view::npos && text.find(L"..") == std::wstring_view::npos);
}

std::wstring Nested(int levels)
{
    std::wstring text = L"dem.tif";
    for (int level = 0; level < levels; ++level) {
        std::wstring quoted;
        for (wchar_t c : text)
            quoted += c == L'"' ? std::wstring(L"\\\"") : std::wstring(1, c);
        text = L"{\"function\": {\"name\": \"F\"}, \"uri\": \"" + quoted + L"\"}";
    }
    return text;
}

} // namespace

void fuzztarget::WriteSeeds(Seeds& seeds)
{
    for (const std::wstring& text :
         {std::wstring(L"dem.tif"), std::wstring(L"rasters/new.tif"), std::wstring(L"  dem.tif"),
          std::wstring(L"{\"function\": {\"name\": \"Slope\"}, \"uri\": \"dem.tif\"}"),
          std::wstring(L"{\"renderingRule\": {\"rasterFunction\": \"Hillshade\"}}"), std::wstring(L"{\"uri\": 1}"),
          Nested(3), Nested(9), std::wstring(L"https://h/arcgis/rest/services/e/ImageServer/2"),
          std::wstring(L"https://h/arcgis/rest/services/e/ImageServer/0"),
          std::wstring(L"https://h/arcgis/rest/services/r/MapServer/FeatureServer"),
          std::wstring(L"https://h/arcgis/rest/services/t/GPServer/x.tif"), std::wstring(L"NETCDF:\"a.nc\":z"),
          std::wstring(L"")})
        seeds.Add(Text::Utf16, text);
    seeds.Words(Text::Utf16, {L"{", L"}", L"\"function\"", L"\"renderingRule\"", L"\"uri\"", L":", L"\\\"",
                              L"https://", L"ImageServer", L"FeatureServer", L"GPServer", L"NETCDF:", L"CIMDATA="});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Scratch& scratch = TheScratch();
    std::wstring text;
    for (std::size_t at = 0; at + 1 < size; at += 2)
        text.push_back(static_cast<wchar_t>(data[at] | (data[at + 1] << 8)));
    if (!NamesOnlyInside(text))
        return 0;
    ComPtr<IName> name;
    const HRESULT status = scratch.object->CreateRasterDatasetName(BString(text).get(), name.put());
    FUZZ_CHECK(status != E_NOTIMPL);
    FUZZ_CHECK(status == S_OK ? bool(name) : !name);
    FUZZ_CHECK(EntriesIn(scratch.folder.Root()) == scratch.entries);
    scratch.object->ResetCaches(1);
    return 0;
}
