// The utilities object's mosaic dataset and raster faces: ready-made
// parameters of raster and mosaic tools, the mosaic dataset behind a value
// with its selection or query filter, the raster builder of a value, and
// the check that an analysis of an image service stays within the
// service's size limits.
#include "utilities/core/GPUtilities.h"

#include "cloudlink/DataStorePaths.h"
#include "cloudlink/RasterServiceInfo.h"
#include "cloudlink/ServerConnections.h"
#include "cloudlink/WebServiceConnections.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "elemfound/GPDataType.h"
#include "geometry/Geometry.h"
#include "gridfound/ImageService.h"
#include "gridfound/MosaicDatasets.h"
#include "gridfound/RasterBuilder.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"
#include "oxbase/Variant.h"
#include "server/StringTable.h"
#include "storefound/DatasetOperations.h"
#include "storefound/IFIDSet.h"
#include "storefound/INames.h"
#include "storefound/IQueryFilter.h"
#include "storefound/ISelectionSet.h"
#include "storefound/ITable.h"
#include "toolrunner/GPCoreUtility.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/GPFunctionBase.h"
#include "toolrunner/IGPParameter.h"
#include "toolrunner/LayerConnections.h"
#include "toolrunner/RasterSupport.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/IGPMultiValue.h"
#include "veltraxis/IGPRasterBuilder.h"
#include "viewfound/DatasetOpeners.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"

#include <cmath>
#include <limits>
#include <span>
#include <string>

