// Map members and their values: environments by name, values, datasets and
// definitions registered with map members, the layer values of the
// registered or context map's members, the members of the context map, and
// the small services beside them (UNC shares, field descriptions).
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/files.h"
#include "dataelements/CatalogPaths.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LayerDocument.h"
#include "docmodel/Repository.h"
#include "docmodel/ServiceConnections.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "layers/LayerKinds.h"
#include "oxbase/BString.h"
#include "oxbase/CategoryMgr.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "recordwork/SelectionService.h"
#include "server/Enumerators.h"
#include "server/StringTable.h"
#include "storefound/IFIDSet.h"
#include "storefound/ISelectionSet.h"
#include "storefound/ITable.h"
#include "storefound/WorkspaceVersioning.h"
#include "toolrunner/GPFunctionBase.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/LayerConnections.h"
#include "utilities/core/UtilitiesHelpers.h"
#include "veltraxis/EnumInterfaces.h"
#include "veltraxis/ICompositeLayerKinds.h"
#include "veltraxis/IGPCIMRepository.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/IGPLayerSupport.h"
#include "veltraxis/ILayerKinds.h"
#include "viewfound/ElevationSurfaces.h"
#include "viewfound/KMLUtil.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"
#include "viewfound/StaticFunctions.h"
#include "viewfound/Tavrin.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace kavo {
namespace {

// The map member value of a registration: the source's own identifier set
// when it carries one, else the one made for the dataset.
HRESULT SelectionOfRegistration(GPUtilities& utilities, IUnknown* dataset, IUnknown* source, ComPtr<IFIDSet>& fidSet)
{
    // A given source decides alone: when it carries no identifier set the result is null with
    // S_OK, and the dataset is not asked in its place.
    if (source) {
        fidSet = QueryAs<IFIDSet>(source);
        return S_OK;
    }
    return utilities.MakeLayerValueWithSelection(dataset, fidSet.put());
}

// The kinds of elevation source layers: a connection's that tells none,
// and an image service's.
constexpr LONG kDatasetKindOfConnection = 1;
constexpr LONG kImageServiceKind = 12;

// The layer id of the layers a KML layer's file is split into.
constexpr LONG kKMLSublayerId = -100;

// Appends the layer as a value, the list keeping the reference.
HRESULT AppendValue(BaseArray<IGPValue*>& values, IGPLayer* layer)
{
    // The array holds plain pointers, so the reference is passed to it only after Add has
    // succeeded. If Add fails, the smart pointer still owns the value and releases it. A layer
    // without a value face adds nothing and is no error.
    auto value = QueryAs<IGPValue>(layer);
    RETURN_HR_IF_NULL(S_OK, value);
    RETURN_HR_IF(E_OUTOFMEMORY, !values.Add(value.get()));
    (void)value.detach();
    return S_OK;
}

// A layer or table view value's selection renewed from its map member: a
// value of no map member (id -1) that holds an identifier set keeps it;
// any other first gets an empty set, then its member's selection.
template <class View>
HRESULT RefreshSelectionOf(GPUtilities& utilities, View* view)
{
    ComPtr<IFIDSet> held;
    // The id starts at -1, so a view whose id cannot be read counts as belonging to no map member.
    LONG id = -1;
    (void)view->get_FIDSet(held.put());
    (void)view->get_LayerID(&id);
    if (id == -1 && held)
        return S_FALSE;
    ComPtr<IFIDSet> empty;
    // The empty set goes in first, so a view whose member gives no selection ends with an empty
    // set and not with the old one.
    RETURN_IF_FAILED(OxCreateInstance(CLSID_FIDSet, empty));
    RETURN_IF_FAILED(view->putref_FIDSet(empty.get()));
    ComPtr<IFIDSet> selection;
    if (SUCCEEDED(utilities.MakeLayerValueWithSelection(view, selection.put())) && selection)
        RETURN_IF_FAILED(view->putref_FIDSet(selection.get()));
    // S_FALSE is the answer whether or not a selection was found. Only a failure to create or
    // store a set gives another status.
    return S_FALSE;
}

// The document-model path of a map layer's or standalone table's
// definition; empty for anything else.
std::wstring MapMemberPath(IUnknown* member)
{
    ComPtr<ICIMDefinition> definition;
    // A layer gives its definition in the needed type, while a standalone table gives a plain
    // object that still has to be asked for it.
    if (auto layer = QueryAs<IMELayer>(member)) {
        (void)layer->get_Definition(definition.put());
    } else if (auto table = QueryAs<IMEStandaloneTable>(member)) {
        ComPtr<IUnknown> object;
        (void)table->get_Definition(object.put());
        definition = QueryAs<ICIMDefinition>(object.get());
    }
    BString path;
    if (definition)
        (void)definition->get_URI(path.put());
    return path.str();
}

// Makes paths written with either separator comparable: "maps\roads" becomes "maps/roads".
// RefreshMapMemberRegistration uses the result for comparison only and does not store it.
std::wstring WithSlashes(std::wstring_view path)
{
    std::wstring text(path);
    for (wchar_t& c : text)
        if (c == L'\\')
            c = L'/';
    return text;
}

// The kind of data source whose layers give no map member values.
constexpr LONG kLayerSourceKind2 = 2;

// The table holder a layer face gives as its data source; none when it
// gives nothing or no holder.
template <class Face>
ComPtr<IStandaloneTable> LayerDataSourceOf(Face* face, HRESULT (Face::*give)(IUnknown**))
{
    // The getter is passed in as a member pointer, so the layer faces, which name their getters
    // differently, share one body. A failed call and a source that is no table holder both give
    // null.
    ComPtr<IUnknown> source;
    if (FAILED((face->*give)(source.put())))
        return {};
    return QueryAs<IStandaloneTable>(source.get());
}

// Adds the text to the list when there is a list.
HRESULT AddText(IStringArray* list, std::wstring_view text)
{
    // A missing list counts as success, so callers can leave out lists they do not want without a
    // test at each place.
    return list ? list->Add(BString(text).get()) : S_OK;
}

// Declared ahead because CollectContextMapMembers calls it, while its body stands further down
// beside the elevation helpers it needs.
HRESULT AddElevationSourceLayers(GPUtilities& utilities, ICIMRepository* repository, IUnknown* map, IArray* members,
                                 IStringArray* contexts, std::wstring_view context);

} // namespace

