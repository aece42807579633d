// Values from the text of a parameter and its data type: a host reference,
// a package's entries, a project item (map, layout, layer, standalone
// table), a graph, a service address (inside a server the record set it
// serves, outside it a scene service layer or a raster address with a
// token), else the element the data element utilities make of the path; for outputs an element of the right kind and extension in
// the right workspace. And the datasets a path opens as a raster, feature
// dataset or table.
#include "utilities/core/GPUtilities.h"

#include "cloudlink/ServerConnections.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/files.h"
#include "elemfound/DEFeatureClassBase.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DETableBase.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPLayer.h"
#include "elemfound/GPValue.h"
#include "elemfound/LayerElements.h"
#include "gridfound/RasterCompression.h"
#include "gridfound/StaticFunctions.h"
#include "host/HostReferences.h"
#include "layers/FeatureLayerKinds.h"
#include "layers/LayerKinds.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/JSONObject.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "server/StringTable.h"
#include "storefound/ITable.h"
#include "storefound/IFIDSet.h"
#include "tables/TableKinds.h"
#include "toolrunner/GPServerUtil.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/IGPValueTable.h"
#include "toolrunner/PackageUnpack.h"
#include "toolrunner/ParseCatalogPath.h"
#include "utilities/core/CreateMember.h"
#include "utilities/core/UtilitiesHelpers.h"
#include "veltraxis/ICompositeLayerKinds.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/IGPGraph.h"
#include "veltraxis/IGPMap.h"
#include "veltraxis/IGPRecordSet.h"
#include "veltraxis/IFeatureLayerKinds.h"
#include "veltraxis/ValueInterfaces.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace kavo {
namespace {

// Data type kinds known here by their identifiers only.
constexpr IID kLayerOutputType = MakeGuid("{2A3E65FD-9D5B-4BAA-8A3B-39824FC8C587}");
// A type answering this kind keeps the output element exactly as MakeOutputElementInWorkspace made
// it, unless the feature class or table branch takes it first.
constexpr IID kRasterKind = MakeGuid("{4A4A7C1E-7133-456B-85CF-47724861D8A3}");
// Selects the branch of MakeOutputValue that settles a workspace's extension.
constexpr IID kWorkspaceKind = MakeGuid("{D23FDD2B-1986-4359-AC2B-D7BF7D582C5E}");
// Within the workspace branch this kind loses its extension instead of gaining one. The same
// identifier stands in kBesideDatabaseKinds, so a change here has to be made there too.
constexpr IID kContainerKind = MakeGuid("{B2DFE80E-7EE0-4AAA-BEE0-498593374743}");
// Asked of a made workspace element, not of a data type: a yes means the output is a file in a
// folder rather than a member of a database.
constexpr IID kFolderElement = MakeGuid("{4368E06B-E887-43B6-AB24-1FF4FED5837B}");
// Outputs of this kind get the extension .lasd whatever the path carried. Its identifier is
// repeated in kBesideDatabaseKinds.
constexpr IID kLasDatasetKind = MakeGuid("{E4C66C0C-69EA-466B-84C7-EB6ACAB69490}");
// Unlike the kinds in the list below, this one moves to the database's folder only when the path
// names no parent.
constexpr IID kWorkspaceOrFolderKind = MakeGuid("{76B6944D-DE77-456D-A205-8DFD98FBEC75}");
// Feature class types answering either of these keep the element as made: no shapefile extension
// and no exchange of the element.
constexpr IID kFeatureClassAsMade[] = {MakeGuid("{943DB542-3A26-40E3-9A26-3342655BD3A2}"),
                                       MakeGuid("{D3A432E3-8922-4835-9D23-400ABE0D36F6}")};
// The table counterpart of kFeatureClassAsMade: such a type skips the choice between text file and
// dBASE table.
constexpr IID kTableAsMade = MakeGuid("{2864D010-402B-4B4E-B27C-DB2CB238FFE4}");
// The kinds whose outputs live beside a database, not in it.
constexpr IID kBesideDatabaseKinds[] = {
    MakeGuid("{5CEA7586-5550-418A-A6CB-9B8E67133C43}"), MakeGuid("{5B5C7610-A953-11D5-9321-0080C71A3226}"),
    MakeGuid("{B2DFE80E-7EE0-4AAA-BEE0-498593374743}"), MakeGuid("{E4C66C0C-69EA-466B-84C7-EB6ACAB69490}"),
    MakeGuid("{AB6143ED-A1EA-4193-B97C-F8BE9A6C4C83}"), MakeGuid("{6850E61D-EDA7-45FF-9291-25AF6C10C556}"),
    MakeGuid("{0853EB47-69E4-4309-A8BA-5D14B356362B}"), MakeGuid("{72835EFA-D940-430F-87E3-6E9B3D121023}"),
    MakeGuid("{E3894683-D749-4206-9B01-54933DB6F615}")};
// Compared as whole extensions, dot included and case ignored, so ".lpk" does not cover ".lpkx"
// and both have to be listed.
constexpr std::wstring_view kBesideDatabaseExtensions[] = {
    L".lpkx", L".mpkx", L".mmpk", L".bpk", L".ppkx", L".vmnt", L".lpk", L".mpk", L".gpk",
    L".gpkx", L".tpk",  L".tpkx", L".gcpk", L".pyt", L".tbx", L".quvt", L".crf"};
// Databases whose folder takes those outputs, in the order they are looked for.
constexpr std::wstring_view kDatabaseExtensions[] = {L".zor", L".mdb", L".gdb", L".wex", L".geodatabase",
                                                     L".dbconn"};
// A workspace output keeps any of these extensions; another one is replaced by .gdb, and a path
// with none becomes a folder.
constexpr std::wstring_view kWorkspaceExtensions[] = {L".mdb", L".gdb", L".zor", L".geodatabase"};
// The element classes outputs are forced to.
constexpr CLSID kTableFileClass = MakeGuid("{1CC786EC-5EFE-493C-8A25-B546844665D7}");
// Takes the place of the default feature class element in MakeOutputDataElement when no type is
// given and the workspace name opens to nothing.
constexpr CLSID kWorkspaceElementClass = MakeGuid("{96B70C47-2C7F-405F-B9FD-DEAA3CDC084C}");
// Put together with the next class into one composite type, so a raster path may resolve as
// either.
constexpr CLSID kRasterKindType = MakeGuid("{71414275-578C-466D-B0BE-699747D0D502}");
constexpr CLSID kRasterCatalogType = MakeGuid("{14114930-A62A-11D5-931D-0080C71A3226}");
constexpr CLSID kTableType = MakeGuid("{D19DD6FC-2460-42C0-9197-5D2E840AC485}");
// Asked of the opened dataset object, not of a data type.
constexpr IID kFeatureDatasetFace = MakeGuid("{D4803EE6-79F4-11D0-97FC-0080C7F79481}");
// This and the next are asked of datasets that are already open; OpenDatasetOfKind turns down a
// dataset that does not answer.
constexpr IID kDatasetKind1 = MakeGuid("{9B9EA925-1E3F-4369-9295-144061065230}");
constexpr IID kDatasetKind2 = MakeGuid("{E31254D4-23BC-4053-B6E6-60198607DB91}");
// Resource numbers of the column names IsJoinTable compares with. The value table type has to show
// these same texts, or the join is not recognized.
constexpr UINT kJoinFeaturesText = 4880;
constexpr UINT kJoinCountText = 4881;

bool HoldsNoCase(std::wstring_view text, std::wstring_view part)
{
    // Both sides are folded, so the part may be written in any case. This is a plain substring
    // test: ".gdb" is found in the middle of a path as well as at its end.
    return FoldedText(text).find(FoldedText(part)) != std::wstring::npos;
}

bool IsOneOf(std::wstring_view extension, std::span<const std::wstring_view> list)
{
    // Whole strings are compared, so the extension must arrive with its dot, as ExtensionOf gives
    // it.
    for (std::wstring_view candidate : list)
        if (EqualsNoCase(extension, candidate))
            return true;
    return false;
}

// The member at the index of a composite type; none past its end.
ComPtr<IGPDataType> MemberOf(IGPCompositeDataType* composite, LONG index)
{
    ComPtr<IGPDataType> member;
    // The status is dropped; callers judge by the pointer.
    if (composite)
        (void)composite->get_DataType(index, member.put());
    return member;
}

LONG MemberCount(IGPCompositeDataType* composite)
{
    // Zero for a type that is no composite and for a count that fails, so loops over the members
    // simply do not run and callers need no null test of their own.
    LONG count = 0;
    if (composite && FAILED(composite->get_Count(&count)))
        count = 0;
    return count;
}

// A map type, or a composite with a member that is one.
bool NamesMaps(IGPDataType* type)
{
    // The search goes one level deep: the type itself, then its direct members. A composite nested
    // in a composite is not opened.
    if (AnswersInterface(type, IGPMapType::iid))
        return true;
    auto composite = QueryAs<IGPCompositeDataType>(type);
    for (LONG i = 0, n = MemberCount(composite.get()); i < n; ++i)
        if (AnswersInterface(MemberOf(composite.get(), i).get(), IGPMapType::iid))
            return true;
    return false;
}

// Paths the project is never searched for: data element types that are no
// layers, document-model data paths and the memory workspaces' paths.
bool IsDirectDataPath(std::wstring_view path, bool pureDataElement)
{
    // The document prefix is matched in all capitals or all small letters only; a mixed spelling
    // such as "CimData=" goes on to the workspace tests below.
    if (pureDataElement || path.starts_with(L"CIMDATA=") || path.starts_with(L"cimdata="))
        return true;
    // The name must be the whole path or be followed by a separator. "memory\roads" has a
    // backslash at index 6 and matches; "memory_roads" has an underscore there and is still looked
    // up in the project.
    for (std::wstring_view workspace : {L"in_memory", L"memory", L"arrow_table"}) {
        if (EqualsNoCase(path, workspace))
            return true;
        // The size test comes first because it keeps the index used on the next line inside the
        // text.
        if (path.size() > workspace.size() && StartsWithNoCase(path, workspace) &&
            (path[workspace.size()] == L'/' || path[workspace.size()] == L'\\'))
            return true;
    }
    return false;
}

bool IsWebAddress(std::wstring_view path)
{
    // Only the scheme is tested, without regard to case; whether the rest forms a usable address
    // is left to the later steps.
    return StartsWithNoCase(path, L"http://") || StartsWithNoCase(path, L"https://");
}

// Inside a server: the record set the service address serves, fetched by the
// record set itself through the installation's download settings (https to
// allowed hosts only). A record set whose layer has a geometry type comes
// back as a feature set. None (S_OK) when the address gives no record set;
// E_OUTOFMEMORY when no record set can be made.
HRESULT ServerRecordSetValue(BSTR address, ComPtr<IGPValue>& value)
{
    ComPtr<IGPRecordSet2> records;
    if (FAILED(OxCreateInstance(CLSID_GPRecordSet, records)) || !records)
        return E_OUTOFMEMORY;
    // The same object is used through two interfaces: one takes the address as text, the other
    // gives back the layer definition. Both are needed, so the lack of either counts as a failed
    // creation.
    auto recordValue = records.query<IGPValue>();
    auto impl = records.query<IGPRecordSetImpl>();
    if (!recordValue || !impl)
        return E_OUTOFMEMORY;
    ComPtr<IGPMessage> message;
    // An address the record set refuses is no error here. The value stays empty with S_OK, and
    // MakeValueFromPath goes on to try a data element.
    if (FAILED(recordValue->SetAsText(address, message.put())))
        return S_OK;
    BString definition;
    ComPtr<IJSONObject> json;
    // A definition that is absent, empty or not parsable also ends without a value, although the
    // record set accepted the address.
    if (FAILED(impl->get_LayerDefinition(definition.put())) || definition.empty() ||
        FAILED(OxCreateInstance(CLSID_JSONObject, json)) || !json || FAILED(json->ParseString(definition.get())))
        return S_OK;
    BString geometryType;
    VARIANT_BOOL hasGeometry = VARIANT_FALSE;
    // A failed lookup counts the same as a missing geometry type: the plain record set already
    // loaded is the answer.
    if (FAILED(json->TryGetValueAsString(BString(L"geometryType").get(), geometryType.put(), &hasGeometry)) ||
        hasGeometry != VARIANT_TRUE) {
        value = recordValue;
        return S_OK;
    }
    // With a geometry type, a second object is made and given the address itself; the first record
    // set served only to read the definition and is released on return.
    ComPtr<IGPRecordSet2> features;
    if (FAILED(OxCreateInstance(CLSID_GPFeatureRecordSetLayer, features)) || !features)
        return E_OUTOFMEMORY;
    if (FAILED(features->SetURL(address, nullptr, nullptr)))
        return S_OK;
    value = features.query<IGPValue>();
    return S_OK;
}

// Outside a server: a scene service layer for a resolved service name that
// describes a server object, shown by the service's name. None (S_OK) for
// any other name.
HRESULT SceneServiceLayerValue(IName* resolved, BSTR address, ComPtr<IGPValue>& value)
{
    // The test for a scene service is whether the name describes a server object. From here on
    // failures are real errors, and the caller returns them instead of trying other ways.
    auto description = QueryAs<IServerObjectName>(resolved);
    if (!description)
        return S_OK;
    BString displayName;
    RETURN_IF_FAILED(description->get_Name(displayName.put()));
    ComPtr<IGPLayer> layer;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPSceneServiceLayer, layer));
    RETURN_HR_IF_NULL(E_FAIL, layer);
    // The service's name is what is shown, while the name string keeps the full address the layer
    // is found by.
    RETURN_IF_FAILED(layer->put_DisplayName(displayName.get()));
    RETURN_IF_FAILED(layer->put_NameString(address));
    value = layer.query<IGPValue>();
    return S_OK;
}

