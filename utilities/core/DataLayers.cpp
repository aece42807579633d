// The datasets behind layer and table values: the map members of the open
// project that the values show, the data their elements name, and the
// layer data types a caller works with.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMRepository.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IDETable.h"
#include "elemfound/TableElement.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "storefound/ITable.h"
#include "toolrunner/IGPTableView.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/ILayerKinds.h"
#include "veltraxis/RasterLayerInterfaces.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"

namespace kavo {
namespace {

// The map-member lookup's modes: which kinds of members a name may give.
constexpr LONG kLayersOnly = 1;
// The lookup only tests whether the mode differs from one of these two, so any other value, such
// as 0, tries the name as a layer first and then as a table.
constexpr LONG kTablesOnly = 2;

// The name by which a value's member is sought: its definition's name,
// else the value's text.
BString MemberNameOfValue(IGPValue* value, ICIMDefinition* definition)
{
    // An empty result tells the caller that there is nothing to search by. A definition name that
    // came back empty counts as no name, so the value's text is still tried.
    BString name;
    if (definition && SUCCEEDED(definition->get_Name(name.put())) && !name.empty())
        return name;
    name.reset();
    if (FAILED(value->GetAsText(name.put())))
        name.reset();
    return name;
}

// A data type's raster and surface kinds, for the layer data type flags.
bool IsRasterLayerType(IUnknown* type) { return static_cast<bool>(QueryAs<IGPRasterLayerType>(type)); }
bool IsSurfaceLayerType(IUnknown* type)
{
    return QueryAs<IGPTinLayerType>(type) || QueryAs<IGPTerrainLayerType>(type) ||
           QueryAs<IGPLasDatasetLayerType>(type);
}

} // namespace

// The layer face is asked first, so a value that answers both faces is read as a layer. A failed
// getter gives null, just as a value of neither kind does, and GetMapMemberOfValue then goes by
// the value's text alone.
ComPtr<ICIMDefinition> GPUtilities::DefinitionOfLayerOrTableView(IUnknown* value)
{
    ComPtr<ICIMDefinition> definition;
    if (auto layer = QueryAs<IGPLayer>(value)) {
        if (FAILED(layer->get_LayerDefinition(definition.put())))
            definition.reset();
    } else if (auto view = QueryAs<IGPTableView>(value)) {
        if (FAILED(view->get_TableDefinition(definition.put())))
            definition.reset();
    }
    return definition;
}

// Searches in two stages: the value's definition is matched against the project's maps, then its
// name is looked up in the ways the mode allows. S_FALSE with a null member means that nothing
// matched, while a failed HRESULT means that a step broke.
HRESULT GPUtilities::GetMapMemberOfValue(IUnknown* value, LONG mode, IDataset** member)
{
    CLEAR_OUT_OR_RETURN(member);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(UnpackGPValue(value, unpacked.put()));
        if (!unpacked)
            return S_FALSE;
        const ComPtr<ICIMDefinition> definition = DefinitionOfLayerOrTableView(unpacked.get());
        if (definition) {
            ComPtr<IUnknown> found;
            // A match by definition wins whatever the mode is, since the mode limits only the
            // search by name. Once a member is found here, the query for its IDataset face decides
            // the result and the name is not tried.
            if (SUCCEEDED(GetCIMDefsOfMaps(definition.get(), found.put())) && found)
                return QueryTo<IDataset>(found, member);
        }
        BString name = MemberNameOfValue(unpacked.get(), definition.get());
        if (name.empty())
            return S_FALSE;
        if (mode != kTablesOnly) {
            // A failure here ends the search. Only a success that leaves the member null goes on
            // to the table lookup, and then only when the mode is not kLayersOnly.
            RETURN_IF_FAILED(GetMapMemberFromPath(name.get(), member));
            if (*member)
                return S_OK;
        }
        if (mode != kLayersOnly) {
            RETURN_IF_FAILED(AddStandaloneTable(name.get(), member));
            if (*member)
                return S_OK;
        }
        return S_FALSE;
    });
}

