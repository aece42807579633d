// The platform's feature class, table, light table, workspace and layer
// elements: one object whose class decides the faces it answers, a value on
// the GPValue base whose text is its catalog path.
//
// Stream form: the base's part, a 16-bit version (1), the type, name and
// catalog path (String form), the numbers and flags of the element (32-bit
// and 16-bit, in the order of the tables below) and the spatial reference
// as an object (geometry library classes only); from version 2 on the
// table face: the has-object-id flag (16-bit), the object-id field name
// (String form) and the fields (object form, the field list class only);
// from version 3 on the shape field name (String form); from version 4 on
// the extent (object form, the envelope class only); from version 5 on
// the properties of a drawing, point collection or building element, in
// its kind's order (nothing for the other kinds).
// XML form: the base's part, the texts "Type", "Name" and "CatalogPath",
// each number and flag by its name, then "HasOID", "OIDFieldName" and
// "Fields" (when it has fields), then "ShapeFieldName", then the objects
// "SpatialReference" and "Extent" when the element holds them, then the
// kind's properties by name. Children, layers, the metadata and the
// building element's object are not persisted.
#include "DataElementObjects.h"
#include "SourceElementParts.h"

#include "com/ExactCast.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/sync.h"
#include "elemfound/DETableBase.h"
#include "elemfound/ElementBase.h"
#include "elemfound/ElementGeoCopies.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IDETable.h"
#include "elemfound/LayerElements.h"
#include "elemfound/XmlConstants.h"
#include "geometry/ISpatialReference.h"
#include "geometry/ShapeParts.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "oxbase/XmlChildren.h"
#include "storefound/IField.h"

#include <span>