// The extension of a path, with its dot, as the catalog path gives it.
std::wstring ExtensionOf(std::wstring_view path) { return GPCatalogPath(path).GetExtension(true); }

// Whether a layer or table view value, to which the path cache's selection
// applies.
void ApplyCachedSelection(IDEUtilitiesImpl* elements, BSTR path, IGPValue* value)
{
    // The element utilities may be absent; the value is then returned without a cached selection.
    if (!elements || !value)
        return;
    ComPtr<IUnknown> entry;
    if (FAILED(elements->FindPathCacheEntry(path, entry.put())) || !entry)
        return;
    // A cache entry that is no selection set leaves this null, and the null is still passed on
    // below. Only the lack of an entry leaves the value untouched.
    auto selection = QueryAs<IFIDSet>(entry.get());
    if (auto layer = QueryAs<IGPLayer>(value)) {
        (void)layer->put_LayerID(-1);
        (void)layer->putref_FIDSet(selection.get());
    } else if (auto view = QueryAs<IGPTableView>(value)) {
        (void)view->put_LayerID(-1);
        (void)view->putref_FIDSet(selection.get());
    }
}

// A new element of the class with the catalog path.
ComPtr<IDataElement> NewElement(REFCLSID elementClass, const std::wstring& path)
{
    // Null when the element cannot be created. The callers in MakeOutputValue test for that and
    // keep the element they already had.
    ComPtr<IDataElement> element;
    if (SUCCEEDED(OxCreateInstance(elementClass, element)) && element)
        (void)element->put_CatalogPath(BString(path).get());
    return element;
}