namespace kavo {

namespace {

// Class ids that Create turns into objects. The layer type ids go into parameter data types, alone
// or as composite members, while kMosaicLayerClass, kMultiValueClass and kRasterBuilderClass make
// the values that go with them.
constexpr CLSID kParameterClass = MakeGuid("{31D06F12-3F00-47F8-A657-3A2E4EA85FE2}");
constexpr CLSID kCompositeTypeClass = MakeGuid("{69E51B7D-0E6E-4EF6-8BE8-275EB9281E13}");
constexpr CLSID kMultiValueTypeClass = MakeGuid("{E798AAA9-F35B-48A1-8380-83165F8B1CB8}");
constexpr CLSID kMultiValueClass = MakeGuid("{6A34BC94-06B2-481B-B104-6663C4A344EF}");
constexpr CLSID kMosaicLayerTypeClass = MakeGuid("{EC9EE977-81D4-4BBF-B6FF-42445FFB6A37}");
constexpr CLSID kMosaicLayerClass = MakeGuid("{BF2DB6EA-4517-44CB-A7C4-ADF9F63D4E35}");
constexpr CLSID kTableViewTypeClass = MakeGuid("{BEB0C568-681A-49B7-A104-99CF284501F4}");
constexpr CLSID kRasterLayerTypeClass = MakeGuid("{31C46933-B2CF-4226-A708-B798DA44EA51}");
constexpr CLSID kFeatureLayerTypeClass = MakeGuid("{955A71B9-BF2B-47E0-A815-3B6AEE75CD31}");
constexpr CLSID kTerrainLayerTypeClass = MakeGuid("{CBD7604F-3625-4511-ACB0-6912690DFEE1}");
constexpr CLSID kLasDatasetLayerTypeClass = MakeGuid("{3049BD39-6BC1-41FD-BEF4-55015DF0E402}");
constexpr CLSID kRasterBuilderTypeClass = MakeGuid("{7D879108-039C-4F3A-8457-495AACB0AC63}");
constexpr CLSID kRasterBuilderClass = MakeGuid("{2FCC620C-1C8C-4A96-A0F9-465B4AA3EA7A}");

// The member types of the composites the parameters are made of, in order.
constexpr CLSID kTableOrRasterMembers[] = {kTableViewTypeClass, kRasterLayerTypeClass, kMosaicLayerTypeClass};
// CompositeOf adds the members in array order, so reordering an entry here changes the order in
// which the composite receives its types.
constexpr CLSID kMosaicInputMembers[] = {kFeatureLayerTypeClass, kMosaicLayerTypeClass};
constexpr CLSID kRasterInputMembers[] = {
    MakeGuid("{DE546F38-3266-48D2-BFE8-61FA0BAEF5D1}"), MakeGuid("{C486AA07-9027-4D78-88FC-4A7A940BB367}"),
    MakeGuid("{7D78E744-3499-4124-BD1B-369965EE500C}"), MakeGuid("{50FECFEB-6E65-4D46-AAD9-66CA5E2D918E}"),
    MakeGuid("{0AC3C41D-FEF8-4DE7-A3A3-7E0E5FDDBF76}"), MakeGuid("{3B36C081-2A17-4B08-BAB1-B88ACAE72640}"),
    MakeGuid("{46EE5B40-1292-4C56-B27C-A1F6DFBC0287}"), kTableViewTypeClass,
    kRasterLayerTypeClass,                              kMosaicLayerTypeClass,
    kTerrainLayerTypeClass,                             kLasDatasetLayerTypeClass,
    MakeGuid("{775700AF-8577-442D-ADC9-74D7A9AA3C41}"), MakeGuid("{07587893-F042-4992-A155-86B42B87AEFD}"),
};
// Pins the size of the long list above, so adding or dropping an entry by accident stops the
// build. Change the number together with the list.
static_assert(std::size(kRasterInputMembers) == 14);

constexpr wchar_t kRasterDatasetType[] = L"Raster Dataset";
// The size limit failure: its text and where the raster error chain says
// it comes from.
constexpr UINT kImageServiceLimitsMessage = 4857;
constexpr GUID kRasterUtilitiesErrorSource = MakeGuid("{10A6F247-A053-4BB1-AAF3-503EF365E10E}");

// How a parameter's data type and value are made.
enum class TypeKind { MosaicLayer, TableOrRaster, MosaicInput, RasterInputs, RasterBuilder };
// None leaves the new parameter without a value. RasterInputs relies on the member type that
// TypeKind::RasterInputs builds, so a recipe has to use the two together for the list value to get
// its member type.
enum class ValueKind { None, EmptyMosaicLayer, RasterInputs, RasterDatasetBuilder };
// Marks a direction or parameter type that MakeParameter leaves as the new object has it. Zero
// can't play that part, because the recipes below use 0 as a real setting.
constexpr LONG kNotSet = -1;

// One row of settings for MakeParameter, so a new ready-made parameter needs a recipe and a
// one-line method rather than its own building code. A recipe that sets neither name, value nor
// control yields a parameter that carries its data type and little else, left for the caller to
// complete.
struct ParameterRecipe {
    const wchar_t* name; // null: the parameter gets its data type only
    // String table id of the display name. It is read only when name is set, so the recipes
    // without a name put 0 here.
    UINT displayName;
    LONG direction;
    LONG parameterType;
    TypeKind type;
    ValueKind value;
    // Class id of the parameter's control; null skips that step. It is a pointer to a constant
    // with static lifetime, so a recipe can be copied freely.
    const CLSID* control;
};

constexpr CLSID kRasterInputControl = MakeGuid("{A7CB6E9D-18A8-4943-942E-3C591DB4DA50}");
constexpr CLSID kRasterTypeControl = MakeGuid("{E91BE068-D021-4D86-8D5C-52082DC18316}");

constexpr ParameterRecipe kMosaicDatasetParameter{
    L"in_mosaic_dataset", 4093, 0, 0, TypeKind::MosaicLayer, ValueKind::EmptyMosaicLayer, nullptr};
constexpr ParameterRecipe kTableOrRasterParameter{
    nullptr, 0, kNotSet, kNotSet, TypeKind::TableOrRaster, ValueKind::None, nullptr};
constexpr ParameterRecipe kMosaicInputParameter{
    nullptr, 0, kNotSet, kNotSet, TypeKind::MosaicInput, ValueKind::None, nullptr};
// The parameter type stays unset here, unlike in the other two named recipes, so the caller gets
// whatever a new parameter object starts with.
constexpr ParameterRecipe kRasterInputParameter{
    L"input_path", 4095, 0, kNotSet, TypeKind::RasterInputs, ValueKind::RasterInputs, &kRasterInputControl};
constexpr ParameterRecipe kRasterTypeParameter{
    L"raster_type", 4096, 0, 0, TypeKind::RasterBuilder, ValueKind::RasterDatasetBuilder, &kRasterTypeControl};

// Makes an object by class id and turns a failure into null, dropping the error code. Callers
// therefore test the pointer and decide for themselves whether a missing class is fatal or just
// leaves a part out.
template <class I>
ComPtr<I> Create(REFCLSID clsid)
{
    ComPtr<I> made;
    if (FAILED(OxCreateInstance(clsid, made)))
        made.reset();
    return made;
}

// A composite of the member types that can be made, in order.
ComPtr<IGPDataType> CompositeOf(std::span<const CLSID> members)
{
    auto composite = Create<IGPCompositeDataType>(kCompositeTypeClass);
    if (!composite)
        return nullptr;
    // A member type that can't be made, or that the composite refuses, is left out without failing
    // the whole. The result can thus hold fewer types than the list, and is null only when the
    // composite itself can't be had.
    for (const CLSID& member : members)
        if (auto type = Create<IGPDataType>(member))
            (void)composite->AddDataType(type.get());
    return QueryAs<IGPDataType>(composite.get());
}

// The raster builder of the "Raster Dataset" raster type; none when the
// type cannot be opened.
ComPtr<IUnknown> RasterDatasetBuilder()
{
    auto typeName = Create<IRasterTypeName>(CLSID_RasterTypeName);
    auto name = QueryAs<IName>(typeName.get());
    ComPtr<IUnknown> opened;
    // The raster type's name has to be set before Open, since the name object is what tells Open
    // which type to open. Testing name also covers typeName, because name was queried from it.
    if (!name || FAILED(typeName->put_Name(BString(kRasterDatasetType).get())) || FAILED(name->Open(opened.put())))
        return nullptr;
    // The detour through IRasterBuilder turns an opened object of another kind into null, so
    // MakeParameter can rely on a non-null result being a builder.
    return QueryAs<IUnknown>(QueryAs<IRasterBuilder>(opened.get()).get());
}

// Builds a parameter from a recipe in three steps: the data type, the value, then the settings on
// the edit face. A type or value class that can't be made is skipped, but a setting the parameter
// refuses ends the call with that error, and the out pointer is written only at the very end.
HRESULT MakeParameter(const ParameterRecipe& recipe, IGPParameter** parameter)
{
    CLEAR_OUT_OR_RETURN(parameter);
    return Boundary([&]() -> HRESULT {
        auto edit = Create<IGPParameterEdit>(kParameterClass);
        RETURN_HR_IF_NULL(E_FAIL, edit);
        ComPtr<IGPDataType> type;
        // Kept outside the switch because the raster input case needs it twice: the list type and
        // the list value get the same composite object as their member type.
        ComPtr<IGPDataType> memberType;
        switch (recipe.type) {
        case TypeKind::MosaicLayer:
            type = Create<IGPDataType>(kMosaicLayerTypeClass);
            break;
        case TypeKind::TableOrRaster:
            type = CompositeOf(kTableOrRasterMembers);
            break;
        case TypeKind::MosaicInput:
            type = CompositeOf(kMosaicInputMembers);
            break;
        case TypeKind::RasterInputs:
            memberType = CompositeOf(kRasterInputMembers);
            if (auto list = Create<IGPMultiValueType>(kMultiValueTypeClass)) {
                if (memberType)
                    (void)list->putref_MemberDataType(memberType.get());
                type = QueryAs<IGPDataType>(list.get());
            }
            break;
        case TypeKind::RasterBuilder:
            type = Create<IGPDataType>(kRasterBuilderTypeClass);
            break;
        }
        ComPtr<IGPValue> value;
        switch (recipe.value) {
        case ValueKind::None:
            break;
        case ValueKind::EmptyMosaicLayer:
            value = Create<IGPValue>(kMosaicLayerClass);
            break;
        case ValueKind::RasterInputs:
            if (auto list = Create<IGPMultiValue>(kMultiValueClass)) {
                if (memberType)
                    (void)list->putref_MemberDataType(memberType.get());
                value = QueryAs<IGPValue>(list.get());
            }
            break;
        case ValueKind::RasterDatasetBuilder: {
            ComPtr<IUnknown> builder = RasterDatasetBuilder();
            // The one value whose absence is fatal: without an opened "Raster Dataset" builder the
            // call fails with E_UNEXPECTED instead of returning a parameter that lacks its
            // default.
            RETURN_HR_IF_NULL(E_UNEXPECTED, builder);
            if (auto holder = Create<IGPRasterBuilder>(kRasterBuilderClass)) {
                (void)holder->putref_RasterBuilder(QueryAs<IRasterBuilder>(builder.get()).get());
                value = QueryAs<IGPValue>(holder.get());
            }
            break;
        }
        }

        // The display name depends on the name as well, so a recipe with a null name leaves both
        // untouched.
        if (recipe.name) {
            RETURN_IF_FAILED(edit->put_Name(BString(recipe.name).get()));
            RETURN_IF_FAILED(edit->put_DisplayName(BString(LoadResourceString(recipe.displayName)).get()));
        }
        if (recipe.direction != kNotSet)
            RETURN_IF_FAILED(edit->put_Direction(static_cast<kavoGPParameterDirection>(recipe.direction)));
        if (recipe.parameterType != kNotSet)
            RETURN_IF_FAILED(edit->put_ParameterType(static_cast<kavoGPParameterType>(recipe.parameterType)));
        if (type)
            RETURN_IF_FAILED(edit->putref_DataType(type.get()));
        if (value)
            RETURN_IF_FAILED(edit->putref_Value(value.get()));
        // A UID object that can't be made or filled just leaves the control unset, whereas a
        // parameter that refuses the control id fails the call.
        if (recipe.control)
            if (auto uid = Create<IGPClassInfo>(CLSID_UID); uid && SUCCEEDED(uid->SetGUID(recipe.control, 0)))
                RETURN_IF_FAILED(edit->put_ControlCLSID(QueryAs<IUID>(uid.get()).get()));
        return QueryTo<IGPParameter>(edit, parameter);
    });
}

// A message text of the string table with its "%N" and "%N!fmt!"
// placeholders filled by the arguments.
std::wstring FormatResource(UINT id, std::span<const std::wstring> arguments)
{
    const std::wstring_view text = LoadResourceString(id);
    std::wstring out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A percent sign counts as a placeholder only when a digit from 1 to 9 follows. One at the
        // end of the text, or before another character, is copied as it stands. Just one digit is
        // read, so "%12" means argument 1 followed by the character 2.
        if (text[at] != L'%' || at + 1 >= text.size() || text[at + 1] < L'1' || text[at + 1] > L'9') {
            out += text[at];
            continue;
        }
        const auto index = static_cast<std::size_t>(text[at + 1] - L'1');
        // Leaves at on the digit, and the loop's own increment then steps past it. When a format
        // part follows, at moves to its closing mark instead. With no closing mark the "!" stays
        // in the output as plain text.
        at += 1;
        if (at + 1 < text.size() && text[at + 1] == L'!') {
            const std::size_t close = text.find(L'!', at + 2);
            if (close != std::wstring_view::npos)
                at = close;
        }
        // A placeholder numbered beyond the arguments adds nothing, so it vanishes from the result
        // instead of reading past the span.
        if (index < arguments.size())
            out += arguments[index];
    }
    return out;
}

// A plain copy of an envelope's corners. While empty is true the coordinates mean nothing, so test
// it before measuring or comparing.
struct Extent {
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
    bool empty = true;
};

Extent ExtentOf(IUnknown* object)
{
    Extent extent;
    auto envelope = QueryAs<IEnvelope>(object);
    VARIANT_BOOL empty = VARIANT_TRUE;
    // A null object, one that isn't an envelope, an envelope reporting itself empty and a failed
    // read all give the default empty extent. Returning a fresh one also discards corners that a
    // failed QueryCoords may have half written.
    if (!envelope || FAILED(envelope->get_IsEmpty(&empty)) || empty ||
        FAILED(envelope->QueryCoords(&extent.xMin, &extent.yMin, &extent.xMax, &extent.yMax)))
        return {};
    // Written as a negated "greater or equal" so that a NaN corner, for which each comparison is
    // false, makes the extent empty. Equal corners are allowed, so a point or a line is not empty.
    extent.empty = !(extent.xMax >= extent.xMin && extent.yMax >= extent.yMin);
    return extent;
}

// Takes the larger minimum and the smaller maximum on each axis: x ranges 0 to 10 and 6 to 20 give
// 6 to 10. Ranges 0 to 5 and 8 to 20 give 8 to 5, which the last test marks empty. Both inputs
// must be non-empty, as their own flags are not looked at.
Extent Intersection(const Extent& a, const Extent& b)
{
    Extent both{std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax), std::min(a.yMax, b.yMax),
                false};
    both.empty = !(both.xMax >= both.xMin && both.yMax >= both.yMin);
    return both;
}