namespace platform::elemfound {
namespace {

// The data types of the elements: the geographic dataset type, the dataset
// type and the data element type.
constexpr CLSID kGeoDatasetType = MakeGuid("{7F964ACD-0FEE-4A5C-882D-3591FE2AD780}");
constexpr CLSID kDatasetType = MakeGuid("{F01AFA4E-875B-4E31-AEBF-184F924724BF}");
constexpr CLSID kDataElementType = MakeGuid("{7949875A-9A3F-4FB5-B4F3-388739153422}");

// Save writes this number and Load hands it to ReadStreamVersion before it reads anything of its
// own. A new part goes at the end of the stream, with this number raised and a "From" constant
// added for it, because a part put in the middle would shift all that follows it in streams
// already stored.
constexpr SHORT kStreamVersion = 5;
// The first version with the table face, with the shape field name, and
// with the extent.
constexpr SHORT kTableFaceFrom = 2;
constexpr SHORT kShapeFieldFrom = 3;
constexpr SHORT kExtentFrom = 4;
// The first version with the kind's own properties; an element loaded from an older stream gets
// the list that EmptyProperties makes for its kind.
constexpr SHORT kPropertiesFrom = 5;
// One constant for Serialize and ReadXmlExtent, so that the name written and the name looked for
// cannot drift apart.
constexpr wchar_t kExtentElement[] = L"Extent";

// One bit for each group of interfaces an element may answer. ElementObject inherits all of the
// interfaces, and these bits alone decide in FaceByState which of them a given element admits to.
// A new face needs a bit here, a base class on ElementObject, a row in kStateFaces and a place in
// the faces of the kinds that have it.
enum Face : unsigned {
    kFeatureClassFace = 1u << 0,
    kDatasetFace = 1u << 1,
    kGeoDatasetFace = 1u << 2,
    kWorkspaceFace = 1u << 3,
    kLayerFace = 1u << 4,
    kTableFace = 1u << 5,
    // Markers of a shapefile's feature class and a dBASE table.
    kShapefileFace = 1u << 6,
    kDbaseFace = 1u << 7,
    kLightFace = 1u << 8,
    // Markers of the data that layers show.
    kTinFace = 1u << 9,
    kTerrainFace = 1u << 10,
    kLasDatasetFace = 1u << 11,
    kTopologyFace = 1u << 12,
    kDrawingFace = 1u << 13,
    kPointCollectionFace = 1u << 14,
    kBuildingFace = 1u << 15,
};
// The bits that Assign leaves out when it compares two elements. A feature class has the faces
// 0x27 and a shapefile feature class 0x67; without the marker 0x40 both are 0x27, so either takes
// the other's values. The light face is not among them: a light table (0x122) and a table (0x22)
// refuse each other.
constexpr unsigned kMarkerFaces = kShapefileFace | kDbaseFace;

// What sets one element class apart from another. Elements hold a reference to their kind, so a
// kind must be a constant that outlives them. IsEqual compares the clsid pointers and not the
// identifiers behind them, so every element of a class must come from the same kind constant.
struct ElementKind {
    const CLSID* clsid;
    const CLSID* dataType;
    // Used twice: as the type name of the element's XML form, and as the type text a new element
    // starts with. The text may change later, this name does not.
    const wchar_t* xmlType;
    unsigned faces;
    // The rows of the kind's own properties, empty unless given. Their order is the order in the
    // stream and the index that PropertyAt takes, so existing rows must keep their places.
    std::span<const PropertyRow> properties{};
};

constexpr ElementKind kFeatureClassKind{&CLSID_DEFeatureClass, &kGeoDatasetType, L"DEFeatureClass",
                                        kFeatureClassFace | kDatasetFace | kGeoDatasetFace | kTableFace};
constexpr ElementKind kTableKind{&CLSID_DETable, &kDatasetType, L"DETable", kDatasetFace | kTableFace};
// It has the table's XML type, so its XML form names the table class and is read back as a plain
// table element. Its own class is registered for activation only.
constexpr ElementKind kLightTableKind{&CLSID_DELightTable, &kDatasetType, L"DETable",
                                      kDatasetFace | kTableFace | kLightFace};
constexpr ElementKind kWorkspaceKind{&CLSID_DEWorkspace, &kDataElementType, L"DEWorkspace", kWorkspaceFace};
constexpr ElementKind kLayerKind{&CLSID_DELayer, &kDataElementType, L"DELayer", kLayerFace};
// The faces are taken from the feature class kind, so a face added there reaches the shapefile
// kind too, and the two stay assignable to each other.
constexpr ElementKind kShapefileKind{&CLSID_DEShapefileFeatureClass, &kGeoDatasetType, L"DEShapefileFeatureClass",
                                     kFeatureClassKind.faces | kShapefileFace};
constexpr ElementKind kDbaseKind{&CLSID_DEDbaseTable, &kDatasetType, L"DEDbaseTable", kTableKind.faces | kDbaseFace};
// The data type is the geographic one, but the kind lacks kGeoDatasetFace: it does not answer
// IDEGeoDataset, and geo() gives null for it. The same holds for the terrain and LAS dataset kinds
// below.
constexpr ElementKind kTinKind{&CLSID_DETin, &kGeoDatasetType, L"DETin", kDatasetFace | kTinFace};
constexpr ElementKind kTerrainKind{&CLSID_DETerrain, &kGeoDatasetType, L"DETerrain", kDatasetFace | kTerrainFace};
// The one kind with two faces beyond the dataset face: its own marker, and the point collection
// face whose properties its rows describe.
constexpr ElementKind kLasDatasetKind{&CLSID_DELasDataset, &kGeoDatasetType, L"DELasDataset",
                                      kDatasetFace | kLasDatasetFace | kPointCollectionFace,
                                      PointCollectionPart::kRows};
constexpr ElementKind kDrawingKind{&CLSID_DEDrawing, &kDatasetType, L"DEDrawing", kDatasetFace | kDrawingFace,
                                   DrawingPart::kRows};
constexpr ElementKind kBuildingKind{&CLSID_DEBuilding, &kDatasetType, L"DEBuilding", kDatasetFace | kBuildingFace,
                                    BuildingPart::kRows};
constexpr ElementKind kTopologyKind{&CLSID_DETopology, &kDatasetType, L"DETopology", kDatasetFace | kTopologyFace};

// A pointer to member lets Load, Save, Serialize and Deserialize walk one table, so the four
// cannot disagree on order or names.
struct NumberField {
    const wchar_t* name;
    LONG ElementFields::*member;
};
struct FlagField {
    const wchar_t* name;
    bool ElementFields::*member;
};
// The order of the rows is the stream layout, with no count or name stored beside the values. A
// row added here would make Load read the first flag of an older stream as part of a number; a new
// number belongs in a part with its own version instead.
constexpr NumberField kNumbers[] = {
    {L"ShapeType", &ElementFields::shapeType},
    {L"FeatureType", &ElementFields::featureType},
    {L"DatasetType", &ElementFields::datasetType},
    {L"WorkspaceType", &ElementFields::workspaceType},
};
// As with the numbers, the order is fixed by streams already written. HasOID is kept out of the
// table because it came with version 2 and stands after the spatial reference; the metadata flag
// is not persisted at all.
constexpr FlagField kFlags[] = {
    {L"HasSpatialIndex", &ElementFields::spatialIndex}, {L"HasZ", &ElementFields::hasZ},
    {L"HasM", &ElementFields::hasM},                    {L"Versioned", &ElementFields::versioned},
    {L"CanVersion", &ElementFields::canVersion},        {L"ChildrenExpanded", &ElementFields::childrenExpanded},
    {L"FullPropsRetrieved", &ElementFields::fullProperties},
};

HRESULT OutNumber(LONG value, LONG* out)
{
    RETURN_IF_NULL_OUT(out);
    *out = value;
    return S_OK;
}

HRESULT OutFlag(bool value, VARIANT_BOOL* out)
{
    // VARIANT_TRUE is -1, so a bool must be translated: stored directly it would be 1, which is
    // not equal to VARIANT_TRUE.
    RETURN_IF_NULL_OUT(out);
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Hands out a held object through interface I, which may differ from the type it is held as. An
// empty member gives S_OK with a null result, so callers of the getters built on this must test
// the pointer as well as the HRESULT.
template <class I, class Held>
HRESULT OutObject(const ComPtr<Held>& held, I** out)
{
    CLEAR_OUT_OR_RETURN(out);
    if (held)
        return QueryTo<I>(held, out);
    return S_OK;
}

// The child "Extent" as an envelope; null when it is absent. A child of any
// other class is refused.
HRESULT ReadXmlExtent(IXMLSerializeData* data, ComPtr<IEnvelope>& extent)
{
    extent.reset();
    LONG index = -1;
    // Anything but S_OK counts as absent and leaves the extent null, which is how Serialize writes
    // an element without one.
    if (data->FindElement(BString(kExtentElement).get(), &index) != S_OK)
        return S_OK;
    BString typeNamespace, typeName;
    RETURN_IF_FAILED(data->GetElementType(index, typeNamespace.put(), typeName.put()));
    CLSID clsid{};
    // The class is checked by its type name before ReadObject makes the object, so that the data
    // cannot have an object of some other class created here. A name that maps to no class fails
    // in the same way.
    RETURN_HR_IF(E_FAIL, FAILED(XmlTypeToClassID(typeName.c_str(), &clsid)) || clsid != CLSID_Envelope);
    ComPtr<IUnknown> object;
    RETURN_IF_FAILED(data->ReadObject(index, typeNamespace.get(), typeName.get(), object.put()));
    extent = QueryAs<IEnvelope>(object.get());
    // A null object is accepted and means no extent; an object that does not answer IEnvelope is
    // an error.
    RETURN_HR_IF(E_FAIL, object && !extent);
    return S_OK;
}

constexpr platform::ElementNameRules kElementNames{};

// Every element class is this one class, its kind a member rather than a
// class of its own: an element is made, copied and torn down through one
// level fewer.
class ElementObject final
    : public platform::ElementBase<kElementNames, GPValue,
                                   platform::Answers<IGPValue, IGPDescribe, IClone, IPersistStream,
                                                     platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize,
                                                     IDataElement, IMetadata>,
                                   IMetadata, IDEFeatureClass, IDEGdbFeatureClass, IDEDataset4, IDEGeoDataset, IDEWorkspace,
                                   IDELayer, IDETable, IDEShapefileFeatureClass, IDEDbaseTable, IDELightTable, IDETin,
                                   IDETerrain, IDELasDataset, IDETopology, DrawingPart, PointCollectionPart,
                                   BuildingPart, IGeodatabaseVersionSupportImpl> {
public:
    // A new element starts from its kind's schema, which holds the type
    // alone.
    ElementObject(const ElementKind& kind, std::shared_ptr<ElementSchema> schema)
        : ElementBase(*kind.clsid, *kind.dataType), kind_(kind)
    {
        // The schema passed in is the one that all new elements of the kind share, so it must not
        // be written through directly. Changes go through Edit, which leaves the other holders'
        // schema as it was.
        fields_.schema = SharedPart<ElementSchema>(std::move(schema));
        properties_ = EmptyProperties(kind.properties);
    }

    // Gives direct access to the members. Values written this way do not pass through Store, so
    // they do not mark the element modified as the setters do.
    ElementFields& fields() noexcept { return fields_; }
    // The extent and spatial reference, of a kind that answers the
    // geographic dataset face; null for any other kind.
    ElementGeo* geo() noexcept { return (kind_.faces & kGeoDatasetFace) ? &fields_.geo : nullptr; }

    // IDataElement
    HRESULT get_Type(BSTR* type) override { return CopyToBstr(fields_.schema->type, type); }
    HRESULT get_Children(IArray** children) override { return OutObject(fields_.children, children); }
    // The array is held, not copied, so the caller and the element see the same list. The element
    // is not marked modified, since children are no part of its stream; the ChildrenExpanded flag
    // is persisted and does mark it.
    HRESULT putref_Children(IArray* children) override
    {
        fields_.children = ComPtr<IArray>(children);
        return S_OK;
    }
    HRESULT get_ChildrenExpanded(VARIANT_BOOL* expanded) override
    {
        return OutFlag(fields_.childrenExpanded, expanded);
    }
    // The flag stands by itself: setting it neither reads children nor drops those that are held.
    HRESULT put_ChildrenExpanded(VARIANT_BOOL expanded) override
    {
        return Store(fields_.childrenExpanded, expanded != VARIANT_FALSE);
    }
    HRESULT get_MetadataRetrieved(VARIANT_BOOL* retrieved) override
    {
        return OutFlag(fields_.metadataRetrieved, retrieved);
    }
    HRESULT put_MetadataRetrieved(VARIANT_BOOL retrieved) override
    {
        return Store(fields_.metadataRetrieved, retrieved != VARIANT_FALSE);
    }
    HRESULT get_FullPropsRetrieved(VARIANT_BOOL* retrieved) override
    {
        return OutFlag(fields_.fullProperties, retrieved);
    }
    HRESULT put_FullPropsRetrieved(VARIANT_BOOL retrieved) override
    {
        return Store(fields_.fullProperties, retrieved != VARIANT_FALSE);
    }
    HRESULT GetPath(BSTR* path) override
    {
        return kavo::Boundary([&] { return CopyToBstr(GPCatalogPath(fields_.catalogPath.get()).GetPath(false), path); });
    }
    HRESULT GetFile(BSTR* file) override
    {
        return kavo::Boundary([&] { return CopyToBstr(GPCatalogPath(fields_.catalogPath.get()).GetFile(), file); });
    }
    HRESULT GetBaseName(BSTR* name) override
    {
        return kavo::Boundary([&] {
            std::wstring file = GPCatalogPath(fields_.catalogPath.get()).GetFile();
            // Only the last point counts, and a point in first place is kept as part of the name:
            // "roads.shp" gives "roads", "roads.old.shp" gives "roads.old", and ".shp" stays
            // ".shp" instead of becoming empty.
            if (const std::size_t point = file.find_last_of(L'.'); point != std::wstring::npos && point > 0)
                file.erase(point);
            return CopyToBstr(file, name);
        });
    }

    // IDEFeatureClass
    HRESULT get_ShapeType(LONG* type) override { return OutNumber(fields_.shapeType, type); }
    HRESULT get_FeatureType(LONG* type) override { return OutNumber(fields_.featureType, type); }
    HRESULT get_HasSpatialIndex(VARIANT_BOOL* hasIndex) override { return OutFlag(fields_.spatialIndex, hasIndex); }
    HRESULT get_HasZ(VARIANT_BOOL* hasZ) override { return OutFlag(fields_.hasZ, hasZ); }
    HRESULT get_HasM(VARIANT_BOOL* hasM) override { return OutFlag(fields_.hasM, hasM); }
    // The setters an output's description goes through.
    HRESULT put_ShapeType(LONG type) override { return Store(fields_.shapeType, type); }
    HRESULT put_FeatureType(LONG type) override { return Store(fields_.featureType, type); }
    HRESULT put_HasZ(VARIANT_BOOL hasZ) override { return Store(fields_.hasZ, hasZ != VARIANT_FALSE); }
    HRESULT put_HasM(VARIANT_BOOL hasM) override { return Store(fields_.hasM, hasM != VARIANT_FALSE); }
    HRESULT get_ShapeFieldName(BSTR* name) override { return CopyToBstr(fields_.schema->shapeFieldName, name); }
    HRESULT put_ShapeFieldName(BSTR name) override
    {
        // Edit comes first and gives this element a schema of its own to change. Without it the
        // new name would appear in every element that still shares the schema, such as one just
        // cloned from this one.
        return kavo::Boundary(
            [&] { return Store(fields_.schema.Edit().shapeFieldName, std::wstring(BstrView(name))); });
    }

    // IDEGdbFeatureClass
    HRESULT get_AreaFieldName(BSTR* name) override { return CopyToBstr(fields_.schema->areaFieldName, name); }
    // The length and area field names have no setter here; the data element filler puts them into
    // the schema from the table's fields. They are in neither the stream nor the XML form, so an
    // element read back does not bring them along.
    HRESULT get_LengthFieldName(BSTR* name) override { return CopyToBstr(fields_.schema->lengthFieldName, name); }

    // IDEDataset4
    HRESULT get_DatasetType(LONG* type) override { return OutNumber(fields_.datasetType, type); }
    HRESULT get_Versioned(VARIANT_BOOL* versioned) override { return OutFlag(fields_.versioned, versioned); }
    HRESULT get_CanVersion(VARIANT_BOOL* canVersion) override { return OutFlag(fields_.canVersion, canVersion); }

    // IDEGeoDataset
    HRESULT get_Extent(IEnvelope** extent) override
    {
        CLEAR_OUT_OR_RETURN(extent);
        // Reading the extent can do work and can fail, because the element may hold only a data
        // source's shared extent and make its own envelope when first asked. The result was
        // cleared beforehand, so a failure leaves the caller with null.
        ComPtr<IEnvelope> held;
        RETURN_IF_FAILED(fields_.geo.Extent(held));
        return OutObject(held, extent);
    }
    HRESULT putref_Extent(IEnvelope* extent) override
    {
        fields_.geo.PutExtent(ComPtr<IEnvelope>(extent));
        return S_OK;
    }
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override
    {
        CLEAR_OUT_OR_RETURN(spatialReference);
        ComPtr<ISpatialReference> held;
        RETURN_IF_FAILED(fields_.geo.SpatialReference(held));
        return OutObject(held, spatialReference);
    }
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) override
    {
        // Unlike PutExtent, taking a spatial reference can fail, so its result is passed on to the
        // caller.
        return fields_.geo.PutSpatialReference(ComPtr<ISpatialReference>(spatialReference));
    }

    // IDEWorkspace
    HRESULT get_WorkspaceType(LONG* type) override { return OutNumber(fields_.workspaceType, type); }

    // IDELayer
    HRESULT get_Layer(IGPLayer** layer) override { return OutObject(fields_.layer, layer); }
    HRESULT putref_Layer(IGPLayer* layer) override
    {
        fields_.layer = ComPtr<IGPLayer>(layer);
        return S_OK;
    }
    HRESULT get_TableView(IGPTableView** tableView) override
    {
        // The view is held as a plain IUnknown and handed back as the pointer that
        // putref_TableView was given, with no query for an interface. The temporary ComPtr takes a
        // reference of its own and detach passes that one to the caller, so the element keeps its
        // own.
        CLEAR_OUT_OR_RETURN(tableView);
        *tableView = reinterpret_cast<IGPTableView*>(ComPtr<IUnknown>(fields_.tableView).detach());
        return S_OK;
    }
    HRESULT putref_TableView(IGPTableView* tableView) override
    {
        fields_.tableView = ComPtr<IUnknown>(reinterpret_cast<IUnknown*>(tableView));
        return S_OK;
    }

    // IDETable
    HRESULT get_HasOID(VARIANT_BOOL* hasOID) override { return OutFlag(fields_.hasOID, hasOID); }
    HRESULT put_HasOID(VARIANT_BOOL hasOID) override
    {
        fields_.hasOID = hasOID != VARIANT_FALSE;
        SetModified();
        return S_OK;
    }
    HRESULT get_OIDFieldName(BSTR* name) override { return CopyToBstr(fields_.schema->oidFieldName, name); }
    HRESULT put_OIDFieldName(BSTR name) override
    {
        return kavo::Boundary([&] {
            fields_.schema.Edit().oidFieldName = std::wstring(BstrView(name));
            SetModified();
            return S_OK;
        });
    }
    // The held list itself goes out, not a copy. A change made through it shows in every element
    // whose schema holds the same list, however the schemas are shared; to give one element other
    // fields, put a new list with putref_Fields.
    HRESULT get_Fields(IFields** fields) override { return OutObject(fields_.schema->tableFields, fields); }
    // IGeodatabaseVersionSupportImpl: what the table's fields need.
    HRESULT get_RequiredGeodatabaseVersion(LONG* version) override
    {
        RETURN_IF_NULL_OUT(version);
        *version = RequiredGeodatabaseVersionOf(fields_.schema->tableFields.get());
        return S_OK;
    }
    HRESULT putref_Fields(IFields* fields) override
    {
        // Only the list is replaced. HasOID, the object-id field name and the shape field name
        // stay as they are, so a caller that puts a list with other names must set those as well.
        return kavo::Boundary([&] {
            fields_.schema.Edit().tableFields = ComPtr<IFields>(fields);
            SetModified();
            return S_OK;
        });
    }

    // IPersistStream
    HRESULT Load(IStream* stream) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            // The qualified call runs the base's version without virtual dispatch; the base's part
            // stands first in the stream, ahead of this class's version number.
            RETURN_IF_FAILED(GPValue::Load(stream));
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion, 0));
            // Everything is read into locals and moved into the members after the last read has
            // succeeded, so a stream that breaks off halfway leaves the element's fields and
            // properties as they were.
            ElementFields read;
            ElementSchema& schema = read.schema.Edit();
            RETURN_IF_FAILED(ReadElementText(stream, schema.type));
            std::wstring name, path;
            RETURN_IF_FAILED(ReadElementText(stream, name));
            RETURN_IF_FAILED(ReadElementText(stream, path));
            read.name = name;
            read.catalogPath = path;
            for (const NumberField& number : kNumbers)
                RETURN_FAIL_IF_FAILED(OxStreamRead(stream, read.*number.member));
            for (const FlagField& flag : kFlags) {
                SHORT value = 0;
                RETURN_FAIL_IF_FAILED(OxStreamRead(stream, value));
                // Save writes -1 for true, but any value other than zero is taken as true.
                read.*flag.member = value != 0;
            }
            ComPtr<ISpatialReference> spatialReference;
            RETURN_FAIL_IF_FAILED(
                LoadObject(stream, std::span<const CLSID>(kSpatialReferenceClasses), spatialReference));
            RETURN_IF_FAILED(read.geo.PutSpatialReference(std::move(spatialReference)));
            // The later parts are read by version, in the order in which they were added. A
            // version 1 stream ends here; a version 3 stream gives the table face and the shape
            // field name, and leaves the extent and the properties at their starting values.
            if (version >= kTableFaceFrom) {
                SHORT hasOID = 0;
                RETURN_FAIL_IF_FAILED(OxStreamRead(stream, hasOID));
                read.hasOID = hasOID != 0;
                RETURN_IF_FAILED(ReadElementText(stream, schema.oidFieldName));
                RETURN_FAIL_IF_FAILED(LoadObject(stream, {CLSID_Fields}, schema.tableFields));
            }
            if (version >= kShapeFieldFrom)
                RETURN_IF_FAILED(ReadElementText(stream, schema.shapeFieldName));
            if (version >= kExtentFrom) {
                ComPtr<IEnvelope> extent;
                RETURN_FAIL_IF_FAILED(LoadObject(stream, {CLSID_Envelope}, extent));
                read.geo.PutExtent(std::move(extent));
            }
            // Made for the kind even when the stream is too old to hold properties, so that the
            // list fits the kind's rows in either case.
            std::vector<PropertyValue> properties = EmptyProperties(kind_.properties);
            if (version >= kPropertiesFrom)
                RETURN_IF_FAILED(ReadProperties(stream, kind_.properties, properties));
            // The whole set of fields is replaced. Children, layer, table view and metadata are
            // not in the stream, so those held before the load are dropped here.
            fields_ = std::move(read);
            properties_ = std::move(properties);
            return LoadComplete();
        });
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        return kavo::Boundary([&]() -> HRESULT {
            // Both objects are fetched before the first byte is written. Fetching may have to make
            // them and can fail, and then the stream is still untouched.
            ComPtr<ISpatialReference> spatialReference;
            ComPtr<IEnvelope> extent;
            RETURN_IF_FAILED(fields_.geo.SpatialReference(spatialReference));
            RETURN_IF_FAILED(fields_.geo.Extent(extent));
            RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
            // The newest version is written whatever version the element was loaded from, so all
            // the parts that follow must be written without condition, even when they are empty.
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
            const ElementSchema& schema = *fields_.schema;
            const std::wstring& name = fields_.name;
            const std::wstring& path = fields_.catalogPath;
            for (const std::wstring* text : {&schema.type, &name, &path})
                RETURN_FAIL_IF_FAILED(String(*text).Write(stream));
            for (const NumberField& number : kNumbers)
                RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, fields_.*number.member));
            for (const FlagField& flag : kFlags)
                RETURN_HR_IF(E_FAIL,
                             FAILED(OxStreamWrite(stream, static_cast<SHORT>(fields_.*flag.member ? VARIANT_TRUE : 0))));
            RETURN_FAIL_IF_FAILED(SaveObject(stream, spatialReference.get()));
            // This flag stands apart from kFlags because the table face begins here: version 1
            // streams end with the spatial reference.
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(fields_.hasOID ? VARIANT_TRUE : 0)));
            RETURN_FAIL_IF_FAILED(String(schema.oidFieldName).Write(stream));
            RETURN_FAIL_IF_FAILED(SaveObject(stream, schema.tableFields.get(), clearDirty));
            RETURN_FAIL_IF_FAILED(String(schema.shapeFieldName).Write(stream));
            RETURN_FAIL_IF_FAILED(SaveObject(stream, extent.get(), clearDirty));
            RETURN_IF_FAILED(WriteProperties(stream, kind_.properties, properties_));
            // Reached only when every part has been written, so a failed save does not get as far
            // as completing.
            return SaveComplete(clearDirty);
        });
    }

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<ISpatialReference> spatialReference;
            ComPtr<IEnvelope> extent;
            RETURN_IF_FAILED(fields_.geo.SpatialReference(spatialReference));
            RETURN_IF_FAILED(fields_.geo.Extent(extent));
            // The type name comes from the kind and decides which class reads the data back, while
            // the text "Type" below comes from the schema. The two can differ: a folder is a
            // workspace element, written as "DEWorkspace" with the text "DEFolder".
            RETURN_IF_FAILED(data->SetTypeName(BString(kind_.xmlType).get()));
            RETURN_IF_FAILED(GPValue::Serialize(data));
            const ElementSchema& schema = *fields_.schema;
            RETURN_IF_FAILED(data->AddText(BString(L"Type").get(), BString(schema.type).get()));
            RETURN_IF_FAILED(data->AddText(BString(L"Name").get(), BString(fields_.name.get()).get()));
            RETURN_IF_FAILED(data->AddText(BString(L"CatalogPath").get(), BString(fields_.catalogPath.get()).get()));
            for (const NumberField& number : kNumbers)
                RETURN_IF_FAILED(data->AddInteger(BString(number.name).get(), fields_.*number.member));
            for (const FlagField& flag : kFlags)
                RETURN_IF_FAILED(data->AddBoolean(BString(flag.name).get(),
                                                  fields_.*flag.member ? VARIANT_TRUE : VARIANT_FALSE));
            RETURN_IF_FAILED(data->AddBoolean(BString(L"HasOID").get(), fields_.hasOID ? VARIANT_TRUE : VARIANT_FALSE));
            RETURN_IF_FAILED(data->AddText(BString(L"OIDFieldName").get(), BString(schema.oidFieldName).get()));
            // An element without fields writes no child at all, and Deserialize takes the missing
            // child as a null list. The extent below is treated the same way.
            if (schema.tableFields)
                RETURN_IF_FAILED(data->AddObject(BString(L"Fields").get(), schema.tableFields.get()));
            RETURN_IF_FAILED(data->AddText(BString(L"ShapeFieldName").get(), BString(schema.shapeFieldName).get()));
            RETURN_IF_FAILED(geometry::WriteSpatialReference(data, spatialReference.get()));
            if (extent)
                RETURN_IF_FAILED(data->AddObject(BString(kExtentElement).get(), extent.get()));
            return WriteXmlProperties(data, kind_.properties, properties_);
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(GPValue::Deserialize(data));
            // As in Load, the data is gathered in locals and the members are replaced at the very
            // end, so a failure on the way leaves the element's fields as they were.
            ElementFields read;
            ElementSchema& schema = read.schema.Edit();
            // The kind's own type is the starting value for the read that follows.
            schema.type = kind_.xmlType;
            RETURN_IF_FAILED(ReadXmlText(data, L"Type", schema.type));
            std::wstring name, path;
            RETURN_IF_FAILED(ReadXmlText(data, L"Name", name));
            RETURN_IF_FAILED(ReadXmlText(data, L"CatalogPath", path));
            read.name = name;
            read.catalogPath = path;
            // Shared by the lookups below; it holds a valid position only right after a
            // FindElement that returned S_OK.
            LONG index = -1;
            // A number missing from the data keeps the value that a new ElementFields gives it.
            for (const NumberField& number : kNumbers)
                if (data->FindElement(BString(number.name).get(), &index) == S_OK)
                    RETURN_IF_FAILED(data->ReadInteger(index, &(read.*number.member)));
            for (const FlagField& flag : kFlags) {
                // Starts afresh for each flag, so a flag missing from the data is false and does
                // not inherit the value of the flag before it.
                VARIANT_BOOL value = VARIANT_FALSE;
                if (data->FindElement(BString(flag.name).get(), &index) == S_OK)
                    RETURN_IF_FAILED(data->ReadBoolean(index, &value));
                read.*flag.member = value != VARIANT_FALSE;
            }
            VARIANT_BOOL hasOID = VARIANT_FALSE;
            if (data->FindElement(BString(L"HasOID").get(), &index) == S_OK)
                RETURN_IF_FAILED(data->ReadBoolean(index, &hasOID));
            read.hasOID = hasOID != VARIANT_FALSE;
            RETURN_IF_FAILED(ReadXmlText(data, L"OIDFieldName", schema.oidFieldName));
            if (data->FindElement(BString(L"Fields").get(), &index) == S_OK) {
                ComPtr<IUnknown> fields;
                RETURN_IF_FAILED(data->ReadObject(index, BString(c_xml_ns_kavo).get(), BString(L"Fields").get(),
                                                  fields.put()));
                // An object that does not answer IFields leaves the list null, where an extent of
                // the wrong class makes the whole read fail.
                schema.tableFields = QueryAs<IFields>(fields.get());
            }
            RETURN_IF_FAILED(ReadXmlText(data, L"ShapeFieldName", schema.shapeFieldName));
            ComPtr<ISpatialReference> spatialReference;
            ComPtr<IEnvelope> extent;
            RETURN_IF_FAILED(geometry::ReadSpatialReference(data, spatialReference));
            RETURN_IF_FAILED(ReadXmlExtent(data, extent));
            RETURN_IF_FAILED(read.geo.PutSpatialReference(std::move(spatialReference)));
            read.geo.PutExtent(std::move(extent));
            std::vector<PropertyValue> properties;
            RETURN_IF_FAILED(ReadXmlProperties(data, kind_.properties, properties));
            fields_ = std::move(read);
            properties_ = std::move(properties);
            return S_OK;
        });
    }

    // IMetadata
    HRESULT get_Metadata(IPropertySet** metadata) override
    {
        CLEAR_OUT_OR_RETURN(metadata);
        // An element without metadata answers S_FALSE with a null result. S_FALSE passes a
        // SUCCEEDED test, so callers must check the pointer before using it.
        return fields_.metadata ? fields_.metadata.copy_to(metadata) : S_FALSE;
    }
    HRESULT put_Metadata(IPropertySet* metadata) override
    {
        // The caller's set is held, not copied, so later changes to it show in the element. Copies
        // of the element made by Clone or Assign get their metadata through CopyOf.
        fields_.metadata = ComPtr<IPropertySet>(metadata);
        return S_OK;
    }

    // IClone: every field of an element of the same faces, the shapefile
    // and dBASE markers aside (children and layers shared, not copied; the
    // schema shared until either element changes it; the metadata copied),
    // then the base's part.
    HRESULT Assign(IClone* source) override
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        auto* other = dynamic_cast<ElementObject*>(source);
        // The faces decide, not the class. The element keeps its own kind, but the schema it takes
        // over brings the source's type text with it. A table (0x22) cannot take a feature class
        // (0x27), as it would receive values it has no interface for.
        RETURN_HR_IF(E_INVALIDARG, !other || (other->kind_.faces & ~kMarkerFaces) != (kind_.faces & ~kMarkerFaces));
        return AssignFrom(*other);
    }
    // IClone: the copy is made here, of this class, without activation.
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&]() -> HRESULT {
            // Attach takes over the reference that the new object starts with, without adding
            // another. If the metadata cannot be copied, that reference is released and the
            // half-made copy goes with it, while the caller's result stays null.
            auto made = ComPtr<ElementObject>::attach(new ElementObject(*this));
            RETURN_IF_FAILED(made->CopyMetadataOf(*this));
            *copy = static_cast<IClone*>(made.detach());
            return S_OK;
        });
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        // The base gives the first answer and the checks below can only turn it to false. Name,
        // fields and flags are not compared: elements of one class with equal base parts, the same
        // catalog path and the same type text are equal.
        RETURN_IF_FAILED(GPValue::IsEqual(other, equal));
        // An object of another class is unequal, not an error. So is a shapefile element beside a
        // plain feature class element, although Assign accepts that pair.
        const auto* element = dynamic_cast<ElementObject*>(other);
        if (!element || element->kind_.clsid != kind_.clsid || element->fields_.catalogPath != fields_.catalogPath ||
            element->fields_.schema->type != fields_.schema->type)
            *equal = VARIANT_FALSE;
        return S_OK;
    }