HRESULT GPUtilities::FindEnvironment(IArray* environments, BSTR name, IGPEnvironment** environment)
{
    RETURN_HR_IF(E_POINTER, !environments || !environment);
    *environment = nullptr;
    LONG count = 0;
    RETURN_IF_FAILED(environments->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        // An element that cannot be read is passed over, so it does not hide a match that comes
        // later in the array.
        if (FAILED(environments->get_Element(i, element.put())))
            continue;
        auto candidate = QueryAs<IGPEnvironment>(element.get());
        BString candidateName;
        // Names are compared without case and the first match wins. When none matches the result
        // is S_FALSE with a null environment.
        if (candidate && SUCCEEDED(candidate->get_Name(candidateName.put())) &&
            EqualsNoCase(candidateName.view(), BstrView(name))) {
            *environment = candidate.detach();
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT GPUtilities::RegisterMapMemberOfValue(IUnknown* value)
{
    // The status of the look-up is dropped on purpose: a value without a selection is still
    // registered, with a null set.
    ComPtr<IFIDSet> fidSet;
    (void)MakeLayerValueWithSelection(value, fidSet.put());
    return RegisterMapMember(value, fidSet.get());
}

HRESULT GPUtilities::RegisterMapMemberOfValue2(IUnknown* value) { return RegisterMapMemberOfValue(value); }

HRESULT GPUtilities::RegisterMapMemberOfDataset(IUnknown* dataset, IUnknown* source, VARIANT_BOOL)
{
    ComPtr<IFIDSet> fidSet;
    (void)SelectionOfRegistration(*this, dataset, source, fidSet);
    // The dataset face is asked before the definition face, so an object that has both is
    // registered as a dataset. One that has neither gives E_FAIL.
    if (QueryAs<IDataset>(dataset))
        return RegisterMapMember(dataset, fidSet.get());
    if (QueryAs<ICIMDefinition>(dataset))
        return RegisterCIMDefinition(dataset, fidSet.get(), nullptr);
    return E_FAIL;
}

HRESULT GPUtilities::RegisterMapMemberOfDataset2(IUnknown* dataset, IUnknown* source, VARIANT_BOOL flag)
{
    return RegisterMapMemberOfDataset(dataset, source, flag);
}

HRESULT GPUtilities::HasDefinitionSet(IUnknown* value, VARIANT_BOOL* hasSet)
{
    RETURN_HR_IF(E_POINTER, !value || !hasSet);
    *hasSet = VARIANT_FALSE;
    // The selection set is fetched only to see whether there is one. A failed look-up reads as
    // false with S_OK, not as an error.
    ComPtr<ISelectionSet> selection;
    if (SUCCEEDED(GetSelectionSet(value, nullptr, selection.put())) && selection)
        *hasSet = VARIANT_TRUE;
    return S_OK;
}

HRESULT GPUtilities::RefreshLayerSelection(IUnknown* value, VARIANT_BOOL apply)
{
    RETURN_HR_IF_NULL(E_POINTER, value);
    // With apply set, the work goes to GetSelectionOfLayerValue whatever the option says. Option
    // flag 8 guards only the path below, which renews the set held by the value itself.
    if (apply != VARIANT_FALSE)
        return GetSelectionOfLayerValue(value, nullptr);
    if (!options_.optionFlag8)
        return S_FALSE;
    if (auto layer = QueryAs<IGPLayer>(value))
        return RefreshSelectionOf(*this, layer.get());
    if (auto view = QueryAs<IGPTableView>(value))
        return RefreshSelectionOf(*this, view.get());
    return S_FALSE;
}

HRESULT GPUtilities::RefreshMapMemberRegistration(IUnknown* object)
{
    RETURN_HR_IF_NULL(E_POINTER, object);
    const auto layer = QueryAs<IGPLayer>(object);
    const auto view = QueryAs<IGPTableView>(object);
    if (layer || view) {
        // The held identifier set is dropped before the refresh, so the selection is taken anew
        // and the old set cannot be kept. The refresh is asked for with apply true, which bypasses
        // option flag 8.
        if (layer)
            (void)layer->putref_FIDSet(nullptr);
        else
            (void)view->putref_FIDSet(nullptr);
        return RefreshLayerSelection(object, VARIANT_TRUE);
    }
    if (!QueryAs<IMELayer>(object) && !QueryAs<IMEStandaloneTable>(object))
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        MapMemberRecord* found = nullptr;
        const std::wstring path = MapMemberPath(object);
        // A member with no path or no record is not registered here, so its refresh goes through
        // the selection service, which needs a definition to find it.
        if (path.empty() || FAILED(FindMapMemberRecord(path, &found)) || !found) {
            ComPtr<ICIMDefinition> definition;
            if (FAILED(GetMapMemberDefinition(object, definition.put())) || !definition)
                return S_FALSE;
            return RefreshThroughSelectionService(definition.get());
        }
        // The display name and the path of the found record together identify the other records
        // that stand for the same member.
        BString foundText;
        (void)GetDatasetDisplayName(found->definition.get(), foundText.put());
        const std::wstring foundPath = WithSlashes(found->path.view());
        for (MapMemberRecord* record : state_.records) {
            // The found record, and records that already share its member object, need no change.
            if (record == found || record->member.get() == found->member.get())
                continue;
            BString text;
            (void)GetDatasetDisplayName(record->definition.get(), text.put());
            // Both the display name and the path must agree, without case and with either
            // separator: "maps\Roads" and "maps/roads" are one path. Such a record is switched to
            // the found record's member object, so both refer to one object.
            if (EqualsNoCase(text.view(), foundText.view()) && EqualsNoCase(WithSlashes(record->path.view()), foundPath))
                record->member = found->member;
        }
        return S_OK;
    });
}

HRESULT GPUtilities::MakeElevationSurfaceLayerValue(std::wstring_view path, BSTR name, IUnknown* connection,
                                                    IGPElevationSurfaceLayer** layer)
{
    // Without a connection the result is S_FALSE, and layer is not written at all. Callers
    // therefore start with a null pointer and test that, not the status.
    if (!connection || !layer)
        return S_FALSE;
    *layer = nullptr;
    return Boundary([&]() -> HRESULT {
        // The kind is settled in steps, each overriding the one before: 1 to begin with, then the
        // type the connection tells, then the type of the dataset it opens.
        LONG kind = kDatasetKindOfConnection;
        ComPtr<IDataElement> element;
        if (auto standard = QueryAs<IStandardDataConnection>(connection)) {
            // A connection that tells no dataset type (S_FALSE) keeps kind 1.
            LONG type = 0;
            if (standard->get_DatasetType(&type) == S_OK)
                kind = type;
            // Opening is allowed to fail. The layer is then made from the connection alone, with
            // the kind known so far and a null data element.
            ComPtr<IUnknown> opened;
            if (auto data = QueryAs<ICIMDataConnection>(connection))
                (void)Tavrin::GetDatasetFromDataConnection(data.get(), opened.put());
            if (auto dataset = QueryAs<IDataset>(opened.get())) {
                // The opened dataset's own type wins over what the connection told. If it cannot
                // be read, the earlier kind stands.
                if (SUCCEEDED(dataset->get_Type(&type)))
                    kind = type;
                ComPtr<IName> fullName;
                if (SUCCEEDED(dataset->get_FullName(fullName.put())) && fullName)
                    (void)GetDataElementFromName(fullName.get(), element.put());
            }
        } else if (auto service = QueryAs<ICIMRudServiceConnection>(connection);
                   service && options_.imageServiceElevation) {
            BString type;
            // Only image services make an elevation layer. Another service type ends with S_OK and
            // a null layer, so success alone does not mean that a layer was made.
            if (FAILED(service->get_ServiceType(type.put())) || !EqualsNoCase(type.view(), L"ImageServer"))
                return S_OK;
            // An image service's data element would be made by its opener,
            // which reaches no service from here: the layer has none.
            kind = kImageServiceKind;
        } else {
            return S_OK;
        }
        // The layer is filled in while still held locally and handed out only at the end, so a
        // failing setter releases it and the caller never sees a half-filled one.
        ComPtr<IGPElevationSurfaceLayer> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPElevationSurfaceLayer, made));
        RETURN_HR_IF_NULL(E_FAIL, made);
        RETURN_IF_FAILED(made->put_SurfaceType(kind));
        auto value = made.query<IGPLayer>();
        RETURN_HR_IF_NULL(E_FAIL, value);
        RETURN_IF_FAILED(value->putref_DataElement(element.get()));
        RETURN_IF_FAILED(value->putref_LayerDataConnection(connection));
        RETURN_IF_FAILED(value->put_NameString(BString(path).get()));
        RETURN_IF_FAILED(value->put_DisplayName(name));
        *layer = made.detach();
        return S_OK;
    });
}