// A cell count: the span over the cell size, rounded by adding 0.5; a count
// past the 32-bit range stays past every limit.
LONGLONG CellCount(double span, double cellSize)
{
    const double count = std::floor(span / cellSize + 0.5);
    // The test comes before the cast because converting a double that doesn't fit the integer type
    // is undefined. The negated form sends NaN this way too. The value returned, 2147483648, is
    // greater than any LONG limit it is later compared with.
    if (!(count < static_cast<double>(std::numeric_limits<LONG>::max())))
        return static_cast<LONGLONG>(std::numeric_limits<LONG>::max()) + 1;
    return static_cast<LONGLONG>(count);
}

// Turns down zero, negative, infinite and NaN sizes. An infinite one would otherwise pass a plain
// "greater than zero" test and count no cells at all.
bool UsableCellSize(double cellSize) { return std::isfinite(cellSize) && cellSize > 0.0; }

// The prefixes of a server's data store items; only at the start.
constexpr std::wstring_view kDataStorePrefixes[] = {L"/rasterStores/", L"/fileShares/"};
// Layer packages and layer files, which open as datasets of their own.
constexpr std::wstring_view kLayerFileExtensions[] = {L".LPK", L".LYRX"};
// The name kinds that stand for a raster input themselves.
constexpr LONG kRemoteWorkspaceType = 2;
constexpr LONG kLocalWorkspaceType = 1;
constexpr LONG kRasterDatasetTypes[] = {20, 30};
constexpr LONG kRasterCatalogDatasetType = 12;