private:
    // A copy of an element of the same class, as Assign leaves an element
    // it takes other into, but without the metadata: copying that can fail,
    // so the maker of the copy takes it afterwards (CopyMetadataOf).
    explicit ElementObject(const ElementObject& other)
        : ElementBase(*other.kind_.clsid, *other.kind_.dataType), kind_(other.kind_), fields_(other.fields_),
          properties_(other.properties_)
    {
        // Copying the fields also copied the pointer to the other element's metadata. It is
        // dropped so that the two never work on one set by accident, even if the copy made
        // afterwards fails.
        fields_.metadata.reset();
        AssignBaseOf(other);
    }
    ~ElementObject() override = default;

    HRESULT CopyMetadataOf(const ElementObject& other)
    {
        return CopyOf(other.fields_.metadata.get(), fields_.metadata, CopyPolicy::Share);
    }

    // Assign from an element known to have the same faces.
    HRESULT AssignFrom(ElementObject& other)
    {
        // The metadata is copied before anything in this element changes, because that copy can
        // fail and the element should then still be as it was.
        ComPtr<IPropertySet> metadata;
        RETURN_IF_FAILED(CopyOf(other.fields_.metadata.get(), metadata, CopyPolicy::Share));
        // The qualified call is needed: a virtual one would come back to this class's Assign and
        // recurse without end. The cast by way of GPValue names the base whose IClone is meant.
        RETURN_IF_FAILED(GPValue::Assign(static_cast<IClone*>(static_cast<GPValue*>(&other))));
        return kavo::Boundary([&] {
            // This brings the source's own metadata pointer along, so the line that puts the copy
            // in its place must come after it. The schema is shared from here on, until one of the
            // two elements edits it.
            fields_ = other.fields_;
            fields_.metadata = std::move(metadata);
            properties_ = other.properties_;
            return S_OK;
        });
    }