std::wstring CatalogPathOf(IDataElement* element)
{
    // Empty for a null element or a failed read, so callers can ask for the path of a workspace
    // that was never made.
    BString path;
    if (element)
        (void)element->get_CatalogPath(path.put());
    // A copy is returned because the text it views ends with this function.
    return std::wstring(path.view());
}

// The two-column value table of a join: a feature layer and a string
// column named by the resource texts.
bool IsJoinTable(IGPValueTableType* table)
{
    // The count is checked first, so columns 0 and 1 are known to exist before they are read.
    LONG count = 0;
    if (FAILED(table->get_Count(&count)) || count != 2)
        return false;
    // Types and names must both match, in order: feature layer first, string second. A table with
    // the same two columns reversed is treated as an ordinary value table.
    ComPtr<IGPDataType> first;
    ComPtr<IGPDataType> second;
    BString firstName;
    BString secondName;
    if (FAILED(table->get_DataType(0, first.put())) || FAILED(table->get_DataType(1, second.put())) ||
        !AnswersInterface(first.get(), IGPFeatureLayerType::iid) || !AnswersInterface(second.get(), IGPStringType::iid) ||
        FAILED(table->get_DisplayName(0, firstName.put())) || FAILED(table->get_DisplayName(1, secondName.put())))
        return false;
    return EqualsNoCase(firstName.view(), LoadResourceString(kJoinFeaturesText)) &&
           EqualsNoCase(secondName.view(), LoadResourceString(kJoinCountText));
}

// Reduced options: nothing expanded, no full properties.
ComPtr<IDEBrowseOptions> ReducedOptions()
{
    // Null if the options cannot be created; MakeDataElement is then called without options, as it
    // is for ordinary paths.
    ComPtr<IDEBrowseOptions> options;
    if (SUCCEEDED(OxCreateInstance(CLSID_DERetrievalOptions, options)) && options) {
        (void)options->put_ExpandLevel(0);
        (void)options->put_RetrieveFullProperties(VARIANT_FALSE);
    }
    return options;
}

} // namespace

HRESULT GPUtilities::MakeDataElementFromValue(BSTR path, IGPDataType* type, LONG mode, IGPValue** value)
{
    // Without the fallback, a project layer for which no layer value can be made is not replaced
    // by a value made from its name.
    return MakeDataElementFromValueEx(path, type, mode, VARIANT_FALSE, value);
}

