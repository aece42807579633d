// The data element core library's datasets of a few special kinds (drawing
// files, point collections, building models), the faces their sources
// answer and the elements that describe them.
//
// The sources hand values out by position; what each value means is the
// source's own (the drawing source over GDAL says what it puts where). The
// elements keep every value their setters get and store it in their stream
// and XML forms under the property's name.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"
#include "com/variant.h"
#include "geometry/ISpatialReference.h"

struct IStringArray;

// The element classes. The drawing element and the point collection
// element are the platform's; the building element has no published
// identifier.
inline constexpr CLSID CLSID_DEDrawing = MakeGuid("{F786332D-20B2-4607-BF34-0A53E4D0B413}");
inline constexpr CLSID CLSID_DEBuilding = MakeGuid("{2DFA45F6-F6FA-5172-B944-237A5FECDF7D}");

// ---- Drawing sources ----------------------------------------------------

// A drawing file's values: five 16-bit flags, thirteen texts and two
// numbers at their fixed positions.
struct IDrawingDataset : IUnknown {
    static constexpr IID iid = MakeGuid("{22B5BDEC-0506-4215-8E2F-CA71E0290D11}");
    VELTRAXIS_RESERVED_SLOT(DrawingDataset3)
    virtual HRESULT get_Flag1(SHORT* value) = 0;
    virtual HRESULT get_Flag2(SHORT* value) = 0;
    virtual HRESULT get_Flag3(SHORT* value) = 0;
    virtual HRESULT get_Flag4(SHORT* value) = 0;
    VELTRAXIS_RESERVED_SLOT(DrawingDataset8)
    virtual HRESULT get_Text1(BSTR* value) = 0;
    virtual HRESULT get_Text2(BSTR* value) = 0;
    virtual HRESULT get_Text3(BSTR* value) = 0;
    virtual HRESULT get_Text4(BSTR* value) = 0;
    virtual HRESULT get_Flag5(SHORT* value) = 0;
    virtual HRESULT get_Text5(BSTR* value) = 0;
    virtual HRESULT get_Text6(BSTR* value) = 0;
    virtual HRESULT get_Text7(BSTR* value) = 0;
    virtual HRESULT get_Number1(LONG* value) = 0;
    virtual HRESULT get_Number2(LONG* value) = 0;
    virtual HRESULT get_Text8(BSTR* value) = 0;
    virtual HRESULT get_Text9(BSTR* value) = 0;
    virtual HRESULT get_Text10(BSTR* value) = 0;
    virtual HRESULT get_Text11(BSTR* value) = 0;
    virtual HRESULT get_Text12(BSTR* value) = 0;
    virtual HRESULT get_Text13(BSTR* value) = 0;

protected:
    ~IDrawingDataset() = default;
};

// The files a dataset is made of (a text list: count at slot 3, item at 4).
struct IDatasetPaths : IUnknown {
    static constexpr IID iid = MakeGuid("{15DEEA60-A2F0-4649-8EEF-33C537291EDD}");
    VELTRAXIS_RESERVED_SLOTS(DatasetPaths, 3, 4, 5, 6)
    virtual HRESULT get_Paths(IStringArray** paths) = 0;

protected:
    ~IDatasetPaths() = default;
};

// A drawing's layers by index.
struct IDrawingLayers : IUnknown {
    static constexpr IID iid = MakeGuid("{E37F71AA-BFB1-11D2-9B20-00C04FA33299}");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Name(LONG index, BSTR* name) = 0;
    virtual HRESULT get_Visible(LONG index, VARIANT_BOOL* visible) = 0;

protected:
    ~IDrawingLayers() = default;
};

// The layers' pen colours (red in bits 0-7, green 8-15, blue 16-23) and
// transparencies (0 opaque to 1 clear).
struct IDrawingLayerColors : IUnknown {
    static constexpr IID iid = MakeGuid("{01491902-5264-4802-985C-332386A56CF3}");
    VELTRAXIS_RESERVED_SLOTS(DrawingLayerColors, 3, 4, 5, 6, 7, 8)
    virtual HRESULT get_Color(LONG index, LONG* color) = 0;
    virtual HRESULT get_Transparency(LONG index, double* transparency) = 0;

protected:
    ~IDrawingLayerColors() = default;
};

// An object that hands out the layers of a drawing it holds.
struct IDrawingLayersSource : IUnknown {
    static constexpr IID iid = MakeGuid("{E0F384B9-E0C1-11D2-9B30-00C04FA33299}");
    virtual HRESULT get_DrawingLayers(IUnknown** layers) = 0;

protected:
    ~IDrawingLayersSource() = default;
};