private:
    // The common path of the simple setters: the value is stored and the element marked modified,
    // even when the new value equals the old one.
    template <class T, class V>
    HRESULT Store(T& member, V value)
    {
        member = std::move(value);
        SetModified();
        return S_OK;
    }

    // The faces of the element's class, each with the class mark that has it.
    template <class I>
    static IUnknown* Part(ElementObject* self) noexcept
    {
        // The cast moves the pointer to the base that implements I, which a reinterpretation of
        // the object's address would not do. As a plain function for each I, it can stand in a
        // constant table.
        return static_cast<I*>(self);
    }
    // Answers for the interfaces that depend on the kind. ElementObject inherits them all, so a
    // cast alone would succeed for any element; an interface that is missing from the table or
    // from the kind's faces gives null.
    IUnknown* FaceByState(REFIID riid) noexcept override
    {
        struct StateFace {
            const IID& iid;
            unsigned face;
            IUnknown* (*part)(ElementObject*) noexcept;
        };
        // The first row with the identifier decides, so an identifier must not stand here twice
        // with different faces. Interfaces that one part implements, such as the three of the
        // point collection, have a row each.
        static constexpr StateFace kStateFaces[] = {
            {IDEFeatureClass::iid, kFeatureClassFace, &Part<IDEFeatureClass>},
            {IDEGdbFeatureClass::iid, kFeatureClassFace, &Part<IDEGdbFeatureClass>},
            {IDEDataset4::iid, kDatasetFace, &Part<IDEDataset4>},
            {IDEGeoDataset::iid, kGeoDatasetFace, &Part<IDEGeoDataset>},
            {IDEWorkspace::iid, kWorkspaceFace, &Part<IDEWorkspace>},
            {IDELayer::iid, kLayerFace, &Part<IDELayer>},
            {IDETable::iid, kTableFace, &Part<IDETable>},
            // The data element table marker, only ever asked for.
            {IDETableIdentifier::iid, kTableFace, &Part<IDETable>},
            {IGeodatabaseVersionSupportImpl::iid, kTableFace, &Part<IGeodatabaseVersionSupportImpl>},
            {IDEShapefileFeatureClass::iid, kShapefileFace, &Part<IDEShapefileFeatureClass>},
            {IDEDbaseTable::iid, kDbaseFace, &Part<IDEDbaseTable>},
            {IDELightTable::iid, kLightFace, &Part<IDELightTable>},
            {IDETin::iid, kTinFace, &Part<IDETin>},
            {IDETerrain::iid, kTerrainFace, &Part<IDETerrain>},
            {IDELasDataset::iid, kLasDatasetFace, &Part<IDELasDataset>},
            {IDETopology::iid, kTopologyFace, &Part<IDETopology>},
            {IDEDrawing::iid, kDrawingFace, &Part<DrawingPart>},
            {IDEPointCollection::iid, kPointCollectionFace, &Part<PointCollectionPart>},
            {IDEPointCollection2::iid, kPointCollectionFace, &Part<PointCollectionPart>},
            {IDEPointCollection3::iid, kPointCollectionFace, &Part<PointCollectionPart>},
            {IDEBuilding::iid, kBuildingFace, &Part<BuildingPart>},
        };
        // For example, a table element (faces 0x22) asked for IDEGeoDataset finds the row with
        // face 0x4; the two have no bit in common, so the answer is null although the object has
        // that base.
        for (const StateFace& entry : kStateFaces)
            if (entry.iid == riid)
                return (kind_.faces & entry.face) ? entry.part(this) : nullptr;
        return nullptr;
    }
    const std::wstring& ElementName() const noexcept override { return fields_.name; }
    const std::wstring& ElementPath() const noexcept override { return fields_.catalogPath; }
    void SetElementName(std::wstring_view name) override { fields_.name = name; }
    void SetElementPath(std::wstring_view path) override { fields_.catalogPath = path; }

    // The special kinds' properties, by position in the kind's table.
    PropertyValue* PropertyAt(std::size_t index) noexcept override
    {
        // Null past the end, so the parts can be bases of every element, also of kinds that
        // declare no rows. The pointer leads into the vector and is good only until Load,
        // Deserialize or Assign replaces the list.
        return index < properties_.size() ? &properties_[index] : nullptr;
    }
    // PropertyAt gives out a bare pointer, so a write through it goes unnoticed here; this call is
    // what marks the element modified.
    void PropertyChanged() noexcept override { SetModified(); }

    // Fixed for the life of the object; Assign takes over values but not the kind. Because of this
    // reference the kinds must be constants of static lifetime.
    const ElementKind& kind_;
    ElementFields fields_;
    // Values in the order of kind_.properties. The rows and this list are always passed together
    // to the functions that read and write them, so they must match.
    std::vector<PropertyValue> properties_;
};