// Tries the special texts first (LAS file, host reference), then sends outputs and non-data types
// away, then opens packages and recognizes joins. What remains goes to MakeValueFromPath. A LAS or
// host step that yields nothing falls through, so their order decides which reading of a text
// wins. Mode 0 takes the full route, mode 1 makes outputs of data types, and any other mode leaves
// the text to the type.
HRESULT GPUtilities::MakeDataElementFromValueEx(BSTR path, IGPDataType* type, LONG mode, VARIANT_BOOL fallback,
                                                IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    return Boundary([&]() -> HRESULT {
        const std::wstring_view text = BstrView(path);
        auto composite = QueryAs<IGPCompositeDataType>(type);

        // A LAS file of a composite type is the value of its file member.
        if (composite && mode == 0 && !text.empty() &&
            (EqualsNoCase(ExtensionOf(text), L".las") || EqualsNoCase(ExtensionOf(text), L".zlas"))) {
            const DWORD attributes = GetFileAttributesW(std::wstring(text).c_str());
            // A path that does not exist passes as a file; only an existing folder that happens to
            // be named like "scan.las" is left to the later steps.
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                // Members are tried from last to first, so of several DEFile members the last one
                // that makes a value is used.
                for (LONG i = MemberCount(composite.get()) - 1; i >= 0; --i) {
                    auto member = MemberOf(composite.get(), i);
                    BString name;
                    if (!member || FAILED(member->get_Name(name.put())) || !EqualsNoCase(name.view(), L"DEFile"))
                        continue;
                    ComPtr<IGPValue> made;
                    // If creation fails the loop goes on to an earlier member, and after the last
                    // of them to the general steps below.
                    const HRESULT created = member->CreateValue(path, made.put());
                    if (SUCCEEDED(created) && made) {
                        *value = made.detach();
                        // The member's own status is returned, so a success code other than S_OK
                        // reaches the caller.
                        return created;
                    }
                }
            }
        }

        // Null for a type that is no value table. Such tables are kept from the host references
        // below and have their own handling in the package and join steps.
        const auto table = QueryAs<IGPValueTableType>(type);

        // "$MB=" texts name objects of the host.
        if (!table && !text.empty() && services_.hostService && text.starts_with(L"$MB=")) {
            // Only the text after the four characters of the prefix is resolved: "$MB=Parks" asks
            // for "Parks". If nothing is resolved, the whole text including the prefix goes on to
            // the steps below.
            if (auto resolver = QueryAs<IHostReferenceResolver>(services_.hostService.get())) {
                ComPtr<IUnknown> object;
                if (SUCCEEDED(resolver->ResolveReference(BString(text.substr(4)).get(), object.put())) && object)
                    return object->QueryInterface(IGPValue::iid, reinterpret_cast<void**>(value));
            }
        }

        VARIANT_BOOL isData = VARIANT_FALSE;
        // Should the test fail, the flag keeps its initial false and the type is treated as no
        // data type.
        const HRESULT dataTest = IsDataValue(type, &isData);
        const bool dataKind = isData == VARIANT_TRUE;
        VARIANT_BOOL graph = VARIANT_FALSE;
        (void)ContainsGraphType(type, &graph);
        const bool recordSet = AnswersInterface(type, IGPRecordSetType::iid);
        const bool map = AnswersInterface(type, IGPMapType::iid);
        const bool layout = AnswersInterface(type, IGPLayoutType::iid);

        // With mode 0 a missing type passes on, as do data, record set, graph, map and layout
        // types; a plain string type stops here and makes its own value. With mode 1 only data
        // types reach MakeOutputValue.
        if (mode != 0 || (type && !dataKind && !recordSet && !graph && !map && !layout)) {
            if (!type)
                return dataTest;
            if (mode != 1 || !dataKind)
                return type->CreateValue(path, value);
            return MakeOutputValue(path, type, value);
        }

        // A package stands for its entries: the first, or one record each
        // in a value table.
        BString working(text);
        // A type that takes several values, or one of data elements, receives the package path
        // itself and nothing is unpacked.
        VARIANT_BOOL multiValueKind = VARIANT_FALSE;
        (void)ContainsMultiValueType(type, &multiValueKind);
        const bool elementType = dataKind && GeoprocessingUtil::IsDataTypeDEType(type);
        if (!multiValueKind && !elementType && GeoprocessingUtil::IsPackagePath(text)) {
            ComPtr<IStringArray> entries;
            ArchiveUnpack::PrivateFolder folder;
            LONG count = 0;
            // Exactly S_OK is required; another success code, no entries or a count of zero leaves
            // the package path as it is.
            if (GeoprocessingUtil::UnpackPackage(path, folder, entries.put()) == S_OK && entries &&
                SUCCEEDED(entries->get_Count(&count)) && count > 0) {
                // The folder passes to the object's state because the local holder would end with
                // this block, while the values made below still name the entries.
                state_.unpackedPackages.push_back(std::move(folder));
                // Stays null unless the type is a value table and its new value answers as one;
                // the call then continues with the first entry alone.
                ComPtr<IGPValueTable> records;
                if (table) {
                    ComPtr<IGPValue> empty;
                    BString none(L"");
                    if (SUCCEEDED(type->CreateValue(none.get(), empty.put())))
                        records = QueryAs<IGPValueTable>(empty.get());
                }
                if (records) {
                    // One record with one value for each entry, in the package's order: three
                    // entries give three records. An entry that fails ends the whole call, so no
                    // partly filled table is returned.
                    for (LONG i = 0; i < count; ++i) {
                        BString entry;
                        RETURN_IF_FAILED(entries->get_Element(i, entry.put()));
                        ComPtr<IGPValue> made;
                        RETURN_IF_FAILED(MakeValueFromPath(entry.get(), type, 0, fallback, made.put()));
                        ComPtr<IArray> record;
                        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, record));
                        RETURN_HR_IF_NULL(E_FAIL, record);
                        RETURN_IF_FAILED(record->Add(made.get()));
                        RETURN_IF_FAILED(records->AddRecord(record.get()));
                    }
                    return records->QueryInterface(IGPValue::iid, reinterpret_cast<void**>(value));
                }
                // The first entry takes the place of the package path, and any further entries are
                // not used.
                RETURN_IF_FAILED(entries->get_Element(0, working.put()));
            }
        }
        // Viewed only now, because the text may just have been replaced by an entry and an earlier
        // view would point at the old one.
        const std::wstring_view workingText = working.view();

        // A value table whose text is one data path of a join.
        if (table && dataKind) {
            // The search starts at index 1, so a leading space does not count, and something must
            // follow the space. In "a b" the space is at 1 and 2 is less than 3, so the join test
            // runs; "a " fails it.
            const std::size_t space = workingText.find(L' ', 1);
            if (space != std::wstring_view::npos && space + 1 < workingText.size() && IsJoinTable(table.get())) {
                ComPtr<IDataElement> element;
                // The text is first read as data on disk or in a database; only when that gives no
                // element is it looked up as a layer of the project.
                if (SUCCEEDED(MakeDataElement(working.get(), type, nullptr, element.put())) && element)
                    return element->QueryInterface(IGPValue::iid, reinterpret_cast<void**>(value));
                ComPtr<IDataset> member;
                ComPtr<IGPValue> layerValue;
                RETURN_IF_FAILED(GetMapMemberAndDatasetFromPath(working.get(), member.put(), layerValue.put()));
                auto layer = QueryAs<IGPLayer>(layerValue.get());
                RETURN_HR_IF_NULL(E_FAIL, layer);
                // The result is the layer's data element, not the layer, so both ways of reading a
                // join give the same sort of value.
                RETURN_IF_FAILED(layer->get_DataElement(element.put()));
                RETURN_HR_IF_NULL(E_FAIL, element);
                return element->QueryInterface(IGPValue::iid, reinterpret_cast<void**>(value));
            }
            // Value tables that are no join read their text themselves.
            return type->CreateValue(working.get(), value);
        }
        return MakeValueFromPath(working.get(), type, 0, fallback, value);
    });
}