// One entry of a colour index table.
struct IDrawingColorEntry : IUnknown {
    static constexpr IID iid = MakeGuid("{7649F732-856D-4B33-8843-CF36A3DD12B6}");
    virtual HRESULT get_Index(LONG* index) = 0;
    virtual HRESULT get_Red(LONG* red) = 0;
    virtual HRESULT get_Green(LONG* green) = 0;
    virtual HRESULT get_Blue(LONG* blue) = 0;

protected:
    ~IDrawingColorEntry() = default;
};

// A colour index table: its entries by position.
struct IDrawingColorTable : IUnknown {
    static constexpr IID iid = MakeGuid("{BC52369C-4383-5361-9A56-1F353BAF5196}");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Entry(LONG index, IUnknown** entry) = 0;

protected:
    ~IDrawingColorTable() = default;
};

// A drawing's colour index table.
struct IDrawingColorTableSource : IUnknown {
    static constexpr IID iid = MakeGuid("{97FE586F-84AE-4EB3-8DBF-790045F926C8}");
    VELTRAXIS_RESERVED_SLOTS(DrawingColorTableSource, 3, 4, 5)
    virtual HRESULT get_ColorTable(IDrawingColorTable** table) = 0;

protected:
    ~IDrawingColorTableSource() = default;
};

// A workspace of drawing files: opens one by its dataset name.
struct IDrawingWorkspace : IUnknown {
    static constexpr IID iid = MakeGuid("{76B47B11-AC32-11D4-A226-444553547777}");
    virtual HRESULT OpenDrawing(BSTR name, IUnknown** drawing) = 0;

protected:
    ~IDrawingWorkspace() = default;
};

// ---- Point collection sources -------------------------------------------

// A member's range object: two doubles at slots 41 and 43.
struct IPointCollectionMemberRange : IUnknown {
    static constexpr IID iid = MakeGuid("{AED87F72-4860-56DE-B1A7-D65699FFF36E}");
    VELTRAXIS_RESERVED_SLOTS(MemberRange, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40)
    virtual HRESULT get_Low(double* value) = 0;
    VELTRAXIS_RESERVED_SLOT(MemberRange42)
    virtual HRESULT get_High(double* value) = 0;

protected:
    ~IPointCollectionMemberRange() = default;
};

// One member of a point collection: its position, its range object and two
// counts.
struct IPointCollectionMember : IUnknown {
    static constexpr IID iid = MakeGuid("{0CB50C46-24BA-5903-8AF7-C3417CECE959}");
    VELTRAXIS_RESERVED_SLOT(Member3)
    virtual HRESULT get_X(double* x) = 0;
    virtual HRESULT get_Y(double* y) = 0;
    virtual HRESULT get_Z(double* z) = 0;
    virtual HRESULT get_Range(IPointCollectionMemberRange** range) = 0;
    virtual HRESULT get_Counts(LONG* first, LONG* second) = 0;

protected:
    ~IPointCollectionMember() = default;
};

// The identifiers of a collection's members.
struct IPointCollectionList : IUnknown {
    static constexpr IID iid = MakeGuid("{5B8811AD-09E1-5E7B-AB3B-5E3BF356F7FA}");
    virtual HRESULT get_Count(LONG* count) = 0;
    VELTRAXIS_RESERVED_SLOT(List4)
    VELTRAXIS_RESERVED_SLOT(List5)
    virtual HRESULT get_Identifier(LONG index, LONG* identifier) = 0;

protected:
    ~IPointCollectionList() = default;
};

// The summary of a collection's part (slot 8).
struct IPointCollectionSummary : IUnknown {
    static constexpr IID iid = MakeGuid("{04D08A82-3483-43B0-BC83-93203145ECCA}");
    VELTRAXIS_RESERVED_SLOTS(Summary, 3, 4, 5, 6, 7)
    virtual HRESULT get_Value(double* value) = 0;

protected:
    ~IPointCollectionSummary() = default;
};

// A collection: a value of its own, its member list, the summary object of
// a part (-1 for the whole) and its members by identifier.
struct IPointCollectionContents : IUnknown {
    static constexpr IID iid = MakeGuid("{1992383A-B7E9-5A17-9FFE-66C63F2FDDA6}");
    virtual HRESULT get_Value(double* value) = 0;
    VELTRAXIS_RESERVED_SLOTS(Collection, 4, 5, 6)
    virtual HRESULT get_List(IPointCollectionList** list) = 0;
    virtual HRESULT get_Summary(LONG part, IUnknown** summary) = 0;
    virtual HRESULT get_Member(LONG identifier, IPointCollectionMember** member) = 0;

protected:
    ~IPointCollectionContents() = default;
};