HRESULT GPUtilities::UNCShareExists(BSTR path, VARIANT_BOOL* exists)
{
    RETURN_IF_NULL_OUT(exists);
    *exists = VARIANT_TRUE;
    return Boundary([&]() -> HRESULT {
        // The path is copied and its slashes turned first, so "//srv/data" is recognised as a
        // network path like "\\srv\data".
        std::wstring text(BstrView(path));
        for (wchar_t& c : text)
            if (c == L'/')
                c = L'\\';
        // A path that is not a network path has no share to look for and counts as existing. From
        // here on the answer is false until the share is found.
        if (!text.starts_with(L"\\\\"))
            return S_OK;
        *exists = VARIANT_FALSE;
        // The long form "\\?\UNC\" is 8 characters, the plain "\\" is 2. After either,
        // "\\?\UNC\srv\data\x" and "\\srv\data\x" both leave "srv\data\x".
        const std::size_t skip = text.starts_with(L"\\\\?\\UNC\\") ? 8 : 2;
        const std::wstring_view rest = std::wstring_view(text).substr(skip);
        const std::size_t cut = rest.find(L'\\');
        // A server name with no separator after it names no share, so the answer stays false.
        if (cut == std::wstring_view::npos)
            return S_OK;
        const std::wstring_view server = rest.substr(0, cut);
        std::wstring_view share = rest.substr(cut + 1);
        // Without a further separator find gives npos, and substr then keeps the whole rest. For
        // "srv\data\x" the share is "data".
        share = share.substr(0, share.find(L'\\'));
        // The platform answers no network path, so no share is probed.
        const std::wstring named = L"\\\\" + std::wstring(server) + L"\\" + std::wstring(share);
        // Only the server and share are asked for, "\\srv\data" in the example. A missing folder
        // or file below the share therefore does not make the answer false.
        if (GetFileAttributesW(named.c_str()) != INVALID_FILE_ATTRIBUTES)
            *exists = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT GPUtilities::SyncFieldDescriptions(IUnknown* object)
{
    RETURN_HR_IF_NULL(E_POINTER, object);
    return GPFunctionBase::SyncFieldDescriptions(object);
}

bool GPUtilities::IsLayerSourceKind2(IUnknown* definition)
{
    // Null answers true, which makes the walks in GetMapMemberValues pass the member over.
    if (!definition)
        return true;
    // The data source behind the definition: the definition itself as a
    // table holder, unless it names its source; else the source one of its
    // layer faces gives.
    ComPtr<IStandaloneTable> source;
    // A definition with this face is asked for its source and is not taken as the table holder
    // itself. If it gives none, the faces below are still tried.
    if (auto named = QueryAs<ICIMSourceKindLayer>(definition))
        source = LayerDataSourceOf(named.get(), &ICIMSourceKindLayer::get_LayerSource);
    else
        source = QueryAs<IStandaloneTable>(definition);
    // Each further face is asked only while no holder has been found, so the order of these blocks
    // sets which source counts.
    if (!source)
        if (auto feature = QueryAs<ICIMFeatureLayerDefinition>(definition))
            source = LayerDataSourceOf(feature.get(), &ICIMFeatureLayerDefinition::get_FeatureLayerSource);
    if (!source)
        if (auto raster = QueryAs<IRasterAttributeSource>(definition))
            source = LayerDataSourceOf(raster.get(), &IRasterAttributeSource::get_RasterLayerSource);
    if (!source)
        if (auto scene = QueryAs<IMESceneFeatureSource>(definition)) {
            ComPtr<IUnknown> held;
            if (SUCCEEDED(scene->get_FeatureSource(held.put())))
                source = QueryAs<IStandaloneTable>(held.get());
        }
    LONG kind = 0;
    // No source, or a kind that cannot be read, gives false, so a member with an unknown source is
    // kept and not dropped.
    return source && SUCCEEDED(source->get_SourceKind(&kind)) && kind == kLayerSourceKind2;
}

HRESULT GPUtilities::AddMapMemberValue(BaseArray<IGPValue*>& values, IUnknown* member, BSTR mapName, BSTR layerName,
                                       LONG layerId)
{
    // A member that is already a layer value is used as it stands, as are the elevation source
    // layers that CollectContextMapMembers gathers. Only other members go through the data type
    // factories.
    ComPtr<IGPLayer> layer = QueryAs<IGPLayer>(member);
    if (!layer) {
        // A member no factory makes a value of adds nothing; the walk goes on.
        if (FAILED(MakeLayerValueOfMapMember(member, mapName, layerName, layerId, -1, layer.put())) || !layer)
            return S_OK;
    }
    // The layer is appended before its sublayers, so in the result a KML layer comes directly
    // before the parts split from it.
    RETURN_IF_FAILED(AppendValue(values, layer.get()));
    return QueryAs<IGPKMLLayer>(layer.get()) ? AddKMLSublayers(values, layer.get()) : S_OK;
}

// A KML layer's file split by geometry: a feature layer value for each
// kind the file holds, named after the layer's name string and the kind.
HRESULT GPUtilities::AddKMLSublayers(BaseArray<IGPValue*>& values, IGPLayer* layer)
{
    BString mapName, nameString;
    ComPtr<IUnknown> connection;
    (void)layer->get_MapName(mapName.put());
    (void)layer->get_NameString(nameString.put());
    (void)layer->get_LayerDataConnection(connection.put());
    auto dataConnection = QueryAs<ICIMDataConnection>(connection.get());
    ComPtr<IUnknown> file;
    // A layer without a connection or a readable file keeps its own value and gets no sublayers.
    // That is a success, so the walk over the other members goes on.
    if (!dataConnection || FAILED(KMLUtil::GetKMLFile(dataConnection.get(), 2, 0, -1, file.put())))
        return S_OK;
    auto counts = QueryAs<IKMLFeatureCounts>(file.get());
    RETURN_HR_IF_NULL(S_OK, counts);
    using CountOf = HRESULT (IKMLFeatureCounts::*)(LONG*);
    // Pairs the method that counts a geometry kind with the last part of the sublayer's name. One
    // loop then serves every kind, in the order of the table.
    struct Sublayer {
        CountOf count;
        const wchar_t* name;
    };
    static constexpr Sublayer kSublayers[] = {
        {&IKMLFeatureCounts::get_PointCount, L"Points"},
        {&IKMLFeatureCounts::get_PolylineCount, L"Polylines"},
        {&IKMLFeatureCounts::get_PolygonCount, L"Polygons"},
        {&IKMLFeatureCounts::get_MultipatchCount, L"Multipatches"},
    };
    for (const Sublayer& sublayer : kSublayers) {
        LONG count = 0;
        // A kind that the file does not hold, or whose count cannot be read, gets no sublayer.
        if (FAILED((counts.get()->*sublayer.count)(&count)) || count <= 0)
            continue;
        ComPtr<IGPLayer> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPFeatureLayer, made));
        RETURN_HR_IF_NULL(E_FAIL, made);
        RETURN_IF_FAILED(made->put_MapName(mapName.get()));
        // A layer with the name string "Trips" and a file of points and polygons gives
        // "Trips\Points" and "Trips\Polygons", both with the map name of the parent layer.
        RETURN_IF_FAILED(made->put_NameString(
            BString(std::wstring(nameString.view()) + L"\\" + sublayer.name).get()));
        RETURN_IF_FAILED(made->put_LayerID(kKMLSublayerId));
        RETURN_IF_FAILED(AppendValue(values, made.get()));
    }
    return S_OK;
}

HRESULT GPUtilities::GetMapMemberValues(VARIANT_BOOL flag, IEnumGPValue** values)
{
    CLEAR_OUT_OR_RETURN(values);
    return Boundary([&]() -> HRESULT {
        // Values come from one of two sources: the registered records when the current repository
        // has the IGPCIMRepository face, else the members of the context map. Both end in
        // AddMapMemberValue and fill the same list.
        BaseArray<IGPValue*> collected;
        // The list holds plain references that AppendValue handed over. This releases them on
        // every way out, including the early returns on an error, and after the enumerator has
        // been created.
        struct ReleaseOnExit {
            BaseArray<IGPValue*>& list;
            ~ReleaseOnExit() { list.ReleaseAndRemoveAll(); }
        } release{collected};

        if (QueryAs<IGPCIMRepository>(state_.currentRepository.get())) {
            // A flag other than VARIANT_FALSE lets this loop run zero times, so with such a
            // repository the method then returns S_OK and no enumerator.
            for (int i = 0; flag == VARIANT_FALSE && i < state_.records.GetCount(); ++i) {
                const MapMemberRecord& record = *state_.records[i];
                auto mapLayer = QueryAs<IMELayer>(record.member.get());
                // Records whose member is no map layer, standalone tables for example, give no
                // value here.
                if (!mapLayer || IsLayerSourceKind2(record.definition.get()))
                    continue;
                // The record's name goes in as the map name, its key as the layer name and its
                // number as the layer id.
                RETURN_IF_FAILED(AddMapMemberValue(collected, record.member.get(), BString(record.name.view()).get(),
                                                   BString(record.key.view()).get(), record.number));
            }
        } else {
            ComPtr<IArray> members;
            ComPtr<IStringArray> contexts, paths;
            RETURN_IF_FAILED(CollectContextMapMembers(members.put(), contexts.put(), paths.put()));
            // The walk runs with the caller's option flag 4, which it may
            // change: the caller's setting is put back afterwards.
            const VARIANT_BOOL optionFlag4 = options_.optionFlag4;
            // The destructor puts the flag back on every way out of this branch, so an error in
            // the middle of the walk does not leave a changed setting behind.
            struct FlagRestorer {
                VARIANT_BOOL& flag;
                VARIANT_BOOL saved;
                ~FlagRestorer() { flag = saved; }
            } restorer{options_.optionFlag4, optionFlag4};
            LONG count = 0;
            if (members)
                RETURN_IF_FAILED(members->get_Count(&count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> member;
                if (FAILED(members->get_Element(i, member.put())) || !member || IsLayerSourceKind2(member.get()))
                    continue;
                // The three lists are read by one index. Elevation source layers stand at the end
                // of the members and have no entry in paths, so for them the read gives no text
                // and the name stays empty, which does no harm because they already are layer
                // values.
                BString mapName, layerName;
                (void)contexts->get_Element(i, mapName.put());
                (void)paths->get_Element(i, layerName.put());
                RETURN_IF_FAILED(AddMapMemberValue(collected, member.get(), mapName.get(), layerName.get(), -1));
            }
        }
        // With nothing collected the result is S_OK and a null enumerator, so callers must test
        // the pointer as well as the status.
        if (collected.GetCount() == 0)
            return S_OK;
        return SimpleEnumerator<IEnumGPValue, IGPValue*>::Create(collected, values);
    });
}

HRESULT GPUtilities::CollectContextMapMembers(IArray** members, IStringArray** contexts, IStringArray** paths)
{
    CLEAR_OUT_OR_RETURN(members);
    if (contexts)
        *contexts = nullptr;
    if (paths)
        *paths = nullptr;
    return Boundary([&]() -> HRESULT {
        // The lists are filled locally and handed out together at the end, so a failure in the
        // middle gives the caller none of them. Without a context path or a repository they come
        // back empty, not null.
        ComPtr<IArray> array;
        ComPtr<IStringArray> listA, listB;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, array));
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, listA));
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, listB));
        RETURN_HR_IF(E_FAIL, !array || !listA || !listB);

        const std::wstring_view context = options_.contextPath.view();
        auto repository = QueryAs<ICIMRepository>(state_.currentRepository.get());
        if (!context.empty() && repository) {
            ComPtr<IUnknown> map;
            // The context name only decides whether the map is looked up. The look-up itself uses
            // the context path, and without it the map stays null and no members are found.
            if (!options_.contextName.view().empty())
                (void)repository->GetDefinition(BString(context).get(), map.put());
            ComPtr<IStringArray> memberPaths;
            if (auto contents = QueryAs<ICIMMapContents>(map.get()))
                (void)contents->get_MemberURIs(memberPaths.put());
            LONG count = 0;
            // A count that cannot be read is treated as an empty list, so the loop below is
            // skipped without an error.
            if (memberPaths && FAILED(memberPaths->get_Count(&count)))
                count = 0;
            for (LONG i = 0; i < count; ++i) {
                BString memberPath;
                ComPtr<IUnknown> definition;
                if (FAILED(memberPaths->get_Element(i, memberPath.put())) ||
                    FAILED(repository->GetDefinition(memberPath.get(), definition.put())) || !definition)
                    continue;
                BString name;
                if (auto named = QueryAs<ICIMDefinition>(definition.get()))
                    (void)named->get_Name(name.put());
                // The member's name is the first part of its path. The tree call adds the member
                // itself and then everything below it.
                RETURN_IF_FAILED(AddMapMemberTree(repository.get(), name.view(), array.get(), listA.get(),
                                                  listB.get(), definition.get(), context));
            }
            // This must come after the tree members: the elevation layers add to members and
            // contexts but not to paths, and anywhere earlier they would shift the index that ties
            // paths to members.
            if (options_.elevationListing && QueryAs<ICIMMapDefinition>(map.get()))
                RETURN_IF_FAILED(
                    AddElevationSourceLayers(*this, repository.get(), map.get(), array.get(), listA.get(), context));
        }
        *members = array.detach();
        if (contexts)
            *contexts = listA.detach();
        if (paths)
            *paths = listB.detach();
        return S_OK;
    });
}

