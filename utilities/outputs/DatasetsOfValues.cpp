// The opened dataset behind a parameter value or a catalog path, by
// whatever route the value allows: a map layer or standalone table of the
// project, a data element, a portal data store path, a data connection
// written as JSON, or a table inside a geodatabase opened by name; and
// whether some input of a tool lives in a workspace being edited; and the
// data source object behind a value's layer, service or raster. Every
// dataset handed out first gets the workspace versioning parameters.
#include "utilities/core/GPUtilities.h"

#include "cloudlink/DataStorePaths.h"
#include "cloudlink/RasterServiceInfo.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IGPMessage.h"
#include "gridfound/MapCacheRasters.h"
#include "gridfound/MosaicDatasets.h"
#include "gridfound/RasterCompression.h"
#include "gridfound/RasterNames.h"
#include "gridfound/RasterProperties.h"
#include "oxbase/Clone.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/OpenByName.h"
#include "storefound/RasterBandCollection.h"
#include "storefound/WorkspaceVersioning.h"
#include "toolrunner/GPCoreUtility.h"
#include "toolrunner/GPCoreUtils.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/Toolbox.h"
#include "utilities/core/CreateMember.h"
#include "utilities/core/UtilitiesHelpers.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPRasterData.h"
#include "veltraxis/ValueInterfaces.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"
#include "viewfound/MapMemberFaces.h"
#include "viewfound/Tavrin.h"

#include <span>
#include <string>
#include <string_view>

namespace kavo {
namespace {

constexpr std::wstring_view kDataStorePrefixes[] = {L"/fileShares/", L"/rasterStores/"};
// Parents whose last component is a table or feature class opened by name.
constexpr std::wstring_view kGeodatabaseMarkers[] = {L".zor", L".mdb", L".gdb", L".wex", L".geodatabase"};

bool StartsWithAnyNoCase(std::wstring_view text, std::span<const std::wstring_view> prefixes)
{
    for (const std::wstring_view prefix : prefixes)
        if (StartsWithNoCase(text, prefix))
            return true;
    return false;
}

bool ContainsAnyNoCase(std::wstring_view text, std::span<const std::wstring_view> parts)
{
    for (const std::wstring_view part : parts)
        if (ContainsNoCase(text, part))
            return true;
    return false;
}

bool IsServiceAddress(std::wstring_view text)
{
    return StartsWithNoCase(text, L"http://") || StartsWithNoCase(text, L"https://");
}

// Opens a name object and gives the result as a dataset.
HRESULT OpenNameAsDataset(IName* name, IDataset** dataset)
{
    ComPtr<IUnknown> opened;
    RETURN_IF_FAILED(name->Open(opened.put()));
    RETURN_HR_IF_NULL(E_FAIL, opened);
    return QueryTo<IDataset>(opened, dataset);
}

// Asks a container to open one of its tables by name through the first of
// the three open-by-name faces it answers.
HRESULT OpenMemberByName(IUnknown* container, BSTR name, IUnknown** member)
{
    if (auto withOption = QueryAs<IDatasetOpenByNameWithOption>(container))
        return withOption->OpenByName(name, 0, member);
    if (auto opener = QueryAs<IDatasetOpenByName>(container))
        return opener->OpenByName(name, member);
    if (auto tableOpener = QueryAs<ITableOpenByName>(container))
        return tableOpener->OpenByName(name, member);
    return E_NOINTERFACE;
}

// The tool settings a context reports (its own, or its tool's toolbox's):
// whether the inputs' editing is to be checked. Null without any.
ComPtr<IGPToolboxInfo> ContextSettings(IUnknown* context)
{
    if (auto settings = QueryAs<IGPToolboxInfo>(context))
        return settings;
    ComPtr<IGPToolbox> toolbox;
    if (auto tool = QueryAs<IGPTool>(context); tool && SUCCEEDED(tool->get_Toolbox(toolbox.put())))
        return QueryAs<IGPToolboxInfo>(toolbox.get());
    return {};
}

// The name a dataset or map member gives; empty without one.
std::wstring NameOf(IUnknown* object)
{
    BString name;
    if (auto dataset = QueryAs<IDataset>(object); dataset && SUCCEEDED(dataset->get_Name(name.put())) && name.get())
        return name.str();
    return {};
}

// The raster layer face of the member of a mosaic layer's collection that
// bears the layer's own name; none without such a member.
ComPtr<ICIMRasterLayer> SameNamedMember(IUnknown* mosaic)
{
    const std::wstring own = NameOf(mosaic);
    auto members = QueryAs<IMELayerContainer>(mosaic);
    LONG count = 0;
    if (own.empty() || !members || FAILED(members->get_LayerCount(&count)))
        return {};
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IUnknown> member;
        if (FAILED(members->get_Layer(index, member.put())) || !member)
            continue;
        if (const std::wstring name = NameOf(member.get()); !name.empty() && EqualsNoCase(name, own))
            return QueryAs<ICIMRasterLayer>(member.get());
    }
    return {};
}

// The table a holder gives; a holder without one first prepares it.
ComPtr<ITable> HeldTable(IStandaloneTable* holder)
{
    ComPtr<ITable> table;
    if (SUCCEEDED(holder->get_Table(table.put())) && table)
        return table;
    table = nullptr;
    (void)holder->PrepareTable();
    (void)holder->ConnectTable();
    if (FAILED(holder->get_Table(table.put())))
        table = nullptr;
    return table;
}

// A map cache reopened as a function raster dataset over the cache's tile
// function: the raster that dataset holds, or the status that made none.
HRESULT ReopenMapCache(IUnknown* cache, ComPtr<IUnknown>& reopened)
{
    reopened = nullptr;
    auto function = CreateMember<IRasterFunction>(CLSID_MapCacheFunction);
    auto dataset = CreateMember<IFunctionRasterDatasetInit>(CLSID_FunctionRasterDataset);
    RETURN_HR_IF(E_FAIL, !function || !dataset);
    const HRESULT taken = dataset->Init(function.get(), cache);
    RETURN_HR_IF(FAILED(taken) ? taken : E_FAIL, taken != S_OK);
    auto holder = QueryAs<IRasterInfoHolder>(dataset.get());
    RETURN_HR_IF_NULL(E_FAIL, holder);
    return holder->get_RasterInfo(reopened.put());
}

} // namespace