// A VARIANT holding a reference on the object.
Variant ObjectVariant(IUnknown* object)
{
    VARIANT held;
    VariantInit(&held);
    held.vt = VT_UNKNOWN;
    held.punkVal = object;
    // The variant releases its object when cleared, so it needs a reference of its own besides the
    // one the caller's pointer holds. The object must not be null.
    object->AddRef();
    return Variant::attach(&held);
}

// The path a data store item stands for, or the text as it is.
std::wstring ResolvedDataStorePath(const std::wstring& text)
{
    bool storeItem = false;
    for (std::wstring_view prefix : kDataStorePrefixes)
        storeItem = storeItem || StartsWithNoCase(text, prefix);
    if (!storeItem)
        return text;
    auto resolver = Create<IDataStorePathResolver>(CLSID_DataStorePathResolver);
    BString resolved;
    // Compares with S_OK instead of testing for failure, so another success code also counts as
    // unresolved and the original text is used.
    if (!resolver || resolver->ResolvePath(BString(text).get(), resolved.put()) != S_OK)
        return text;
    return resolved.str();
}

bool HasLayerFileExtension(std::wstring_view text)
{
    for (std::wstring_view extension : kLayerFileExtensions)
        if (EndsWithNoCase(text, extension))
            return true;
    return false;
}

// Whether a name object stands for the raster input itself: a name of a
// remote workspace's data, of a raster dataset or catalog, or of a
// service.
bool NameStandsForInput(IName* name)
{
    auto dataset = QueryAs<IDatasetName>(name);
    ComPtr<IWorkspaceName> workspace = QueryAs<IWorkspaceName>(name);
    // A workspace name stands for itself; for a dataset name the workspace is asked from the
    // dataset. The type then read from it decides the remote and the catalog cases below.
    if (!workspace && dataset && FAILED(dataset->get_WorkspaceName(workspace.put())))
        workspace.reset();
    // -1 equals none of the type constants, so a kind that is missing or can't be read matches no
    // rule and the decision falls to the service names at the end.
    LONG workspaceType = -1;
    if (workspace && FAILED(workspace->get_Type(&workspaceType)))
        workspaceType = -1;
    LONG datasetType = -1;
    if (dataset && FAILED(dataset->get_Type(&datasetType)))
        datasetType = -1;
    if (workspaceType == kRemoteWorkspaceType)
        return true;
    for (LONG type : kRasterDatasetTypes)
        if (datasetType == type)
            return true;
    // A raster catalog needs both conditions: outside a workspace of the local type it does not
    // count by its dataset type alone.
    if (datasetType == kRasterCatalogDatasetType && workspaceType == kLocalWorkspaceType)
        return true;
    return QueryAs<IServerObjectName>(name) || QueryAs<ICoverageName>(name) || QueryAs<IWMSConnectionName>(name) ||
           QueryAs<IWMTSConnectionName>(name);
}

// The first layer a list member holds whose name is the given one, without
// regard to case; none without one.
ComPtr<IDataset> ListedLayerNamed(IUnknown* member, std::wstring_view name)
{
    auto list = QueryAs<IMELayerContainer>(member);
    LONG count = 0;
    if (!list || FAILED(list->get_LayerCount(&count)))
        return nullptr;
    // A layer that can't be fetched, is no dataset or won't give its name is passed over, so one
    // bad entry doesn't hide a later match. With two layers of the same name the earlier one wins.
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IUnknown> layer;
        if (FAILED(list->get_Layer(index, layer.put())))
            continue;
        auto dataset = QueryAs<IDataset>(layer.get());
        BString layerName;
        if (dataset && SUCCEEDED(dataset->get_Name(layerName.put())) && EqualsNoCase(layerName.view(), name))
            return dataset;
    }
    return nullptr;
}