HRESULT GPUtilities::AddMapMemberTree(ICIMRepository* repository, std::wstring_view path, IArray* members,
                                      IStringArray* contexts, IStringArray* paths, IUnknown* definition,
                                      std::wstring_view context)
{
    if (!definition)
        return S_OK;
    // The member is added before those below it, with one entry in each list given, so equal
    // indexes belong together. An early return between these three lines ends the whole
    // collection, so lists of unequal length are not handed out.
    RETURN_IF_FAILED(members->Add(definition));
    RETURN_IF_FAILED(AddText(contexts, context));
    RETURN_IF_FAILED(AddText(paths, path));
    // An object that is no document-model definition is listed but not searched for members below
    // it.
    if (!QueryAs<ICIMDefinition>(definition))
        return S_OK;
    // In spite of its name, the call is used here for the list it fills: the paths of the members
    // below this definition. Its status is dropped, and a null list means there are none.
    ComPtr<IStringArray> below;
    (void)DataSourcesMatch(this, definition, below.put());
    LONG count = 0;
    if (below && FAILED(below->get_Count(&count)))
        count = 0;
    for (LONG i = 0; i < count; ++i) {
        BString memberPath;
        ComPtr<IUnknown> found;
        if (FAILED(below->get_Element(i, memberPath.put())) ||
            FAILED(repository->GetDefinition(memberPath.get(), found.put())) || !found)
            continue;
        BString name;
        if (auto named = QueryAs<ICIMDefinition>(found.get()))
            (void)named->get_Name(name.put());
        // Names are joined from the top down: a member "Roads" in a group "Base" gets
        // "Base\Roads", and one below it adds its name in the same way.
        const std::wstring joined = std::wstring(path) + L"\\" + std::wstring(name.view());
        RETURN_IF_FAILED(AddMapMemberTree(repository, joined, members, contexts, paths, found.get(), context));
    }
    return S_OK;
}

