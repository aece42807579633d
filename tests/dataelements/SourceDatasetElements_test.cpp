/*
 * Checks how data elements are created by dataset type code and filled from source datasets:
 * drawings under code 15, point collections under 30 and buildings under 41. Doubles held in
 * memory answer fixed values, with some reads failing on purpose, while the DXF and DGN tests
 * write real files with GDAL and open them through OpenDrawingFile. In both cases the source goes
 * into FillDataElementForDatasetType and the element's getters are compared with the expected text
 * or number. The last tests leave the extension aside and load stored XML and stream forms into
 * elements that already hold values, which must not survive a successful load.
 */
#include "dataelements/DEUtilitiesFixture.h"

#include "com/PlatformObject.h"
#include "com/stream.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/LayerElements.h"
#include "elemfound/SourceDatasets.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/JSONObject.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "support/DecimalComma.h"
#include "support/GeoTiff.h"

#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace kavo::testing {
namespace {

ComPtr<IWorkspaceDataElementsExtension> Extension(IDEUtilitiesImpl* impl)
{
    return QueryAs<IWorkspaceDataElementsExtension>(impl);
}

// Uses EXPECT_ because the ASSERT_ macros need a function that returns void. A failed creation is
// recorded as a test failure and the pointer is still returned to the caller.
template <class Face>
ComPtr<Face> NewElementOf(REFCLSID clsid)
{
    ComPtr<Face> element;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, element));
    return element;
}