HRESULT GPUtilities::GetServiceDataPath(IUnknown* value, IDataset** dataset)
{
    CLEAR_OUT_OR_RETURN(dataset);
    RETURN_HR_IF_NULL(E_POINTER, value);
    return Boundary([&]() -> HRESULT {
        const auto utilities = DataElementUtilities();
        const auto impl = DataElementUtilitiesImpl();
        ComPtr<IGPValue> unpacked;
        (void)UnpackGPValue(value, unpacked.put());
        if (!unpacked)
            unpacked = QueryAs<IGPValue>(value);
        ComPtr<IDataElement> element = QueryAs<IDataElement>(unpacked.get());

        // The element the value's text names, for a layer or table view
        // whose map member gives no dataset.
        const auto elementOfText = [&]() {
            BString text;
            ComPtr<IGPValue> made;
            if (SUCCEEDED(unpacked->GetAsText(text.put())) &&
                SUCCEEDED(MakeDataElementFromValue(text.get(), nullptr, 0, made.put())))
                element = QueryAs<IDataElement>(made.get());
        };
        const auto handOut = [&](ComPtr<IDataset> found) {
            (void)SetWorkspaceVersioningParameters(found.get());
            *dataset = found.detach();
            return S_OK;
        };

        const bool layer = unpacked && AnswersInterface(unpacked.get(), IGPLayer::iid);
        if (layer || (unpacked && AnswersInterface(unpacked.get(), IGPTableView::iid))) {
            // The map member the layer or table view shows, then its data.
            ComPtr<IUnknown> member;
            if (layer) {
                ComPtr<IDataset> shown;
                if (SUCCEEDED(GetDatasetFromValue(unpacked.get(), shown.put())))
                    member = QueryAs<IUnknown>(shown.get());
            } else if (FAILED(GetDatasetOfLayer(unpacked.get(), member.put()))) {
                member = nullptr;
            }
            ComPtr<IDataset> found;
            if (member)
                (void)GetDatasetOfDataLayer(member.get(), found.put());
            if (found)
                return handOut(std::move(found));
            elementOfText();
        } else if (unpacked && AnswersInterface(unpacked.get(), IGPString::iid)) {
            BString text;
            if (SUCCEEDED(unpacked->GetAsText(text.put())) && StartsWithNoCase(text.view(), L"https://")) {
                ComPtr<IName> name;
                if (SUCCEEDED(CreateRasterDatasetName(text.get(), name.put())) && name) {
                    BString dataPath;
                    if (GPCoreUtils::GetImageServiceDataPath(name.get(), dataPath.put(), true) == S_OK) {
                        name.reset();
                        RETURN_IF_FAILED(CreateRasterDatasetName(dataPath.get(), name.put()));
                        RETURN_HR_IF_NULL(E_FAIL, name);
                    }
                    return OpenNameAsDataset(name.get(), dataset);
                }
            }
        }

        RETURN_HR_IF_NULL(E_FAIL, element);
        BString path;
        RETURN_IF_FAILED(element->get_CatalogPath(path.put()));
        if (path.view().empty())
            return S_OK;
        if (impl) {
            BString root;
            if (SUCCEEDED(impl->GetConnectionFileRoot(path.get(), root.put())) && root.get())
                path = std::move(root);
        }
        if (StartsWithAnyNoCase(path.view(), kDataStorePrefixes)) {
            if (auto resolver = CreateMember<IDataStorePathResolver>(CLSID_DataStorePathResolver)) {
                BString local;
                if (resolver->ResolvePath(path.get(), local.put()) == S_OK && local.get())
                    path = std::move(local);
            }
            // The value shows the resolved path even when its data then
            // does not open.
            ComPtr<IGPMessage> dropped;
            (void)unpacked->SetAsText(path.get(), dropped.put());
        }

        // Service addresses get no data connection of their own here; they
        // take the element's own route.
        if (!IsServiceAddress(path.view()) && path.view().front() == L'{' && impl) {
            ComPtr<IName> name;
            if (impl->CreateRasterDatasetName(path.get(), name.put()) == S_OK && name)
                return OpenNameAsDataset(name.get(), dataset);
        }
        RETURN_HR_IF_NULL(E_UNEXPECTED, utilities);
        ComPtr<IDataset> opened;
        const HRESULT status = utilities->OpenDatasetOfDataElement(element.get(), opened.put());
        if (opened)
            (void)handOut(std::move(opened));
        return status;
    });
}

