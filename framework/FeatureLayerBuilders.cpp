// The builders of the feature family: feature, annotation, dimension, 3D
// object and oriented imagery layers (one builder, told the value class),
// catalog, subtype group, raster catalog and scene service layers. Their
// field info comes from the feature class's fields and the display table's
// field descriptions; their data element class follows the feature class's
// catalog path.
#include "framework/LayerSupport.h"

#include "framework/FeatureClassParts.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/ElementGeoCopies.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "toolrunner/GPFeatureLayerBase.h"
#include "toolrunner/LayerConnections.h"
#include "veltraxis/IGPFieldInfo.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"
#include "viewfound/Tavrin.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavo {
namespace {

using namespace layersupport;

// The field type codes that count as required in an SQLite workspace:
// object identifier, geometry and GUID.
constexpr LONG kSqliteRequiredTypes[] = {6, 7, 10};
constexpr LONG kSplitNone = 0;
constexpr LONG kSplitRatio = 1;

// How the field info treats the display table's flags.
enum class FieldInfoRule {
    KeepRequired, // required fields stay visible; the ratio flag sets the split rule
    AsDescribed,  // the description's visibility; no split rule
};

BString TextOf(HRESULT (ICIMFieldDescription::*get)(BSTR*), ICIMFieldDescription* description)
{
    BString text;
    if (FAILED((description->*get)(text.put())))
        text.reset();
    return text;
}

// The field info of a feature class's fields, each visible under its
// alias, and which of them are required.
ComPtr<IGPFieldInfo> ClassFieldInfo(IUnknown* featureClass, RequiredFields& required)
{
    ComPtr<IGPFieldInfo> info;
    if (FAILED(OxCreateInstance(CLSID_GPFieldInfo, info)) || !info)
        return nullptr;
    auto aliases = QueryAs<IGPFieldInfo3>(info.get());
    ComPtr<IFields> fields;
    auto table = QueryAs<ITable>(featureClass);
    if (table && SUCCEEDED(table->get_Fields(fields.put())) && fields) {
        const bool sqlite = GeoprocessingUtil::IsSqliteWorkspace(featureClass);
        LONG count = 0;
        fields->get_FieldCount(&count);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            if (FAILED(fields->get_Field(i, field.put())) || !field)
                continue;
            BString name;
            BString alias;
            field->get_Name(name.put());
            field->get_AliasName(alias.put());
            info->AddField(i, name.get(), name.get(), VARIANT_TRUE, kSplitNone);
            LONG entries = 0;
            if (aliases && SUCCEEDED(info->get_Count(&entries)))
                aliases->put_FieldAlias(entries - 1, alias.get());
            bool isRequired = false;
            if (sqlite) {
                LONG type = -1;
                field->get_Type(&type);
                for (const LONG code : kSqliteRequiredTypes)
                    isRequired = isRequired || type == code;
            } else {
                VARIANT_BOOL flag = VARIANT_FALSE;
                isRequired = SUCCEEDED(field->get_Required(&flag)) && flag;
            }
            required[std::wstring(name.view())] = isRequired;
        }
    }
    return info;
}

// A display table's descriptions over the field info: aliases, visibility
// and, under the required rule, the ratio flag.
void DescribeFields(IGPFieldInfo* info, ICIMDisplayTableDefinition* displayTable, const RequiredFields& required,
                    FieldInfoRule rule)
{
    ComPtr<IArray> descriptions;
    LONG count = 0;
    if (!displayTable || FAILED(displayTable->get_FieldDescriptions(descriptions.put())) || !descriptions ||
        FAILED(descriptions->get_Count(&count)))
        return;
    auto aliases = QueryAs<IGPFieldInfo3>(info);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> item;
        if (FAILED(descriptions->get_Element(i, item.put())))
            continue;
        auto description = QueryAs<ICIMFieldDescription>(item.get());
        if (!description)
            continue;
        BString name = TextOf(&ICIMFieldDescription::get_FieldName, description.get());
        BString alias = TextOf(&ICIMFieldDescription::get_Alias, description.get());
        VARIANT_BOOL visible = VARIANT_TRUE;
        description->get_Visible(&visible);
        VARIANT_BOOL ratio = VARIANT_FALSE;
        if (auto ratioFace = QueryAs<ICIMFieldDescriptionRatio>(item.get()))
            ratioFace->get_IsRatio(&ratio);
        if (rule == FieldInfoRule::KeepRequired && !visible) {
            const auto found = required.find(std::wstring(name.view()));
            if (found != required.end() && found->second)
                visible = VARIANT_TRUE;
        }
        LONG position = -1;
        if (info->FindField(name.get(), &position) != S_OK || position < 0)
            continue;
        if (aliases)
            aliases->put_FieldAlias(position, alias.get());
        info->put_Visible(position, visible ? VARIANT_TRUE : VARIANT_FALSE);
        info->put_SplitRule(position, rule == FieldInfoRule::KeepRequired && ratio ? kSplitRatio : kSplitNone);
    }
}