// The getter is a pointer to a member function, so one helper serves the text properties of
// different interfaces. The text is copied into a wstring because the BString that owns it ends
// with this function.
template <class Face, class Getter>
std::wstring TextOf(Face* face, Getter getter)
{
    BString text;
    EXPECT_EQ(S_OK, (face->*getter)(text.put()));
    return std::wstring(text.view());
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// ---- Doubles ------------------------------------------------------------

// A drawing source of doubles: values only, one layer list whose colours
// and transparencies are given, no colour table.
struct LayerDouble {
    std::wstring name;
    bool visible;
    // The lowest byte is red and the third is blue: 0xFF8040 comes out as RGB 64, 128, 255.
    LONG color;
    // 0 is opaque and values up to 1 are more transparent; the tests also put unusable values
    // here, such as NaN or 1.5.
    double transparency;
};

// The flags and texts each answer a value of their own, so a value copied to the wrong property
// shows up in a comparison. Path and colour table interfaces are not among the bases, which is why
// the element's Paths and ColorTable stay empty after a fill from this source.
class DrawingDouble final
    : public platform::PlatformObject<IDrawingDataset, IDrawingLayers, IDrawingLayerColors> {
public:
    DrawingDouble(std::vector<LayerDouble> layers, bool colors) : layers_(std::move(layers)), colors_(colors) {}

    HRESULT get_Flag1(SHORT* v) override { return Out<SHORT>(1, v); }
    HRESULT get_Flag2(SHORT* v) override { return Out<SHORT>(2, v); }
    HRESULT get_Flag3(SHORT* v) override { return Out<SHORT>(3, v); }
    HRESULT get_Flag4(SHORT* v) override { return Out<SHORT>(4, v); }
    HRESULT get_Flag5(SHORT* v) override { return Out<SHORT>(5, v); }
    HRESULT get_Text1(BSTR* v) override { return CopyToBstr(L"t1", v); }
    HRESULT get_Text2(BSTR* v) override { return CopyToBstr(L"t2", v); }
    HRESULT get_Text3(BSTR* v) override { return CopyToBstr(L"t3", v); }
    HRESULT get_Text4(BSTR* v) override { return CopyToBstr(L"t4", v); }
    HRESULT get_Text5(BSTR* v) override { return CopyToBstr(L"t5", v); }
    HRESULT get_Text6(BSTR* v) override { return CopyToBstr(L"t6", v); }
    HRESULT get_Text7(BSTR* v) override { return CopyToBstr(L"t7", v); }
    // The first number fails: the second still reaches the element.
    HRESULT get_Number1(LONG*) override { return E_FAIL; }
    HRESULT get_Number2(LONG* v) override { return Out<LONG>(18, v); }
    HRESULT get_Text8(BSTR* v) override { return CopyToBstr(L"t8", v); }
    HRESULT get_Text9(BSTR* v) override { return CopyToBstr(L"t9", v); }
    HRESULT get_Text10(BSTR* v) override { return CopyToBstr(L"t10", v); }
    HRESULT get_Text11(BSTR* v) override { return CopyToBstr(L"t11", v); }
    HRESULT get_Text12(BSTR* v) override { return CopyToBstr(L"t12", v); }
    HRESULT get_Text13(BSTR* v) override { return CopyToBstr(L"t13", v); }

    HRESULT get_Count(LONG* count) override { return Out(static_cast<LONG>(layers_.size()), count); }
    // The index starts at 0, and at() throws on one out of range, so a copy that runs past the
    // layer count cannot pass unnoticed.
    HRESULT get_Name(LONG i, BSTR* name) override { return CopyToBstr(layers_.at(i).name, name); }
    HRESULT get_Visible(LONG i, VARIANT_BOOL* v) override
    {
        return Out<VARIANT_BOOL>(layers_.at(i).visible ? VARIANT_TRUE : VARIANT_FALSE, v);
    }
    // With colors_ false the read fails for every layer, and the layer is then expected in the
    // list without a color member.
    HRESULT get_Color(LONG i, LONG* color) override { return colors_ ? Out(layers_.at(i).color, color) : E_FAIL; }
    HRESULT get_Transparency(LONG i, double* t) override { return Out(layers_.at(i).transparency, t); }

private:
    template <class T>
    static HRESULT Out(T value, T* out)
    {
        *out = value;
        return S_OK;
    }
    std::vector<LayerDouble> layers_;
    bool colors_;
};

// A point collection of doubles: members by identifier, each with its
// position; the collection's own value and the range are given per test.
struct MemberDouble {
    // Members are looked up by this number, not by their position; it may be negative and also
    // determines the two counts of the member.
    LONG identifier;
    double x, y, z;
    double low, high;
};

// One object plays both the member and its range. It keeps a copy of the values, so it does not
// depend on the collection that made it.
class MemberObject final : public platform::PlatformObject<IPointCollectionMember, IPointCollectionMemberRange> {
public:
    explicit MemberObject(MemberDouble member) : member_(member) {}
    HRESULT get_X(double* v) override { return Out(member_.x, v); }
    HRESULT get_Y(double* v) override { return Out(member_.y, v); }
    HRESULT get_Z(double* v) override { return Out(member_.z, v); }
    HRESULT get_Range(IPointCollectionMemberRange** range) override
    {
        *range = static_cast<IPointCollectionMemberRange*>(this);
        // The range pointer is a second reference to this same object. Without the added
        // reference, releasing the range would destroy the member while its caller still holds it.
        AddRef();
        return S_OK;
    }
    // Both counts are derived from the identifier, so they tell members and the two lists apart:
    // identifier 3 gives 30 and 300, and -7 gives -70 and -700.
    HRESULT get_Counts(LONG* first, LONG* second) override
    {
        *first = member_.identifier * 10;
        *second = member_.identifier * 100;
        return S_OK;
    }
    HRESULT get_Low(double* v) override { return Out(member_.low, v); }
    HRESULT get_High(double* v) override { return Out(member_.high, v); }

private:
    static HRESULT Out(double value, double* out)
    {
        *out = value;
        return S_OK;
    }
    MemberDouble member_;
};

// One object stands for the dataset, its contents, the member list and the statistics. A reader
// goes from get_Collection to get_List, takes the count and the identifiers there, and then asks
// get_Member on the contents for each identifier.
class PointCollectionDouble final
    : public platform::PlatformObject<IPointCollectionDataset, IPointCollectionContents, IPointCollectionList,
                                      IPointCollectionStatistics> {
public:
    PointCollectionDouble(std::vector<MemberDouble> members, double total) : members_(std::move(members)), total_(total)
    {
    }

    // Succeeds with a null pointer: the collection has no spatial reference, which is not an error
    // for the copy.
    HRESULT get_SpatialReference(ISpatialReference** sr) override
    {
        *sr = nullptr;
        return S_OK;
    }
    HRESULT get_Flag3(SHORT* v) override { return Out<SHORT>(7, v); }
    HRESULT get_Number1(LONG* v) override { return Out<LONG>(11, v); }
    HRESULT get_Number2(LONG* v) override { return Out<LONG>(13, v); }
    // The source gives a double while the element keeps a 64-bit whole number, so the tests can
    // choose totals that need rounding, such as 2.5, or that cannot be converted, such as NaN.
    HRESULT get_Total(double* v) override { return Out(total_, v); }
    HRESULT get_Flag1(SHORT* v) override { return Out<SHORT>(20, v); }
    HRESULT get_Flag2(SHORT* v) override { return Out<SHORT>(21, v); }
    HRESULT get_Collection(IPointCollectionContents** c) override
    {
        *c = static_cast<IPointCollectionContents*>(this);
        // The same object goes out under another interface, and the caller will release it, so the
        // reference has to be added here and in get_List.
        AddRef();
        return S_OK;
    }
    // Answers 2.5 whichever statistic is asked for and leaves the other two outputs unwritten.
    HRESULT GetStatistics(LONG, double*, double*, double* value) override { return Out(2.5, value); }

    // A value of the whole collection, not of one member; the element is expected to repeat it for
    // each member, cut to 5.
    HRESULT get_Value(double* v) override { return Out(5.9, v); }
    HRESULT get_List(IPointCollectionList** list) override
    {
        *list = static_cast<IPointCollectionList*>(this);
        AddRef();
        return S_OK;
    }
    // The failing read lets a test see the start value -1 that the element's summary list keeps
    // for a member.
    HRESULT get_Summary(LONG, IUnknown** summary) override
    {
        *summary = nullptr;
        return E_FAIL;
    }
    HRESULT get_Member(LONG identifier, IPointCollectionMember** member) override
    {
        *member = nullptr;
        // Searches by identifier, with the output set to null beforehand so that an unknown
        // identifier leaves no stray pointer. The new member goes to the caller with the reference
        // it was created with, so no AddRef follows.
        for (const MemberDouble& held : members_)
            if (held.identifier == identifier) {
                *member = new MemberObject(held);
                return S_OK;
            }
        return E_FAIL;
    }

    HRESULT get_Count(LONG* count) override { return Out(static_cast<LONG>(members_.size()), count); }
    // Translates a position starting at 0 into the identifier that get_Member expects; with the
    // members 3, -7 and 5, index 1 gives -7.
    HRESULT get_Identifier(LONG index, LONG* identifier) override { return Out(members_.at(index).identifier, identifier); }

private:
    template <class T>
    static HRESULT Out(T value, T* out)
    {
        *out = value;
        return S_OK;
    }
    std::vector<MemberDouble> members_;
    double total_;
};

// A building of doubles: properties answered for the codes given, floors and
// options as listed.
class BuildingDouble final : public platform::PlatformObject<IBuildingDataset> {
public:
    HRESULT get_FloorCount(LONG* count) override
    {
        *count = 1;
        return S_OK;
    }
    // The index is ignored, since get_FloorCount announces a single floor. Elevation and offset
    // differ in size so that the test sees both number forms in the list: 3.5 is written as it is
    // and 0.25 as 2.5E-1.
    HRESULT GetFloor(LONG, BSTR* name, double* elevation, LONG* order, VARIANT_BOOL* story, double* offset,
                     BSTR* floorName) override
    {
        *elevation = 3.5;
        *order = 2;
        *story = VARIANT_TRUE;
        *offset = 0.25;
        RETURN_IF_FAILED(CopyToBstr(L"Level 1", name));
        return CopyToBstr(L"L1", floorName);
    }
    HRESULT get_Flag1(SHORT* v) override
    {
        *v = 1;
        return S_OK;
    }
    // Fails so that a test can see the element keep the flag it had before the fill.
    HRESULT get_Flag2(SHORT*) override { return E_FAIL; }
    HRESULT get_Text(BSTR* v) override { return CopyToBstr(L"text", v); }
    // Even the count cannot be read here, which is a different case from a count of 0; the element
    // still gets an empty list.
    HRESULT get_EntryCount(LONG*) override { return E_FAIL; }
    HRESULT GetEntry(LONG, BSTR*, BSTR*) override { return E_FAIL; }
    HRESULT get_OptionCount(LONG* count) override
    {
        *count = 2;
        return S_OK;
    }
    // Option 0 is the primary one and option 1 is not, so the list shows both forms of an entry:
    // with isPrimary and without it.
    HRESULT GetOption(LONG index, BSTR* set, BSTR* name, VARIANT_BOOL* primary) override
    {
        *primary = index == 0 ? VARIANT_TRUE : VARIANT_FALSE;
        RETURN_IF_FAILED(CopyToBstr(L"Set", set));
        return CopyToBstr(index == 0 ? L"A" : L"B", name);
    }
    // Code 9 is answered with a number, so 2 stands in; 14 with a null text,
    // so 11 stands in; 5 with its text.
    HRESULT GetProperty(LONG code, VARIANT* value) override
    {
        // Sets the variant to empty first, so a code that ends in the default branch leaves the
        // caller a variant that can be cleared. The texts allocated below belong to the variant
        // and go with it when it is cleared.
        VariantInit(value);
        switch (code) {
        case 5: value->vt = VT_BSTR; value->bstrVal = SysAllocString(L"five"); return S_OK;
        case 9: value->vt = VT_I4; value->lVal = 9; return S_OK;
        case 2: value->vt = VT_BSTR; value->bstrVal = SysAllocString(L"two"); return S_OK;
        case 14: value->vt = VT_BSTR; value->bstrVal = nullptr; return S_OK;
        case 11: value->vt = VT_BSTR; value->bstrVal = SysAllocString(L"eleven"); return S_OK;
        default: return E_FAIL;
        }
    }
    HRESULT get_Object(IUnknown** object) override
    {
        *object = nullptr;
        return E_FAIL;
    }
};

// ---- Element creation by code -------------------------------------------

TEST_F(DEUtilitiesTest, CreatesTheElementOfEachHandledDatasetTypeCode)
{
    auto extension = Extension(Impl().get());
    struct Case {
        LONG code;
        HRESULT status;
        // The interface the created element must answer, or null where no element is expected.
        const IID* face;
    };
    // Code 9 is the text file element; 41 is never created.
    const Case cases[] = {
        {14, S_OK, &IDETin::iid},     {15, S_OK, &IDEDrawing::iid}, {30, S_OK, &IDEPointCollection3::iid},
        {9, S_OK, &IDEFile::iid},     {41, E_FAIL, nullptr},        {0, E_FAIL, nullptr},
    };
    for (const Case& c : cases) {
        ComPtr<IDataElement> element;
        // A failing code is checked twice: by its status and by the pointer, which has to stay
        // null.
        EXPECT_EQ(c.status, extension->CreateDataElementForDatasetType(c.code, element.put())) << c.code;
        EXPECT_EQ(c.face != nullptr, element != nullptr) << c.code;
        if (c.face) {
            EXPECT_TRUE(Answers(element.get(), *c.face)) << c.code;
        }
    }
    // A missing output pointer is refused even for a code that can be created.
    EXPECT_EQ(E_POINTER, extension->CreateDataElementForDatasetType(15, nullptr));
}

TEST_F(DEUtilitiesTest, FillsOnlyHandledCodesAndRefusesNullArguments)
{
    auto extension = Extension(Impl().get());
    auto drawing = NewElementOf<IDEDrawing>(CLSID_DEDrawing);
    // Code 9 can be created but not filled, so the two operations do not accept the same set of
    // codes; 0 and 42 stand for codes that cannot be filled at all.
    for (LONG code : {9, 0, 42})
        EXPECT_EQ(E_FAIL, extension->FillDataElementForDatasetType(code, drawing.get(), drawing.get())) << code;
    // The null checks cover the source for codes 14 and 15 and the target for code 41. They give
    // E_POINTER, whereas an object of the wrong kind gives E_NOINTERFACE for codes 15 and 41.
    EXPECT_EQ(E_POINTER, extension->FillDataElementForDatasetType(14, nullptr, drawing.get()));
    EXPECT_EQ(E_POINTER, extension->FillDataElementForDatasetType(15, nullptr, drawing.get()));
    EXPECT_EQ(E_POINTER, extension->FillDataElementForDatasetType(41, drawing.get(), nullptr));
    // A source that is no drawing, a building target that is not one.
    EXPECT_EQ(E_NOINTERFACE, extension->FillDataElementForDatasetType(15, drawing.get(), drawing.get()));
    // The source is a proper building here, so the refusal that follows can come only from the
    // target, which is a drawing element.
    auto building = ComPtr<IBuildingDataset>::attach(new BuildingDouble);
    EXPECT_EQ(E_NOINTERFACE, extension->FillDataElementForDatasetType(41, building.get(), drawing.get()));
    // A point collection fill needs a point collection source.
    EXPECT_EQ(E_POINTER, extension->FillDataElementForDatasetType(30, drawing.get(), drawing.get()));
}

// ---- The drawing copy ---------------------------------------------------

TEST_F(DEUtilitiesTest, DrawingLayersCarryTheirColourWithTheAlphaOfAReadableTransparency)
{
    auto extension = Extension(Impl().get());
    struct Case {
        const char* what;
        double transparency;
        bool colors;
        // The whole expected list as text, so the order of the members and the absence of spaces
        // are checked as well.
        const wchar_t* layers;
    };
    // A transparency from 0 to 1 becomes the fourth colour number: 0.25 leaves 0.75 of 255, which
    // is 191.25 and is written as 191, and 0 gives 255. NaN, 1.5 and minus infinity drop only that
    // fourth number and keep the colour, while an unreadable colour drops the whole color member.
    const Case cases[] = {
        {"quarter transparent", 0.25, true,
         L"[{\"name\":\"a\",\"isVisible\":true,\"color\":{\"RGB\":[64,128,255,191]}}]"},
        {"opaque", 0.0, true, L"[{\"name\":\"a\",\"isVisible\":true,\"color\":{\"RGB\":[64,128,255,255]}}]"},
        {"not a number", kNaN, true, L"[{\"name\":\"a\",\"isVisible\":true,\"color\":{\"RGB\":[64,128,255]}}]"},
        {"above one", 1.5, true, L"[{\"name\":\"a\",\"isVisible\":true,\"color\":{\"RGB\":[64,128,255]}}]"},
        {"infinite", -kInfinity, true, L"[{\"name\":\"a\",\"isVisible\":true,\"color\":{\"RGB\":[64,128,255]}}]"},
        {"no colour", 0.25, false, L"[{\"name\":\"a\",\"isVisible\":true}]"},
    };
    for (const Case& c : cases) {
        // attach takes over the reference the new object starts with, so the source is freed when
        // this pass of the loop ends.
        auto source = ComPtr<IDrawingDataset>::attach(
            new DrawingDouble({{L"a", true, 0xFF8040, c.transparency}}, c.colors));
        auto element = NewElementOf<IDEDrawing>(CLSID_DEDrawing);
        ASSERT_EQ(S_OK, extension->FillDataElementForDatasetType(15, source.get(), element.get())) << c.what;
        EXPECT_EQ(c.layers, TextOf(element.get(), &IDEDrawing::get_Layers)) << c.what;
        // The source lists no files and has no colour table: both stay empty.
        EXPECT_EQ(L"", TextOf(element.get(), &IDEDrawing::get_Paths)) << c.what;
        EXPECT_EQ(L"", TextOf(element.get(), &IDEDrawing::get_ColorTable)) << c.what;
    }
}

TEST_F(DEUtilitiesTest, DrawingValuesGoToTheirPlacesAndAFailedReadLeavesTheElementValue)
{
    auto extension = Extension(Impl().get());
    auto source = ComPtr<IDrawingDataset>::attach(new DrawingDouble({}, true));
    auto element = NewElementOf<IDEDrawing>(CLSID_DEDrawing);
    // The source fails to read Number1, so this 77 has to be there still after the fill; a copy
    // that wrote its own default would be caught.
    ASSERT_EQ(S_OK, element->put_Number1(77));
    ASSERT_EQ(S_OK, extension->FillDataElementForDatasetType(15, source.get(), element.get()));
    SHORT flag = 0;
    ASSERT_EQ(S_OK, element->get_Flag5(&flag));
    EXPECT_EQ(5, flag);
    EXPECT_EQ(L"t8", TextOf(element.get(), &IDEDrawing::get_Text8));
    EXPECT_EQ(L"t13", TextOf(element.get(), &IDEDrawing::get_Text13));
    LONG number = 0;
    ASSERT_EQ(S_OK, element->get_Number1(&number));
    EXPECT_EQ(77, number);
    ASSERT_EQ(S_OK, element->get_Number2(&number));
    EXPECT_EQ(18, number);
    // A source that offers a layer list without layers gives an empty list, while a source that
    // offers no layer list at all leaves the text itself empty.
    EXPECT_EQ(L"[]", TextOf(element.get(), &IDEDrawing::get_Layers));
}

// A DXF file that GDAL's writer made, with two layers of two colours
// (colours of the index table, which the writer keeps as they are).
std::filesystem::path WriteDxf(const std::filesystem::path& folder)
{
    // The space and the letter outside ASCII take the name through the conversions between UTF-8
    // and wide text, both when the file is opened and when its name and path are copied to the
    // element.
    const std::filesystem::path path = folder / std::filesystem::path(u8"plan näme.dxf");
    // Drivers have to be registered before GDALGetDriverByName can find one.
    GDALAllRegister();
    // A vector dataset has no raster, hence the zero sizes, the zero bands and the unknown pixel
    // type.
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("DXF"), path.string().c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    EXPECT_NE(nullptr, dataset);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "entities", nullptr, wkbUnknown, nullptr);
    struct Shape {
        const char* layer;
        const char* style;
        const char* wkt;
    };
    // Layer roads comes twice with different colours. The drawing test expects it listed once, in
    // the place and with the blue of its first shape.
    const Shape shapes[] = {
        {"roads", "PEN(c:#0000ff)", "LINESTRING (0 0,1 1)"},
        {"walls", "PEN(c:#ff0000)", "LINESTRING Z (0 0 1,2 2 1)"},
        {"roads", "PEN(c:#00ff00)", "POINT (3 3)"},
    };
    for (const Shape& shape : shapes) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldString(feature, OGR_F_GetFieldIndex(feature, "Layer"), shape.layer);
        OGR_F_SetStyleString(feature, shape.style);
        OGRGeometryH geometry = nullptr;
        // The WKT reader moves the pointer it is given past the text it has read, so it gets a
        // local copy and not the array's own pointer. The text itself is not written to, which is
        // what allows the cast.
        char* wkt = const_cast<char*>(shape.wkt);
        OGR_G_CreateFromWkt(&wkt, nullptr, &geometry);
        // The feature takes ownership of the geometry here, so destroying the feature below frees
        // both and the geometry must not be destroyed separately.
        OGR_F_SetGeometryDirectly(feature, geometry);
        EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
        OGR_F_Destroy(feature);
    }
    // Closing completes the file on disk; opening it before this point could meet a partial
    // drawing.
    GDALClose(dataset);
    return path;
}