// The schema every new element of the kind shares until it is filled.
template <const ElementKind& Kind>
const std::shared_ptr<ElementSchema>& FreshSchema()
{
    // One schema for each kind, since every kind has its own instance of this template. A local
    // static is built once even when several threads create the first element together, and it
    // keeps a reference itself, so the schema outlives the elements that share it.
    static const std::shared_ptr<ElementSchema> fresh = [] {
        auto made = std::make_shared<ElementSchema>();
        made->type = Kind.xmlType;
        return made;
    }();
    return fresh;
}

// The creation function of the elements of one kind.
template <const ElementKind& Kind>
HRESULT CreateElement(IUnknown* outer, REFIID riid, void** ppv)
{
    // The creation signature has no room for a kind, so the kind is a template argument and every
    // kind gets a function of its own. For the same reason the lambda needs no capture.
    return CreatePlatformObjectWith(outer, riid, ppv, [] { return new ElementObject(Kind, FreshSchema<Kind>()); });
}

// Each element class with its creation function, and whether it is the
// class of its kind's XML type (the light table's type is the table's).
struct ElementClass {
    const ElementKind& kind;
    PlatformCreateFn create;
    // False when another row already stands for the XML type. The table and the light table both
    // have "DETable"; registering both would leave one name claimed by two classes.
    bool xmlType;
};
constexpr ElementClass kElementClasses[] = {
    {kFeatureClassKind, &CreateElement<kFeatureClassKind>, true},
    {kTableKind, &CreateElement<kTableKind>, true},
    {kLightTableKind, &CreateElement<kLightTableKind>, false},
    {kWorkspaceKind, &CreateElement<kWorkspaceKind>, true},
    {kLayerKind, &CreateElement<kLayerKind>, true},
    {kShapefileKind, &CreateElement<kShapefileKind>, true},
    {kDbaseKind, &CreateElement<kDbaseKind>, true},
    {kTinKind, &CreateElement<kTinKind>, true},
    {kTerrainKind, &CreateElement<kTerrainKind>, true},
    {kLasDatasetKind, &CreateElement<kLasDatasetKind>, true},
    {kTopologyKind, &CreateElement<kTopologyKind>, true},
    {kDrawingKind, &CreateElement<kDrawingKind>, true},
    {kBuildingKind, &CreateElement<kBuildingKind>, true},
};