HRESULT GPUtilities::GetDatasetOfDataElement(IGPValue* value, IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    if (!value)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        // The source dataset D: the layer's, else the opened data of the value.
        ComPtr<IUnknown> d;
        HRESULT status = GetDatasetOfLayerValue(value, d.put());
        if (!d) {
            ComPtr<IDataset> opened;
            status = GetServiceDataPath(value, opened.put());
            if (FAILED(status) || !opened)
                return status;
            d = QueryAs<IUnknown>(opened.get());
            if (AnswersInterface(d.get(), IMosaicMember::iid))
                if (auto lookup = CreateMember<IGPCoreUtility>(CLSID_GPCoreUtility)) {
                    ComPtr<IUnknown> mosaic;
                    (void)lookup->GetMosaicDatasetOfObject(d.get(), mosaic.put());
                }
        }

        // A table that the raster object opens by its element's path is
        // that raster.
        ComPtr<IGPValue> unpacked;
        (void)UnpackGPValue(value, unpacked.put());
        auto element = QueryAs<IDataElement>(unpacked.get());
        if (element && AnswersInterface(d.get(), ITable::iid)) {
            auto raster = CreateMember<IRasterCompression>(CLSID_WCSRaster);
            RETURN_HR_IF_NULL(E_FAIL, raster);
            BString path;
            (void)element->get_CatalogPath(path.put());
            if (raster->ConnectCoverage(path.get()) == S_OK)
                if (auto rasterDataset = QueryAs<IDataset>(raster.get()))
                    d = QueryAs<IUnknown>(rasterDataset.get());
        }

        // The data source S; a mosaic layer's is its same-named member's.
        ComPtr<ICIMRasterLayer> source = QueryAs<ICIMRasterLayer>(d.get());
        if (AnswersInterface(d.get(), ICIMMosaicLayer::iid))
            source = SameNamedMember(d.get());

        // The table T the source's raster is to use.
        ComPtr<ITable> table;
        if (source && AnswersInterface(source.get(), IMESceneFeatureSource::iid) &&
            !AnswersInterface(source.get(), IRasterLayerSource::iid)) {
            ComPtr<ILayerDataSource> holderSource;
            (void)GetLayerValueDatasetEx(source.get(), holderSource.put());
            if (auto holder = QueryAs<IStandaloneTable>(holderSource.get()))
                table = HeldTable(holder.get());
        }
        if (!table)
            if (auto attributes = QueryAs<IRasterAttributeSource>(source.get())) {
                ComPtr<IUnknown> attributeSource;
                (void)attributes->get_AttributeSource(attributeSource.put());
                table = QueryAs<ITable>(attributeSource.get());
                if (auto holder = QueryAs<IStandaloneTable>(table.get()))
                    table = HeldTable(holder.get());
            }

        // The result R: the source's raster, else what D itself gives. A
        // getter that fails leaves no result.
        ComPtr<IUnknown> result;
        const auto got = [&result](HRESULT hr) {
            if (FAILED(hr))
                result = nullptr;
            return hr;
        };
        if (source) {
            if (auto layer = QueryAs<IRasterLayerEx>(source.get()))
                status = got(layer->get_Raster(result.put()));
            else
                status = got(source->get_Raster(result.put()));
        }
        if (result) {
            if (auto info = QueryAs<IImageServiceInfoSource>(result.get())) {
                if (table)
                    (void)info->putref_AttributeTable(table.get());
                ComPtr<IUnknown> dataset;
                (void)info->get_InfoSource(dataset.put());
            }
        } else {
            const auto compression = QueryAs<IRasterCompression>(d.get());
            bool tiled = false;
            if (auto item = QueryAs<IRasterCatalogItem>(d.get())) {
                ComPtr<IUnknown> itemRaster;
                (void)item->get_RasterDataset(itemRaster.put());
                if (auto holder = QueryAs<IRasterInfoHolder>(itemRaster.get()))
                    status = got(holder->get_ItemRaster(result.put()));
                if (auto bands = QueryAs<IRasterBandCollection>(result.get()))
                    (void)bands->AppendBands(item.get());
            } else if (compression && RasterUtil::IsMapCacheDataset(compression.get())) {
                (void)ReopenMapCache(d.get(), result);
            } else if (auto holder = QueryAs<IRasterInfoHolder>(d.get())) {
                status = got(holder->get_RasterInfo(result.put()));
            } else if (compression) {
                status = got(compression->get_DatasetRaster(result.put()));
            } else if (AnswersInterface(d.get(), ITiledServiceDataset::iid)) {
                tiled = true;
                if (auto service = QueryAs<ICIMTiledServiceLayer>(d.get()))
                    status = got(service->get_ServiceRaster(result.put()));
                RETURN_HR_IF_NULL(E_FAIL, result);
                // The source's own raster is never handed out: its copy is.
                ComPtr<IClone> copy;
                if (auto clone = QueryAs<IClone>(result.get()); !clone || FAILED(clone->Clone(copy.put())))
                    copy = nullptr;
                result = AnswersInterface(copy.get(), IServiceRasterCopy::iid) ? QueryAs<IUnknown>(copy.get())
                                                                              : ComPtr<IUnknown>();
            } else if (auto internet = QueryAs<ICIMInternetTiledLayer>(d.get())) {
                tiled = true;
                status = got(internet->get_TiledRaster(result.put()));
            }
            // A tiled raster over a map cache is reopened as the cache is.
            LONG kind = 0;
            if (auto properties = QueryAs<IRasterProperties>(result.get());
                tiled && properties && SUCCEEDED(properties->get_SourceKind(&kind)) &&
                kind == IRasterProperties::kMapCacheKind) {
                ComPtr<IUnknown> reopened;
                if (SUCCEEDED(ReopenMapCache(result.get(), reopened)) && reopened)
                    result = reopened;
            }
        }
        RETURN_HR_IF_NULL(E_FAIL, result);
        (void)SetWorkspaceVersioningParameters(result.get());
        *object = result.detach();
        return status;
    });
}

