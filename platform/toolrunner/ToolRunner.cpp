// The tool runner: environment values and switches of its own, and the
// raster copy tools run through GDAL.
#include "toolrunner/ToolRunner.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "gridfound/RasterCompression.h"
#include "oxbase/Variant.h"
#include "storefound/GdalSession.h"
#include "storefound/StorefoundTypes.h"

#include <cpl_string.h>
#include <gdal.h>

#include <cwctype>
#include <map>
#include <string>
#include <vector>

namespace {

// The extension keeps its dot, since DriverOf matches it as a plain suffix; the driver is the
// short name GDAL looks it up by.
struct DriverOfExtension {
    std::wstring_view extension;
    const char* driver;
};

// The drivers a raster copy writes with, by the target's extension.
constexpr DriverOfExtension kCopyDrivers[] = {
    {L".tif", "GTiff"}, {L".tiff", "GTiff"}, {L".img", "HFA"}, {L".png", "PNG"},
    {L".jpg", "JPEG"},  {L".jpeg", "JPEG"},  {L".bmp", "BMP"}, {L".gif", "GIF"},
    {L".asc", "AAIGrid"},
};

std::wstring_view Trimmed(std::wstring_view text)
{
    while (!text.empty() && std::iswspace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && std::iswspace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The creation options of a compression text: "'TYPE' #" or "'TYPE' N"
// (quotes optional); an empty text leaves the driver's default.
HRESULT CompressionOptions(std::wstring_view text, const char* driver, std::vector<std::string>& options)
{
    text = Trimmed(text);
    if (text.empty())
        return S_OK;
    std::wstring_view type = text;
    std::wstring_view rest;
    // In "'JPEG' 75" the closing quote is at 5, so type becomes JPEG and rest becomes 75. Without
    // quotes the first space divides the two.
    if (type.front() == L'\'') {
        const std::size_t close = type.find(L'\'', 1);
        RETURN_HR_IF(E_INVALIDARG, close == std::wstring_view::npos);
        rest = Trimmed(type.substr(close + 1));
        type = type.substr(1, close - 1);
    } else if (const std::size_t space = type.find(L' '); space != std::wstring_view::npos) {
        rest = Trimmed(type.substr(space + 1));
        type = type.substr(0, space);
    }
    const gridfound::CompressionName* known = nullptr;
    for (const gridfound::CompressionName& entry : gridfound::kCompressionNames)
        if (kavo::EqualsNoCase(entry.name, type))
            known = &entry;
    // The type is checked before the driver is looked at, so an unknown name fails even for a PNG
    // target that would not use it.
    RETURN_HR_IF_NULL(E_INVALIDARG, known);
    // -1 stands for no quality given, which is also what "#" leaves.
    int quality = -1;
    if (!rest.empty() && rest != L"#") {
        quality = 0;
        for (const wchar_t c : rest) {
            // The limit is tested before the next digit is added, so quality cannot pass 100 * 10
            // + 9 = 1009 and a long run of digits cannot overflow. The test after the loop catches
            // a last digit that went past 100, as in 999.
            RETURN_HR_IF(E_INVALIDARG, c < L'0' || c > L'9' || quality > 100);
            quality = quality * 10 + (c - L'0');
        }
        RETURN_HR_IF(E_INVALIDARG, quality > 100);
    }
    // Only GeoTIFF keeps a chosen compression; the other formats have one
    // of their own.
    if (std::string_view(driver) != "GTiff")
        return S_OK;
    // An entry without a GDAL name asks for no compression explicitly, which differs from an empty
    // text, where no option is passed.
    options.push_back(std::string("COMPRESS=") + (known->gdal ? known->gdal : "NONE"));
    // For other compressions a quality is still checked above but then dropped.
    if (quality >= 0 && known->gdal && std::string_view(known->gdal) == "JPEG")
        options.push_back("JPEG_QUALITY=" + std::to_string(quality));
    return S_OK;
}

// Because the dot is part of the suffix, "a.tiff" does not match ".tif" and the order of the rows
// does not matter. Null means that no driver writes this extension.
const char* DriverOf(std::wstring_view target)
{
    for (const DriverOfExtension& entry : kCopyDrivers)
        if (kavo::EndsWithNoCase(target, entry.extension))
            return entry.driver;
    return nullptr;
}

// Closes a dataset when it goes.
struct DatasetCloser {
    // Stays null when GDAL could not open or create the dataset. The struct owns the handle, so it
    // must not be copied, or both copies would close it.
    GDALDatasetH handle = nullptr;
    ~DatasetCloser()
    {
        if (handle)
            GDALClose(handle);
    }
};

// The runner's environments and switches: one set per thread, which every
// runner object called on that thread shares. Each call looks the set up
// anew, so a runner made on a thread that has ended, or called on another
// one, never reaches a set that is gone or another thread's.
struct RunnerSettings {
    // Keyed by Key(), so a lookup with an unfolded name misses.
    std::map<std::wstring, Variant> environments;
    VARIANT_BOOL temporaryMapLayers = VARIANT_FALSE;
    VARIANT_BOOL addOutputsToMap = VARIANT_TRUE;
    VARIANT_BOOL logHistory = VARIANT_TRUE;
};

RunnerSettings& ThreadSettings()
{
    thread_local RunnerSettings settings;
    return settings;
}

// Holds no state of its own: values and switches live in ThreadSettings(). Execute takes the
// source and target from its parameters, but the compression from the environment that
// SetEnvironmentValue stored earlier on the same thread.
class ToolRunner final : public platform::PlatformObject<IGPToolRunner, IGPToolRunnerSettings> {
public:
    HRESULT GetEnvironmentValue(BSTR name, VARIANT* value) override
    {
        RETURN_IF_NULL_OUT(value);
        // The output is initialised and not cleared, because the caller may pass uninitialised
        // memory that must not be freed. It also makes an unset name answer S_OK with VT_EMPTY.
        VariantInit(value);
        return kavo::Boundary([&] {
            const auto& environments = ThreadSettings().environments;
            const auto found = environments.find(Key(name));
            if (found == environments.end())
                return S_OK;
            // The caller receives a copy of its own, so clearing it does not touch the stored
            // value.
            Variant copy(found->second);
            copy.detach(value);
            return S_OK;
        });
    }
    HRESULT SetEnvironmentValue(BSTR name, VARIANT value) override
    {
        return kavo::Boundary([&] {
            auto& environments = ThreadSettings().environments;
            const std::wstring key = Key(name);
            // Setting VT_EMPTY removes the name, which reads back the same as one that was not
            // set.
            if (value.vt == VT_EMPTY)
                environments.erase(key);
            else
                environments[key] = Variant(value);
            return S_OK;
        });
    }
    HRESULT Execute(BSTR tool, SAFEARRAY* parameters, IUnknown*) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            const std::wstring_view name(tool ? tool : L"", tool ? SysStringLen(tool) : 0);
            // This tool name is recognised but has no implementation, so it is told apart from an
            // unknown tool.
            if (kavo::EqualsNoCase(name, L"CopyRasterCatalogItems_management"))
                return E_NOTIMPL;
            RETURN_HR_IF(TOOLRUNNER_E_UNKNOWN_TOOL, !kavo::EqualsNoCase(name, L"CopyRaster_management"));
            std::vector<std::wstring> texts;
            RETURN_IF_FAILED(TextsOf(parameters, texts));
            // The first two texts are the source and the target; further ones are read as text but
            // not used.
            RETURN_HR_IF(E_INVALIDARG, texts.size() < 2);
            return toolrunner::CopyRaster(texts[0], texts[1], Compression());
        });
    }
    HRESULT get_TemporaryMapLayers(VARIANT_BOOL* on) override { return Get(ThreadSettings().temporaryMapLayers, on); }
    HRESULT put_TemporaryMapLayers(VARIANT_BOOL on) override { return Put(ThreadSettings().temporaryMapLayers, on); }
    HRESULT get_AddOutputsToMap(VARIANT_BOOL* on) override { return Get(ThreadSettings().addOutputsToMap, on); }
    HRESULT put_AddOutputsToMap(VARIANT_BOOL on) override { return Put(ThreadSettings().addOutputsToMap, on); }
    HRESULT get_LogHistory(VARIANT_BOOL* on) override { return Get(ThreadSettings().logHistory, on); }
    HRESULT put_LogHistory(VARIANT_BOOL on) override { return Put(ThreadSettings().logHistory, on); }

private:
    ~ToolRunner() override = default;

