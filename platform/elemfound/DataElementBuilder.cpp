// The data element filler: the platform's elements filled from the data
// access objects of the geodatabase core (workspaces, tables, feature
// classes).
#include "DataElementObjects.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/ElementBase.h"
#include "elemfound/RasterElements.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "storefound/IField.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/StorefoundTypes.h"
#include "storefound/TableCapabilities.h"
#include "storefound/WorkspaceKinds.h"

#include <string>

namespace platform::elemfound {
namespace {

constexpr LONG kSimpleFeatures = 1;

// The layer's spatial reference, with the platform's default grids for the
// parts the layer has and the reference lacks.
HRESULT SpatialReferenceOf(IUnknown* dataset, bool hasZ, bool hasM, ComPtr<ISpatialReference>& spatialReference)
{
    spatialReference.reset();
    const auto geoDataset = QueryAs<IGeoDataset>(dataset);
    if (!geoDataset)
        return S_OK;
    RETURN_IF_FAILED(geoDataset->get_SpatialReference(spatialReference.put()));
    const auto grids = QueryAs<ISpatialReferenceGridResolution>(spatialReference.get());
    if (!grids)
        return S_OK;
    using Has = HRESULT (ISpatialReference::*)(VARIANT_BOOL*);
    using SetDefault = HRESULT (ISpatialReferenceGridResolution::*)();
    const struct {
        bool wanted;
        Has has;
        SetDefault setDefault;
    } parts[] = {
        {true, &ISpatialReference::HasXYPrecision, &ISpatialReferenceGridResolution::SetDefaultXYResolution},
        {hasZ, &ISpatialReference::HasZPrecision, &ISpatialReferenceGridResolution::SetDefaultZResolution},
        {hasM, &ISpatialReference::HasMPrecision, &ISpatialReferenceGridResolution::SetDefaultMResolution},
    };
    for (const auto& part : parts) {
        VARIANT_BOOL has = VARIANT_FALSE;
        if (part.wanted && SUCCEEDED((spatialReference.get()->*part.has)(&has)) && !has)
            RETURN_IF_FAILED((grids.get()->*part.setDefault)());
    }
    return S_OK;
}

// The kind of workspace a workspace name names; null when its factory is
// none of the kinds.
const storefound::KindInfo* KindOfName(IWorkspaceName* name)
{
    BString progId;
    if (!name || FAILED(name->get_WorkspaceFactoryProgID(progId.put())))
        return nullptr;
    return storefound::FindKindByProgId(progId.view());
}

const storefound::KindInfo* KindOfWorkspace(IWorkspace* workspace)
{
    ComPtr<IName> fullName;
    const auto dataset = QueryAs<IDataset>(workspace);
    if (!dataset || FAILED(dataset->get_FullName(fullName.put())))
        return nullptr;
    return KindOfName(QueryAs<IWorkspaceName>(fullName.get()).get());
}

// The catalog path of a workspace: a memory workspace is known by its
// connection name ("in_memory"), any other by its path.
std::wstring WorkspacePath(const storefound::KindInfo* kind, const BString& workspacePath)
{
    const std::wstring_view connection = kind ? storefound::MemoryConnectionName(kind->kind) : std::wstring_view();
    return std::wstring(connection.empty() ? workspacePath.view() : connection);
}

// The catalog path of a dataset of the workspace at the path: under a
// memory workspace's connection name after "\" ("in_memory\roads"), under a
// folder or file after "/".
std::wstring PathInWorkspace(const storefound::KindInfo* kind, const BString& workspacePath, const std::wstring& last)
{
    const std::wstring base = WorkspacePath(kind, workspacePath);
    if (base.empty())
        return last;
    const bool memory = kind && storefound::IsMemoryKind(kind->kind);
    return base + (memory ? L"\\" : L"/") + last;
}

// The fields in which the data source keeps its shapes' lengths and areas
// itself (a file geodatabase's "<shape>_Length" and "<shape>_Area", which
// cannot be edited); other data keeps none.
HRESULT KeptMeasureFields(ElementSchema& filled)
{
    LONG count = 0;
    if (!filled.tableFields || filled.shapeFieldName.empty())
        return S_OK;
    RETURN_IF_FAILED(filled.tableFields->get_FieldCount(&count));
    const std::wstring lengthName = filled.shapeFieldName + L"_Length";
    const std::wstring areaName = filled.shapeFieldName + L"_Area";
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        RETURN_IF_FAILED(filled.tableFields->get_Field(i, field.put()));
        VARIANT_BOOL editable = VARIANT_TRUE;
        BString name;
        if (!field || FAILED(field->get_Editable(&editable)) || editable != VARIANT_FALSE)
            continue;
        RETURN_IF_FAILED(field->get_Name(name.put()));
        if (kavo::EqualsNoCase(name.view(), lengthName))
            filled.lengthFieldName = std::wstring(name.view());
        else if (kavo::EqualsNoCase(name.view(), areaName))
            filled.areaFieldName = std::wstring(name.view());
    }
    return S_OK;
}

HRESULT FillFromTable(IDataset* dataset, ElementFields& fields)
{
    BString name;
    RETURN_IF_FAILED(dataset->get_Name(name.put()));
    ComPtr<IWorkspace> workspace;
    RETURN_IF_FAILED(dataset->get_Workspace(workspace.put()));
    BString workspacePath;
    LONG workspaceType = 0;
    if (workspace) {
        RETURN_IF_FAILED(workspace->get_PathName(workspacePath.put()));
        RETURN_IF_FAILED(workspace->get_Type(&workspaceType));
    }

    // A table that is a file of a folder is named in its path by the file,
    // extension included, so that the path opens it again; a table of a
    // database, or of another source, by its name.
    std::wstring file;
    if (FAILED(storefound::FileNameOfTable(dataset, file)))
        file.clear();
    ElementFields filled;
    filled.name = std::wstring(name.view());
    filled.workspaceType = workspaceType;
    const std::wstring& last = file.empty() ? filled.name : file;
    filled.catalogPath = PathInWorkspace(KindOfWorkspace(workspace.get()), workspacePath, last);
    filled.fullProperties = true;
    const auto featureClass = QueryAs<IFeatureClass>(dataset);
    ElementSchema& schema = filled.schema.Edit();
    schema.type = featureClass ? L"DEFeatureClass" : L"DETable";
    filled.datasetType = featureClass ? kavoDTFeatureClass : kavoDTTable;
    if (featureClass) {
        VARIANT_BOOL hasZ = VARIANT_FALSE;
        VARIANT_BOOL hasM = VARIANT_FALSE;
        RETURN_IF_FAILED(featureClass->get_ShapeType(&filled.shapeType));
        // A layer of no one shape type (text with shapes in WKT, a layer of
        // collections) is of the type of its first shape.
        if (filled.shapeType == kavoGeometryNull && FAILED(storefound::FirstShapeType(dataset, filled.shapeType)))
            filled.shapeType = kavoGeometryNull;
        RETURN_IF_FAILED(featureClass->get_HasZ(&hasZ));
        RETURN_IF_FAILED(featureClass->get_HasM(&hasM));
        filled.hasZ = hasZ != VARIANT_FALSE;
        filled.hasM = hasM != VARIANT_FALSE;
        filled.featureType = kSimpleFeatures;
        BString shapeField;
        RETURN_IF_FAILED(featureClass->get_ShapeFieldName(shapeField.put()));
        schema.shapeFieldName = std::wstring(shapeField.view());
        RETURN_IF_FAILED(storefound::HasSpatialIndex(dataset, filled.spatialIndex));
        ComPtr<ISpatialReference> spatialReference;
        RETURN_IF_FAILED(SpatialReferenceOf(dataset, filled.hasZ, filled.hasM, spatialReference));
        RETURN_IF_FAILED(filled.geo.PutSpatialReference(std::move(spatialReference)));
        // An extent the data source cannot give leaves the element without one.
        ComPtr<IEnvelope> extent;
        if (const auto geoDataset = QueryAs<IGeoDataset>(dataset); geoDataset &&
            FAILED(geoDataset->get_Extent(extent.put())))
            extent.reset();
        filled.geo.PutExtent(std::move(extent));
    }
    if (const auto table = QueryAs<ITable>(dataset)) {
        VARIANT_BOOL hasOID = VARIANT_FALSE;
        RETURN_IF_FAILED(table->get_HasOID(&hasOID));
        filled.hasOID = hasOID != VARIANT_FALSE;
        if (filled.hasOID) {
            BString oidName;
            RETURN_IF_FAILED(table->get_OIDFieldName(oidName.put()));
            schema.oidFieldName = std::wstring(oidName.view());
        }
        RETURN_IF_FAILED(table->get_Fields(schema.tableFields.put()));
        if (featureClass)
            RETURN_IF_FAILED(KeptMeasureFields(schema));
    }
    fields = std::move(filled);
    return S_OK;
}

// The fields of the element that a name of the dataset type fills: name,
// catalog path under the workspace name's path and the type; nothing is
// opened, so the full properties stay unread.
HRESULT FillFromName(IDatasetName* name, ElementFields& fields)
{
    BString text;
    RETURN_IF_FAILED(name->get_Name(text.put()));
    LONG datasetType = 0;
    RETURN_IF_FAILED(name->get_Type(&datasetType));
    ComPtr<IWorkspaceName> workspaceName;
    RETURN_IF_FAILED(name->get_WorkspaceName(workspaceName.put()));
    BString workspacePath;
    LONG workspaceType = 0;
    if (workspaceName) {
        RETURN_IF_FAILED(workspaceName->get_PathName(workspacePath.put()));
        // A registered name that names no factory leaves the type unknown.
        if (FAILED(workspaceName->get_Type(&workspaceType)))
            workspaceType = 0;
    }
    ElementFields filled;
    filled.name = std::wstring(text.view());
    filled.workspaceType = workspaceType;
    filled.catalogPath = PathInWorkspace(KindOfName(workspaceName.get()), workspacePath, filled.name);
    filled.schema.Edit().type = datasetType == kavoDTFeatureClass ? L"DEFeatureClass" : L"DETable";
    filled.datasetType = datasetType;
    fields = std::move(filled);
    return S_OK;
}

// The fields of an element of this platform that a table, or a feature class
// when featureClass, may fill: a feature class element for a feature class,
// a table element for a table; null for any other element.
ElementFields* FillableFields(IDataElement* element, bool featureClass)
{
    ElementFields* fields = FieldsOfElement(element);
    if (!fields || !QueryAs<IDEDataset4>(element) ||
        static_cast<bool>(QueryAs<IDEFeatureClass>(element)) != featureClass)
        return nullptr;
    return fields;
}

// Whether the workspace is a shapefile folder, whose feature classes and
// tables are shapefiles and dBASE tables.
bool IsShapefileFolder(IWorkspace* workspace)
{
    const storefound::KindInfo* kind = KindOfWorkspace(workspace);
    return kind && kind->kind == storefound::WorkspaceKind::Shapefile;
}

// The element class of a table or feature class of the workspace.
const CLSID& ElementClassOf(ITable* table, bool shapefileFolder)
{
    if (QueryAs<IFeatureClass>(table))
        return shapefileFolder ? CLSID_DEShapefileFeatureClass : CLSID_DEFeatureClass;
    return shapefileFolder ? CLSID_DEDbaseTable : CLSID_DETable;
}

// The elements of the workspace's tables and feature classes, in the
// workspace's order.
HRESULT ChildrenOf(IWorkspace* workspace, ComPtr<IArray>& children);

class DataElementBuilder final : public PlatformObject<IDataElementBuilder, IDataElementBuilder2> {
public:
    HRESULT CreateDataElement(IUnknown* source, IDEBrowseOptions* options, IDataElement** element) override
    {
        CLEAR_OUT_OR_RETURN(element);
        RETURN_HR_IF_NULL(E_POINTER, source);
        const auto workspace = QueryAs<IWorkspace>(source);
        if (!workspace)
            return CreateTableElement(source, element);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IDataElement> made;
            RETURN_IF_FAILED(NewElement(CLSID_DEWorkspace, made));
            ElementFields& fields = *FieldsOfElement(made.get());
            BString path;
            RETURN_IF_FAILED(workspace->get_PathName(path.put()));
            RETURN_IF_FAILED(workspace->get_Type(&fields.workspaceType));
            fields.catalogPath = WorkspacePath(KindOfWorkspace(workspace.get()), path);
            fields.name = std::wstring(platform::LastNameOfPath(path.view(), true));
            fields.schema.Edit().type = fields.workspaceType == kavoFileSystemWorkspace ? L"DEFolder" : L"DEWorkspace";
            LONG level = 0;
            if (options)
                RETURN_IF_FAILED(options->get_ExpandLevel(&level));
            if (level != 0) {
                RETURN_IF_FAILED(ChildrenOf(workspace.get(), fields.children));
                fields.childrenExpanded = true;
            }
            *element = made.detach();
            return S_OK;
        });
    }

    HRESULT FillDataElementFromName(IDatasetName* name, IDEBrowseOptions*, IDataElement* element) override
    {
        RETURN_HR_IF(E_POINTER, !name || !element);
        LONG datasetType = 0;
        RETURN_IF_FAILED(name->get_Type(&datasetType));
        RETURN_HR_IF(E_INVALIDARG, datasetType != kavoDTFeatureClass && datasetType != kavoDTTable);
        ElementFields* fields = FillableFields(element, datasetType == kavoDTFeatureClass);
        RETURN_HR_IF_NULL(E_INVALIDARG, fields);
        return kavo::Boundary([&] { return FillFromName(name, *fields); });
    }

    HRESULT FillDataElement(IDataset* dataset, IDEBrowseOptions* options, IDataElement* element) override
    {
        RETURN_HR_IF(E_POINTER, !dataset || !element);
        ElementFields* fields = FillableFields(element, static_cast<bool>(QueryAs<IFeatureClass>(dataset)));
        if (!fields && ::elemfound::IsRasterFunctionElement(element)) {
            LONG level = 0;
            if (options)
                RETURN_IF_FAILED(options->get_ExpandLevel(&level));
            return ::elemfound::FillRasterFunctionElement(dataset, level, element);
        }
        RETURN_HR_IF_NULL(E_INVALIDARG, fields);
        return kavo::Boundary([&] { return FillFromTable(dataset, *fields); });
    }

    // IDataElementBuilder2
    HRESULT FillTableElement(IGeoDataset* table, IDataElement* element) override
    {
        RETURN_HR_IF(E_POINTER, !table || !element);
        const auto dataset = QueryAs<IDataset>(table);
        RETURN_HR_IF_NULL(E_INVALIDARG, dataset);
        return FillDataElement(dataset.get(), nullptr, element);
    }

    HRESULT CopyGeoProperties(IGeoDataset* dataset, IDataElement* element) override
    {
        RETURN_HR_IF(E_POINTER, !dataset || !element);
        // An element of this library takes an envelope that shares its data
        // source's definition as its box and that definition, and makes its
        // own envelope and copy only when asked for them.
        ElementGeo* own = GeoOfElement(element);
        ComPtr<IDEGeoDataset> geo;
        if (!own && !(geo = QueryAs<IDEGeoDataset>(element)))
            return S_OK;
        ComPtr<IEnvelope> extent;
        ComPtr<ISpatialReference> spatialReference;
        const bool hasExtent = SUCCEEDED(dataset->get_Extent(extent.put())) && extent;
        if (own && hasExtent && own->TakeSharedExtent(extent.get()))
            return S_OK;
        // Any other extent is held as it is, through the element's face.
        if (!geo)
            geo = QueryAs<IDEGeoDataset>(element);
        RETURN_HR_IF_NULL(E_UNEXPECTED, geo);
        if (hasExtent) {
            geo->putref_Extent(extent.get());
            // The extent comes in the dataset's spatial reference, a copy of
            // the caller's own: the element keeps that one copy for both.
            if (FAILED(extent->get_SpatialReference(spatialReference.put())))
                spatialReference.reset();
        }
        if (!spatialReference && FAILED(dataset->get_SpatialReference(spatialReference.put())))
            spatialReference.reset();
        if (spatialReference)
            geo->putref_SpatialReference(spatialReference.get());
        return S_OK;
    }

    HRESULT CopyKindProperties(LONG kind, IUnknown* dataset, IDataElement* element) override
    {
        RETURN_HR_IF(E_POINTER, !dataset || !element);
        constexpr LONG kDisplayTable = 10;
        constexpr LONG kTerrain = 20;
        constexpr LONG kLasDataset = 30;
        return kind == kDisplayTable || kind == kTerrain || kind == kLasDataset ? S_OK : E_INVALIDARG;
    }