// The data type factories' layer support, asked in category order for the
// layer values of map members.
HRESULT GPUtilities::FillDataTypeFactories()
{
    // The walk over the category runs once and its result is kept until ReleaseDataTypeFactories,
    // so calling this before each use costs little.
    if (layerFactories_.filled)
        return S_OK;
    const HRESULT status = Boundary([&]() -> HRESULT {
        CategoryMgr factories(CATID_GPDataTypeFactories);
        for (;;) {
            ComPtr<IGPDataTypeFactory> factory;
            // A failure ends the walk with an error, while S_FALSE is its normal end. They are
            // told apart because only a complete walk may mark the list as filled.
            const HRESULT next = factories.CreateNext(factory);
            RETURN_IF_FAILED(next);
            if (next != S_OK || !factory)
                return S_OK;
            // Factories that offer no layer support cannot make layer values and are left out of
            // the list.
            auto support = factory.query<IGPLayerSupport>();
            if (!support)
                continue;
            // The list takes over the reference once Add has succeeded. ReleaseDataTypeFactories
            // gives it back.
            RETURN_HR_IF(E_OUTOFMEMORY, !layerFactories_.supports.Add(support.get()));
            (void)support.detach();
        }
    });
    // A walk that broke off is made again in full at the next need.
    if (FAILED(status)) {
        ReleaseDataTypeFactories();
        return status;
    }
    // Set only after the whole category has been walked, so a partial list is never taken for the
    // complete one.
    layerFactories_.filled = true;
    return S_OK;
}