TEST_F(DEUtilitiesTest, ADxfFileGdalWroteFillsADrawingElement)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "veltraxis-drawing-test";
    // The folder has a fixed name, so what an interrupted earlier run may have left in it is
    // removed first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = WriteDxf(folder);
    const std::wstring widePath = WideFromUtf8(path.string());

    ComPtr<IUnknown> drawing;
    ASSERT_EQ(S_OK, platform::elemfound::OpenDrawingFile(widePath.c_str(), drawing.put()));
    ComPtr<IDataElement> made;
    auto extension = Extension(Impl().get());
    // Creation and filling both go by code 15 here, and only afterwards is the element asked for
    // IDEDrawing, so the two steps are shown to fit together.
    ASSERT_EQ(S_OK, extension->CreateDataElementForDatasetType(15, made.put()));
    ASSERT_EQ(S_OK, extension->FillDataElementForDatasetType(15, drawing.get(), made.get()));
    auto element = QueryAs<IDEDrawing>(made.get());
    ASSERT_TRUE(element);

    // The three shapes give two layers in the order of their first appearance. Each has 255 as the
    // fourth number, which means opaque.
    EXPECT_EQ(L"[{\"name\":\"roads\",\"isVisible\":true,\"color\":{\"RGB\":[0,0,255,255]}},"
              L"{\"name\":\"walls\",\"isVisible\":true,\"color\":{\"RGB\":[255,0,0,255]}}]",
              TextOf(element.get(), &IDEDrawing::get_Layers));
    EXPECT_EQ(L"[{\"path\":\"" + widePath + L"\"}]", TextOf(element.get(), &IDEDrawing::get_Paths));
    EXPECT_EQ(L"plan näme.dxf", TextOf(element.get(), &IDEDrawing::get_Text1));
    EXPECT_EQ(L"DXF", TextOf(element.get(), &IDEDrawing::get_Text2));
    SHORT flag = -1;
    ASSERT_EQ(S_OK, element->get_Flag1(&flag));
    // A DXF file gives 0 here, and the DGN test below expects 1 for the same flag.
    EXPECT_EQ(0, flag);
    ASSERT_EQ(S_OK, element->get_Flag2(&flag));
    EXPECT_EQ(1, flag);
    LONG number = 0;
    ASSERT_EQ(S_OK, element->get_Number2(&number));
    EXPECT_EQ(2, number);

    // The colour index table: 256 entries, index 1 pure red.
    auto table = ComPtr<IJSONArray>();
    // Parsing the text shows that it is valid JSON and gives the entry count without comparing the
    // whole table.
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_JSONListObject, table));
    BString colors;
    ASSERT_EQ(S_OK, element->get_ColorTable(colors.put()));
    ASSERT_EQ(S_OK, table->ParseString(colors.get()));
    LONG count = 0;
    ASSERT_EQ(S_OK, table->get_Count(&count));
    EXPECT_EQ(256, count);
    EXPECT_NE(std::wstring::npos, colors.view().find(L"{\"Index\":1,\"RGB\":[255,0,0]}"));

    // What the drawing element took is kept in its stream form.
    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(element.get())->Save(stream.get(), TRUE));
    // Save leaves the stream position behind the written bytes, so it goes back to the start; Load
    // would otherwise find nothing to read.
    LARGE_INTEGER start{};
    ASSERT_EQ(S_OK, stream->Seek(start, STREAM_SEEK_SET, nullptr));
    auto read = NewElementOf<IDEDrawing>(CLSID_DEDrawing);
    // The reading element starts with other layers, which shows that Load replaces the value and
    // does not merely fill an empty one.
    ASSERT_EQ(S_OK, read->put_Layers(BString(L"[\"old\"]").get()));
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(read.get())->Load(stream.get()));
    EXPECT_EQ(TextOf(element.get(), &IDEDrawing::get_Layers), TextOf(read.get(), &IDEDrawing::get_Layers));
    EXPECT_EQ(std::wstring(colors.view()), TextOf(read.get(), &IDEDrawing::get_ColorTable));

    // A file that is no drawing is refused.
    const std::filesystem::path text = folder / "notes.dxf";
    { std::FILE* file = std::fopen(text.string().c_str(), "w"); std::fputs("hello", file); std::fclose(file); }
    ComPtr<IUnknown> none;
    // The name ends in .dxf, but the content is plain text, so the refusal depends on what the
    // file holds and not on its extension.
    EXPECT_EQ(E_INVALIDARG, platform::elemfound::OpenDrawingFile(WideFromUtf8(text.string()).c_str(), none.put()));
    std::filesystem::remove_all(folder);
}