// The display table of the definition; null when it has none.
ComPtr<ICIMDisplayTableDefinition> DisplayTableOf(ICIMDefinition* definition)
{
    ComPtr<ICIMDisplayTableDefinition> displayTable;
    if (definition)
        Tavrin::GetDisplayTableFromLayer(definition, displayTable.put());
    return displayTable;
}

// The feature class's catalog path, its first ".%" collapsed when the class
// escapes its extension's point.
BString FeatureClassPath(const LayerBuild& build, IUnknown* featureClass)
{
    if (!featureClass)
        return BString();
    BString path = CatalogPathOfDataset(build, QueryAs<IDataset>(featureClass).get());
    if (!QueryAs<IFeatureClassPathEscape>(featureClass))
        return path;
    std::wstring text(path.view());
    const std::size_t escaped = text.find(L".%");
    if (escaped == std::wstring::npos)
        return path;
    text.erase(escaped + 1, 1);
    return BString(text);
}

// A shapefile's element for a ".shp" path (any case), else a feature
// class element.
const CLSID& ElementClassOfPath(std::wstring_view path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    const std::wstring_view last = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
    const std::size_t dot = last.rfind(L'.');
    const bool shapefile = dot != std::wstring_view::npos && EqualsNoCase(last.substr(dot), L".shp");
    return shapefile ? CLSID_DEShapeFile : CLSID_DEFeatureClass;
}

bool IsRefused(IUnknown* featureClass)
{
    auto status = QueryAs<IFeatureClassStatus>(featureClass);
    VARIANT_BOOL refused = VARIANT_FALSE;
    return status && SUCCEEDED(status->get_Refused(&refused)) && refused;
}

// The feature-layer options of a build: expanded outside light mode, lean
// in it.
ComPtr<IDEBrowseOptions> FeatureOptions(bool light)
{
    ComPtr<IDEBrowseOptions> options = NewOptions();
    if (!options)
        return options;
    if (!light) {
        options->put_ExpandLevel(1);
        options->put_RetrieveFullProperties(VARIANT_TRUE);
    } else {
        options->put_ExpandLevel(0);
        options->put_RetrieveFullProperties(VARIANT_FALSE);
        options->put_RetrieveMetadata(VARIANT_FALSE);
        options->put_RetrieveChildProperties(VARIANT_FALSE);
        options->put_RetrieveExtendedProperties(VARIANT_FALSE);
    }
    return options;
}

// The element's catalog path: the layer's path, full properties marked, then
// the feature class's path in its place when there is one. The element's
// path is a plain setting, so a layer path that the class's path replaces
// is neither asked for nor set.
void PutFeatureClassPaths(IDataElement* element, IMELayer* mapLayer, const BString& path)
{
    element->put_FullPropsRetrieved(VARIANT_TRUE);
    if (!path.view().empty()) {
        element->put_CatalogPath(path.get());
        return;
    }
    BString layerPath;
    if (mapLayer && FAILED(mapLayer->get_LayerPath(layerPath.put())))
        layerPath.reset();
    element->put_CatalogPath(layerPath.get());
}