// A point collection dataset. Slot 3 is the spatial reference, as for
// every source of one.
struct IPointCollectionDataset : ISpatialReferenceSource {
    VELTRAXIS_RESERVED_SLOTS(PointCollectionDataset, 4, 5, 6)
    virtual HRESULT get_Flag3(SHORT* value) = 0;
    VELTRAXIS_RESERVED_SLOTS(PointCollectionDataset, 8, 9, 10)
    virtual HRESULT get_Number1(LONG* value) = 0;
    VELTRAXIS_RESERVED_SLOT(PointCollectionDataset12)
    virtual HRESULT get_Number2(LONG* value) = 0;
    VELTRAXIS_RESERVED_SLOTS(PointCollectionDataset, 14, 15, 16, 17)
    virtual HRESULT get_Total(double* value) = 0;
    VELTRAXIS_RESERVED_SLOT(PointCollectionDataset19)
    virtual HRESULT get_Flag1(SHORT* value) = 0;
    virtual HRESULT get_Flag2(SHORT* value) = 0;
    virtual HRESULT get_Collection(IPointCollectionContents** collection) = 0;

protected:
    ~IPointCollectionDataset() = default;
};

// A point collection's statistics: slot 4 (part, out, out, out value).
struct IPointCollectionStatistics : IUnknown {
    static constexpr IID iid = MakeGuid("{1928009D-9153-4EC0-A75C-4C24008D28D5}");
    VELTRAXIS_RESERVED_SLOT(Statistics3)
    virtual HRESULT GetStatistics(LONG part, double* low, double* high, double* value) = 0;

protected:
    ~IPointCollectionStatistics() = default;
};

// ---- Building sources ---------------------------------------------------

// A building model: its floors, named entries and design options by index,
// its text properties by code, two flags, a text and an object.
struct IBuildingDataset : IUnknown {
    static constexpr IID iid = MakeGuid("{C22E91C7-66C1-4A36-B14B-20D0829ACD7F}");
    virtual HRESULT get_FloorCount(LONG* count) = 0;
    virtual HRESULT GetFloor(LONG index, BSTR* name, double* elevation, LONG* order, VARIANT_BOOL* isBuildingStory,
                             double* roomOffset, BSTR* floorName) = 0;
    VELTRAXIS_RESERVED_SLOT(BuildingDataset5)
    VELTRAXIS_RESERVED_SLOT(BuildingDataset6)
    virtual HRESULT get_Flag1(SHORT* value) = 0;
    virtual HRESULT get_Flag2(SHORT* value) = 0;
    virtual HRESULT get_Text(BSTR* value) = 0;
    virtual HRESULT get_EntryCount(LONG* count) = 0;
    virtual HRESULT GetEntry(LONG index, BSTR* name, BSTR* description) = 0;
    virtual HRESULT get_OptionCount(LONG* count) = 0;
    virtual HRESULT GetOption(LONG index, BSTR* optionSet, BSTR* name, VARIANT_BOOL* isPrimary) = 0;
    virtual HRESULT GetProperty(LONG code, VARIANT* value) = 0;
    VELTRAXIS_RESERVED_SLOT(BuildingDataset15)
    virtual HRESULT get_Object(IUnknown** object) = 0;

protected:
    ~IBuildingDataset() = default;
};

// ---- The elements -------------------------------------------------------
//
// Each face's properties, in slot order, as (name, type) pairs: the getter
// stands before the setter except for the pairs marked put-first. The
// element classes keep them in this order.

#define VELTRAXIS_DRAWING_ELEMENT_PROPERTIES(P, Q)                                                 \
    P(Flag1, SHORT) P(Flag2, SHORT) P(Flag3, SHORT) P(Flag4, SHORT)                                \
    P(Text1, BSTR) P(Text2, BSTR) P(Text3, BSTR) P(Text4, BSTR) P(Flag5, SHORT)                    \
    P(Text5, BSTR) P(Text6, BSTR) P(Text7, BSTR) P(Number1, LONG) P(Number2, LONG)                 \
    P(Text8, BSTR) P(Text9, BSTR) P(Text10, BSTR) P(Text11, BSTR) P(Text12, BSTR) P(Text13, BSTR)  \
    P(Paths, BSTR) Q(Layers, BSTR) Q(ColorTable, BSTR)

#define VELTRAXIS_POINT_COLLECTION_ELEMENT_PROPERTIES(P, Q)                                        \
    P(Number1, LONG) P(Unused, LONG) P(Number2, LONG) P(Flag1, SHORT) P(Flag2, SHORT)              \
    P(Flag3, SHORT) P(Statistic, double)
#define VELTRAXIS_POINT_COLLECTION_ELEMENT2_PROPERTIES(P, Q)                                       \
    P(Identifiers, BSTR) P(XValues, BSTR) P(YValues, BSTR) P(ZValues, BSTR) P(Summaries, BSTR)     \
    P(Values, BSTR) P(Lows, BSTR) P(Highs, BSTR) P(FirstCounts, BSTR) P(SecondCounts, BSTR)