// A folder of drawing files as a workspace: it opens a drawing by its
// dataset name from the folder (or, when told so, hands out an object that
// is no drawing), and keeps the names it was asked for.
class DrawingFolderDouble final : public platform::PlatformObject<IWorkspace, IDrawingWorkspace> {
public:
    // opensDrawings chooses between the two behaviours of OpenDrawing: true opens the file of that
    // name in the folder, false hands out this workspace itself.
    DrawingFolderDouble(std::filesystem::path folder, bool opensDrawings)
        : folder_(std::move(folder)), opensDrawings_(opensDrawings)
    {
    }
    HRESULT get_WorkspaceFactory(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR* path) override { return CopyToBstr(WideFromUtf8(folder_.string()), path); }
    HRESULT OpenDrawing(BSTR name, IUnknown** drawing) override
    {
        // The name is recorded before anything can fail, so the list also shows requests that
        // ended without a drawing.
        asked.emplace_back(BstrView(name));
        // The workspace returns itself as a valid object of the wrong kind, so the open succeeds
        // and the caller has to notice afterwards. The cast names one of the two interface bases,
        // because the conversion to IUnknown would otherwise be ambiguous.
        if (!opensDrawings_)
            return CopyTo(static_cast<IWorkspace*>(this), drawing);
        const std::wstring path = WideFromUtf8(folder_.string()) + L"/" + asked.back();
        return platform::elemfound::OpenDrawingFile(path.c_str(), drawing);
    }

