// The drawing source over GDAL's DXF and DGN drivers: the file is read once,
// read-only, when it is opened; the source then answers from what it read.
#include "elemfound/SourceDatasets.h"

#include "com/PlatformObject.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/GdalSession.h"

#include <gdal.h>
#include <cpl_vsi.h>
#include <ogr_api.h>

#include <array>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::elemfound {
namespace {

// Opens a DXF or DGN drawing through GDAL and turns it into a COM-style source object.
// OpenDrawingFile fills a DrawingContents with paths and driver names, ReadLayers adds layers and
// counts in one pass over the features, and the dataset is closed before the contents move into a
// DrawingFile, whose getters use only that copy. A drawing that is not DGN also gets
// ColorIndexFace, which leads to a ColorTable and its ColorEntry objects. The first entry asked
// for makes ColorIndexTable run GDAL once more, over a generated DXF text, and later entries share
// that result.
constexpr LONG kColorTableSize = 256;

struct DrawingLayer {
    std::wstring name;
    LONG color = 0;
};

struct DrawingContents {
    bool dgn = false;
    bool hasZ = false;
    std::wstring path;
    std::wstring fileName;
    std::wstring folder;
    std::wstring driver;
    std::wstring driverName;
    LONG featureCount = 0;
    // In order of first appearance among the features; the position here is the index that
    // get_Name, get_Color and the other layer getters take.
    std::vector<DrawingLayer> layers;
};

// The first colour of a feature's style ("c:#rrggbb"), red in the low byte;
// black when the style names none.
LONG StyleColor(const char* style)
{
    // A feature may have no style string, and a string_view must not be built from null.
    if (!style)
        return 0;
    const std::string_view text(style);
    const std::size_t at = text.find("c:#");
    unsigned red = 0, green = 0, blue = 0;
    // Nine characters are "c:#" plus six digits, so a shorter tail counts as no colour. In
    // "PEN(c:#ff8000,w:2px)" the match is at 4 and "ff8000" is parsed. The digits are copied into
    // a std::string because sscanf needs a terminated text, which a view does not give.
    if (at == std::string_view::npos || text.size() - at < 9 ||
        std::sscanf(std::string(text.substr(at + 3, 6)).c_str(), "%02x%02x%02x", &red, &green, &blue) != 3)
        return 0;
    // "ff8000" gives 255 | 128 << 8 | 0 << 16 = 33023, the packing that ColorEntry takes apart
    // again.
    return static_cast<LONG>(red | (green << 8) | (blue << 16));
}

// The layer a feature lies on: the DXF "Layer" value, or a DGN file's
// "Level" number.
std::wstring LayerOf(OGRFeatureH feature, int field)
{
    // The negative index is tested first, as GDAL must not be asked about a field that the layer
    // lacks. Features without a value share the empty layer name.
    return field < 0 || !OGR_F_IsFieldSetAndNotNull(feature, field)
               ? std::wstring()
               : storefound::FromUtf8(OGR_F_GetFieldAsString(feature, field));
}

// Builds the layer list from the features themselves, not from GDAL's own layers, so a drawing
// layer on which no feature lies does not appear. Features on A, B and A give a feature count of 3
// and two layers, A then B.
void ReadLayers(GDALDatasetH dataset, DrawingContents& contents)
{
    std::vector<std::wstring> seen;
    for (int i = 0; i < GDALDatasetGetLayerCount(dataset); ++i) {
        OGRLayerH layer = GDALDatasetGetLayer(dataset, i);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
        // Looked up for each GDAL layer, since a field index is valid only for the definition it
        // came from.
        int field = OGR_FD_GetFieldIndex(definition, "Layer");
        if (field < 0)
            field = OGR_FD_GetFieldIndex(definition, "Level");
        OGR_L_ResetReading(layer);
        // Each feature returned here belongs to the caller, hence the OGR_F_Destroy at the end of
        // the loop body.
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            ++contents.featureCount;
            // The geometry stays owned by its feature and is not freed here. One 3D geometry is
            // enough to set the flag for the whole drawing.
            if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature); geometry && OGR_G_Is3D(geometry))
                contents.hasZ = true;
            std::wstring name = LayerOf(feature, field);
            bool known = false;
            // The comparison is exact, so names that differ only in case become separate layers.
            for (const DrawingLayer& held : contents.layers)
                known = known || held.name == name;
            // The first feature found on a layer decides its colour; later ones with another
            // colour change nothing. The style string belongs to the feature, so it has to be read
            // before the feature is destroyed.
            if (!known)
                contents.layers.push_back({std::move(name), StyleColor(OGR_F_GetStyleString(feature))});
            OGR_F_Destroy(feature);
        }
    }
}