// Looks in the project first, then among graphs, then treats the path as an address, then as data,
// and last lets the type make a value of the text. The first step that yields a value ends the
// search, so a project layer wins over data of the same name. Besides the plain path it also
// serves each entry of a package.
HRESULT GPUtilities::MakeValueFromPath(BSTR path, IGPDataType* type, LONG mode, VARIANT_BOOL fallback,
                                       IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    RETURN_HR_IF_NULL(E_POINTER, path);
    const auto elements = DataElementUtilitiesImpl();
    const std::wstring_view text = BstrView(path);

    // These start as false because the status of the calls that fill them is dropped; a failed
    // test means the type is not of that sort.
    VARIANT_BOOL graph = VARIANT_FALSE;
    VARIANT_BOOL elementTypes = VARIANT_FALSE;
    VARIANT_BOOL layerTypes = VARIANT_FALSE;
    (void)ContainsGraphType(type, &graph);
    (void)ContainsLayerOrRecordSetType(type, &elementTypes, &layerTypes);
    // True for a type that takes data elements but no layers; it keeps the project from being
    // searched.
    const bool pure = elementTypes && !layerTypes;
    // A document path is always looked up in the project, even for a type that takes data elements
    // alone.
    const bool documentPath = text.starts_with(L"CIMPATH=") || text.starts_with(L"cimpath=");

    // Project items: maps, layouts, layers and standalone tables.
    if (!IsDirectDataPath(text, pure) || documentPath) {
        // Without a type a map is acceptable too, but it is tried only after layers and tables; a
        // type that names maps has them tried first, below.
        const bool maps = !type || NamesMaps(type);
        const bool layouts = AnswersInterface(type, IGPLayoutType::iid);
        // Both lookups write straight to the output and report whether they did, so a true result
        // means the call can return at once.
        auto mapLookup = [&]() -> bool {
            ComPtr<IUnknown> definition;
            ComPtr<IGPMap> found;
            if (SUCCEEDED(GetMapCIMDef(path, definition.put(), found.put())) && found)
                return SUCCEEDED(found->QueryInterface(IGPValue::iid, reinterpret_cast<void**>(value)));
            return false;
        };
        auto layoutLookup = [&]() -> bool {
            ComPtr<IUnknown> definition;
            ComPtr<IGPLayout> found;
            if (SUCCEEDED(GetLayoutCIMDefEx(path, definition.put(), found.put())) && found)
                return SUCCEEDED(found->QueryInterface(IGPValue::iid, reinterpret_cast<void**>(value)));
            return false;
        };
        if (type && NamesMaps(type) && mapLookup())
            return S_OK;
        if (layouts && layoutLookup())
            return S_OK;

        ComPtr<IDataset> member;
        ComPtr<IGPValue> found;
        (void)GetMapMemberFromPathEx(path, IMELayer::iid, member.put(), found.put());
        // A KML file's sublayer: its name looked up below the file of the
        // KML layer its parent names.
        if (!found && !member && !documentPath) {
            // For "Places\Parks" the parent is "Places". If that is a KML layer read from
            // C:\d\places.kml, the name is appended to the file and C:\d\places.kml\Parks is
            // looked up.
            const std::wstring parent = GPCatalogPath(text).GetPath(false);
            ComPtr<IDataset> kmlMember;
            ComPtr<IGPValue> kmlValue;
            BString kmlFile;
            if (!parent.empty() &&
                SUCCEEDED(GetMapMemberFromPathEx(BString(parent).get(), IMEKMLLayer::iid, kmlMember.put(),
                                                 kmlValue.put())) &&
                AnswersInterface(kmlValue.get(), IGPKMLLayer::iid)) {
                auto source = QueryAs<IGPKMLLayerFile>(kmlValue.get());
                if (source && SUCCEEDED(source->get_KMLFilePath(kmlFile.put()))) {
                    GPCatalogPath sublayer(kmlFile.view());
                    sublayer.AppendFile(GPCatalogPath(text).GetBaseName());
                    // The sublayer's dataset is not kept, only its value. If no value comes back,
                    // both results are still empty and the standalone table search below runs.
                    ComPtr<IDataset> sublayerMember;
                    (void)GetMapMemberFromPathEx(BString(sublayer.str()).get(), IMELayer::iid, sublayerMember.put(),
                                                 found.put());
                }
            }
        }
        // The lookup may give a dataset without a value; the layer value is then made from the
        // dataset.
        if (!found && member && AnswersInterface(member.get(), IMELayer::iid)) {
            ComPtr<IGPLayer> layer;
            if (SUCCEEDED(GetLayerValues(member.get(), layer.put())) && layer)
                found = layer.query<IGPValue>();
            else if (fallback && type) {
                // With the fallback the layer's name, not the path, becomes the text of the value,
                // and the status of that creation is final.
                BString name;
                if (SUCCEEDED(member->get_Name(name.put())))
                    return type->CreateValue(name.get(), value);
            }
        }
        // Records that a standalone table was found even if no view of it could be made. In that
        // case the map and layout lookups further down are skipped.
        bool table = false;
        // A path that named a layer is not searched for again among the tables, even when no layer
        // value could be made of it.
        if (!found && !member) {
            ComPtr<IDataset> standalone;
            ComPtr<IGPTableView> view;
            (void)AddStandaloneTableEx(path, standalone.put(), view.put());
            table = static_cast<bool>(standalone);
            if (view) {
                found = view.query<IGPValue>();
            } else if (standalone) {
                ComPtr<IUnknown> made;
                // Used when the lookup returned the table but no ready view of it.
                if (SUCCEEDED(GetTableViewOfStandaloneTable(standalone.get(), made.put())) && made)
                    found = QueryAs<IGPValue>(made.get());
            }
        }
        if (found) {
            // The cache is asked with the path as the caller gave it, before it is brought into
            // long form below.
            ApplyCachedSelection(elements.get(), path, found.get());
            *value = found.detach();
            return S_OK;
        }
        if (!table) {
            if (layouts && layoutLookup())
                return S_OK;
            // Reached only when neither a layer nor a table of that name was found; for a call
            // without a type this is the first search of the maps.
            if (maps && mapLookup())
                return S_OK;
        }
    }

    // Graphs by name.
    if (graph) {
        ComPtr<IUnknown> graphObject;
        ComPtr<IGPGraph> graphValue;
        (void)FindGraph(path, graphObject.put(), graphValue.put());
        // A ready graph value is preferred; a bare graph object is wrapped in a new value that
        // carries the path as its name.
        if (graphValue)
            return graphValue->QueryInterface(IGPValue::iid, reinterpret_cast<void**>(value));
        if (graphObject) {
            ComPtr<IGPGraph> made;
            // Once a graph object is found, failing to wrap it is an error and the search does not
            // go on.
            RETURN_IF_FAILED(CreateGraphValue(graphObject.get(), made.put()));
            RETURN_HR_IF_NULL(E_FAIL, made);
            (void)made->put_NameString(path);
            return made->QueryInterface(IGPValue::iid, reinterpret_cast<void**>(value));
        }
    }

    BString working;
    // From here on the long form is used. The project and graph searches above needed the text as
    // given, since their names are not paths on disk.
    RETURN_IF_FAILED(GetLongPathForm(text, mode, working.put()));
    const std::wstring_view workingText = working.view();

    // How much of the element is read.
    ComPtr<IDEBrowseOptions> options;
    // The options stay null, and so reading stays at its default, unless one of the two cases here
    // applies.
    if (mode == 1 && AnswersInterface(type, kLayerOutputType))
        (void)OxCreateInstance(CLSID_DERetrievalOptions, options);
    if (IsRasterLayerDataType(type) && !workingText.empty()) {
        // Copied into a string of its own because the raster tests take zero-terminated text,
        // which a view does not promise.
        const std::wstring p(workingText);
        const std::wstring extension = ExtensionOf(p);
        // Tested first so that an EMIT file ending in .nc is not caught by the NetCDF test in the
        // next branch and read with reduced options.
        if (RasterUtil::IsImageServiceURL(p.c_str()) || RasterUtil::IsEMIT_NC(p.c_str())) {
            // Nothing from this step.
        } else if (RasterUtil::IsZarr(p.c_str()) ||
                   (EqualsNoCase(extension, L".nc") && RasterUtil::IsNetCDF(p.c_str())) ||
                   RasterUtil::IsNDVRT(p.c_str()) || EqualsNoCase(extension, L".h5") ||
                   EqualsNoCase(extension, L".hdf")) {
            // The .h5 and .hdf files get here by extension alone, while a .nc file must also pass
            // the NetCDF test.
            options = ReducedOptions();
        }
    }

    // Addresses. Inside a server the record set the address serves; outside
    // it names are made and nothing connects: a scene service becomes its
    // layer, a raster address with a token the element of its raster name.
    if (IsWebAddress(workingText)) {
        ComPtr<IServerEnvironment> environment;
        ComPtr<IGPValue> made;
        // Exactly S_OK together with an environment means the code runs in a server; anything else
        // takes the route for a client.
        if (GPServerUtil::GetServerEnvironment(environment.put()) == S_OK && environment) {
            // Success may come without a value. The address then falls through to the data element
            // step, and service names are not tried in a server.
            RETURN_IF_FAILED(ServerRecordSetValue(working.get(), made));
        } else {
            ComPtr<IName> resolved;
            // A name that resolves but describes no server object also ends this chain without a
            // value, so its token is not looked at.
            if (SUCCEEDED(ResolveServicePath(working.get(), resolved.put())) && resolved) {
                RETURN_IF_FAILED(SceneServiceLayerValue(resolved.get(), working.get(), made));
            } else if (workingText.find(L"?token=", 1) != std::wstring_view::npos) {
                // If either the name or its element cannot be made, the address goes on to the
                // general data element step.
                ComPtr<IName> name;
                ComPtr<IDataElement> element;
                if (SUCCEEDED(CreateRasterName(working.get(), VARIANT_TRUE, name.put())) && name &&
                    SUCCEEDED(GetDataElementFromName(name.get(), element.put())) && element)
                    return element->QueryInterface(IGPValue::iid, reinterpret_cast<void**>(value));
            }
        }
        if (made) {
            *value = made.detach();
            return S_OK;
        }
    }

    ComPtr<IDataElement> element;
    if (SUCCEEDED(MakeDataElement(working.get(), type, options.get(), element.put())) && element)
        return element->QueryInterface(IGPValue::iid, reinterpret_cast<void**>(value));
    // Without a type there is nothing left that could make a value of the text.
    RETURN_HR_IF_NULL(E_FAIL, type);
    return type->CreateValue(working.get(), value);
}