    // Public so that a test can compare it with the exact names and the number of requests it
    // expects.
    std::vector<std::wstring> asked;

private:
    template <class T>
    static HRESULT CopyTo(T* object, IUnknown** out)
    {
        // The caller receives a reference of its own; without this, releasing the result would
        // take away the one held by the test.
        object->AddRef();
        *out = object;
        return S_OK;
    }
    std::filesystem::path folder_;
    bool opensDrawings_;
};

// A dataset that is no drawing itself: its name and its workspace (none:
// get_Workspace fails).
class PlainDatasetDouble final : public platform::PlatformObject<IDataset> {
public:
    PlainDatasetDouble(std::wstring name, ComPtr<IWorkspace> workspace)
        : name_(std::move(name)), workspace_(std::move(workspace))
    {
    }
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        *workspace = nullptr;
        // An empty workspace pointer is reported as a failure with a null output, which is the
        // first of the refusal cases below.
        return workspace_ ? workspace_.copy_to(workspace) : E_FAIL;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

private:
    std::wstring name_;
    ComPtr<IWorkspace> workspace_;
};

// A source that is no drawing is looked up in its workspace by its name;
// the drawing found there gives the values, while the lists stay the
// source's own (a plain dataset has none). Each step that gives nothing
// ends the copy with E_NOINTERFACE and leaves the element as it was.
TEST_F(DEUtilitiesTest, ADatasetThatIsNoDrawingFindsItsDrawingInItsWorkspaceByName)
{
    ScopedFolder folder;
    WriteDxf(folder.path());
    auto extension = Extension(Impl().get());
    // Kept under its concrete type, because asked is not reachable through IWorkspace. Where a
    // dataset needs a workspace, the cast selects that base.
    const auto drawings = ComPtr<DrawingFolderDouble>::attach(new DrawingFolderDouble(folder.path(), true));

    auto element = NewElementOf<IDEDrawing>(CLSID_DEDrawing);
    auto source = ComPtr<IDataset>::attach(
        new PlainDatasetDouble(L"plan näme.dxf", ComPtr<IWorkspace>(static_cast<IWorkspace*>(drawings.get()))));
    ASSERT_EQ(S_OK, extension->FillDataElementForDatasetType(15, source.get(), element.get()));
    // A single request with the source's own name, unchanged: the lookup neither adds a path nor
    // tries a second spelling.
    EXPECT_EQ((std::vector<std::wstring>{L"plan näme.dxf"}), drawings->asked);
    EXPECT_EQ(L"plan näme.dxf", TextOf(element.get(), &IDEDrawing::get_Text1));
    EXPECT_EQ(L"DXF", TextOf(element.get(), &IDEDrawing::get_Text2));
    LONG number = 0;
    ASSERT_EQ(S_OK, element->get_Number2(&number));
    EXPECT_EQ(2, number) << "the drawing's two layers";
    // Empty although the drawing that was found has two layers, as the number above shows. The
    // layer list is read from the source that was passed in.
    EXPECT_EQ(L"", TextOf(element.get(), &IDEDrawing::get_Layers));
    EXPECT_EQ(L"", TextOf(element.get(), &IDEDrawing::get_Paths));

    const auto notDrawings = ComPtr<DrawingFolderDouble>::attach(new DrawingFolderDouble(folder.path(), false));
    // A real shapefile workspace of the same folder opens no drawings.
    ComPtr<IWorkspaceFactory> shapefiles;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ShapefileWorkspaceFactory, shapefiles));
    ComPtr<IWorkspace> shapefileFolder;
    ASSERT_EQ(S_OK, shapefiles->OpenFromFile(BString(WideFromUtf8(folder.path().string())).get(), 0,
                                             shapefileFolder.put()));
    // Guards the second case below: it tests a workspace of no drawings only as long as this
    // workspace does not answer IDrawingWorkspace.
    ASSERT_FALSE(QueryAs<IDrawingWorkspace>(shapefileFolder.get()));
    struct Case {
        const char* what;
        ComPtr<IDataset> source;
    };
    // The cases go one step further each time: no workspace, a workspace that opens no drawings, a
    // failing open, and an open that succeeds with an object that is no drawing. They all have to
    // end in the same status.
    const Case cases[] = {
        {"no workspace", ComPtr<IDataset>::attach(new PlainDatasetDouble(L"plan näme.dxf", {}))},
        {"a workspace of no drawings", ComPtr<IDataset>::attach(new PlainDatasetDouble(L"plan näme.dxf", shapefileFolder))},
        {"no such drawing", ComPtr<IDataset>::attach(new PlainDatasetDouble(
                                L"missing.dxf", ComPtr<IWorkspace>(static_cast<IWorkspace*>(drawings.get()))))},
        {"an opened object that is no drawing",
         ComPtr<IDataset>::attach(new PlainDatasetDouble(
             L"plan näme.dxf", ComPtr<IWorkspace>(static_cast<IWorkspace*>(notDrawings.get()))))},
    };
    for (const Case& c : cases) {
        auto untouched = NewElementOf<IDEDrawing>(CLSID_DEDrawing);
        // A marker value; if the copy wrote the text before it knew that a drawing was there, this
        // would be lost.
        ASSERT_EQ(S_OK, untouched->put_Text1(BString(L"before").get()));
        EXPECT_EQ(E_NOINTERFACE, extension->FillDataElementForDatasetType(15, c.source.get(), untouched.get()))
            << c.what;
        EXPECT_EQ(L"before", TextOf(untouched.get(), &IDEDrawing::get_Text1)) << c.what;
    }
    // Only the last case uses this workspace. The recorded name shows that the open was really
    // tried, so that case failed on the object returned and not earlier.
    EXPECT_EQ((std::vector<std::wstring>{L"plan näme.dxf"}), notDrawings->asked);
}