// The name a mosaic or trajectory definition gives itself.
BString DefinitionName(IUnknown* member)
{
    BString name;
    auto definition = QueryAs<ICIMDefinition>(member);
    if (!definition || FAILED(definition->get_Name(name.put())))
        return {};
    return name;
}

} // namespace

// What the lookup of a value's mosaic dataset found: the dataset, and the
// query filter of the map member's selection when one was asked for.
struct GPUtilities::MosaicLookup {
    ComPtr<IUnknown> mosaic;
    ComPtr<IQueryFilter> filter;
};

// Takes one of two routes. A value without a dataset of its own is resolved through service data
// or its data element and gets no filter. A value with one is a map member, whose mosaic comes
// from its service name or its data connection, and whose selection may then become a filter. On
// success found.mosaic is set, while found.filter may be null even when a filter was asked for.
HRESULT GPUtilities::FindMosaicOfValue(IUnknown* value, MosaicFilterKind filterKind, MosaicLookup& found)
{
    ComPtr<IDataset> member;
    if (FAILED(GetDatasetFromValue(value, member.put())))
        member.reset();

    if (!member) {
        ComPtr<IDataset> serviceData;
        ComPtr<IUnknown> object;
        // Service data is tried first; the data element is read only when that yields nothing. On
        // the second route the mosaic is looked for in the info source inside the element's data,
        // and a failure to read the element ends the lookup with its own error.
        if (SUCCEEDED(GetServiceDataPath(value, serviceData.put())) && serviceData) {
            object = QueryAs<IUnknown>(serviceData.get());
        } else {
            ComPtr<IUnknown> data;
            RETURN_IF_FAILED(GetDatasetOfDataElement(QueryAs<IGPValue>(value).get(), data.put()));
            if (auto source = QueryAs<IImageServiceInfoSource>(data.get())) {
                ComPtr<IUnknown> inner;
                if (SUCCEEDED(source->get_InfoSource(inner.put())))
                    object = QueryAs<IUnknown>(QueryAs<IDataset>(inner.get()).get());
            }
        }
        // The object is either the mosaic dataset itself or a member of one. For a member the core
        // utility finds the mosaic it belongs to, and the answer is accepted only if it really is
        // a mosaic dataset.
        if (QueryAs<IMosaicDataset>(object.get())) {
            found.mosaic = object;
        } else if (QueryAs<IMosaicMember>(object.get())) {
            auto lookup = Create<IGPCoreUtility>(CLSID_GPCoreUtility);
            ComPtr<IUnknown> mosaic;
            if (lookup && SUCCEEDED(lookup->GetMosaicDatasetOfObject(object.get(), mosaic.put())) &&
                QueryAs<IMosaicDataset>(mosaic.get()))
                found.mosaic = mosaic;
        }
        return found.mosaic ? S_OK : E_FAIL;
    }

    // Stays false for a trajectory layer, which therefore yields its mosaic but no filter. Image
    // service layers and mosaic layers set it.
    bool filtered = false;
    if (QueryAs<IImageServiceLayerInfo>(member.get())) {
        ComPtr<IName> name;
        ComPtr<IUnknown> opened;
        if (SUCCEEDED(GeoprocessingUtil::GetDataLayerDatasetName(member.get(), name.put())) && name &&
            SUCCEEDED(name->Open(opened.put())))
            found.mosaic = QueryAs<IUnknown>(QueryAs<IMosaicDataset>(opened.get()).get());
        RETURN_HR_IF_NULL(E_FAIL, found.mosaic);
        filtered = true;
    } else if (QueryAs<ICIMMosaicLayer>(member.get()) || QueryAs<ICIMTrajectoryLayer>(member.get())) {
        const bool mosaicLayer = QueryAs<ICIMMosaicLayer>(member.get()) != nullptr;
        const BString name = DefinitionName(member.get());
        // Holds on to the original object, because member may be swapped on the next lines. The
        // data connection is read from this definition, while the selection further down is read
        // from the listed layer of the same name.
        ComPtr<IUnknown> definition = QueryAs<IUnknown>(member.get());
        if (auto listed = ListedLayerNamed(member.get(), name.view()))
            member = listed;
        ComPtr<IUnknown> connection;
        HRESULT got = E_FAIL;
        if (mosaicLayer) {
            if (auto face = QueryAs<ICIMMosaicLayer>(definition.get()))
                got = face->get_DataConnection(connection.put());
        } else if (auto face = QueryAs<ICIMTrajectoryLayer>(definition.get())) {
            got = face->get_DataConnection(connection.put());
        }
        RETURN_HR_IF(E_FAIL, FAILED(got) || !connection);
        ComPtr<IUnknown> mosaic;
        RETURN_IF_FAILED(Tavrin::GetMosaicFromDataConnection(connection.get(), mosaic.put()));
        RETURN_HR_IF_NULL(E_FAIL, mosaic);
        found.mosaic = mosaic;
        filtered = mosaicLayer;
    } else {
        return E_FAIL;
    }

    if (filterKind == MosaicFilterKind::None || !filtered)
        return S_OK;
    // The member's selection, as a query filter when it has a definition set.
    ComPtr<ISelectionSet> selection;
    if (FAILED(GetSelectionSet(member.get(), nullptr, selection.put())))
        selection.reset();
    VARIANT_BOOL hasDefinition = VARIANT_FALSE;
    if (FAILED(HasDefinitionSet(member.get(), &hasDefinition)))
        hasDefinition = VARIANT_FALSE;
    // The filter exists only for a member with a definition set. When such a member has no
    // readable selection, the filter is still returned, without ids to restrict it.
    if (hasDefinition)
        found.filter = Create<IQueryFilter>(CLSID_QueryFilter);
    if (!found.filter || !selection)
        return S_OK;
    // Selection copies the selected ids into an id set and hangs it on the filter. The other kind
    // leaves the work to GetFIDSetFromSelection, which gets the filter and the selection.
    if (filterKind == MosaicFilterKind::Selection) {
        LONG count = 0;
        ComPtr<IFIDSet> ids;
        // With a count of zero no id set is attached, so the filter stays as it was created.
        // AddSelectionSetToFIDSet has to succeed before the set is attached, which keeps a partly
        // filled one off the filter.
        if (SUCCEEDED(selection->get_Count(&count)) && count > 0 && (ids = Create<IFIDSet>(CLSID_FIDSet)) &&
            SUCCEEDED(storefound::AddSelectionSetToFIDSet(selection.get(), ids.get())))
            if (auto restricted = QueryAs<IFIDQueryFilter>(found.filter.get()))
                (void)restricted->putref_FIDSet(ids.get());
    } else {
        GetFIDSetFromSelection(found.filter.get(), selection.get());
    }
    return S_OK;
}