HRESULT GPUtilities::GetWorkspaceFromPath(BSTR path, IDataset** workspace)
{
    return GetWorkspaceFromPathEx(path, nullptr, workspace);
}

HRESULT GPUtilities::GetWorkspaceFromPathEx(BSTR path, IGPDataType* type, IDataset** workspace)
{
    CLEAR_OUT_OR_RETURN(workspace);
    if (BstrView(path).empty())
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        const auto utilities = DataElementUtilities();
        const auto openCached = [&](BSTR text, IGPDataType* ofType, IDataset** opened) {
            return utilities ? utilities->OpenDatasetFromPathCached(text, ofType, opened) : E_UNEXPECTED;
        };
        ComPtr<IDataset> found;
        HRESULT status = openCached(path, type, found.put());

        // A layer, else a standalone table, of the open map of that name.
        if (!found) {
            ComPtr<IDataset> member;
            status = GetMapMemberFromPath(path, member.put());
            if (member)
                status = GetDatasetOfDataLayer(member.get(), found.put());
        }
        if (!found) {
            ComPtr<IDataset> member;
            status = AddStandaloneTable(path, member.put());
            if (member)
                status = GetDatasetOfDataLayer(member.get(), found.put());
        }

        // A table or feature class a geodatabase holds under a name the
        // data element utilities did not find.
        const GPCatalogPath catalogPath(BstrView(path));
        const BString parent(catalogPath.GetPath(false));
        if (!found && ContainsAnyNoCase(parent.view(), kGeodatabaseMarkers)) {
            ComPtr<IDataset> container;
            status = openCached(parent.get(), nullptr, container.put());
            if (container) {
                const BString name(catalogPath.GetFile());
                ComPtr<IUnknown> member;
                RETURN_IF_FAILED(OpenMemberByName(container.get(), name.get(), member.put()));
                if (member)
                    status = QueryTo<IDataset>(member, found.put());
            }
        }
        if (!found)
            return status;
        (void)SetWorkspaceVersioningParameters(found.get());
        *workspace = found.detach();
        return status;
    });
}