// A DGN file that GDAL's writer made: its levels stand for the layers, its
// colours come from the file's colour indexes.
TEST_F(DEUtilitiesTest, ADgnFileGdalWroteFillsADrawingElementWithoutAColourTable)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "veltraxis-dgn-test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "site.dgn";
    GDALAllRegister();
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("DGN"), path.string().c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(nullptr, dataset);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "elements", nullptr, wkbUnknown, nullptr);
    // The pairs are level and colour index. Level 7 comes first and again last with another
    // colour, so the expected list has 7 before 2, unsorted, and gives 7 the colour of its first
    // element.
    for (const auto& [level, color] : {std::pair{7, 3}, std::pair{2, 1}, std::pair{7, 1}}) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, OGR_F_GetFieldIndex(feature, "Level"), level);
        OGR_F_SetFieldInteger(feature, OGR_F_GetFieldIndex(feature, "ColorIndex"), color);
        OGRGeometryH geometry = nullptr;
        // Declared anew in each pass, because the WKT reader moves the pointer to the end of the
        // text it has read.
        char* wkt = const_cast<char*>("LINESTRING (0 0,1 1)");
        OGR_G_CreateFromWkt(&wkt, nullptr, &geometry);
        OGR_F_SetGeometryDirectly(feature, geometry);
        EXPECT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
        OGR_F_Destroy(feature);
    }
    // The file is opened again below, so it has to be complete on disk first.
    GDALClose(dataset);

    ComPtr<IUnknown> drawing;
    ASSERT_EQ(S_OK, platform::elemfound::OpenDrawingFile(WideFromUtf8(path.string()).c_str(), drawing.put()));
    // The opened DGN drawing does not offer a colour table interface, which is why ColorTable is
    // expected to be empty text and not a list without entries.
    EXPECT_FALSE(QueryAs<IDrawingColorTableSource>(drawing.get()));
    auto element = NewElementOf<IDEDrawing>(CLSID_DEDrawing);
    ASSERT_EQ(S_OK, Extension(Impl().get())->FillDataElementForDatasetType(15, drawing.get(), element.get()));
    // Colour index 3 comes out as red and index 1 as blue, although the file offers no table to
    // the element. The level numbers serve as the layer names.
    EXPECT_EQ(L"[{\"name\":\"7\",\"isVisible\":true,\"color\":{\"RGB\":[255,0,0,255]}},"
              L"{\"name\":\"2\",\"isVisible\":true,\"color\":{\"RGB\":[0,0,255,255]}}]",
              TextOf(element.get(), &IDEDrawing::get_Layers));
    EXPECT_EQ(L"", TextOf(element.get(), &IDEDrawing::get_ColorTable));
    SHORT flag = 0;
    ASSERT_EQ(S_OK, element->get_Flag1(&flag));
    EXPECT_EQ(1, flag);
    LONG features = 0;
    ASSERT_EQ(S_OK, element->get_Number1(&features));
    // Counts the elements written, not the levels: three lines on two levels.
    EXPECT_EQ(3, features);
    std::filesystem::remove_all(folder);
}

// ---- The point collection copy ------------------------------------------