void GPUtilities::ReleaseDataTypeFactories()
{
    // The references and the mark go together: the next FillDataTypeFactories then builds the list
    // anew and does not trust an empty one.
    layerFactories_.supports.ReleaseAndRemoveAll();
    layerFactories_.filled = false;
}

HRESULT GPUtilities::MakeLayerValueOfMapMember(IUnknown* member, BSTR mapName, BSTR layerName, LONG layerId,
                                               LONG repositoryId, IGPLayer** layer)
{
    RETURN_HR_IF(E_POINTER, !member || !layer);
    *layer = nullptr;
    return Boundary([&]() -> HRESULT {
        // The member may be the definition itself or an object that has one. Without a definition
        // the call fails, because missing names and ids are read from it.
        auto definition = QueryAs<ICIMDefinition>(member);
        if (!definition)
            (void)GetMapMemberDefinition(member, definition.put());
        RETURN_HR_IF_NULL(E_FAIL, definition);

        // Names not given, and ids not known, come from the definition's
        // place in its map; a repository id given wins.
        BString map(BstrView(mapName));
        BString name(BstrView(layerName));
        LONG repository = repositoryId;
        // One missing name is enough to replace both: a map name given without a layer name gives
        // way to the pair found from the definition. A layer id found there also replaces the one
        // passed in.
        if (map.empty() || name.empty()) {
            LONG foundRepository = -1;
            LONG foundId = -1;
            BString foundMap, foundName;
            (void)GetMapAndIDFromCIMPathEx(definition.get(), -1, &foundRepository, foundMap.put(), &foundId,
                                           foundName.put());
            map = std::move(foundMap);
            name = std::move(foundName);
            if (foundId != -1)
                layerId = foundId;
            if (repository == -1)
                repository = foundRepository;
        }

        ComPtr<IDataset> dataset;
        (void)GetDatasetFromLayerValue(nullptr, member, dataset.put());
        // The last source for an id still unknown is the dataset behind the member, if that is a
        // map layer. Failing this, the value carries -1.
        if (layerId == -1)
            if (auto mapLayer = QueryAs<IMELayer>(dataset.get()))
                (void)mapLayer->get_LayerID(&layerId);

        // The supports must be loaded before the loop. A failure here goes to the caller, as an
        // incomplete list could pick the wrong factory.
        RETURN_IF_FAILED(FillDataTypeFactories());
        for (IGPLayerSupport* support : layerFactories_.supports) {
            ComPtr<IGPLayer> made;
            // A support that fails or makes nothing has declined the dataset, so the next one is
            // asked. The first value made is used, which makes the category order matter.
            if (FAILED(support->CreateLayerValue(dataset.get(), made.put())) || !made)
                continue;
            // The new value starts with an empty identifier set in place of none, the same state
            // that RefreshSelectionOf sets before it looks for a selection.
            ComPtr<IFIDSet> empty;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_FIDSet, empty));
            RETURN_IF_FAILED(made->put_LayerID(layerId));
            RETURN_IF_FAILED(made->put_NameString(name.get()));
            RETURN_IF_FAILED(made->put_MapName(map.get()));
            RETURN_IF_FAILED(made->putref_FIDSet(empty.get()));
            // The repository id can be stored only on values with the second layer face. The
            // others are complete without it.
            if (auto second = made.query<IGPLayer2>())
                RETURN_IF_FAILED(second->put_RepID(repository));
            *layer = made.detach();
            return S_OK;
        }
        // When no support makes a value the result is S_OK with a null layer, which
        // AddMapMemberValue tests for and passes over.
        return S_OK;
    });
}