// GDAL's colour index table, read once: a DXF text of one point per index
// in GDAL's memory file system, whose styles GDAL fills from its table.
const std::array<LONG, kColorTableSize>& ColorIndexTable()
{
    // Starts at zero, so an index for which GDAL yields no feature stays black.
    static std::array<LONG, kColorTableSize> table{};
    static std::once_flag once;
    // Callers that arrive during the first build wait for it. If the build throws, the flag stays
    // unset and the next call tries again.
    std::call_once(once, [] {
        storefound::EnsureGdal();
        std::string text = "0\nSECTION\n2\nENTITIES\n";
        // DXF is pairs of lines, a group code and then its value: 8 is the layer, 62 the colour
        // index, and 10, 20 and 30 the coordinates. Point i carries colour i.
        for (LONG i = 0; i < kColorTableSize; ++i)
            text += "0\nPOINT\n8\n0\n62\n" + std::to_string(i) + "\n10\n0\n20\n0\n30\n0\n";
        text += "0\nENDSEC\n0\nEOF\n";
        const std::string name = "/vsimem/veltraxis-color-index.dxf";
        // FALSE leaves the bytes owned by the string, so it must stay alive and unchanged until
        // the file is unlinked. Closing the handle does not remove the file.
        VSIFCloseL(VSIFileFromMemBuffer(name.c_str(), reinterpret_cast<GByte*>(text.data()),
                                        static_cast<vsi_l_offset>(text.size()), FALSE));
        const char* const drivers[] = {"DXF", nullptr};
        if (GDALDatasetH dataset = GDALOpenEx(name.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr)) {
            OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
            LONG index = 0;
            // No index is read back: the features are taken to come in the order written, so the
            // running count is the colour index.
            while (OGRFeatureH feature = layer ? OGR_L_GetNextFeature(layer) : nullptr) {
                if (index < kColorTableSize)
                    table[static_cast<std::size_t>(index++)] = StyleColor(OGR_F_GetStyleString(feature));
                OGR_F_Destroy(feature);
            }
            GDALClose(dataset);
        }
        // Comes after GDALClose, which ends the reading, and before the string that holds the
        // bytes is destroyed.
        VSIUnlink(name.c_str());
    });
    return table;
}

HRESULT OutNumber(LONG value, LONG* out)
{
    RETURN_IF_NULL_OUT(out);
    *out = value;
    return S_OK;
}

class ColorEntry final : public PlatformObject<IDrawingColorEntry> {
public:
    ColorEntry(LONG index, LONG color) noexcept : index_(index), color_(color) {}
    HRESULT get_Index(LONG* index) override { return OutNumber(index_, index); }
    // The three getters undo StyleColor's packing: 33023 gives red 255, green 128 and blue 0.
    HRESULT get_Red(LONG* red) override { return OutNumber(color_ & 0xFF, red); }
    HRESULT get_Green(LONG* green) override { return OutNumber((color_ >> 8) & 0xFF, green); }
    HRESULT get_Blue(LONG* blue) override { return OutNumber((color_ >> 16) & 0xFF, blue); }

private:
    // Private, so outside code can neither delete an entry nor put one on the stack.
    ~ColorEntry() override = default;
    LONG index_;
    LONG color_;
};

class ColorTable final : public PlatformObject<IDrawingColorTable> {
public:
    HRESULT get_Count(LONG* count) override { return OutNumber(kColorTableSize, count); }
    HRESULT get_Entry(LONG index, IUnknown** entry) override
    {
        CLEAR_OUT_OR_RETURN(entry);
        // Valid indexes are 0 to 255; the check must precede the cast to an unsigned array index.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || index >= kColorTableSize);
        // Both the allocation and the first build of the table can throw, so they run inside the
        // boundary.
        return kavo::Boundary([&] {
            *entry = static_cast<IDrawingColorEntry*>(new ColorEntry(index, ColorIndexTable()[static_cast<std::size_t>(index)]));
            return S_OK;
        });
    }

private:
    ~ColorTable() override = default;
};