// Runs while the module's statics are initialised, so the element classes can be created without
// an explicit set-up call. In both loops the registration stands before "&& all", so one that
// fails does not keep the remaining ones from being tried.
const bool g_registered = [] {
    bool all = true;
    for (const ElementClass& entry : kElementClasses)
        all = SUCCEEDED(CoRegisterPlatformFunction(*entry.kind.clsid, entry.create)) && all;
    for (const ElementClass& entry : kElementClasses)
        if (entry.xmlType)
            all = SUCCEEDED(RegisterXmlType(entry.kind.xmlType, *entry.kind.clsid)) && all;
    return all;
}();

} // namespace

ElementFields* FieldsOfElement(IUnknown* element) noexcept
{
    // Most callers hand the element itself; any other object is asked for
    // the value face an element would answer.
    auto* object = ExactCast<ElementObject>(element);
    // The query's reference lasts only to the end of this block. The result points into the
    // element and holds no reference, so the caller must keep the element alive while using it.
    if (!object) {
        const auto value = QueryAs<IGPValue>(element);
        object = dynamic_cast<ElementObject*>(value.get());
    }
    return object ? &object->fields() : nullptr;
}

// Takes the direct way only, without the query that FieldsOfElement falls back on. Null therefore
// means either an object that is not directly an element of this class or a kind without the
// geographic face; CopyGeoProperties then works through IDEGeoDataset.
ElementGeo* GeoOfElement(IUnknown* element) noexcept
{
    auto* object = ExactCast<ElementObject>(element);
    return object ? object->geo() : nullptr;
}