// Returns the mosaic dataset of a value and, if asked, a selection on its catalog. The selection
// is optional even on success: it stays null when the lookup gave no filter or the catalog could
// not be selected, so callers must test it.
HRESULT GPUtilities::GetMosaicSelectionFIDSet(IUnknown* value, IUnknown** mosaicDataset, ISelectionSet** selection)
{
    RETURN_HR_IF(E_INVALIDARG, !value);
    RETURN_IF_NULL_OUT(mosaicDataset);
    if (selection)
        *selection = nullptr;
    return Boundary([&]() -> HRESULT {
        MosaicLookup found;
        // Without a place for the selection, the lookup is told to build no filter and returns as
        // soon as the mosaic is known.
        const HRESULT lookup =
            FindMosaicOfValue(value, selection ? MosaicFilterKind::Selection : MosaicFilterKind::None, found);
        if (!found.mosaic) {
            (void)SetWorkspaceVersioningParameters(nullptr);
            // Keeps the lookup's own error where there is one; E_FAIL covers a lookup that
            // reported success but left no mosaic, so the caller can't get S_OK with a null
            // dataset.
            return FAILED(lookup) ? lookup : E_FAIL;
        }
        if (selection && found.filter) {
            ComPtr<ITable> catalog;
            auto mosaic = QueryAs<IMosaicDataset>(found.mosaic.get());
            auto selecting = Create<IMosaicSelection>(CLSID_MosaicSelection);
            // Runs the filter against the mosaic's catalog table. Only S_OK counts as a selection
            // made; any other result leaves the selection null without failing the call.
            if (mosaic && selecting && SUCCEEDED(mosaic->get_Catalog(catalog.put())) && catalog &&
                selecting->Select(catalog.get(), found.filter.get(), 1) == S_OK)
                (void)QueryTo<ISelectionSet>(selecting, selection);
        }
        *mosaicDataset = found.mosaic.detach();
        return S_OK;
    });
}

// Like GetMosaicSelectionFIDSet, but hands over the query filter itself instead of running it on
// the catalog. It also passes the mosaic found to SetWorkspaceVersioningParameters before giving
// it away, since found.mosaic is null after detach. The caller owns both returned references, and
// the filter may be null on success.
HRESULT GPUtilities::GetMosaicQueryFilter(IUnknown* value, IUnknown** mosaicDataset, IQueryFilter** filter)
{
    RETURN_IF_NULL_OUT(mosaicDataset);
    RETURN_HR_IF(E_INVALIDARG, !value);
    if (filter)
        *filter = nullptr;
    return Boundary([&]() -> HRESULT {
        MosaicLookup found;
        const HRESULT lookup =
            FindMosaicOfValue(value, filter ? MosaicFilterKind::QueryFilter : MosaicFilterKind::None, found);
        if (!found.mosaic)
            return FAILED(lookup) ? lookup : E_FAIL;
        (void)SetWorkspaceVersioningParameters(found.mosaic.get());
        if (filter)
            *filter = found.filter.detach();
        *mosaicDataset = found.mosaic.detach();
        return S_OK;
    });
}

// Gives a fully named "in_mosaic_dataset" parameter that already holds a mosaic layer value.
HRESULT GPUtilities::MakeMosaicDatasetParameter(IGPParameter** parameter)
{
    return MakeParameter(kMosaicDatasetParameter, parameter);
}

// Sets only the data type, a composite of table view, raster layer and mosaic layer; name,
// direction and value are left to the caller.
HRESULT GPUtilities::MakeTableOrRasterParameter(IGPParameter** parameter)
{
    return MakeParameter(kTableOrRasterParameter, parameter);
}

HRESULT GPUtilities::MakeMosaicInputParameter(IGPParameter** parameter)
{
    return MakeParameter(kMosaicInputParameter, parameter);
}