HRESULT GPUtilities::IsInputWorkspaceBeingEdited(IUnknown* context, IArray* parameters, VARIANT_BOOL* beingEdited)
{
    RETURN_HR_IF_NULL(E_POINTER, parameters);
    RETURN_HR_IF_NULL(E_POINTER, beingEdited);
    return Boundary([&]() -> HRESULT {
        if (context) {
            VARIANT_BOOL check = VARIANT_FALSE;
            const auto settings = ContextSettings(context);
            if (!settings || FAILED(settings->get_IsSystem(&check)) || check != VARIANT_TRUE)
                return S_OK;
        }
        bool found = false;
        LONG count = 0;
        (void)parameters->get_Count(&count);
        for (LONG index = 0; index < count && !found; ++index) {
            ComPtr<IUnknown> parameter;
            ComPtr<IGPValue> value;
            if (FAILED(parameters->get_Element(index, parameter.put())) || !parameter ||
                FAILED(UnpackGPValue(parameter.get(), value.put())) || !value)
                continue;
            ComPtr<IUnknown> element = QueryAs<IUnknown>(QueryAs<IDataElement>(value.get()).get());
            if (!element && (AnswersInterface(value.get(), IGPLayer::iid) || AnswersInterface(value.get(), IGPRasterData::iid) ||
                             AnswersInterface(value.get(), IGPTableView::iid)))
                (void)GetReportDataSource(value.get(), element.put());
            if (!element || !AnswersInterface(element.get(), IDataElement::iid))
                continue;
            ComPtr<IDataset> dataset;
            ComPtr<IWorkspace> workspace;
            if (FAILED(GetServiceDataPath(element.get(), dataset.put())) || !dataset ||
                FAILED(dataset->get_Workspace(workspace.put())) || !workspace)
                continue;
            VARIANT_BOOL edited = VARIANT_FALSE;
            if (auto edit = QueryAs<IWorkspaceEditState>(workspace.get()))
                found = SUCCEEDED(edit->IsBeingEdited(&edited)) && edited == VARIANT_TRUE;
        }
        if (!context && found)
            *beingEdited = VARIANT_TRUE;
        else if (context && !found)
            *beingEdited = VARIANT_FALSE;
        return S_OK;
    });
}

} // namespace kavo