HRESULT OwnGeoCopies(IDataElement* element)
{
    // Goes through the fields and not through GeoOfElement, so kinds without the geographic face
    // are accepted too; E_NOINTERFACE is left for objects that are not elements of this class.
    ElementFields* fields = FieldsOfElement(element);
    RETURN_HR_IF_NULL(E_NOINTERFACE, fields);
    return kavo::Boundary([&] { return fields->geo.OwnCopies(); });
}

HRESULT NewElement(REFCLSID elementClass, ComPtr<IDataElement>& element) noexcept
{
    element.reset();
    RETURN_IF_FAILED(CoCreateInstance(elementClass, nullptr, CLSCTX_INPROC_SERVER, IDataElement::iid, element.put_void()));
    // A creation that reports success but gives no object becomes a failure, so callers can use
    // the element after checking the HRESULT alone.
    RETURN_HR_IF_NULL(E_FAIL, element);
    return S_OK;
}

HRESULT NewOutputDataElement(REFCLSID elementClass, BSTR catalogPath, BSTR name, IDataElement** element) noexcept
{
    CLEAR_OUT_OR_RETURN(element);
    // An empty path is refused before any element is made.
    RETURN_HR_IF(E_INVALIDARG, BstrView(catalogPath).empty());
    ComPtr<IDataElement> made;
    RETURN_IF_FAILED(NewElement(elementClass, made));
    RETURN_IF_FAILED(made->put_CatalogPath(catalogPath));
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring_view given = BstrView(name);
        // Without a name, the part of the path after its last separator of either kind is used:
        // "in_memory\roads" and "data/roads" both give "roads". A path without a separator is used
        // whole, and one that ends in a separator gives an empty name.
        if (given.empty()) {
            given = BstrView(catalogPath);
            if (const std::size_t separator = given.find_last_of(L"/\\"); separator != std::wstring_view::npos)
                given.remove_prefix(separator + 1);
        }
        // A view carries no length prefix and need not end in a null, so a BString is made from it
        // for the call. If the call fails, the new element is released and the caller's result
        // stays null.
        RETURN_IF_FAILED(made->put_Name(BString(given).get()));
        *element = made.detach();
        return S_OK;
    });
}

} // namespace platform::elemfound