// Turns the lookup's three outcomes into two for its callers: a dataset or a failure.
HRESULT GPUtilities::GetDatasetOfValueInMode(IUnknown* value, LONG mode, IDataset** dataset)
{
    RETURN_HR_IF(E_POINTER, !value || !dataset);
    *dataset = nullptr;
    ComPtr<IGPValue> unpacked;
    (void)UnpackGPValue(value, unpacked.put());
    RETURN_HR_IF(E_FAIL, !unpacked);
    ComPtr<IDataset> member;
    const HRESULT lookup = GetMapMemberOfValue(unpacked.get(), mode, member.put());
    // S_FALSE is a success code, so a search without a match would pass a SUCCEEDED test; it
    // becomes E_FAIL here. A real failure, such as one from the layer path lookup, is passed on
    // unchanged.
    if (!member)
        return FAILED(lookup) ? lookup : E_FAIL;
    return QueryTo<IDataset>(member, dataset);
}

HRESULT GPUtilities::GetDatasetFromValue(IUnknown* value, IDataset** dataset)
{
    return GetDatasetOfValueInMode(value, kLayersOnly, dataset);
}

// Differs from GetDatasetFromValue only in how the name is looked up. A value whose definition is
// found in the maps gives the same member through both.
HRESULT GPUtilities::GetDatasetOfTableView(IUnknown* value, IDataset** dataset)
{
    return GetDatasetOfValueInMode(value, kTablesOnly, dataset);
}

HRESULT GPUtilities::GetDatasetOfLayer(IUnknown* value, IUnknown** dataset)
{
    CLEAR_OUT_OR_RETURN(dataset);
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackGPValue(value, unpacked.put()));
    ComPtr<IDataset> found;
    // Stays E_FAIL for a value that is neither a layer nor a table view, so the query at the end
    // runs only after one of the lookups has succeeded.
    HRESULT status = E_FAIL;
    if (QueryAs<IGPLayer>(unpacked.get()))
        status = GetDatasetFromValue(unpacked.get(), found.put());
    else if (QueryAs<IGPTableView>(unpacked.get()))
        status = GetDatasetOfTableView(unpacked.get(), found.put());
    RETURN_IF_FAILED(status);
    return QueryTo<IUnknown>(found, dataset);
}

HRESULT GPUtilities::GetDatasetFromLayerValue(IUnknown* repository, IUnknown* member, IDataset** dataset)
{
    RETURN_HR_IF(E_POINTER, !member || !dataset);
    *dataset = nullptr;
    // A layer, a standalone table, or an object that is no definition at all answers for its own
    // dataset. Only a pure definition needs the search below.
    if (QueryAs<IMELayer>(member) || QueryAs<IMEStandaloneTable>(member) || !QueryAs<ICIMDefinition>(member))
        return member->QueryInterface(IDataset::iid, reinterpret_cast<void**>(dataset));
    // A definition: the project's member over it, else the member the
    // repository (the given one, else the current one) makes of it, else
    // the definition itself.
    ComPtr<IUnknown> found;
    if (SUCCEEDED(GetCIMDefsOfMaps(member, found.put())) && found)
        return QueryTo<IDataset>(found, dataset);
    // A given repository takes the place of the current one even if it lacks the ICIMRepository
    // face; the current one is not tried after it. Once a repository is held, its status is the
    // answer, and the definition's own face is asked only when none is.
    auto held = QueryAs<ICIMRepository>(repository ? repository : state_.currentRepository.get());
    if (held) {
        ComPtr<IUnknown> made;
        const HRESULT status = held->GetMapMember(member, made.put());
        if (made)
            (void)QueryTo<IDataset>(made, dataset);
        return status;
    }
    return member->QueryInterface(IDataset::iid, reinterpret_cast<void**>(dataset));
}