TEST_F(DEUtilitiesTest, PointCollectionListsKeepThePreviousValueForAnUnreadableNumber)
{
    auto extension = Extension(Impl().get());
    // The second member's x is no number and its y too large for 32 bits:
    // both keep the first member's; the third's z is infinite.
    auto source = ComPtr<IPointCollectionDataset>::attach(new PointCollectionDouble(
        {{3, 1.9, -2.7, 10.0, 1.5, 2.0}, {-7, kNaN, 1e12, 20.0, 0.125, kNaN}, {5, 4.0, 5.0, kInfinity, 1.0, 1.0}},
        2.5));
    auto element = NewElementOf<IDEPointCollection3>(CLSID_DELasDataset);
    ASSERT_EQ(S_OK, extension->FillDataElementForDatasetType(30, source.get(), element.get()));
    // Lists are joined with semicolons in the order of the source's positions, and the identifiers
    // are not sorted.
    EXPECT_EQ(L"3;-7;5", TextOf(element.get(), &IDEPointCollection3::get_Identifiers));
    // Coordinates are cut towards zero and not rounded: 1.9 gives 1, and in the next list -2.7
    // gives -2. The NaN in second place repeats the 1 before it, and the third member's 4 is taken
    // normally again.
    EXPECT_EQ(L"1;1;4", TextOf(element.get(), &IDEPointCollection3::get_XValues));
    EXPECT_EQ(L"-2;-2;5", TextOf(element.get(), &IDEPointCollection3::get_YValues));
    // The infinite third value repeats the 20 of the second member, so the value kept is the last
    // readable one and not the first.
    EXPECT_EQ(L"10;20;20", TextOf(element.get(), &IDEPointCollection3::get_ZValues));
    // No summary object answers: the start value stays.
    EXPECT_EQ(L"-1;-1;-1", TextOf(element.get(), &IDEPointCollection3::get_Summaries));
    // The collection's single value 5.9 is cut to 5 and written once for each of the three
    // members.
    EXPECT_EQ(L"5;5;5", TextOf(element.get(), &IDEPointCollection3::get_Values));
    // Range limits stay fractions, written with six decimals. The same rule for unreadable numbers
    // applies to them: the second member's upper limit is NaN, so the next list repeats 2.000000.
    EXPECT_EQ(L"1.500000;0.125000;1.000000", TextOf(element.get(), &IDEPointCollection3::get_Lows));
    EXPECT_EQ(L"2.000000;2.000000;1.000000", TextOf(element.get(), &IDEPointCollection3::get_Highs));
    // Ten times each identifier, which shows that each count was read from the member with that
    // identifier.
    EXPECT_EQ(L"30;-70;50", TextOf(element.get(), &IDEPointCollection3::get_FirstCounts));
    LONGLONG total = 0;
    ASSERT_EQ(S_OK, element->get_Total(&total));
    EXPECT_EQ(2, total); // 2.5 rounds to even
    double statistic = 0.0;
    ASSERT_EQ(S_OK, element->get_Statistic(&statistic));
    EXPECT_EQ(2.5, statistic);
    LONG number = 0;
    ASSERT_EQ(S_OK, element->get_Number2(&number));
    EXPECT_EQ(13, number);
}

TEST_F(DEUtilitiesTest, PointCollectionDoublesKeepAPointUnderADecimalCommaLocale)
{
    auto extension = Extension(Impl().get());
    // Active until the test ends, so it covers the fill. Number formatting that follows the locale
    // would write 1,500000 here.
    DecimalCommaLocale comma;
    auto source = ComPtr<IPointCollectionDataset>::attach(
        new PointCollectionDouble({{1, 0.0, 0.0, 0.0, 1.5, -0.25}}, kNaN));
    auto element = NewElementOf<IDEPointCollection3>(CLSID_DELasDataset);
    // The total of this source is NaN, so 99 shows whether the element's own value is left in
    // place.
    ASSERT_EQ(S_OK, element->put_Total(99));
    ASSERT_EQ(S_OK, extension->FillDataElementForDatasetType(30, source.get(), element.get()));
    EXPECT_EQ(L"1.500000", TextOf(element.get(), &IDEPointCollection3::get_Lows));
    EXPECT_EQ(L"-0.250000", TextOf(element.get(), &IDEPointCollection3::get_Highs));
    // A total that is no number is not taken.
    LONGLONG total = 0;
    ASSERT_EQ(S_OK, element->get_Total(&total));
    EXPECT_EQ(99, total);
}

TEST_F(DEUtilitiesTest, APointCollectionWithoutMembersLeavesTheElementUnchanged)
{
    auto extension = Extension(Impl().get());
    auto source = ComPtr<IPointCollectionDataset>::attach(new PointCollectionDouble({}, 4.0));
    auto element = NewElementOf<IDEPointCollection3>(CLSID_DELasDataset);
    // Earlier identifiers that a refused copy has to leave alone.
    ASSERT_EQ(S_OK, element->put_Identifiers(BString(L"1;2").get()));
    EXPECT_EQ(E_INVALIDARG, extension->FillDataElementForDatasetType(30, source.get(), element.get()));
    EXPECT_EQ(L"1;2", TextOf(element.get(), &IDEPointCollection3::get_Identifiers));
    LONG number = 0;
    ASSERT_EQ(S_OK, element->get_Number1(&number));
    // The source would answer 11 for this number. The 0 shows that the plain values are not copied
    // either, so an empty collection is refused before anything is written.
    EXPECT_EQ(0, number);
}

// ---- The building copy --------------------------------------------------

TEST_F(DEUtilitiesTest, BuildingListsAndPropertiesTakeTheirFormsAndFallbacks)
{
    auto extension = Extension(Impl().get());
    auto source = ComPtr<IBuildingDataset>::attach(new BuildingDouble);
    auto element = NewElementOf<IDEBuilding>(CLSID_DEBuilding);
    // The source cannot read Flag2, so the 4 has to be found again at the end of the test.
    ASSERT_EQ(S_OK, element->put_Flag2(4));
    // Code 41 can be filled although it cannot be created by code, so the element is made from its
    // class identifier above.
    ASSERT_EQ(S_OK, extension->FillDataElementForDatasetType(41, source.get(), element.get()));
    // isPrimary is written only when it is true; option B has no such member, not one with the
    // value false.
    EXPECT_EQ(L"[{\"name\":\"A\",\"optionSet\":\"Set\",\"isPrimary\":true},{\"name\":\"B\",\"optionSet\":\"Set\"}]",
              TextOf(element.get(), &IDEBuilding::get_DesignOptions));
    // The entry count fails: its list is written empty.
    EXPECT_EQ(L"[]", TextOf(element.get(), &IDEBuilding::get_Entries));
    auto floors = ComPtr<IJSONArray>();
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_JSONListObject, floors));
    BString floorText;
    ASSERT_EQ(S_OK, element->get_Floors(floorText.put()));
    ASSERT_EQ(S_OK, floors->ParseString(floorText.get()));
    // The text is searched for parts so that the test does not depend on what else a floor entry
    // holds; the parse above has already shown that the whole is valid JSON.
    EXPECT_NE(std::wstring::npos, floorText.view().find(L"\"name\":\"Level 1\",\"elevation\":3.5"));
    EXPECT_NE(std::wstring::npos,
              floorText.view().find(L"\"order\":2,\"isBuildingStory\":true,\"roomOffset\":2.5E-1,\"floorName\":\"L1\""));
    // The three properties show the three ways: a text taken directly, a number replaced by the
    // text of code 2, and a null text replaced by that of code 11.
    EXPECT_EQ(L"five", TextOf(element.get(), &IDEBuilding::get_Property5));
    EXPECT_EQ(L"two", TextOf(element.get(), &IDEBuilding::get_Property9));
    EXPECT_EQ(L"eleven", TextOf(element.get(), &IDEBuilding::get_Property14));
    EXPECT_EQ(L"text", TextOf(element.get(), &IDEBuilding::get_Text));
    SHORT flag = 0;
    ASSERT_EQ(S_OK, element->get_Flag2(&flag));
    EXPECT_EQ(4, flag);
}

