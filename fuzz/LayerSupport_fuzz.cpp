// Reads a project's map from arbitrary bytes (a first byte whose low bit
// sets light mode, then the project file's UTF-8 text) and turns every layer
// of its first map into a layer value through the data type factory. No
// exception may escape and nothing may leak; a value that is made answers
// IGPLayer, and under a top-level name of two characters or more every
// child's name string holds a backslash.
#include "FuzzTarget.h"
#include "LayerSupportFuzzing.h"

#include "com/activation.h"
#include "dataelements/DEUtilities.h"
#include "elemfound/GPLayer.h"
#include "fields/GPFieldInfo.h"
#include "framework/GPDataTypeFactory.h"
#include "server/ClassFactory.h"
#include "storefound/ITable.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/IGPLayerSupport.h"
#include "viewfound/ProjectLayers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// No data path of the fuzzed text opens anything: the project's folder does
// not exist.
constexpr wchar_t kNoFolder[] = L"/nonexistent/veltraxis-layer-fuzz";

void InstallClasses() { layerfuzzing::InstallLayerSupportClasses(); }

std::wstring NameStringOf(IGPLayer* value)
{
    BString name;
    FUZZ_CHECK(SUCCEEDED(value->get_NameString(name.put())));
    return name.str();
}

// Under a top-level name of two characters or more, every child below the
// value holds a backslash: the top's prefix, or one of its own.
void CheckChildren(IGPLayer* value, bool prefixed, int depth)
{
    FUZZ_CHECK(depth <= viewfound::kMaxProjectLayerDepth + 1);
    auto composite = QueryAs<IGPCompositeLayer>(value);
    LONG count = 0;
    if (!composite || FAILED(composite->get_Count(&count)))
        return;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPLayer> child;
        FUZZ_CHECK(composite->get_Layer(i, child.put()) == S_OK && child);
        FUZZ_CHECK(!prefixed || NameStringOf(child.get()).find(L'\\') != std::wstring::npos);
        CheckChildren(child.get(), prefixed, depth + 1);
    }
}

void SetLight(bool light)
{
    ComPtr<IGPUtilitiesImpl> utilities;
    FUZZ_CHECK(CoCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_INPROC_SERVER, IGPUtilitiesImpl::iid,
                                utilities.put_void()) == S_OK);
    utilities->put_OptionFlag4(light ? VARIANT_TRUE : VARIANT_FALSE);
}

} // namespace

// Maps of every kind word, nested groups, names with backslashes and under
// two characters, field entries, sublayer paths, data paths that climb out,
// in both modes. Each seed is checked to read.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    std::wstring every;
    for (const wchar_t* word : {L"Feature", L"Annotation", L"Dimension", L"OrientedImagery", L"Catalog",
                                L"RasterCatalog", L"Raster", L"Group", L"Graphics", L"VectorTile", L"TiledService",
                                L"MapServer", L"3DTiles", L"KML", L"KnowledgeGraph", L"Unsupported", L"TIN",
                                L"Terrain", L"LAS", L"Topology", L"Building", L"Diagram", L"Voxel", L"Mosaic",
                                L"Trajectory"}) {
        if (!every.empty())
            every += L",";
        every += LR"({"name": "L)" + std::wstring(word) + LR"(", "layerKind": ")" + word + LR"(", "data": "a.gpkg/)" +
                 word + LR"("})";
    }
    const std::wstring texts[] = {
        LR"({"maps": [{"name": "M", "path": "CIMPATH=map/m.xml", "layers": [)" + every + L"]}]}",
        LR"({"maps": [{"name": "City", "path": "CIMPATH=map/c.xml", "layers": [
            {"name": "Transport", "kind": "group", "layerId": 1, "layers": [
              {"name": "Roads", "kind": "group", "layers": [{"name": "Lanes", "layerKind": "Graphics"}]},
              {"name": "Rail\\Tracks", "layerKind": "Graphics"}]},
            {"name": "T", "kind": "group", "layers": [{"name": "x", "layerKind": "KML"}]},
            {"name": "Points", "displayName": "P", "layerKind": "Feature", "data": "../up.gpkg/points",
             "fields": [{"name": "fid", "alias": "Id", "visible": false, "ratio": true}]},
            {"name": "Cat", "layerKind": "Catalog", "sublayers": ["Transport\\Roads", ""]}]}]})",
        LR"({"maps": [{"name": "Empty", "path": "CIMPATH=map/e.xml"}]})",
    };
    for (const std::wstring& text : texts) {
        std::vector<ComPtr<IDataset>> layers;
        FUZZ_CHECK(viewfound::MapLayersFromText(text, kNoFolder, L"", layers) == S_OK);
        for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}})
            seeds.Add(mode, fuzztarget::BytesOf(fuzztarget::Text::Utf8, text));
    }
    seeds.Words(fuzztarget::Text::Utf8, {L"\"maps\"", L"\"layers\"", L"\"kind\"", L"\"layerKind\"", L"\"group\"", L"\"name\"", L"\"data\"",
                                         L"\"fields\"", L"\"sublayers\"", L"\"displayName\"", L"\"layerId\"",
                                         L"\"visible\"", L"\"ratio\"", L"\"alias\"", L"\"Group\"", L"\"Feature\"",
                                         L"\\\\", L".."});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    InstallClasses();
    try {
        std::wstring text;
        if (!WideFromUtf8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), text))
            return 0;
        std::vector<ComPtr<IDataset>> layers;
        const HRESULT read = viewfound::MapLayersFromText(text, kNoFolder, L"", layers);
        FUZZ_CHECK(read == S_OK || read == E_INVALIDARG || read == E_FAIL || read == E_OUTOFMEMORY);
        if (FAILED(read))
            return 0;
        SetLight((data[0] & 1) != 0);
        ComPtr<IGPLayerSupport> support;
        FUZZ_CHECK(CoCreateInstance(CLSID_GPDataTypeFactory, nullptr, CLSCTX_INPROC_SERVER, IGPLayerSupport::iid,
                                    support.put_void()) == S_OK);
        for (const ComPtr<IDataset>& layer : layers) {
            ComPtr<IGPLayer> value;
            const HRESULT hr = support->CreateLayerValue(layer.get(), value.put());
            FUZZ_CHECK(SUCCEEDED(hr) == static_cast<bool>(value));
            if (!value)
                continue;
            FUZZ_CHECK(static_cast<bool>(QueryAs<IGPLayer>(value.get())));
            CheckChildren(value.get(), NameStringOf(value.get()).size() >= 2, 0);
        }
        SetLight(false);
    } catch (...) {
        FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