HRESULT GPUtilities::GetDatasetOfLayerValue(IUnknown* value, IUnknown** dataset)
{
    RETURN_HR_IF(E_POINTER, !value || !dataset);
    *dataset = nullptr;
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackGPValue(value, unpacked.put()));
    RETURN_HR_IF(E_FAIL, !unpacked);
    ComPtr<IDataset> found;
    HRESULT status = E_FAIL;
    if (QueryAs<IGPLayer>(unpacked.get())) {
        status = GetDatasetFromValue(unpacked.get(), found.put());
    } else if (QueryAs<IDELayer>(unpacked.get())) {
        // A layer element is not looked up among the map members: its text is taken as a path and
        // opened.
        BString text;
        RETURN_IF_FAILED(unpacked->GetAsText(text.put()));
        status = OpenDatasetFromPath(text.get(), found.put());
    }
    if (!found)
        return status;
    // No current map definition or service binds the dataset here, so it
    // is handed out as it was found.
    return QueryTo<IUnknown>(found, dataset);
}

HRESULT GPUtilities::GetDatasetOfLayerOrTable(IUnknown* value, IDataset** dataset)
{
    RETURN_HR_IF(E_POINTER, !value || !dataset);
    *dataset = nullptr;
    ComPtr<IGPValue> unpacked;
    const HRESULT unpacking = UnpackGPValue(value, unpacked.put());
    RETURN_IF_FAILED(unpacking);
    RETURN_HR_IF(E_FAIL, !unpacked);
    ComPtr<IDataset> found;
    (void)GetDatasetOfTableView(unpacked.get(), found.put());
    // The table lookup's own failure is dropped, so a value without a match returns the
    // unpacking's success code with a null dataset. Callers have to test the pointer as well as
    // the HRESULT.
    return found ? QueryTo<IDataset>(found, dataset) : unpacking;
}

// A table element is returned as itself; any other value is first reduced to a layer. When no
// layer or table comes of it, the result stays null under the unpacking's success code, so callers
// must check the pointer.
HRESULT GPUtilities::GetLayerValueDataset(IUnknown* value, VARIANT_BOOL wantTable, IUnknown** result)
{
    CLEAR_OUT_OR_RETURN(result);
    RETURN_HR_IF(E_FAIL, !value);
    ComPtr<IGPValue> unpacked;
    const HRESULT unpacking = UnpackGPValue(value, unpacked.put());
    RETURN_IF_FAILED(unpacking);
    RETURN_HR_IF(E_FAIL, !unpacked);
    return Boundary([&]() -> HRESULT {
        if (QueryAs<IDETable>(unpacked.get()))
            return QueryTo<IUnknown>(unpacked, result) == S_OK ? unpacking : E_FAIL;
        ComPtr<IGPLayer> layer;
        // The element face is asked before the layer face. If the element fails to give its layer,
        // the value is not asked again as a layer.
        if (auto holder = QueryAs<IDELayer>(unpacked.get())) {
            if (FAILED(holder->get_Layer(layer.put())))
                layer.reset();
        } else {
            layer = QueryAs<IGPLayer>(unpacked.get());
        }
        if (!layer)
            return unpacking;
        // The table of the map member the layer's name names, when asked
        // for; else the table element of the layer's data.
        if (wantTable != VARIANT_FALSE) {
            BString name;
            ComPtr<IDataset> member;
            ComPtr<IUnknown> table;
            // Each step may fail without ending the call: the table then stays null and the
            // layer's data element is used instead.
            if (SUCCEEDED(layer->get_NameString(name.put())) && SUCCEEDED(GetMapMemberFromPath(name.get(), member.put())))
                if (auto features = QueryAs<ICIMFeatureLayer>(member.get()))
                    if (FAILED(features->get_FeatureClass(table.put())))
                        table.reset();
            // The ITable query is only a test. What goes out is the feature class pointer itself,
            // and detach hands its reference to the caller.
            if (QueryAs<ITable>(table.get())) {
                *result = table.detach();
                return unpacking;
            }
        }
        ComPtr<IDataElement> element;
        if (SUCCEEDED(layer->get_DataElement(element.put())) && QueryAs<IDETable>(element.get()))
            *result = QueryAs<IUnknown>(element.get()).detach();
        return unpacking;
    });
}