// Gives the "input_path" parameter, a multivalue whose type and starting list share one composite
// of raster input types.
HRESULT GPUtilities::MakeRasterInputParameter(IGPParameter** parameter)
{
    return MakeParameter(kRasterInputParameter, parameter);
}

// Gives the "raster_type" parameter with the "Raster Dataset" builder as its value, and fails if
// that builder can't be opened.
HRESULT GPUtilities::MakeRasterTypeParameter(IGPParameter** parameter)
{
    return MakeParameter(kRasterTypeParameter, parameter);
}

// The value has to be a raster builder holder and a non-empty geoprocessing value at once. A wrong
// kind, an empty value and a holder without content all end in E_FAIL, with the out pointer
// already cleared.
HRESULT GPUtilities::GetRasterBuilder(IUnknown* value, IUnknown** builder)
{
    CLEAR_OUT_OR_RETURN(builder);
    auto holder = QueryAs<IGPRasterBuilder>(value);
    auto plain = QueryAs<IGPValue>(value);
    VARIANT_BOOL empty = VARIANT_TRUE;
    if (!holder || !plain || FAILED(plain->IsEmpty(&empty)) || empty)
        return E_FAIL;
    ComPtr<IRasterBuilder> content;
    if (FAILED(holder->get_RasterBuilder(content.put())) || !content)
        return E_FAIL;
    return QueryTo<IUnknown>(content, builder);
}

// Chooses what a raster tool should get for a value: the name object of a layer's data, a name
// that stands for the input itself, or else the resolved path text. A selection is returned only
// for a layer.
HRESULT GPUtilities::GetRasterInputOfValue(IUnknown* value, VARIANT* input, ISelectionSet** selection)
{
    auto plain = QueryAs<IGPValue>(value);
    VARIANT_BOOL empty = VARIANT_TRUE;
    // An empty value succeeds before either out parameter is touched, so a caller has to
    // initialise both beforehand and can't take S_OK as proof that input was written.
    if (!plain || FAILED(plain->IsEmpty(&empty)) || empty)
        return S_OK;
    RETURN_IF_NULL_OUT(input);
    if (selection)
        *selection = nullptr;
    return Boundary([&]() -> HRESULT {
        BString valueText;
        RETURN_IF_FAILED(plain->GetAsText(valueText.put()));
        const BString text(ResolvedDataStorePath(valueText.str()));

        ComPtr<IName> name;
        // A server connection name wins; the path lookup is the fallback. It uses the text after
        // data store resolution, so a store item is looked up by its real path.
        if (FAILED(GetServerConnectionName(value, name.put())))
            name.reset();
        if (!name && FAILED(GetDataElementFromPath(text.get(), name.put())))
            name.reset();
        ComPtr<IGPValue> unpacked;
        ComPtr<IUnknown> layer;
        if (SUCCEEDED(UnpackGPValue(value, unpacked.put())) && unpacked &&
            FAILED(GetDatasetOfLayerValue(unpacked.get(), layer.put())))
            layer.reset();

        // The text is the default answer. It survives whenever no better name object turns up
        // below, including when a layer's name can't be read.
        Variant chosen = Variant::FromBSTR(text.get());
        HRESULT result = S_OK;
        if (!layer) {
            ComPtr<IDataset> opened;
            // A layer package or layer file that opens is passed on as its path, so the name found
            // earlier is dropped. If it doesn't open, the name keeps its chance.
            if (HasLayerFileExtension(text.view()) && SUCCEEDED(OpenDatasetFromPath(text.get(), opened.put())) &&
                opened)
                name.reset();
            if (name && NameStandsForInput(name.get()))
                chosen = ObjectVariant(name.get());
        } else {
            ComPtr<IName> layerName;
            const HRESULT named = GeoprocessingUtil::GetDataLayerDatasetName(layer.get(), layerName.put());
            // The error is kept, not returned at once, so the input and selection are still filled
            // in and the caller sees both the fallback and the failure code.
            if (FAILED(named))
                result = named;
            if (layerName)
                chosen = ObjectVariant(layerName.get());
            ComPtr<ISelectionSet> layerSelection;
            VARIANT_BOOL hasDefinition = VARIANT_FALSE;
            // The selection is handed out only when the layer also has a definition set, the same
            // condition FindMosaicOfValue puts on its filter. Otherwise it stays null.
            if (SUCCEEDED(GetSelectionSet(layer.get(), nullptr, layerSelection.put())) &&
                SUCCEEDED(HasDefinitionSet(layer.get(), &hasDefinition)) && hasDefinition && selection)
                *selection = layerSelection.detach();
        }
        // VariantCopy clears the target before writing, so input must hold an initialised variant.
        // It also takes its own reference or string copy, which lets chosen be destroyed on
        // return.
        RETURN_IF_FAILED(VariantCopy(input, &chosen.get()));
        return result;
    });
}