// The colour index table face of a DXF file's source.
struct ColorIndexFace : IDrawingColorTableSource {
    // Each call makes a new object, but a ColorTable has no state of its own, so all of them give
    // the same colours.
    HRESULT get_ColorTable(IDrawingColorTable** table) override
    {
        CLEAR_OUT_OR_RETURN(table);
        return kavo::Boundary([&] {
            *table = new ColorTable;
            return S_OK;
        });
    }

protected:
    // Protected and not virtual: the face is only a base, and nobody can delete an object through
    // it.
    ~ColorIndexFace() = default;
};

// The extra faces are base classes, so whether a drawing offers the colour table is fixed by the
// type OpenDrawingFile picks and cannot change later.
template <class... ExtraFaces>
class DrawingFile final
    : public PlatformObject<IDrawingDataset, IDatasetPaths, IDrawingLayers, IDrawingLayerColors, ExtraFaces...> {
public:
    explicit DrawingFile(DrawingContents contents) noexcept : contents_(std::move(contents)) {}

    // IDrawingDataset
    HRESULT get_Flag1(SHORT* value) override { return OutShort(contents_.dgn ? 1 : 0, value); }
    HRESULT get_Flag2(SHORT* value) override { return OutShort(contents_.hasZ ? 1 : 0, value); }
    HRESULT get_Flag3(SHORT* value) override { return OutShort(0, value); }
    HRESULT get_Flag4(SHORT* value) override { return OutShort(0, value); }
    HRESULT get_Flag5(SHORT* value) override { return OutShort(0, value); }
    HRESULT get_Text1(BSTR* value) override { return CopyToBstr(contents_.fileName, value); }
    HRESULT get_Text2(BSTR* value) override { return CopyToBstr(contents_.driver, value); }
    HRESULT get_Text3(BSTR* value) override { return CopyToBstr(contents_.driverName, value); }
    HRESULT get_Text4(BSTR* value) override { return CopyToBstr(contents_.folder, value); }
    HRESULT get_Text5(BSTR* value) override { return CopyToBstr(L"", value); }
    HRESULT get_Text6(BSTR* value) override { return CopyToBstr(L"", value); }
    HRESULT get_Text7(BSTR* value) override { return CopyToBstr(L"", value); }
    HRESULT get_Number1(LONG* value) override { return OutNumber(contents_.featureCount, value); }
    // The same number as get_Count, and so the upper bound for the layer index.
    HRESULT get_Number2(LONG* value) override { return OutNumber(static_cast<LONG>(contents_.layers.size()), value); }
    HRESULT get_Text8(BSTR* value) override { return CopyToBstr(L"", value); }
    HRESULT get_Text9(BSTR* value) override { return CopyToBstr(L"", value); }
    HRESULT get_Text10(BSTR* value) override { return CopyToBstr(L"", value); }
    HRESULT get_Text11(BSTR* value) override { return CopyToBstr(L"", value); }
    HRESULT get_Text12(BSTR* value) override { return CopyToBstr(L"", value); }
    HRESULT get_Text13(BSTR* value) override { return CopyToBstr(L"", value); }

    // IDatasetPaths: the one file.
    HRESULT get_Paths(IStringArray** paths) override
    {
        CLEAR_OUT_OR_RETURN(paths);
        ComPtr<IStringArray> list;
        // The smart pointer holds the array until detach, so if Add fails the array is released
        // and the caller's pointer stays null.
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, list));
        RETURN_IF_FAILED(list->Add(BString(contents_.path).get()));
        *paths = list.detach();
        return S_OK;
    }

    // IDrawingLayers and IDrawingLayerColors
    HRESULT get_Count(LONG* count) override { return OutNumber(static_cast<LONG>(contents_.layers.size()), count); }
    HRESULT get_Name(LONG index, BSTR* name) override
    {
        RETURN_IF_NULL_OUT(name);
        *name = nullptr;
        // The name is nulled before this check, so a bad index leaves no stale pointer with the
        // caller.
        RETURN_HR_IF(E_INVALIDARG, !Holds(index));
        return CopyToBstr(contents_.layers[static_cast<std::size_t>(index)].name, name);
    }
    // Visibility is not read from the drawing: each held layer answers visible. On a bad index the
    // output is left as it was.
    HRESULT get_Visible(LONG index, VARIANT_BOOL* visible) override
    {
        RETURN_IF_NULL_OUT(visible);
        RETURN_HR_IF(E_INVALIDARG, !Holds(index));
        *visible = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT get_Color(LONG index, LONG* color) override
    {
        // Checked before the vector is touched; OutNumber tests the pointer afterwards, so a bad
        // index wins over a null pointer.
        RETURN_HR_IF(E_INVALIDARG, !Holds(index));
        return OutNumber(contents_.layers[static_cast<std::size_t>(index)].color, color);
    }
    HRESULT get_Transparency(LONG index, double* transparency) override
    {
        RETURN_IF_NULL_OUT(transparency);
        RETURN_HR_IF(E_INVALIDARG, !Holds(index));
        *transparency = 0.0;
        return S_OK;
    }

private:
    ~DrawingFile() override = default;

    static HRESULT OutShort(SHORT value, SHORT* out)
    {
        RETURN_IF_NULL_OUT(out);
        *out = value;
        return S_OK;
    }
    bool Holds(LONG index) const noexcept
    {
        // With three layers 0 to 2 pass, while -1 and 3 fail; a drawing without features refuses
        // every index.
        return index >= 0 && static_cast<std::size_t>(index) < contents_.layers.size();
    }

    DrawingContents contents_;
};

} // namespace