HRESULT GPUtilities::GetLayerFileOfValue(IUnknown* value, IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    ComPtr<IGPValue> unpacked;
    const HRESULT unpacking = UnpackGPValue(value, unpacked.put());
    RETURN_IF_FAILED(unpacking);
    return Boundary([&]() -> HRESULT {
        if (auto element = QueryAs<IDataElement>(unpacked.get())) {
            // The data its full name opens, else the dataset of its path.
            ComPtr<IName> name;
            ComPtr<IUnknown> opened;
            // The versioning parameters are set before the opened object is handed out, and their
            // result does not affect the call. A missing name or a failed open falls through to
            // the catalog path.
            if (auto impl = QueryAs<IDataElementImpl>(element.get()))
                if (SUCCEEDED(impl->get_FullName(name.put())) && name && SUCCEEDED(name->Open(opened.put())) && opened) {
                    (void)SetWorkspaceVersioningParameters(opened.get());
                    *object = opened.detach();
                    return unpacking;
                }
            BString path;
            RETURN_IF_FAILED(element->get_CatalogPath(path.put()));
            ComPtr<IDataset> dataset;
            if (FAILED(OpenDatasetFromPath(path.get(), dataset.put())) || !dataset) {
                // A table the data element utilities do not open: the data
                // access stand-in's table of the path.
                ComPtr<ITable> table;
                // This is the last attempt, so its failure is the one reported; the failure of the
                // dataset open before it is dropped.
                RETURN_IF_FAILED(OpenTableOfPath(path.get(), table.put()));
                return QueryTo<IUnknown>(table, object);
            }
            return QueryTo<IUnknown>(dataset, object);
        }
        ComPtr<IDataset> dataset;
        if (QueryAs<IGPLayer>(unpacked.get()))
            RETURN_IF_FAILED(GetDatasetFromValue(unpacked.get(), dataset.put()));
        else if (QueryAs<IGPTableView>(unpacked.get()))
            RETURN_IF_FAILED(GetDatasetOfTableView(unpacked.get(), dataset.put()));
        return dataset ? QueryTo<IUnknown>(dataset, object) : unpacking;
    });
}

HRESULT GPUtilities::GetInternalMapDefinition(IUnknown** definition)
{
    CLEAR_OUT_OR_RETURN(definition);
    // Built on first use and kept in the shared state, so later calls give out the same map.
    // Success of the build is judged by whether the field is filled.
    if (!state_.internalMap)
        BuildInternalMap();
    RETURN_HR_IF(E_FAIL, !state_.internalMap);
    return state_.internalMap.copy_to(definition);
}

// Sets two flags from the caller's data type, and raster data implies layer data. Null allows
// both. A composite of one TIN layer type and one unrelated type gives layerData true and
// rasterLayerData false; adding a raster layer type makes both true.
HRESULT GPUtilities::GetLayerDataTypes(IUnknown* dataType)
{
    // Holds a reference to the last type given, and null clears it. The flags below are worked out
    // anew even when the type is unchanged.
    if (!IsSameObject(options_.layerDataTypeCache.get(), dataType))
        options_.layerDataTypeCache = ComPtr<IUnknown>(dataType);
    options_.layerData = true;
    options_.rasterLayerData = true;
    if (!dataType)
        return S_OK;
    if (auto composite = QueryAs<IGPCompositeDataType>(dataType)) {
        LONG count = 0;
        // A composite that cannot tell its count is treated as empty, which turns both flags off.
        if (FAILED(composite->get_Count(&count)))
            count = 0;
        bool raster = false;
        bool surface = false;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPDataType> member;
            if (FAILED(composite->get_DataType(i, member.put())) || !member)
                continue;
            if (IsRasterLayerType(member.get()))
                raster = true;
            else if (IsSurfaceLayerType(member.get()))
                surface = true;
        }
        options_.rasterLayerData = raster;
        options_.layerData = raster || surface;
        return S_OK;
    }
    // A type standing alone also counts as raster by its raster kind face, which is not asked of a
    // composite's members.
    const bool raster = IsRasterLayerType(dataType) || QueryAs<IGPRasterKindType>(dataType);
    options_.rasterLayerData = raster;
    options_.layerData = raster || IsSurfaceLayerType(dataType);
    return S_OK;
}

} // namespace kavo