HRESULT GPUtilities::MakeOutputValue(BSTR path, IGPDataType* type, IGPValue** value)
{
    // A composite counts as an element type by its first member alone; the others matter only for
    // the choice by extension below.
    auto composite = QueryAs<IGPCompositeDataType>(type);
    const bool elementType = AnswersInterface(type, IDataElementType::iid) ||
                             (composite && AnswersInterface(MemberOf(composite.get(), 0).get(), IDataElementType::iid));
    if (!elementType)
        return type->CreateValue(path, value);

    // Mode 1 asks for the long form of an output path.
    BString working;
    RETURN_IF_FAILED(GetLongPathForm(BstrView(path), 1, working.put()));
    const std::wstring extension = ExtensionOf(working.view());
    bool featureClass = AnswersInterface(type, IDEFeatureClassType::iid);
    bool tableKind = AnswersInterface(type, IDETableType::iid);
    // For a composite the extension picks the kind, provided a member supports it: "out.dbf" with
    // a feature class and a table member turns on the table handling, "out.shp" the feature class
    // handling.
    if (composite && (EqualsNoCase(extension, L".shp") || EqualsNoCase(extension, L".dbf"))) {
        const IID& wanted = EqualsNoCase(extension, L".shp") ? IDEFeatureClassType::iid : IDETableType::iid;
        for (LONG i = 0, n = MemberCount(composite.get()); i < n; ++i)
            if (AnswersInterface(MemberOf(composite.get(), i).get(), wanted)) {
                (EqualsNoCase(extension, L".shp") ? featureClass : tableKind) = true;
                break;
            }
    }

    ComPtr<IDataElement> element;
    ComPtr<IDataElement> workspace;
    // The workspace element may come back null although the call succeeds, for instance for a path
    // starting with "%". The branches below treat that as its own case beside folder and database.
    RETURN_IF_FAILED(MakeOutputElementInWorkspace(working.get(), type, element.put(), workspace.put()));
    RETURN_HR_IF_NULL(E_FAIL, element);
    // Read back from the element, because the workspace step may have joined the path to another
    // parent or added an extension.
    GPCatalogPath catalogPath(CatalogPathOf(element.get()));
    const bool inFolder = AnswersInterface(workspace.get(), kFolderElement);

    if (featureClass) {
        if (!AnswersAnyInterface(type, kFeatureClassAsMade)) {
            // A .gdb in cloud storage may answer as a folder. This test keeps feature classes in
            // it from being turned into shapefiles.
            const bool cloudDatabase = RasterUtil::IsCloudStorage(working.get()) &&
                                       EqualsNoCase(ExtensionOf(CatalogPathOf(workspace.get())), L".gdb");
            // In a folder "roads" becomes "roads.shp"; in a database it stays "roads". With no
            // workspace known, only a path that already ends in .shp is made a shapefile.
            if (((!workspace && EqualsNoCase(catalogPath.GetExtension(true), L".shp")) || inFolder) &&
                !cloudDatabase) {
                catalogPath.SetExtension(L".shp");
                if (auto shapefile = NewElement(CLSID_DEShapeFile, catalogPath.str()))
                    element = shapefile;
            }
            (void)element->put_CatalogPath(BString(catalogPath.str()).get());
        }
    } else if (tableKind) {
        if (!AnswersInterface(type, kTableAsMade)) {
            const std::wstring own = catalogPath.GetExtension(true);
            // A supported text extension is kept, and any other is to become .dbf: in a folder
            // "stats" turns into "stats.dbf".
            const bool text = GeoprocessingUtil::IsSupportedTextExtension(catalogPath.str());
            const std::wstring output = text ? own : L".dbf";
            // In a folder the extension is always settled. Without a workspace this happens only
            // when the path already has the extension it would be given, so the element's class is
            // set but the name does not change.
            const bool forced = inFolder || (!workspace && EqualsNoCase(own, output));
            if (forced) {
                const bool typeIsTable = AnswersInterface(type, IDETableType::iid);
                // The output extension can be empty only if the text test accepts a path without
                // one. A table type then gets an element of the table file class, and the path is
                // left without an extension.
                if (!output.empty() || !typeIsTable) {
                    catalogPath.SetExtension(output);
                    if (auto file = NewElement(text ? CLSID_DETextFile : CLSID_DEDbaseTable, catalogPath.str()))
                        element = file;
                } else if (auto file = NewElement(kTableFileClass, catalogPath.str())) {
                    element = file;
                }
            }
            (void)element->put_CatalogPath(BString(catalogPath.str()).get());
        }
    } else if (AnswersInterface(type, kRasterKind)) {
        // Used as made.
    } else if (AnswersInterface(type, kWorkspaceKind)) {
        const std::wstring own = catalogPath.GetExtension(true);
        if (AnswersInterface(type, kContainerKind)) {
            // The extension is cut off by its length, dot included: "C:\d\set.abc" loses four
            // characters and becomes "C:\d\set".
            if (!own.empty())
                catalogPath = GPCatalogPath(catalogPath.str().substr(0, catalogPath.str().size() - own.size()));
        } else if (own.empty()) {
            // No extension means a folder. It is given the long form of the caller's path, not the
            // element's catalog path, and returns before the path is set again below.
            if (auto folder = NewElement(CLSID_DEFolder, std::wstring(working.view())))
                element = folder;
            return element->QueryInterface(IGPValue::iid, reinterpret_cast<void**>(value));
        } else if (!IsOneOf(own, kWorkspaceExtensions)) {
            // An extension that names no known workspace is set to .gdb, so the result is a file
            // geodatabase.
            catalogPath.SetExtension(L".gdb");
        }
        (void)element->put_CatalogPath(BString(catalogPath.str()).get());
    }
    return element->QueryInterface(IGPValue::iid, reinterpret_cast<void**>(value));
}