    static std::wstring Key(BSTR name)
    {
        return kavo::FoldedText(std::wstring_view(name ? name : L"", name ? SysStringLen(name) : 0));
    }
    static HRESULT Get(VARIANT_BOOL value, VARIANT_BOOL* out)
    {
        RETURN_IF_NULL_OUT(out);
        *out = value;
        return S_OK;
    }
    static HRESULT Put(VARIANT_BOOL& value, VARIANT_BOOL given)
    {
        // Turns a nonzero value such as 1 into VARIANT_TRUE, which is -1, so callers that compare
        // with VARIANT_TRUE get the right answer.
        value = given != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // The texts of a one-dimensional array of text variants.
    static HRESULT TextsOf(SAFEARRAY* parameters, std::vector<std::wstring>& texts)
    {
        RETURN_HR_IF_NULL(E_INVALIDARG, parameters);
        VARTYPE type = VT_EMPTY;
        RETURN_IF_FAILED(SafeArrayGetVartype(parameters, &type));
        // SafeArrayGetElement copies an element in the array's own type, so the VARIANT buffer
        // below is right for VT_VARIANT alone.
        RETURN_HR_IF(E_INVALIDARG, type != VT_VARIANT || SafeArrayGetDim(parameters) != 1);
        LONG lower = 0;
        LONG upper = -1;
        RETURN_IF_FAILED(SafeArrayGetLBound(parameters, 1, &lower));
        RETURN_IF_FAILED(SafeArrayGetUBound(parameters, 1, &upper));
        // Both bounds are inclusive and lower need not be 0. An empty array has upper = lower - 1,
        // gives no texts, and is then refused by Execute.
        for (LONG i = lower; i <= upper; ++i) {
            Variant element;
            RETURN_IF_FAILED(SafeArrayGetElement(parameters, &i, element.put()));
            RETURN_HR_IF(E_INVALIDARG, element.vt() != VT_BSTR);
            // A null BSTR is a valid empty string, so it is kept as an empty text and the later
            // positions do not shift.
            const BSTR text = element.get().bstrVal;
            texts.emplace_back(text ? text : L"", text ? SysStringLen(text) : 0);
        }
        return S_OK;
    }
    static std::wstring Compression()
    {
        const auto& environments = ThreadSettings().environments;
        // The literal has to be spelled as Key() folds it. A missing or non-text value gives an
        // empty text, which leaves the driver's default.
        const auto found = environments.find(L"compression");
        if (found == environments.end() || found->second.vt() != VT_BSTR || !found->second.get().bstrVal)
            return {};
        const BSTR text = found->second.get().bstrVal;
        return std::wstring(text, SysStringLen(text));
    }

};

// The variable exists for its initialiser, which registers the class during static initialisation,
// before a caller can ask for CLSID_GPToolRunner.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GPToolRunner, &platform::CreatePlatformObject<ToolRunner>));

} // namespace