// Elevation source layers, metadata and the selection service.

namespace {

// The resource text of the elevation surface layer prefix.
constexpr UINT kElevationSurfaceLayerText = 4506;
// The framework service that renews map members' selections.
constexpr int kSelectionServiceKind = 3;

// "[ELEVATION_SURFACE_LAYER]": what an elevation source layer's path
// begins with.
std::wstring ElevationSurfaceLayerPrefix()
{
    // The text comes from the resources, so a path is recognised only if its prefix was made from
    // the same resource text. Both the listing and the look-up of elevation layers build it here.
    return L"[" + std::wstring(LoadResourceString(kElevationSurfaceLayerText)) + L"]";
}

// The elevation surfaces of a live map, and all their source layers; both
// null when the map has none.
struct SourceLayers {
    ComPtr<IArray> surfaces;
    ComPtr<IArray> layers;
};
SourceLayers SourceLayersOf(IUnknown* mapObject)
{
    SourceLayers found;
    auto map = QueryAs<IMEMapSurfaces>(mapObject);
    // If any step fails, layers is set to null, whatever surfaces holds by then. Callers therefore
    // test layers alone.
    if (!map || FAILED(map->get_ElevationSurfaces(found.surfaces.put())) || !found.surfaces ||
        FAILED(ElevationSurfaceLayerUtil::GetAllElevationSourceLayers(found.surfaces.get(), found.layers.put())))
        found.layers = nullptr;
    return found;
}

// A source layer's definition, its name and the name of its container
// (empty when it has none).
struct SourceLayerParts {
    ComPtr<IUnknown> definition;
    BString name;
    BString container;
};
SourceLayerParts PartsOf(IArray* surfaces, IUnknown* layer)
{
    SourceLayerParts parts;
    // Each part is read on its own and stays null or empty when it cannot be had, so a layer
    // outside any container still gives its definition and name.
    if (auto source = QueryAs<IMEElevationSourceLayer>(layer))
        (void)source->get_Definition(parts.definition.put());
    if (auto named = QueryAs<ICIMDefinition>(parts.definition.get()))
        (void)named->get_Name(parts.name.put());
    ComPtr<IDataset> container;
    // Only S_OK means that a container was found. Other success codes leave the name empty, and
    // the path is then built without that part.
    if (ElevationSurfaceLayerUtil::FindElevationSourceLayerContainer(surfaces, layer, container.put()) == S_OK &&
        container)
        (void)container->get_Name(parts.container.put());
    return parts;
}

// The data connection of a definition, as a document-model connection.
ComPtr<ICIMDataConnection> ConnectionOf(IUnknown* definition)
{
    ComPtr<IUnknown> held;
    (void)GeoprocessingUtil::GetDataConnectionFromDataElement(definition, held.put());
    // Null when the definition has no document-model connection. MakeElevationSurfaceLayerValue
    // then makes no value and the source layer is passed over.
    return QueryAs<ICIMDataConnection>(held.get());
}

// The layer values of the source layers of the map's elevation surfaces,
// added to the members with the context path in list A; list B names none
// of them. A source layer that makes no value is passed over.
HRESULT AddElevationSourceLayers(GPUtilities& utilities, ICIMRepository* repository, IUnknown* map, IArray* members,
                                 IStringArray* contexts, std::wstring_view context)
{
    ComPtr<IUnknown> mapObject;
    // The source layers belong to the live map object, not to its definition. A map that has no
    // such object simply adds none.
    if (FAILED(repository->GetMapMember(map, mapObject.put())) || !mapObject)
        return S_OK;
    const SourceLayers found = SourceLayersOf(mapObject.get());
    LONG count = 0;
    if (!found.layers || FAILED(found.layers->get_Count(&count)))
        return S_OK;
    const std::wstring prefix = ElevationSurfaceLayerPrefix();
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> layer;
        if (FAILED(found.layers->get_Element(i, layer.put())) || !layer)
            continue;
        const SourceLayerParts parts = PartsOf(found.surfaces.get(), layer.get());
        // The path is the prefix, then the container if there is one, then the name: prefix,
        // "Ground", "Dem". GetElevationSourceLayers takes such a path apart again, so the two must
        // keep the same order of parts.
        GPCatalogPath path(prefix);
        if (!parts.container.view().empty())
            path.AppendFile(parts.container.view());
        path.AppendFile(parts.name.view());
        ComPtr<IGPElevationSurfaceLayer> value;
        (void)utilities.MakeElevationSurfaceLayerValue(path.str(), parts.name.get(),
                                                       ConnectionOf(parts.definition.get()).get(), value.put());
        if (!value)
            continue;
        // Members and contexts grow by one entry each, so their indexes stay in step.
        RETURN_IF_FAILED(members->Add(value.get()));
        RETURN_IF_FAILED(AddText(contexts, context));
    }
    return S_OK;
}

// The document-model definition behind a value or map member: the object
// itself, a layer's or table view's own, that of the map member the value
// belongs to, or a map member's.
ComPtr<ICIMDefinition> DefinitionOfMapMember(GPUtilities& utilities, IUnknown* value)
{
    // The cheapest source is asked first, and each later one only when those before it gave
    // nothing.
    if (auto own = QueryAs<ICIMDefinition>(value))
        return own;
    ComPtr<ICIMDefinition> definition = GPUtilities::DefinitionOfLayerOrTableView(value);
    if (definition)
        return definition;
    // A layer or table view without a definition of its own borrows that of the map member it
    // belongs to. If this fails too, the last call below is still tried on the value itself.
    if (QueryAs<IGPLayer>(value) || QueryAs<IGPTableView>(value)) {
        ComPtr<IDataset> member;
        if (SUCCEEDED(utilities.GetDatasetOfLayerOrTable(value, member.put())) && member &&
            SUCCEEDED(GetMapMemberDefinition(member.get(), definition.put())) && definition)
            return definition;
    }
    (void)GetMapMemberDefinition(value, definition.put());
    return definition;
}

} // namespace