// Finds or derives the parent of the output, makes an element of it, joins the output's name to
// that element's path and lets the type make the final element. The current workspace and the
// ignored flag are changed for a while and put back, so code added between the change and the
// reset must not return early.
HRESULT GPUtilities::MakeOutputElementInWorkspace(BSTR path, IGPDataType* type, IDataElement** element,
                                                  IDataElement** workspaceElement)
{
    CLEAR_OUT_OR_RETURN(element);
    CLEAR_OUT_OR_RETURN(workspaceElement);
    const auto elements = DataElementUtilities();
    std::wstring catalogPath(BstrView(path));
    return Boundary([&]() -> HRESULT {
        // Empty texts and those starting with "%" are not joined to a workspace; the type gets
        // them as they are.
        if (!catalogPath.empty() && !catalogPath.starts_with(L"%")) {
            BString parentText;
            // Kept until the end of the parent lookup, where it is set again as the current
            // workspace.
            BString current;
            (void)GetParentOfPath(path, parentText.put());
            (void)get_CurrentWorkspace(current.put());
            std::wstring parent(parentText.view());
            std::wstring workspace(current.view());
            const std::wstring extension = ExtensionOf(catalogPath);

            // File outputs live in the folder of the database the current
            // workspace names.
            if (EqualsNoCase(extension, L".shp") || EqualsNoCase(extension, L".dbf") ||
                GeoprocessingUtil::IsSupportedTextExtension(catalogPath) || AnswersAnyInterface(type, kBesideDatabaseKinds) ||
                (AnswersInterface(type, kWorkspaceOrFolderKind) && parent.empty()) ||
                IsOneOf(extension, kBesideDatabaseExtensions)) {
                // The offset found in the folded text is applied to the original one, which relies
                // on folding keeping the length of the text.
                const std::wstring folded = FoldedText(workspace);
                // The first extension of the list that occurs wins, not the leftmost in the path.
                // For "C:\data\city.gdb\roads" the text before ".gdb" is "C:\data\city", and its
                // parent "C:\data" becomes the workspace.
                for (std::wstring_view database : kDatabaseExtensions) {
                    const std::size_t at = folded.find(database);
                    if (at == std::wstring::npos)
                        continue;
                    workspace = GPCatalogPath(workspace.substr(0, at)).GetPath(false);
                    break;
                }
            }

            (void)put_CurrentWorkspace(BString(workspace).get());
            // A parent written in the path is kept as it is; the workspace, possibly moved to the
            // database's folder, serves only bare names.
            if (parent.empty())
                parent = workspace;
            ComPtr<IDataElement> made;
            // With this setting on, no parent element is made, so the path is not joined and no
            // workspace is handed back.
            if (!facts_.revertParsing) {
                ComPtr<IGPDataType> folderType;
                const DWORD attributes = GetFileAttributesW(parent.c_str());
                // A file geodatabase is also a directory on disk, so paths holding ".gdb" are
                // excluded and left for the element utilities to classify without a type.
                if (!HoldsNoCase(parent, L".gdb") && attributes != INVALID_FILE_ATTRIBUTES &&
                    (attributes & FILE_ATTRIBUTE_DIRECTORY))
                    (void)OxCreateInstance(CLSID_DEFolderType, folderType);
                // Starts as true so that a sensible flag is put back even if the present one
                // cannot be read. The flag is off only while the parent element is made.
                VARIANT_BOOL ignored = VARIANT_TRUE;
                if (elements)
                    (void)elements->get_IgnoredFlag(&ignored);
                (void)put_IgnoredFlag(VARIANT_FALSE);
                if (!parent.empty())
                    (void)MakeDataElement(BString(parent).get(), folderType.get(), nullptr, made.put());
                (void)put_IgnoredFlag(ignored);
            }
            (void)put_CurrentWorkspace(current.get());

            if (made) {
                std::wstring file;
                // In a folder the last part of the path is the file name. In a database the
                // element utilities split the name off instead.
                if (AnswersInterface(made.get(), kFolderElement)) {
                    file = GPCatalogPath(catalogPath).GetFile();
                } else {
                    BString named;
                    (void)elements->GetFileOfPath(path, named.put());
                    file = std::wstring(named.view());
                }
                // The parent's catalog path comes from the made element, so the joined path
                // follows its form rather than the spelling in the input.
                GPCatalogPath joined(CatalogPathOf(made.get()));
                joined.AppendFile(file);
                catalogPath = joined.str();
                *workspaceElement = made.detach();
            }
        }
        if (AnswersInterface(type, kLasDatasetKind)) {
            GPCatalogPath las(catalogPath);
            las.SetExtension(L".lasd");
            catalogPath = las.str();
        }
        ComPtr<IGPValue> created;
        RETURN_IF_FAILED(type->CreateValue(BString(catalogPath).get(), created.put()));
        // Null if the type's value is no data element. That still returns S_OK, and
        // MakeOutputValue tests the element for null.
        auto made = QueryAs<IDataElement>(created.get());
        if (made && AnswersInterface(type, kLayerOutputType)) {
            GPCatalogPath layerFile(CatalogPathOf(made.get()));
            // Only a missing extension is filled in; a layer file with another one keeps it.
            if (layerFile.GetExtension(true).empty()) {
                layerFile.SetExtension(L".lyrx");
                (void)made->put_CatalogPath(BString(layerFile.str()).get());
            }
        }
        *element = made.detach();
        return S_OK;
    });
}

HRESULT GPUtilities::MakeOutputDataElement(BSTR name, IGPDataType* type, BSTR workspacePath, IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    const auto elements = DataElementUtilities();
    RETURN_HR_IF_NULL(E_UNEXPECTED, elements);
    return Boundary([&]() -> HRESULT {
        // The flag is saved, turned off for the lookups and put back before their result is
        // examined, so a failed lookup does not leave it off.
        VARIANT_BOOL ignored = VARIANT_TRUE;
        (void)elements->get_IgnoredFlag(&ignored);
        (void)elements->put_IgnoredFlag(VARIANT_FALSE);
        // The name itself unless only the workspace's path joined to it
        // names a workspace; neither text is copied before it is needed.
        BString joined;
        ComPtr<IName> workspaceName;
        HRESULT found = GetWorkspaceDataElement(name, workspaceName.put());
        // The name alone comes first. Only if that fails is it joined: "roads" with the workspace
        // "C:\d\city.gdb" is tried as "C:\d\city.gdb\roads".
        if (FAILED(found)) {
            BString current;
            std::wstring_view workspace = BstrView(workspacePath);
            // The workspace given by the caller has precedence; the current one is used only when
            // that is empty.
            if (workspace.empty()) {
                (void)elements->get_CurrentWorkspace(current.put());
                // This views the text held by the variable declared above the test, which
                // therefore has to live as long as the join needs it.
                workspace = current.view();
            }
            if (!workspace.empty()) {
                joined = BString(std::wstring(workspace) + L"\\" + std::wstring(BstrView(name)));
                ComPtr<IName> second;
                found = GetWorkspaceDataElement(joined.get(), second.put());
            }
        }
        (void)elements->put_IgnoredFlag(ignored);
        RETURN_IF_FAILED(found);
        // The joined text is set only if the second lookup was tried, and getting this far means
        // that lookup succeeded.
        const BSTR fullName = joined.get() ? joined.get() : name;

        ComPtr<IDataElement> made;
        if (type) {
            static const BString empty(L"");
            ComPtr<IGPValue> created;
            RETURN_IF_FAILED(type->CreateValue(empty.get(), created.put()));
            made = QueryAs<IDataElement>(created.get());
            // A type whose values are no data elements cannot be used here.
            RETURN_HR_IF_NULL(E_POINTER, made);
        } else {
            // Without a type a feature class is assumed, and the assumption is given up only if
            // the workspace name opens to nothing and the path holds neither .shp nor .dbf.
            RETURN_IF_FAILED(OxCreateInstance(CLSID_DEFeatureClass, made));
            if (workspaceName) {
                ComPtr<IUnknown> opened;
                const HRESULT open = workspaceName->Open(opened.put());
                // A name that was found but fails to open ends the call; success without an object
                // is the case handled next.
                RETURN_IF_FAILED(open);
                if ((open == S_FALSE || !opened) && !HoldsNoCase(BstrView(fullName), L".shp") &&
                    !HoldsNoCase(BstrView(fullName), L".dbf"))
                    RETURN_IF_FAILED(OxCreateInstance(kWorkspaceElementClass, made));
            }
        }
        (void)made->put_CatalogPath(fullName);
        if (auto impl = made.query<IDataElementImpl>())
            (void)impl->putref_FullParentName(workspaceName.get());
        *element = made.detach();
        return S_OK;
    });
}