// Works out the extent and cell size an analysis would use, turns them into columns and rows, and
// compares those with the service's limits. Success means both counts fit. A raster without an
// image service, an empty extent and an unusable cell size give E_INVALIDARG with no message of
// this method's own.
HRESULT GPUtilities::CheckRasterAnalysisEnvironment(IUnknown* raster, IGPEnvironmentManager* environments)
{
    return Boundary([&]() -> HRESULT {
        ComPtr<IUnknown> serviceObject;
        if (auto face = QueryAs<IImageServiceRaster>(raster))
            if (FAILED(face->get_ImageService(serviceObject.put())))
                serviceObject.reset();
        auto service = QueryAs<IImageServiceLimits>(serviceObject.get());
        RETURN_HR_IF_NULL(E_INVALIDARG, service);
        ComPtr<IEnvelope> serviceEnvelope;
        (void)service->get_Extent(serviceEnvelope.put());
        const Extent serviceExtent = ExtentOf(serviceEnvelope.get());

        // The environments, read outside the tool's context.
        ComPtr<IEnvelope> analysisEnvelope;
        double environmentCellSize = 0.0;
        if (auto manager = QueryAs<IGPEnvironmentManager>(environments)) {
            // The value Suspend returns must go back to Resume once both reads are done, so a
            // further environment read belongs between the two calls.
            const bool previous = ScopedEnableInGPTContext::Suspend();
            (void)GPFunctionBase::GetAOI(manager.get(), nullptr, analysisEnvelope.put());
            (void)GPFunctionBase::GetCellsize(manager.get(), nullptr, &environmentCellSize);
            ScopedEnableInGPTContext::Resume(previous);
        }
        Extent extent = ExtentOf(analysisEnvelope.get());
        const ComPtr<IUnknown> toolAOI = ScopedEnableInGPTContext::GetToolAOIParam();
        const Extent toolExtent = ExtentOf(toolAOI.get());
        // A non-empty tool area replaces the environment's extent. When both are the same object
        // the extent was already read from it.
        if (!toolExtent.empty && !IsSameObject(toolAOI.get(), analysisEnvelope.get()))
            extent = toolExtent;
        // The service's full extent steps in only when the environments gave no envelope at all.
        // An envelope that was given but is empty is not widened to the whole service, and unless
        // the layer properties below supply an extent it ends in E_INVALIDARG.
        if (extent.empty && !analysisEnvelope && toolExtent.empty)
            extent = serviceExtent;

        double xCell = 0.0;
        double yCell = 0.0;
        // The environment's cell size applies to both axes; only without one is the service asked,
        // which may give different x and y sizes. Zero after a failed read still lets the layer
        // properties supply a size.
        if (environmentCellSize > 0.0) {
            xCell = yCell = environmentCellSize;
        } else if (FAILED(service->get_CellSize(&xCell, &yCell))) {
            xCell = yCell = 0.0;
        }

        if (auto properties = QueryAs<ILayerAnalysisProperties>(ScopedEnableInGPTContext::GetLyrAnalysisProps().get())) {
            ComPtr<IEnvelope> propertiesEnvelope;
            (void)properties->get_Extent(propertiesEnvelope.put());
            const Extent own = ExtentOf(propertiesEnvelope.get());
            // The column and row counts are spread over the layer's own extent if it has one, or
            // the service's otherwise, and not over the analysis extent, which may be just a part
            // of it.
            const Extent& measured = own.empty ? serviceExtent : own;
            // The layer's extent can only narrow an extent already found. If the two don't meet,
            // the intersection is empty and the check below rejects the call.
            if (!own.empty)
                extent = extent.empty ? own : Intersection(extent, own);
            const double width = measured.empty ? 0.0 : measured.xMax - measured.xMin;
            const double height = measured.empty ? 0.0 : measured.yMax - measured.yMin;
            LONG columns = 0;
            LONG rows = 0;
            if (FAILED(properties->get_ColumnCount(&columns)))
                columns = 0;
            if (FAILED(properties->get_RowCount(&rows)))
                rows = 0;
            // Takes the layer's cell size only when it is at least as coarse. A width of 1000 over
            // 100 columns is 10 per cell: it replaces a cell size of 5 but leaves one of 20, so
            // this step can't raise the cell count. Rows are treated the same way on their own
            // axis.
            if (columns > 0 && width / columns >= xCell)
                xCell = width / columns;
            if (rows > 0 && height / rows >= yCell)
                yCell = height / rows;
        }

        RETURN_HR_IF(E_INVALIDARG, extent.empty);
        // No cell size, or one that is not a finite size, counts no cells.
        RETURN_HR_IF(E_INVALIDARG, !UsableCellSize(xCell) || !UsableCellSize(yCell));
        const LONGLONG columns = CellCount(extent.xMax - extent.xMin, xCell);
        const LONGLONG rows = CellCount(extent.yMax - extent.yMin, yCell);
        LONG maxColumns = 0;
        LONG maxRows = 0;
        RETURN_IF_FAILED(service->get_MaxColumns(&maxColumns));
        RETURN_IF_FAILED(service->get_MaxRows(&maxRows));
        // The limits are inclusive, and both axes must fit. With limits of 4000 by 4000, an extent
        // of 100000 by 60000 at cell size 25 gives 4000 by 2400 and passes; at cell size 20 it
        // gives 5000 columns and fails.
        if (columns <= maxColumns && rows <= maxRows)
            return S_OK;

        RasterUtil::ClearErrors();
        BString name;
        (void)service->get_Name(name.put());
        // The order matters, because the message refers to its arguments by number: %1 is the
        // service name, %2 the row limit and %3 the column limit. A name that can't be read
        // doesn't stop the error from being reported.
        const std::wstring arguments[] = {name.str(), std::to_wstring(maxRows), std::to_wstring(maxColumns)};
        const BString text(FormatResource(kImageServiceLimitsMessage, arguments));
        // In a server environment the text also goes out as a message request, whose result is
        // ignored so that it can't replace the error returned next.
        if (RasterUtil::RunningInServerEnvironment())
            (void)MessageRequest18(100, E_INVALIDARG, text.get());
        return RasterUtil::ChainError(E_INVALIDARG, kRasterUtilitiesErrorSource, text.c_str());
    });
}

} // namespace kavo