// The parts of the layers over the feature class, built at its first layer
// and taken from the factory's cache while the class stays as it was.
std::shared_ptr<const FeatureClassParts> PartsOf(const LayerBuild& build, IUnknown* featureClass, bool light)
{
    FeatureClassPartsCache* const cache = build.parts && build.parts->KeepsForThisThread() ? build.parts : nullptr;
    const FeatureClassStamp stamp = StampOf(featureClass, light);
    if (cache)
        if (auto held = cache->Find(stamp))
            return held;
    auto parts = std::make_shared<FeatureClassParts>();
    parts->fieldInfo = ClassFieldInfo(featureClass, parts->required);
    parts->fieldInfoClone = QueryAs<IClone>(parts->fieldInfo.get());
    parts->path = FeatureClassPath(build, featureClass);
    parts->elementClass = &ElementClassOfPath(parts->path.view());
    // A class kept for later layers gets its element filled once; the
    // layer of any other class fills its own.
    if (!cache || !stamp.known)
        return parts;
    ComPtr<IDataElement> element = NewElement(*parts->elementClass);
    auto dataset = QueryAs<IDataset>(featureClass);
    ComPtr<IDataElementBuilder> builder = ElementBuilderOf(build);
    if (element && dataset && builder) {
        ComPtr<IDEBrowseOptions> options = FeatureOptions(light);
        builder->FillDataElement(dataset.get(), options.get(), element.get());
        // The class's path and the full properties mark go on the kept
        // element once: its copies carry them, so a layer sets them only
        // where the class has no path and the layer's own path stands in.
        if (!parts->path.view().empty())
            PutFeatureClassPaths(element.get(), nullptr, parts->path);
        parts->element = std::move(element);
        parts->elementClone = QueryAs<IClone>(parts->element.get());
        parts->elementGeo = QueryAs<IDEGeoDataset>(parts->element.get());
        if (parts->elementGeo) {
            if (FAILED(parts->elementGeo->get_Extent(parts->elementExtent.put())))
                parts->elementExtent.reset();
            if (FAILED(parts->elementGeo->get_SpatialReference(parts->elementReference.put())))
                parts->elementReference.reset();
        }
    }
    cache->Remember(stamp, parts);
    return parts;
}

// The layer's own copy of the class's field info, with the display table's
// descriptions over it, attached to the value.
void AttachOwnFieldInfo(IGPLayer* value, const FeatureClassParts& parts, ICIMDisplayTableDefinition* displayTable,
                        FieldInfoRule rule)
{
    ComPtr<IGPFieldInfo> info;
    ComPtr<IClone> copy;
    if (parts.fieldInfoClone && SUCCEEDED(parts.fieldInfoClone->Clone(copy.put())) && copy)
        info = QueryAs<IGPFieldInfo>(copy.get());
    if (info)
        DescribeFields(info.get(), displayTable, parts.required, rule);
    if (auto asFeatureLayer = QueryAs<IGPFeatureLayer>(value))
        asFeatureLayer->putref_FieldInfo(info.get());
}

// Whether the value shares the class's field info, which it copies at its
// first ask: without a display table, through the value's fill face.
bool SharesFieldInfo(IGPFeatureLayerFill* fill, const FeatureClassParts& parts,
                     ICIMDisplayTableDefinition* displayTable)
{
    return !displayTable && parts.fieldInfo && fill;
}

// The class's field info attached to the value: shared where it can be,
// else the layer's own copy.
void AttachFieldInfo(IGPLayer* value, const FeatureClassParts& parts, ICIMDisplayTableDefinition* displayTable,
                     FieldInfoRule rule)
{
    auto fill = QueryAs<IGPFeatureLayerFill>(value);
    if (SharesFieldInfo(fill.get(), parts, displayTable) && SUCCEEDED(fill->ShareFieldInfo(parts.fieldInfo.get())))
        return;
    AttachOwnFieldInfo(value, parts, displayTable, rule);
}

// The layer's own copy of the class's shared element; null when the class
// keeps none or the copy fails.
ComPtr<IDataElement> CopyOfPartsElement(const FeatureClassParts& parts)
{
    ComPtr<IClone> copy;
    if (!parts.elementClone || FAILED(parts.elementClone->Clone(copy.put())) || !copy)
        return nullptr;
    return QueryAs<IDataElement>(copy.get());
}