HRESULT GPUtilities::MakeFeatureLayerValue(BSTR path, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    return Boundary([&]() -> HRESULT {
        // Holds whichever text resolved: the path as given, or the one joined to the current
        // workspace.
        BString found(BstrView(path));
        ComPtr<IName> name;
        HRESULT status = GetWorkspaceDataElement(path, name.put());
        if (FAILED(status)) {
            BString current;
            (void)get_CurrentWorkspace(current.put());
            found = BString(std::wstring(current.view()) + L"\\" + std::wstring(BstrView(path)));
            // The name is emptied before it is filled again by the second lookup.
            name.reset();
            status = GetWorkspaceDataElement(found.get(), name.put());
        }
        RETURN_IF_FAILED(status);
        ComPtr<IGPValue> layer;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPFeatureLayer, layer));
        RETURN_HR_IF_NULL(E_POINTER, layer);
        // The message and the status of setting the text are both dropped. S_OK therefore says
        // that the path resolved and a layer was made, not that the layer accepted the text.
        ComPtr<IGPMessage> message;
        (void)layer->SetAsText(found.get(), message.put());
        *value = layer.detach();
        return S_OK;
    });
}

namespace {

// The dataset the path names for a data type built of the type classes,
// opened and asked for the face; E_FAIL for none of the face.
template <class Open>
HRESULT OpenDatasetOfTypes(GPUtilities& utilities, BSTR path, std::initializer_list<const CLSID*> types, REFIID face,
                           void** result, Open&& open)
{
    ComPtr<IGPDataType> type;
    // A single class is used directly; several are gathered in a composite, which lets the path
    // resolve as any of them.
    if (types.size() == 1) {
        RETURN_IF_FAILED(OxCreateInstance(**types.begin(), type));
    } else {
        ComPtr<IGPCompositeDataType> composite;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPCompositeDataType, composite));
        for (const CLSID* member : types) {
            ComPtr<IGPDataType> made;
            RETURN_IF_FAILED(OxCreateInstance(*member, made));
            RETURN_IF_FAILED(composite->AddDataType(made.get()));
        }
        type = composite.query<IGPDataType>();
    }
    ComPtr<IName> name;
    RETURN_IF_FAILED(utilities.GetDataElementFromPath(path, type.get(), name.put()));
    RETURN_HR_IF_NULL(E_FAIL, name);
    ComPtr<IUnknown> opened;
    // Every failure to open is reported as E_FAIL, so the cause given by the name is not passed
    // on.
    RETURN_HR_IF(E_FAIL, FAILED(name->Open(opened.put())) || !opened);
    // The face is obtained before the callback runs, so an object of the wrong sort is turned down
    // without its workspace's versioning being set.
    RETURN_HR_IF(E_FAIL, FAILED(opened->QueryInterface(face, result)) || !*result);
    open(opened.get());
    return S_OK;
}

} // namespace

// Despite the name an opened dataset is returned, not a data element. Raster datasets and raster
// catalogs are both accepted when the path is resolved.
HRESULT GPUtilities::MakeRasterDataElement(BSTR path, IRasterDataset** raster)
{
    CLEAR_OUT_OR_RETURN(raster);
    return OpenDatasetOfTypes(*this, path, {&kRasterKindType, &kRasterCatalogType}, IRasterCompression::iid,
                              reinterpret_cast<void**>(raster),
                              [&](IUnknown* opened) { (void)SetWorkspaceVersioningParameters(opened); });
}

// Serves feature datasets only, and like its neighbours opens the dataset rather than describing
// it.
HRESULT GPUtilities::MakeDataElementOfType(BSTR path, IFeatureDataset** dataset)
{
    CLEAR_OUT_OR_RETURN(dataset);
    return OpenDatasetOfTypes(*this, path, {&CLSID_DEFeatureClassType}, kFeatureDatasetFace,
                              reinterpret_cast<void**>(dataset),
                              [&](IUnknown* opened) { (void)SetWorkspaceVersioningParameters(opened); });
}

// The status of the versioning call is ignored here as in the two methods above, so the table is
// returned even if that call fails.
HRESULT GPUtilities::MakeTableDataElement(BSTR path, ITable** table)
{
    CLEAR_OUT_OR_RETURN(table);
    return OpenDatasetOfTypes(*this, path, {&kTableType}, ITable::iid, reinterpret_cast<void**>(table),
                              [&](IUnknown* opened) { (void)SetWorkspaceVersioningParameters(opened); });
}

// The dataset a path opens when it is of the kind.
HRESULT GPUtilities::OpenDatasetOfKind(BSTR path, REFIID kind, IDataset** dataset)
{
    // The dataset is opened first and asked for the kind afterwards, so a path of another kind is
    // still opened, then released, and answered with E_FAIL.
    CLEAR_OUT_OR_RETURN(dataset);
    ComPtr<IDataset> opened;
    RETURN_IF_FAILED(OpenDatasetFromPath(path, opened.put()));
    RETURN_HR_IF(E_FAIL, !AnswersInterface(opened.get(), kind));
    *dataset = opened.detach();
    return S_OK;
}

// This and the next method differ only in the interface the open dataset has to answer.
HRESULT GPUtilities::OpenDatasetOfKind1(BSTR path, IDataset** dataset)
{
    return OpenDatasetOfKind(path, kDatasetKind1, dataset);
}

HRESULT GPUtilities::OpenDatasetOfKind2(BSTR path, IDataset** dataset)
{
    return OpenDatasetOfKind(path, kDatasetKind2, dataset);
}

} // namespace kavo