#define VELTRAXIS_POINT_COLLECTION_ELEMENT3_PROPERTIES(P, Q) P(Total, LONGLONG)

#define VELTRAXIS_BUILDING_ELEMENT_PROPERTIES(P, Q)                                                \
    P(Property5, BSTR) P(Flag1, SHORT) P(Flag2, SHORT) P(Property9, BSTR) P(Property0, BSTR)       \
    P(Property1, BSTR) P(Property3, BSTR) P(Property8, BSTR) P(Property7, BSTR)                    \
    P(Property14, BSTR) P(Property15, BSTR) P(Property17, BSTR) P(Property18, BSTR)                \
    P(Property19, BSTR) P(Property6, BSTR) P(Paths, BSTR) P(Text, BSTR) P(Entries, BSTR)           \
    P(Floors, BSTR) P(DesignOptions, BSTR) P(Object, IUnknown*)

#define VELTRAXIS_ELEMENT_PROPERTY_GET_PUT(name, type)                                             \
    virtual HRESULT get_##name(type* value) = 0;                                                   \
    virtual HRESULT put_##name(type value) = 0;
#define VELTRAXIS_ELEMENT_PROPERTY_PUT_GET(name, type)                                             \
    virtual HRESULT put_##name(type value) = 0;                                                    \
    virtual HRESULT get_##name(type* value) = 0;

// The drawing element's face.
struct IDEDrawing : IUnknown {
    static constexpr IID iid = MakeGuid("{FB3CC26D-C3DD-4101-98D0-DFBD076B46A8}");
    VELTRAXIS_DRAWING_ELEMENT_PROPERTIES(VELTRAXIS_ELEMENT_PROPERTY_GET_PUT, VELTRAXIS_ELEMENT_PROPERTY_PUT_GET)

protected:
    ~IDEDrawing() = default;
};

// The point collection element's faces, each adding to the one before.
struct IDEPointCollection : IUnknown {
    static constexpr IID iid = MakeGuid("{2CC96E37-3918-4122-B2AD-D7EFFF74EFD5}");
    VELTRAXIS_POINT_COLLECTION_ELEMENT_PROPERTIES(VELTRAXIS_ELEMENT_PROPERTY_GET_PUT, VELTRAXIS_ELEMENT_PROPERTY_PUT_GET)

protected:
    ~IDEPointCollection() = default;
};
struct IDEPointCollection2 : IDEPointCollection {
    static constexpr IID iid = MakeGuid("{E2CD9E51-E14E-4C9E-95E0-CE7F1AB8CAA8}");
    VELTRAXIS_POINT_COLLECTION_ELEMENT2_PROPERTIES(VELTRAXIS_ELEMENT_PROPERTY_GET_PUT,
                                                   VELTRAXIS_ELEMENT_PROPERTY_PUT_GET)

protected:
    ~IDEPointCollection2() = default;
};
struct IDEPointCollection3 : IDEPointCollection2 {
    static constexpr IID iid = MakeGuid("{C1339228-583D-4FF1-A22C-A18EA6C62B19}");
    VELTRAXIS_POINT_COLLECTION_ELEMENT3_PROPERTIES(VELTRAXIS_ELEMENT_PROPERTY_GET_PUT,
                                                   VELTRAXIS_ELEMENT_PROPERTY_PUT_GET)

protected:
    ~IDEPointCollection3() = default;
};

// The building element's face.
struct IDEBuilding : IUnknown {
    static constexpr IID iid = MakeGuid("{B760D5FC-9D0F-4E8D-B338-EEB1560BD713}");
    VELTRAXIS_BUILDING_ELEMENT_PROPERTIES(VELTRAXIS_ELEMENT_PROPERTY_GET_PUT, VELTRAXIS_ELEMENT_PROPERTY_PUT_GET)

protected:
    ~IDEBuilding() = default;
};

namespace platform::elemfound {

// Opens a DXF or DGN file read-only through GDAL's driver of that kind and
// gives its drawing source: IDrawingDataset (Flag1 1 for a DGN file,
// Flag2 1 when a layer holds 3D geometry, Text1 the file name, Text2 and
// Text3 the driver's short and long names, Text4 the folder, Number1 the
// feature count, Number2 the layer count; the rest empty or 0), IDataset-
// Paths (the file), IDrawingLayers with IDrawingLayerColors (the "Layer"
// values, or a DGN file's "Level" values, in first-seen order, each with
// the pen colour of its first feature, transparency 0, visible) and, for a
// DXF file, IDrawingColorTableSource (the 256 entries of the colour index
// table). E_INVALIDARG for a file that is no DXF or DGN file.
HRESULT OpenDrawingFile(const wchar_t* path, IUnknown** drawing) noexcept;

} // namespace platform::elemfound