// The element's own copies of the extent and spatial reference it still
// shares with the class's element, so that no layer changes another's.
// The element hands out what it holds, so a shared one is the same
// pointer.
void OwnGeoCopies(IDataElement* element, const FeatureClassParts& parts)
{
    // A platform element knows what it shares without making what it
    // holds only as a box and a definition.
    if (platform::elemfound::OwnGeoCopies(element) != E_NOINTERFACE)
        return;
    auto geo = QueryAs<IDEGeoDataset>(element);
    if (!geo || !parts.elementGeo)
        return;
    ComPtr<IEnvelope> extent;
    if (SUCCEEDED(geo->get_Extent(extent.put())) && extent && extent.get() == parts.elementExtent.get()) {
        ComPtr<IEnvelope> copy;
        geo->putref_Extent(SUCCEEDED(CopyOf(extent.get(), copy)) ? copy.get() : nullptr);
    }
    ComPtr<ISpatialReference> reference;
    if (SUCCEEDED(geo->get_SpatialReference(reference.put())) && reference &&
        reference.get() == parts.elementReference.get()) {
        ComPtr<ISpatialReference> copy;
        geo->putref_SpatialReference(SUCCEEDED(CopyOf(reference.get(), copy)) ? copy.get() : nullptr);
    }
}

// The child values of the catalog and subtype group layers, from their
// sublayer paths, and the layer's extent as the area of interest.
void AddPathChildren(const LayerBuild& build, IUnknown* layer, const std::vector<BString>& paths, IGPLayer* value)
{
    BString name = NameOf(layer);
    auto composite = QueryAs<IGPCompositeLayer>(value);
    for (const BString& path : paths) {
        ComPtr<IDataset> member;
        if (!build.utilities || FAILED(build.utilities->GetMapMemberFromPath(path.get(), member.put())) || !member ||
            !QueryAs<IMELayer>(member.get()))
            continue;
        ComPtr<IGPLayer> child;
        build.utilities->GetLayerValues(member.get(), child.put());
        if (!child)
            continue;
        PrefixChildLayerNames(child.get(), name.get());
        if (composite)
            composite->Add(child.get());
    }
    value->putref_AreaOfInterest(MapExtentOf(layer).get());
}

} // namespace

HRESULT MakeFeatureLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                              ComPtr<IGPLayer>& value)
{
    RETURN_HR_IF_NULL(E_POINTER, layer);
    LayerFaces asked;
    const LayerFaces& faces = FacesOf(build, layer, asked);
    RETURN_HR_IF_NULL(E_FAIL, faces.featureLayer);
    value.reset();
    BString name = faces.dataset ? NameOfDataset(faces.dataset) : NameOf(layer);
    ICIMDefinition* const definition = faces.definition.get();
    IMELayer* const mapLayer = faces.mapLayer.get();
    IUnknown* const featureClass = faces.featureClass.get();
    RETURN_HR_IF(E_FAIL, IsRefused(featureClass));

    // The running value holds the new value from here on.
    RETURN_IF_FAILED(NewValue(valueClass, value));
    IGPLayer* const made = value.get();
    auto fill = QueryAs<IGPFeatureLayerFill>(made);
    const bool light = LightMode(build);
    const std::shared_ptr<const FeatureClassParts> parts = PartsOf(build, featureClass, light);
    ComPtr<ICIMDisplayTableDefinition> displayTable;
    bool shareFieldInfo = false;
    if (!light) {
        displayTable = DisplayTableOf(definition);
        shareFieldInfo = SharesFieldInfo(fill.get(), *parts, displayTable.get());
        if (!shareFieldInfo)
            AttachOwnFieldInfo(made, *parts, displayTable.get(), FieldInfoRule::KeepRequired);
    }
    // The class's kept element was filled from it as a dataset; any other
    // element is filled here.
    ComPtr<IDataElement> element = CopyOfPartsElement(*parts);
    const bool copied = static_cast<bool>(element);
    ComPtr<IDataset> dataset;
    if (!copied) {
        dataset = QueryAs<IDataset>(featureClass);
        element = NewElement(*parts->elementClass);
    }
    if ((copied || dataset) && element) {
        ComPtr<IDataElementBuilder> builder = ElementBuilderOf(build);
        if (builder) {
            if (!copied) {
                ComPtr<IDEBrowseOptions> options = FeatureOptions(light);
                builder->FillDataElement(dataset.get(), options.get(), element.get());
            }
            if (!light) {
                CopyGeoProperties(builder.get(), layer, element.get());
                if (displayTable)
                    CopyKindProperties(builder.get(), 10, displayTable.get(), element.get());
            }
            OwnGeoCopies(element.get(), *parts);
        }
        // A copy of the kept element holds the class's path already.
        if (!copied || parts->path.view().empty())
            PutFeatureClassPaths(element.get(), mapLayer, parts->path);
    }
    // The value takes its members in one call where it can.
    if (fill) {
        BSTR taken = name.get();
        if (SUCCEEDED(fill->FillLayer(&taken, definition, shareFieldInfo ? parts->fieldInfo.get() : nullptr,
                                      element.get())) &&
            !taken) {
            (void)name.detach();
            faces.valueNamedAfterLayer = faces.dataset != nullptr;
            return S_OK;
        }
    }
    made->put_NameString(name.get());
    made->putref_LayerDefinition(definition);
    if (shareFieldInfo)
        AttachOwnFieldInfo(made, *parts, displayTable.get(), FieldInfoRule::KeepRequired);
    made->putref_DataElement(element.get());
    return S_OK;
}