// ---- The elements' stored forms -----------------------------------------

TEST(SourceDatasetElementsTest, PropertiesSurviveXmlIntoAUsedElement)
{
    auto element = NewElementOf<IDEBuilding>(CLSID_DEBuilding);
    // The characters <, & and > have a meaning of their own in XML, so the text comes back
    // unchanged only if it is escaped on writing and restored on reading.
    ASSERT_EQ(S_OK, element->put_Property19(BString(L"nineteen <&>").get()));
    ASSERT_EQ(S_OK, element->put_Flag1(-3));
    BString xml;
    ASSERT_EQ(S_OK, XmlSerializeObject(element.get(), L"Element", xml.put()));
    auto used = NewElementOf<IDEBuilding>(CLSID_DEBuilding);
    // This property is not set in the stored element. Reading has to clear it, or an element used
    // twice would mix the values of two sources.
    ASSERT_EQ(S_OK, used->put_Property6(BString(L"stale").get()));
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.get(), used.get()));
    EXPECT_EQ(L"nineteen <&>", TextOf(used.get(), &IDEBuilding::get_Property19));
    EXPECT_EQ(L"", TextOf(used.get(), &IDEBuilding::get_Property6));
    SHORT flag = 0;
    ASSERT_EQ(S_OK, used->get_Flag1(&flag));
    EXPECT_EQ(-3, flag);
}

// A point collection element's stream of the form before its properties:
// the bytes of today's form with the version set back and the properties'
// part cut off.
TEST(SourceDatasetElementsTest, AStreamOfTheOlderFormLoadsIntoAUsedElement)
{
    auto element = NewElementOf<IDEPointCollection3>(CLSID_DELasDataset);
    // The catalog path is kept outside the part that gets cut off, so it has to arrive from the
    // shortened stream too.
    ASSERT_EQ(S_OK, QueryAs<IDataElement>(element.get())->put_CatalogPath(BString(L"/d/cloud.lasd").get()));
    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(element.get())->Save(stream.get(), TRUE));
    STATSTG stat{};
    // Only the size is wanted; the flag keeps Stat from allocating a name that would have to be
    // freed.
    ASSERT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER start{};
    ASSERT_EQ(S_OK, stream->Seek(start, STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr));

    // The version stands before the type text "DELasDataset" (12 units).
    const unsigned char marker[] = {5, 0, 12, 0, 0, 0, 'D', 0, 'E', 0};
    // The marker is the version 5 in 16 bits, the length 12 in 32 bits and the first two 16-bit
    // letters, low byte first. Searching for it spares the test a fixed offset, which would depend
    // on what is stored in front.
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(marker), std::end(marker));
    ASSERT_NE(bytes.end(), at);
    // Copied before the version byte is changed, because the last check needs the unchanged form.
    // The iterator is also used before the vector is resized.
    const std::vector<unsigned char> today = bytes;
    *at = 4;
    // Three 32-bit numbers, three 16-bit flags, a double, ten empty texts and
    // a 64-bit number.
    constexpr std::size_t kPropertiesPart = 3 * 4 + 3 * 2 + 8 + 10 * 4 + 8;
    // The part is 12 + 6 + 8 + 40 + 8 = 74 bytes and stands at the end, so shortening the vector
    // removes it. An empty text takes only the 4 bytes of its length, so the sum holds as long as
    // the stored element has no texts set among its properties.
    bytes.resize(bytes.size() - kPropertiesPart);

    auto used = NewElementOf<IDEPointCollection3>(CLSID_DELasDataset);
    // Both values belong to the part the older stream does not have. Loading it has to set them
    // back to empty and 0 instead of leaving what the element held before.
    ASSERT_EQ(S_OK, used->put_Identifiers(BString(L"9").get()));
    ASSERT_EQ(S_OK, used->put_Total(12));
    ComPtr<IStream> older;
    ASSERT_EQ(S_OK, CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), older.put()));
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(used.get())->Load(older.get()));
    EXPECT_EQ(L"/d/cloud.lasd", TextOf(QueryAs<IDataElement>(used.get()).get(), &IDataElement::get_CatalogPath));
    EXPECT_EQ(L"", TextOf(used.get(), &IDEPointCollection3::get_Identifiers));
    LONGLONG total = -1;
    ASSERT_EQ(S_OK, used->get_Total(&total));
    EXPECT_EQ(0, total);

    // Today's form cut inside its properties fails and keeps what was read.
    ASSERT_EQ(S_OK, used->put_Identifiers(BString(L"9").get()));
    ComPtr<IStream> cut;
    // Taking away 10 of the 74 bytes ends the stream within the properties while its version still
    // promises them, so the load runs out of data and must report it.
    ASSERT_EQ(S_OK, CreateMemoryStreamOnBytes(today.data(), static_cast<ULONG>(today.size() - 10), cut.put()));
    EXPECT_NE(S_OK, QueryAs<IPersistStream>(used.get())->Load(cut.get()));
    // The 9 put just before the load is still there: a load that fails in the properties does not
    // replace the identifiers with the empty text that the stream holds.
    EXPECT_EQ(L"9", TextOf(used.get(), &IDEPointCollection3::get_Identifiers));
}

} // namespace
} // namespace kavo::testing