namespace toolrunner {

// Checks paths, source, target, driver and options before GDALCreateCopy is reached, so a refused
// call creates nothing at the target.
HRESULT CopyRaster(std::wstring_view source, std::wstring_view target, std::wstring_view compression)
{
    return kavo::Boundary([&]() -> HRESULT {
        storefound::EnsureGdal();
        std::string from;
        std::string to;
        RETURN_IF_FAILED(storefound::LocalPath(source, from));
        RETURN_IF_FAILED(storefound::LocalPath(target, to));
        RETURN_IF_FAILED(storefound::CheckDataset(from, false));
        // Nothing at the target is replaced.
        const HRESULT there = storefound::CheckEntry(to, false);
        // Not-found is the one answer that lets the copy go on. Another failure, such as an entry
        // that cannot be looked at, also ends here.
        RETURN_HR_IF(STOREFOUND_E_ALREADY_EXISTS, there != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
        const char* driverName = DriverOf(target);
        RETURN_HR_IF_NULL(E_INVALIDARG, driverName);
        GDALDriverH driver = GDALGetDriverByName(driverName);
        RETURN_HR_IF_NULL(E_FAIL, driver);
        std::vector<std::string> options;
        RETURN_IF_FAILED(CompressionOptions(compression, driverName, options));
        // The pointers lead into the strings of options, so options must not change until
        // GDALCreateCopy has returned. The closing null ends the list for GDAL.
        std::vector<char*> list;
        for (std::string& option : options)
            list.push_back(option.data());
        list.push_back(nullptr);

        // The driver list limits which formats GDAL may try on the source.
        DatasetCloser input{GDALOpenEx(from.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, storefound::kLocalRasterDrivers,
                                       nullptr, nullptr)};
        RETURN_HR_IF_NULL(E_INVALIDARG, input.handle);
        // FALSE lets the driver make an approximate copy where the format cannot hold the source
        // exactly. As output is declared after input, it is closed first, while its source is
        // still open.
        DatasetCloser output{GDALCreateCopy(driver, to.c_str(), input.handle, FALSE, list.data(), nullptr, nullptr)};
        // The check above found nothing at the target, so an entry there now is taken as left by
        // this copy.
        if (!output.handle) {
            // A partial file GDAL left goes again.
            if (storefound::CheckEntry(to, false) == S_OK)
                GDALDeleteDataset(driver, to.c_str());
            return E_FAIL;
        }
        return S_OK;
    });
}

} // namespace toolrunner