HRESULT GPUtilities::GetElevationSourceLayers(BSTR path, IGPElevationSurfaceLayer** layer)
{
    CLEAR_OUT_OR_RETURN(layer);
    const std::wstring_view text = BstrView(path);
    // An empty path gives S_FALSE. Every later miss, such as a wrong prefix, no map or no matching
    // layer, gives E_FAIL.
    if (text.empty())
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        const std::wstring prefix = ElevationSurfaceLayerPrefix();
        // The check, made without case, comes before any map is looked up, and it also makes sure
        // that the text holds the "]" searched for below.
        RETURN_HR_IF(E_FAIL, !StartsWithNoCase(text, prefix));
        ComPtr<IUnknown> map, mapObject;
        // The map is the one of the context path in the options. The path passed in names only the
        // container and the layer.
        RETURN_HR_IF(E_FAIL, FAILED(GetCIMDefFromCIMPathNoUpdate(BString(options_.contextPath.view()).get(),
                                                                 map.put())) ||
                                 !map);
        RETURN_HR_IF(E_FAIL, FAILED(GetCIMDefsOfMaps(map.get(), mapObject.put())) || !mapObject);
        const SourceLayers found = SourceLayersOf(mapObject.get());
        LONG count = 0;
        RETURN_HR_IF(E_FAIL, !found.layers || FAILED(found.layers->get_Count(&count)));
        // What follows the prefix's "]" and the separator after it.
        const std::size_t start = std::min(text.find(L']') + 2, text.size());
        // In "[X]\Ground\Dem" the "]" is at 2, so the rest starts at 4 and is "Ground\Dem". For
        // the prefix alone the start would lie past the end, where substr throws, and the minimum
        // prevents that.
        const std::wstring wanted = Backslashed(text.substr(start));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> source;
            if (FAILED(found.layers->get_Element(i, source.put())) || !source)
                continue;
            const SourceLayerParts parts = PartsOf(found.surfaces.get(), source.get());
            std::wstring own(parts.name.view());
            // The layer's own path is put together in the order used by AddElevationSourceLayers,
            // so a path listed there is found again here.
            if (!parts.container.view().empty())
                own = std::wstring(parts.container.view()) + L"\\" + own;
            // Both sides have their separators made alike and are compared without case, so
            // "ground/dem" also finds the layer.
            if (!EqualsNoCase(Backslashed(own), wanted))
                continue;
            ComPtr<IGPElevationSurfaceLayer> value;
            (void)MakeElevationSurfaceLayerValue(text, parts.name.get(), ConnectionOf(parts.definition.get()).get(),
                                                 value.put());
            // A matching layer that makes no value does not end the search; a later layer of the
            // same path can still answer.
            if (value) {
                *layer = value.detach();
                return S_OK;
            }
        }
        return E_FAIL;
    });
}

HRESULT GPUtilities::GetMetadataOfMapMember(IUnknown* value, IPropertySet** metadata)
{
    RETURN_HR_IF(E_POINTER, !value || !metadata);
    *metadata = nullptr;
    return Boundary([&]() -> HRESULT {
        // When there is a definition, its data connection and path decide and the result is
        // returned as it is. The ways below are not tried after a failure there.
        if (const ComPtr<ICIMDefinition> definition = DefinitionOfMapMember(*this, value)) {
            BString uri;
            (void)definition->get_URI(uri.put());
            const ComPtr<ICIMDataConnection> connection = ConnectionOf(definition.get());
            return Tavrin::GetMetadataFromDataConnection(connection.get(), uri.get(), metadata);
        }
        // No definition: the metadata of the value's service data, of what
        // a name opens, or of the object itself.
        ComPtr<IUnknown> holder;
        // A value is led to its dataset, a name is opened, and any other object is asked directly.
        // A failure in the first two leaves holder null, which ends as E_FAIL below.
        if (QueryAs<IGPValue>(value)) {
            ComPtr<IDataset> dataset;
            (void)GetServiceDataPath(value, dataset.put());
            holder = QueryAs<IUnknown>(dataset.get());
        } else if (auto name = QueryAs<IName>(value)) {
            (void)name->Open(holder.put());
        } else {
            holder = ComPtr<IUnknown>(value);
        }
        auto data = QueryAs<IMetadata>(holder.get());
        // An object that carries no metadata face gives E_FAIL, not an empty set.
        RETURN_HR_IF_NULL(E_FAIL, data);
        return data->get_Metadata(metadata);
    });
}

HRESULT GPUtilities::RefreshThroughSelectionService(ICIMDefinition* definition)
{
    LONG repository = -1;
    LONG memberId = -1;
    // The selection service knows members by map and id, so the definition is first turned into
    // these. A failed look-up leaves the id at -1 and the map path empty.
    BString mapPath, fullPath;
    (void)GetMapAndIDFromCIMPath(definition, &repository, mapPath.put(), &memberId, fullPath.put());
    // This call has to come before the next line, which reads the service from its slot in the
    // framework list.
    FindFrameworkService(kSelectionServiceKind);
    auto service = services_.framework[kSelectionServiceKind].query<ISelectionService>();
    // No service, or a map that the service does not know, is S_FALSE: there is nothing to
    // refresh, and that is not an error.
    RETURN_HR_IF(S_FALSE, !service);
    LONG index = -1;
    // The map is looked up under the repository id kept in the state, not under the one just read
    // from the definition.
    RETURN_IF_FAILED(service->GetMapIndex(state_.repositoryId, mapPath.get(), &index));
    RETURN_HR_IF(S_FALSE, index == -1);
    // Tables and layers have separate refresh calls. The status is kept and not returned at once,
    // so that CloseMap follows GetMapIndex even when the refresh fails.
    const HRESULT status = QueryAs<ICIMStandaloneTableDefinition>(definition)
                               ? service->RefreshTableMember(index, memberId, 0, 0)
                               : service->RefreshMember(index, memberId, 0, 0);
    (void)service->CloseMap(index);
    return status;
}

} // namespace kavo