private:
    ~DataElementBuilder() override = default;

    // A table or feature class element for an open table or feature class.
    HRESULT CreateTableElement(IUnknown* source, IDataElement** element)
    {
        const auto dataset = QueryAs<IDataset>(source);
        RETURN_HR_IF(E_INVALIDARG, !dataset || !QueryAs<ITable>(source));
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IDataElement> made;
            const bool featureClass = static_cast<bool>(QueryAs<IFeatureClass>(source));
            RETURN_IF_FAILED(NewElement(featureClass ? CLSID_DEFeatureClass : CLSID_DETable, made));
            RETURN_IF_FAILED(FillFromTable(dataset.get(), *FieldsOfElement(made.get())));
            *element = made.detach();
            return S_OK;
        });
    }
};

HRESULT ChildrenOf(IWorkspace* workspace, ComPtr<IArray>& children)
{
    children.reset();
    RETURN_IF_FAILED(CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid,
                                      children.put_void()));
    const auto tables = QueryAs<IFeatureWorkspace>(workspace);
    ComPtr<IEnumDatasetName> names;
    if (!tables || FAILED(workspace->get_DatasetNames(kavoDTTable, names.put())) || !names)
        return S_OK;
    const bool shapefileFolder = IsShapefileFolder(workspace);
    ComPtr<IDatasetName> name;
    while (names->Next(name.put()) == S_OK && name) {
        BString text;
        ComPtr<ITable> table;
        RETURN_IF_FAILED(name->get_Name(text.put()));
        RETURN_IF_FAILED(tables->OpenTable(text.get(), table.put()));
        const auto dataset = QueryAs<IDataset>(table.get());
        RETURN_HR_IF_NULL(E_FAIL, dataset);
        ComPtr<IDataElement> child;
        RETURN_IF_FAILED(NewElement(ElementClassOf(table.get(), shapefileFolder), child));
        RETURN_IF_FAILED(FillFromTable(dataset.get(), *FieldsOfElement(child.get())));
        RETURN_IF_FAILED(children->Add(child.get()));
    }
    return S_OK;
}

// The filler keeps no state of its own, so every creation hands out one
// shared instance instead of a new object per element.
HRESULT SharedDataElementBuilder(IUnknown* outer, REFIID riid, void** ppv)
{
    CLEAR_OUT_OR_RETURN(ppv);
    RETURN_HR_IF(CLASS_E_NOAGGREGATION, outer != nullptr);
    static const ComPtr<IDataElementBuilder> shared = [] {
        ComPtr<IDataElementBuilder> made;
        if (FAILED(CreatePlatformObject<DataElementBuilder>(nullptr, IDataElementBuilder::iid, made.put_void())))
            made.reset();
        return made;
    }();
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, shared);
    return shared->QueryInterface(riid, ppv);
}

const bool g_registered = SUCCEEDED(CoRegisterPlatformFunction(CLSID_DataElementBuilder, &SharedDataElementBuilder));

} // namespace
} // namespace platform::elemfound