HRESULT OpenDrawingFile(const wchar_t* path, IUnknown** drawing) noexcept
{
    // Cleared before anything can fail, so each error return leaves the caller with null.
    CLEAR_OUT_OR_RETURN(drawing);
    RETURN_HR_IF_NULL(E_INVALIDARG, path);
    return kavo::Boundary([&]() -> HRESULT {
        storefound::EnsureGdal();
        std::string utf8;
        RETURN_IF_FAILED(storefound::LocalPath(path, utf8));
        RETURN_IF_FAILED(storefound::CheckDataset(utf8, false));
        // Limits GDAL to these two drivers, so a file that only another driver could open ends as
        // E_INVALIDARG below. The null ends the list.
        const char* const drivers[] = {"DXF", "DGN", nullptr};
        GDALDatasetH dataset = GDALOpenEx(utf8.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
        RETURN_HR_IF_NULL(E_INVALIDARG, dataset);
        DrawingContents contents;
        GDALDriverH driver = GDALGetDatasetDriver(dataset);
        contents.driver = storefound::FromUtf8(GDALGetDriverShortName(driver));
        contents.driverName = storefound::FromUtf8(GDALGetDriverLongName(driver));
        // Decides both Flag1 and which DrawingFile type is created below.
        contents.dgn = contents.driver == L"DGN";
        contents.path = storefound::FromUtf8(utf8.c_str());
        // Only '/' separates: "C:/plans/site.dxf" gives "site.dxf" and "C:/plans", while a bare
        // "site.dxf" keeps its name and has an empty folder.
        const std::size_t slash = contents.path.find_last_of(L'/');
        contents.fileName = slash == std::wstring::npos ? contents.path : contents.path.substr(slash + 1);
        contents.folder = slash == std::wstring::npos ? std::wstring() : contents.path.substr(0, slash);
        // The dataset is a plain handle that nothing closes by itself, so an exception from
        // ReadLayers must close it before passing on to the boundary.
        try {
            ReadLayers(dataset, contents);
        } catch (...) {
            GDALClose(dataset);
            throw;
        }
        GDALClose(dataset);
        // The driver list leaves DXF as the only other case. The cast names one base, because the
        // object reaches IUnknown through several and the plain conversion would be ambiguous.
        if (contents.dgn)
            *drawing = static_cast<IDrawingDataset*>(new DrawingFile<>(std::move(contents)));
        else
            *drawing = static_cast<IDrawingDataset*>(new DrawingFile<ColorIndexFace>(std::move(contents)));
        return S_OK;
    });
}

} // namespace platform::elemfound