HRESULT MakeCatalogLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                              ComPtr<IGPLayer>& value)
{
    RETURN_HR_IF_NULL(E_POINTER, layer);
    auto catalog = QueryAs<ICIMCatalogLayer>(DefinitionOf(layer).get());
    RETURN_HR_IF(E_FAIL, !QueryAs<IMELayer>(layer) || !catalog);
    const HRESULT status = MakeFeatureLayerValue(build, layer, valueClass, value);
    RETURN_IF_FAILED(status);
    BString name = NameOf(layer);
    value->put_NameString(name.get());
    if (LightMode(build))
        return status;
    std::vector<BString> paths;
    for (auto get : {&ICIMCatalogLayer::get_FirstSublayerPath, &ICIMCatalogLayer::get_SecondSublayerPath}) {
        BString path;
        if (SUCCEEDED((catalog.get()->*get)(path.put())) && !path.view().empty())
            paths.push_back(std::move(path));
    }
    AddPathChildren(build, layer, paths, value.get());
    return status;
}

HRESULT MakeSubtypeGroupLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                                   ComPtr<IGPLayer>& value)
{
    RETURN_HR_IF_NULL(E_POINTER, layer);
    auto subtypes = QueryAs<ICIMSubtypeGroupLayer>(layer);
    RETURN_HR_IF(E_FAIL, !QueryAs<IMELayer>(layer) || !subtypes);
    const HRESULT status = MakeFeatureLayerValue(build, layer, valueClass, value);
    RETURN_IF_FAILED(status);
    BString name = NameOf(layer);
    value->put_NameString(name.get());
    if (LightMode(build))
        return status;
    std::vector<BString> paths;
    ComPtr<IStringArray> list;
    LONG count = 0;
    if (SUCCEEDED(subtypes->get_SublayerPaths(list.put())) && list && SUCCEEDED(list->get_Count(&count)))
        for (LONG i = 0; i < count; ++i) {
            BString path;
            list->get_Element(i, path.put());
            paths.push_back(std::move(path));
        }
    if (!paths.empty())
        AddPathChildren(build, layer, paths, value.get());
    return status;
}

HRESULT MakeRasterCatalogLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                                    ComPtr<IGPLayer>& value)
{
    RETURN_HR_IF_NULL(E_POINTER, layer);
    RETURN_HR_IF_NULL(E_FAIL, QueryAs<ICIMRasterCatalogLayer>(layer));
    auto featureLayer = QueryAs<ICIMFeatureLayer>(layer);
    ComPtr<IUnknown> featureClass;
    if (featureLayer && FAILED(featureLayer->get_FeatureClass(featureClass.put())))
        featureClass.reset();
    RETURN_HR_IF_NULL(E_FAIL, featureClass);
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    const HRESULT status = HandOver(made.get(), value);
    BString name = NameOf(layer);
    made->put_NameString(name.get());
    // The field info in every mode, as the display table describes it.
    ComPtr<ICIMDisplayTableDefinition> displayTable = DisplayTableOf(DefinitionOf(layer).get());
    AttachFieldInfo(made.get(), *PartsOf(build, featureClass.get(), LightMode(build)), displayTable.get(),
                    FieldInfoRule::AsDescribed);
    ComPtr<IDEBrowseOptions> options = StandardOptions(LightMode(build));
    ComPtr<IDataElementBuilder> builder = ElementBuilderOf(build);
    ComPtr<IDataElement> element;
    if (builder)
        builder->CreateDataElement(featureClass.get(), options.get(), element.put());
    if (element) {
        CopyGeoProperties(builder.get(), layer, element.get());
        if (displayTable)
            CopyKindProperties(builder.get(), 10, displayTable.get(), element.get());
        BString path = CatalogPathOfDataset(build, QueryAs<IDataset>(featureClass.get()).get());
        PutCatalogPaths(element.get(), name.get(), path.get());
    }
    made->putref_DataElement(element.get());
    return status;
}

HRESULT MakeSceneServiceLayerValue(const LayerBuild& build, IUnknown* layer, const CLSID& valueClass,
                                   ComPtr<IGPLayer>& value)
{
    RETURN_HR_IF(E_FAIL, !QueryAs<IPointCloudSceneLayer>(layer) && !QueryAs<ISceneLayer>(layer));
    ComPtr<IGPLayer> made;
    RETURN_IF_FAILED(NewValue(valueClass, made));
    BString name = NameOf(layer);
    made->put_NameString(name.get());
    ComPtr<IUnknown> featureClass;
    ComPtr<ICIMDisplayTableDefinition> displayTable;
    if (auto sceneSource = QueryAs<IMESceneFeatureSource>(layer)) {
        ComPtr<ILayerDataSource> resolved;
        if (build.utilitiesImpl)
            build.utilitiesImpl->GetLayerValueDatasetEx(layer, resolved.put());
        ComPtr<IUnknown> source;
        sceneSource->get_FeatureSource(source.put());
        if (auto featureSource = QueryAs<ICIMFeatureSource>(source.get())) {
            ComPtr<IUnknown> table;
            featureSource->get_FeatureTable(table.put());
            if (!table) {
                featureSource->Open();
                featureSource->Refresh();
                featureSource->get_FeatureTable(table.put());
            }
            featureClass = ComPtr<IUnknown>(QueryAs<IFeatureClass>(table.get()).get());
        }
        displayTable = QueryAs<ICIMDisplayTableDefinition>(source.get());
    }
    RETURN_HR_IF(E_FAIL, IsRefused(featureClass.get()));
    const bool light = LightMode(build);
    const std::shared_ptr<const FeatureClassParts> parts = PartsOf(build, featureClass.get(), light);
    if (!light)
        AttachFieldInfo(made.get(), *parts, displayTable.get(), FieldInfoRule::KeepRequired);
    const BString& path = parts->path;
    ComPtr<IDataElement> element = NewElement(*parts->elementClass);
    auto dataset = QueryAs<IDataset>(featureClass.get());
    if (dataset && element) {
        ComPtr<IDEBrowseOptions> options = NewOptions();
        if (options && light) {
            options->put_ExpandLevel(0);
            options->put_RetrieveFullProperties(VARIANT_FALSE);
            options->put_RetrieveExtendedProperties(VARIANT_FALSE);
        } else if (options) {
            options->put_ExpandLevel(1);
            options->put_RetrieveFullProperties(VARIANT_TRUE);
        }
        ComPtr<IDataElementBuilder> builder = ElementBuilderOf(build);
        if (builder) {
            builder->FillDataElement(dataset.get(), options.get(), element.get());
            CopyGeoProperties(builder.get(), featureClass.get(), element.get());
            if (displayTable)
                CopyKindProperties(builder.get(), 10, displayTable.get(), element.get());
        }
        PutFeatureClassPaths(element.get(), QueryAs<IMELayer>(layer).get(), path);
    }
    made->putref_DataElement(element.get());
    return HandOver(made.get(), value);
}

} // namespace kavo
