/*
 * Holds the shared body of a value made of records, compiled for a plain table and for a feature
 * class. The records come from a record set handed in, from a service address, or from a ".dat"
 * file named by the source path, and LoadRecords fetches them when a method first needs them.
 * MakeInMemoryTable builds on that and turns the records into a table, which AssignTablePart
 * describes in the ElementBase part. AdoptSchema and ApplyLayerDefinition copy name, fields and
 * object-id name there from records or from a service's definition. Changing the source starts
 * with Empty, since records already held are used before any source.
 */
#include "tables/RecordSetBody.h"

#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "docmodel/DataConnection.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/IGeoDataset.h"
#include "oxbase/BString.h"
#include "oxbase/JSONObject.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StreamHelpers.h"
#include "storefound/IField.h"
#include "storefound/INames.h"
#include "storefound/IQueryFilter.h"
#include "storefound/IRecordSet.h"
#include "storefound/RecordSetJSON.h"
#include "toolrunner/Download.h"
#include "toolrunner/GPServerUtil.h"
#include "toolrunner/GeoprocessingDatasets.h"
#include "toolrunner/HostedGPUtil.h"
#include "values/GPDataFile.h"
#include "values/GPString.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"
#include "viewfound/Tavrin.h"

#include <array>
#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavo {
namespace {

// Separated by blanks; SetAsText passes the whole list on as the kinds of service whose address it
// takes.
constexpr wchar_t kServiceTypes[] = L"featureserver mapserver bigdatacatalogserver";
constexpr wchar_t kGeometryPrefixLength = 12;

// A table name a workspace accepts: no separator, "..", quote or ";".
bool IsPlainTableName(std::wstring_view name)
{
    // Blanks and parentheses pass here, as CopyToWorkspace turns them into "_" beforehand. One dot
    // passes too, so "a.b" is accepted while "a..b" is not.
    return !name.empty() && name.find_first_of(L"\\/\"';") == std::wstring_view::npos &&
           name.find(L"..") == std::wstring_view::npos;
}

// Whether a dataset name of a workspace is the table a name would make: the
// same name, or for a folder of table files the same name with the file's
// extension ("roads.dbf").
bool NamesSameTable(std::wstring_view existing, std::wstring_view name)
{
    if (CompareNoCase(existing, name) == 0)
        return true;
    // Only the part after the last dot is dropped. "a.b.dbf" is thus the table "a.b", and an
    // existing "db.owner.roads" is compared as "db.owner" and does not match "roads".
    const std::size_t dot = existing.rfind(L'.');
    return dot != std::wstring_view::npos && CompareNoCase(existing.substr(0, dot), name) == 0;
}

bool AnyNamesSameTable(const std::vector<std::wstring>& names, std::wstring_view name)
{
    for (const std::wstring& existing : names)
        if (NamesSameTable(existing, name))
            return true;
    return false;
}

// False also stands for no workspace and for a list that could not be read, so false means only
// that no such table is known. MakeInMemoryTable relies on this when it has no temporary
// workspace.
bool HoldsDataset(IWorkspace* workspace, std::wstring_view name)
{
    std::vector<std::wstring> names;
    return workspace && SUCCEEDED(GeoprocessingUtil::GetAllDatasetNames(workspace, names)) &&
           AnyNamesSameTable(names, name);
}

HRESULT Utilities(ComPtr<IGPUtilities4>& utilities)
{
    return CoCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_INPROC_SERVER, IGPUtilities4::iid,
                            utilities.put_void());
}

// Offers a copied table to the open map: its data connection, written as
// text, goes to the thread's utilities object, whose out text is the
// caller's. A table without a connection is not offered; a failure means
// the data was not added.
HRESULT AddCopyToMap(ITable* table, BSTR* addedText)
{
    ComPtr<ICIMDataConnection> connection;
    // A lookup that fails counts like a table without a connection, so the copy still succeeds and
    // the caller's text stays as it was.
    if (FAILED(Tavrin::GetDataConnectionFromTable(table, connection.put())) || !connection)
        return S_OK;
    ComPtr<IXmlTextSerializer> serializer;
    BString text;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_XmlTextSerializer, serializer)) ||
                             FAILED(serializer->WriteToText(QueryAs<IXMLSerialize>(connection.get()).get(), nullptr,
                                                            nullptr, text.put())));
    ComPtr<IGPUtilitiesImpl> utilities;
    RETURN_HR_IF(E_FAIL, FAILED(CoCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_INPROC_SERVER,
                                                 IGPUtilitiesImpl::iid, utilities.put_void())) ||
                             !utilities);
    BString added;
    RETURN_FAIL_IF_FAILED(utilities->AddDataToMap(text.get(), BString(L"").get(), added.put()));
    // detach gives the string away, and from then on the caller frees it.
    if (addedText)
        *addedText = added.detach();
    return S_OK;
}

// A success that brings no object is turned into E_FAIL, so callers use the object after checking
// the result alone.
HRESULT NewJsonObject(ComPtr<IJSONObject>& object)
{
    const HRESULT hr = CoCreateInstance(CLSID_JSONObject, nullptr, CLSCTX_INPROC_SERVER, IJSONObject::iid,
                                        object.put_void());
    return FAILED(hr) || !object ? E_FAIL : S_OK;
}

// Two missing lists are equal, one missing list differs from any present one. Lists that offer no
// IClone, or whose comparison fails, count as different rather than as an error.
bool FieldsEqual(IFields* a, IFields* b)
{
    if (!a || !b)
        return !a && !b;
    auto clone = QueryAs<IClone>(a);
    auto other = QueryAs<IClone>(b);
    VARIANT_BOOL equal = VARIANT_FALSE;
    return clone && other && SUCCEEDED(clone->IsEqual(other.get(), &equal)) && equal;
}

} // namespace

template <class ElementBase>
RecordSetBody<ElementBase>::RecordSetBody(IUnknown* outer, REFCLSID valueClass, REFCLSID dataTypeClass)
    : Unknown(outer), ElementBase(valueClass, dataTypeClass)
{
}

template <class ElementBase>
RecordSetBody<ElementBase>::~RecordSetBody() { DropTemporaryTable(); }

// IGPValue

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = VARIANT_FALSE;
    // An address alone makes the value non-empty; the service is not asked, so this answer costs
    // no request and cannot fail for a service that is down.
    if (!url_.empty())
        return S_OK;
    // The load may fail and still leave an answer: without records the out value says empty, and
    // the failure is returned beside it. The S_FALSE for a path that names no readable file is not
    // a failure and comes back as S_OK.
    const HRESULT loaded = LoadRecords();
    *empty = recordSet_ ? VARIANT_FALSE : VARIANT_TRUE;
    return FAILED(loaded) ? loaded : S_OK;
}

// Every change of source goes through here first, because LoadRecords returns at once while
// recordSet_ is set and would keep serving the old records. loadFailure_ goes back to S_OK so that
// a source set next is tried, and copiedInto_ is reset so that new records can be copied to the
// same workspace again. The note and the generated temporary table name are not touched by these
// lines.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::Empty()
{
    DropTemporaryTable();
    url_ = L"";
    token_ = L"";
    referer_ = L"";
    inputLayer_.reset();
    layerDefinition_ = L"";
    queryFilter_.reset();
    serviceProperties_.reset();
    recordSet_.reset();
    oidFieldName_ = L"";
    sourcePath_ = L"";
    loadFailure_ = S_OK;
    copiedInto_ = L"";
    return ElementBase::Empty();
}

// A service answers with its address without being queried. For other sources the text is that of
// the table element, so asking for it can load the records and make the in-memory table.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    if (!url_.empty())
        return url_.CopyTo(text);
    RETURN_IF_FAILED(MakeInMemoryTable());
    return ElementBase::GetAsText(text);
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    return Boundary([&]() -> HRESULT {
        std::wstring serviceType;
        if (SUCCEEDED(HostedGPUtil::ParseRudServiceUrl(BstrView(text), kServiceTypes, serviceType))) {
            // The address the value already has, compared without case, changes nothing. Going on
            // to SetURL would empty the value, drop the loaded records and the token, and open the
            // layer again without a token.
            if (!url_.empty() && url_.EqualsNoCase(BstrView(text)))
                return S_OK;
            const HRESULT set = SetURL(text, nullptr, nullptr);
            if (SUCCEEDED(set))
                return S_OK;
            SetMessageError(*message, kMessageServiceNotLoaded);
            return set;
        }
        // Text that is no address of a listed service type is not an error: it empties the value,
        // and the call succeeds if Empty does.
        return Empty();
    });
}

// The path belongs to the table behind the value, so reading this property can query the service
// and make the in-memory table first.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::get_CatalogPath(BSTR* path)
{
    CLEAR_OUT_OR_RETURN(path);
    if (!recordSet_ && inputLayer_)
        RETURN_IF_FAILED(LoadRecords());
    RETURN_IF_FAILED(MakeInMemoryTable());
    return ElementBase::get_CatalogPath(path);
}

// IGPRecordSet2

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::get_RecordSet(IRecordSet** records)
{
    CLEAR_OUT_OR_RETURN(records);
    RETURN_IF_FAILED(LoadRecords());
    // No records is a success with no object, so callers have to test the pointer as well as the
    // result, as RecordsJson and RecordsEqual do.
    return recordSet_ ? QueryTo<IRecordSet>(recordSet_, records) : S_OK;
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::putref_RecordSet(IRecordSet* records)
{
    Empty();
    recordSet_ = ComPtr<IRecordSet>(records);
    AdoptSchema();
    // Comes after AdoptSchema, which ends by setting dirty_ to 0: records put in by a caller are a
    // change of the value, unlike records the value loads for itself.
    SetModified();
    return S_OK;
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::get_OIDFieldName(BSTR* name) { return oidFieldName_.CopyTo(name); }

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::put_OIDFieldName(BSTR name)
{
    return Boundary([&] {
        oidFieldName_ = String::FromBSTR(name);
        SetModified();
        return S_OK;
    });
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::get_ExceededTransferLimit(VARIANT_BOOL* exceeded)
{
    RETURN_IF_NULL_OUT(exceeded);
    *exceeded = exceededTransferLimit_;
    return S_OK;
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::put_ExceededTransferLimit(VARIANT_BOOL exceeded)
{
    exceededTransferLimit_ = exceeded;
    SetModified();
    return S_OK;
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::SetURL(BSTR url, BSTR token, BSTR referer)
{
    RETURN_IF_NULL_OUT(url);
    return UseService(url, token, referer, nullptr);
}

// Takes the service's address and opens its input layer; the layer's
// definition is the one given, or else the one the layer reports. On any
// failure the value is left empty.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::UseService(BSTR url, BSTR token, BSTR referer, IJSONObject* given)
{
    // The old source goes before the new one is stored, because Empty also resets the address,
    // token and referer that OpenInputLayer reads.
    Empty();
    return Boundary([&]() -> HRESULT {
        url_ = String::FromBSTR(url);
        if (token)
            token_ = String::FromBSTR(token);
        if (referer)
            referer_ = String::FromBSTR(referer);
        // The steps pass hr along instead of returning early, so that every failure reaches the
        // single Empty below and no address stays without its layer and definition.
        HRESULT hr = OpenInputLayer();
        ComPtr<IJSONObject> definition(given);
        if (SUCCEEDED(hr) && !definition) {
            hr = inputLayer_->get_LayerDefinition(definition.put());
            if (SUCCEEDED(hr) && !definition)
                hr = E_FAIL;
        }
        if (SUCCEEDED(hr))
            hr = KeepDefinition(definition.get());
        if (FAILED(hr))
            Empty();
        return hr;
    });
}

// Only url is required. An out parameter for which the value has no text is left as the caller set
// it, so callers start with empty strings.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::GetURL(BSTR* url, BSTR* token, BSTR* referer)
{
    RETURN_IF_NULL_OUT(url);
    if (!url_.empty())
        RETURN_IF_FAILED(url_.CopyTo(url));
    if (token && !token_.empty())
        RETURN_IF_FAILED(token_.CopyTo(token));
    if (referer && !referer_.empty())
        RETURN_IF_FAILED(referer_.CopyTo(referer));
    return S_OK;
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::get_QueryFilter(IQueryFilter** filter)
{
    CLEAR_OUT_OR_RETURN(filter);
    return queryFilter_ ? QueryTo<IQueryFilter>(queryFilter_, filter) : S_OK;
}

// Only stores the filter. It is used when LoadRecords next queries the service; records already
// held stay as they are.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::putref_QueryFilter(IQueryFilter* filter)
{
    queryFilter_ = ComPtr<IQueryFilter>(filter);
    return S_OK;
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::get_HasURL(VARIANT_BOOL* hasURL)
{
    RETURN_IF_NULL_OUT(hasURL);
    *hasURL = url_.empty() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

// IGPRecordSetImpl

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::get_SourcePath(BSTR* path) { return sourcePath_.CopyTo(path); }

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::put_SourcePath(BSTR path)
{
    return Boundary([&] {
        sourcePath_ = String::FromBSTR(path);
        // Forgets the failure of the former path. LoadRecords otherwise returns it without looking
        // at the new one.
        loadFailure_ = S_OK;
        SetModified();
        return S_OK;
    });
}

// A value read from XML has an address but no layer yet, so the layer is opened on first request
// here or in LoadRecords.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::get_InputLayer(IRecordSetLayerMetaData** layer)
{
    CLEAR_OUT_OR_RETURN(layer);
    if (!inputLayer_ && !url_.empty())
        RETURN_IF_FAILED(OpenInputLayer());
    return inputLayer_.copy_to(layer);
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::get_ServiceProperties(IPropertySet** properties)
{
    return serviceProperties_.copy_to(properties);
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::putref_ServiceProperties(IPropertySet* properties)
{
    serviceProperties_ = ComPtr<IPropertySet>(properties);
    return S_OK;
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::SetURLWithDefinition(BSTR url, BSTR token, BSTR referer, IJSONObject* definition)
{
    RETURN_IF_NULL_OUT(url);
    RETURN_IF_NULL_OUT(definition);
    return UseService(url, token, referer, definition);
}

// Without a definition the out parameter is not written and the call still succeeds; the caller
// sets it beforehand.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::get_LayerDefinition(BSTR* definition)
{
    RETURN_IF_NULL_OUT(definition);
    return layerDefinition_.empty() ? S_OK : layerDefinition_.CopyTo(definition);
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::CopyToWorkspace(IWorkspace* workspace, BSTR name, BSTR* addedText)
{
    if (addedText)
        *addedText = nullptr;
    return Boundary([&]() -> HRESULT {
        ComPtr<IWorkspace> target(workspace);
        if (!target) {
            // Without a workspace from the caller the utilities' current one is used: its path is
            // turned into a name object, and opening that gives the workspace.
            ComPtr<IGPUtilities4> utilities;
            BString current;
            ComPtr<IName> path;
            ComPtr<IUnknown> opened;
            if (FAILED(Utilities(utilities)) || FAILED(utilities->get_CurrentWorkspace(current.put())) ||
                FAILED(utilities->GetDataElementFromPath(current.get(), path.put())) || !path ||
                FAILED(path->Open(opened.put())))
                return E_FAIL;
            target = QueryAs<IWorkspace>(opened.get());
            RETURN_HR_IF(E_FAIL, !target);
        }
        BString targetPath;
        RETURN_IF_FAILED(target->get_PathName(targetPath.put()));
        // Copied already into this workspace: nothing to do. A temporary
        // in-memory table alone does not count.
        if (!copiedInto_.empty() && copiedInto_ == targetPath.view())
            return S_FALSE;

        // The name is cleaned before it is checked: "My table (1)" becomes "My_table__1_". A name
        // that is empty or still holds a separator, quote or ";" is refused before the workspace
        // is listed.
        std::wstring base(BstrView(name));
        for (wchar_t& c : base)
            if (c == L' ' || c == L'(' || c == L')')
                c = L'_';
        RETURN_HR_IF(E_INVALIDARG, !IsPlainTableName(base));
        std::vector<std::wstring> taken;
        RETURN_IF_FAILED(GeoprocessingUtil::GetAllDatasetNames(target.get(), taken));
        std::wstring unique = base;
        // The number is always added to the base, not to the last try. With "roads.dbf" and
        // "roads1" in the workspace, "roads" and "roads1" are both taken and the copy becomes
        // "roads2".
        for (int counter = 0; AnyNamesSameTable(taken, unique);)
            unique = base + std::to_wstring(++counter);

        // Loads the records if need be, since the copy is made from recordSet_. A source that
        // yields none ends in E_FAIL on the next line.
        RETURN_IF_FAILED(MakeInMemoryTable());
        RETURN_HR_IF(E_FAIL, !recordSet_);
        auto copier = recordSet_.query<IRecordSetCopy>();
        RETURN_HR_IF(E_FAIL, !copier);
        ComPtr<ITable> table;
        RETURN_IF_FAILED(copier->CopyToWorkspace(target.get(), BString(unique).get(), table.put()));
        // The record set is pointed at the new table, so that the records and the table
        // description set below refer to the same copy.
        if (auto builder = recordSet_.query<IRecordSetBuilder>())
            RETURN_IF_FAILED(builder->SetSourceTable(table.get(), nullptr));
        // The copy takes the place of the in-memory table. MakeInMemoryTable returns early while
        // temporaryTable_ is set, so the text and the catalog path then come from the copy.
        temporaryTable_ = table;
        name_ = String::FromBSTR(name);
        RETURN_IF_FAILED(AssignTablePart(table.get()));
        // Set before the table is offered to the map. If that offer fails, the copy still exists,
        // and another call for the same workspace path returns S_FALSE instead of writing a second
        // table.
        copiedInto_ = targetPath.view();
        RETURN_HR_IF(E_FAIL, !temporaryTable_);
        return AddCopyToMap(temporaryTable_.get(), addedText);
    });
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::GetNote(BSTR* text, VARIANT_BOOL* flag)
{
    if (text)
        RETURN_IF_FAILED(noteText_.CopyTo(text));
    if (flag)
        *flag = noteFlag_;
    return S_OK;
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::SetNote(BSTR text, VARIANT_BOOL flag)
{
    return Boundary([&] {
        noteText_ = String::FromBSTR(text);
        // Only VARIANT_TRUE itself (-1) counts as true; a flag of 1 is stored as VARIANT_FALSE.
        noteFlag_ = flag == VARIANT_TRUE ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

// IGPDescribe

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::Describe(BSTR name, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    return Boundary([&]() -> HRESULT {
        const String property(BstrView(name));
        const bool pretty = property.EqualsNoCase(L"PJSON");
        if (pretty || property.EqualsNoCase(L"JSON")) {
            BString text;
            // When the records cannot be loaded or written as JSON, the failure is not returned;
            // the question goes on to the ElementBase description at the end.
            if (SUCCEEDED(RecordsJson(pretty, text)))
                return DescribeString(text.c_str(), value);
        } else if (property.EqualsNoCase(L"catalogpath")) {
            // While no records are loaded the address stands in for the path, so describing a
            // service does not query it. Once records are held the ElementBase answer is used.
            if (!url_.empty() && !recordSet_)
                return DescribeString(url_, value);
        } else if (property.EqualsNoCase(L"shapeType") && !url_.empty() && !layerDefinition_.empty()) {
            // The shape type is read from the kept definition text, again without a query. Text
            // that does not parse falls through to the ElementBase answer.
            ComPtr<IJSONObject> definition;
            RETURN_IF_FAILED(NewJsonObject(definition));
            if (SUCCEEDED(definition->ParseString(BString(layerDefinition_.view()).get()))) {
                BString geometry;
                VARIANT_BOOL found = VARIANT_FALSE;
                RETURN_IF_FAILED(definition->TryGetValueAsString(BString(L"geometryType").get(), geometry.put(), &found));
                // The type's text carries a fixed 12-character prefix; a
                // text no longer than it names no shape.
                if (!found || geometry.view().size() <= kGeometryPrefixLength)
                    return S_FALSE;
                // A type text of 17 characters gives its last 5; one of exactly 12 has already
                // returned S_FALSE above, with the value left as VariantInit made it.
                return DescribeString(std::wstring(geometry.view().substr(kGeometryPrefixLength)).c_str(), value);
            }
        }
        return ElementBase::Describe(name, value);
    });
}

// IXMLSerialize (type: the class's name)

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(SetXmlType(data, GetClassNameW()));
        RETURN_IF_FAILED(GPValue::Serialize(data));
        // An empty value ends after the part GPValue writes, and Deserialize stops at the same
        // place. A member added to the XML form belongs after this test in both methods, in the
        // same order.
        if (EmptyFlag())
            return S_OK;
        if (url_.empty()) {
            // Either records or an address is written, not both. Records fetched from a service
            // are left out, as a reader can query the address again. The records are written as
            // they are held at this moment: nothing is loaded here.
            if (recordSet_)
                RETURN_IF_FAILED(XmlWriteObject(data, L"RecordSet", recordSet_.get()));
        } else {
            RETURN_IF_FAILED(XmlWriteBString(data, L"URL", BString(url_.view())));
            // Token and referer are never stored.
            RETURN_IF_FAILED(XmlWriteBString(data, L"token", BString(L"")));
            RETURN_IF_FAILED(XmlWriteBString(data, L"referer", BString(L"")));
            RETURN_IF_FAILED(XmlWriteBString(data, L"LayerDefinition", BString(layerDefinition_.view())));
        }
        if (queryFilter_)
            RETURN_IF_FAILED(XmlWriteObject(data, L"filter", queryFilter_.get()));
        if (!oidFieldName_.empty())
            RETURN_IF_FAILED(XmlWriteBString(data, L"OIDFieldName", BString(oidFieldName_.view())));
        RETURN_IF_FAILED(SerializeOwnMembers(data));
        if (exceededTransferLimit_ == VARIANT_TRUE)
            RETURN_IF_FAILED(XmlWriteBool(data, L"ExceededTransferLimit", VARIANT_TRUE));
        return S_OK;
    });
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        Empty();
        RETURN_IF_FAILED(GPValue::Deserialize(data));
        if (EmptyFlag())
            return S_OK;
        // Everything is read into locals first, in the order Serialize writes it, so that a failed
        // read leaves no half-set source. Token and referer are read but not taken over, so a
        // value from XML opens its service without them.
        String url, token, referer, definition, oidName;
        RETURN_IF_FAILED(XmlReadString(data, L"URL", url));
        RETURN_IF_FAILED(XmlReadString(data, L"token", token));
        RETURN_IF_FAILED(XmlReadString(data, L"referer", referer));
        RETURN_IF_FAILED(XmlReadString(data, L"LayerDefinition", definition));
        ComPtr<IUnknown> filter;
        RETURN_FAIL_IF_FAILED(XmlReadObjectOfType(data, L"filter", L"QueryFilter", filter));
        ComPtr<IUnknown> records;
        // With an address present no records are looked for, which matches the choice Serialize
        // makes.
        if (url.empty())
            RETURN_FAIL_IF_FAILED(XmlReadObjectOfType(data, L"RecordSet", L"RecordSet", records));
        RETURN_IF_FAILED(XmlReadString(data, L"OIDFieldName", oidName));
        RETURN_IF_FAILED(DeserializeOwnMembers(data));
        VARIANT_BOOL exceeded = VARIANT_FALSE;
        RETURN_IF_FAILED(XmlReadBool(data, L"ExceededTransferLimit", exceeded));
        queryFilter_ = QueryAs<IQueryFilter>(filter.get());
        // An object that was read but offers no IQueryFilter is an error, while a missing filter
        // is fine. The records below follow the same rule.
        RETURN_HR_IF(E_FAIL, filter && !queryFilter_);
        oidFieldName_ = std::move(oidName);
        exceededTransferLimit_ = exceeded ? VARIANT_TRUE : VARIANT_FALSE;
        url_ = std::move(url);
        layerDefinition_ = std::move(definition);
        // The stored definition is enough for name and fields, so reading a document does not
        // contact the service. The input layer stays closed until get_InputLayer or LoadRecords
        // needs it.
        if (!url_.empty())
            return ApplyDefinitionText();
        recordSet_ = QueryAs<IRecordSet>(records.get());
        RETURN_HR_IF(E_FAIL, records && !recordSet_);
        AdoptSchema();
        return S_OK;
    });
}

// IDocumentVersionSupport: from document version 2 on; older documents
// take the value's text.

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersion(static_cast<kavoTerrixVersion>(2), version, supported);
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    ReplaceWithText(this, replacement);
    return S_OK;
}

// Copy and comparison

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::AssignRecordSetPart(IGPRecordSet2* other, IGPRecordSetImpl* otherImpl,
                                                        bool cloneRecords)
{
    // The old table describes the old records. If it stayed, MakeInMemoryTable would take it for
    // the table of the new ones.
    DropTemporaryTable();
    BString url, token, referer;
    RETURN_IF_FAILED(other->GetURL(url.put(), token.put(), referer.put()));
    bool takeRecords = url.view().empty();
    if (!url.view().empty()) {
        url_ = url.view();
        token_ = token.view();
        referer_ = referer.view();
        BString definition;
        RETURN_FAIL_IF_FAILED(otherImpl->get_LayerDefinition(definition.put()));
        if (!definition.view().empty())
            layerDefinition_ = definition.view();
        ComPtr<IRecordSetLayerMetaData> layer;
        RETURN_HR_IF(E_FAIL, FAILED(otherImpl->get_InputLayer(layer.put())) || !layer);
        // The layer object is shared with the other value, not opened a second time.
        inputLayer_ = layer;
        VARIANT_BOOL available = VARIANT_FALSE;
        RETURN_FAIL_IF_FAILED(layer->get_RecordsAvailable(&available));
        // The records of a service are taken over only if the layer says they are available.
        // Otherwise the schema comes from the definition text, or from the layer's full definition
        // when there is no text, and the query is left to the first load.
        if (available) {
            takeRecords = true;
        } else if (!layerDefinition_.empty()) {
            RETURN_FAIL_IF_FAILED(ApplyDefinitionText());
        } else {
            ComPtr<IJSONObject> full;
            RETURN_HR_IF(E_FAIL, FAILED(layer->get_LayerDefinition(full.put())) || !full);
            RETURN_FAIL_IF_FAILED(KeepDefinition(full.get()));
        }
    }
    if (takeRecords) {
        ComPtr<IRecordSet> records;
        RETURN_IF_FAILED(other->get_RecordSet(records.put()));
        // Without cloneRecords both values hold the same record set object, and a change made
        // through one shows in the other. A clone is asked for IRecordSet again, because Clone
        // returns only an IClone.
        if (records && cloneRecords) {
            auto clone = records.query<IClone>();
            RETURN_HR_IF(E_NOINTERFACE, !clone);
            ComPtr<IClone> copy;
            RETURN_IF_FAILED(clone->Clone(copy.put()));
            records = copy.query<IRecordSet>();
            RETURN_HR_IF(E_FAIL, !records);
        }
        recordSet_ = records;
        if (recordSet_)
            AdoptSchema();
    }
    ComPtr<IQueryFilter> filter;
    ComPtr<IPropertySet> properties;
    BString sourcePath, oidName;
    VARIANT_BOOL exceeded = VARIANT_FALSE;
    RETURN_IF_FAILED(other->get_QueryFilter(filter.put()));
    RETURN_IF_FAILED(otherImpl->get_ServiceProperties(properties.put()));
    RETURN_IF_FAILED(other->get_ExceededTransferLimit(&exceeded));
    RETURN_IF_FAILED(otherImpl->get_SourcePath(sourcePath.put()));
    RETURN_IF_FAILED(other->get_OIDFieldName(oidName.put()));
    // These members change only after every getter has succeeded. The object-id name is set after
    // AdoptSchema and ApplyLayerDefinition have run, so the other value's own name wins over the
    // one found in its fields.
    queryFilter_ = filter;
    serviceProperties_ = properties;
    exceededTransferLimit_ = exceeded;
    sourcePath_ = sourcePath.view();
    oidFieldName_ = oidName.view();
    loadFailure_ = S_OK;
    return S_OK;
}

// The answer is in equal, and the result tells only whether the comparison could be made. Both
// values load their records for it, which may query services or read files. Two values without
// records are equal; with compareRows off, only the field lists are compared.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::RecordsEqual(IGPRecordSet2* other, bool compareRows, bool& equal)
{
    equal = false;
    ComPtr<IRecordSet> mine, theirs;
    RETURN_IF_FAILED(get_RecordSet(mine.put()));
    RETURN_IF_FAILED(other->get_RecordSet(theirs.put()));
    if (!mine || !theirs) {
        equal = !mine && !theirs;
        return S_OK;
    }
    if (compareRows) {
        // The record sets' own comparison reads their stored forms: no
        // table is made for it.
        auto clone = mine.query<IClone>();
        auto otherClone = theirs.query<IClone>();
        VARIANT_BOOL same = VARIANT_FALSE;
        equal = clone && otherClone && SUCCEEDED(clone->IsEqual(otherClone.get(), &same)) && same;
        return S_OK;
    }
    ComPtr<IFields> myFields, theirFields;
    RETURN_IF_FAILED(mine->get_Fields(myFields.put()));
    RETURN_IF_FAILED(theirs->get_Fields(theirFields.put()));
    equal = FieldsEqual(myFields.get(), theirFields.get());
    return S_OK;
}

// The sources

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::LoadRecords()
{
    // No exception of the file system leaves the getters that load.
    return Boundary([&]() -> HRESULT {
        // Records held come before every source. An address comes next, and the source path is
        // looked at only when there is neither.
        if (recordSet_)
            return S_OK;
        if (!url_.empty()) {
            if (!inputLayer_)
                RETURN_IF_FAILED(OpenInputLayer());
            ComPtr<IRecordSet> records;
            ComPtr<IQueryFilter> replacement;
            RETURN_IF_FAILED(inputLayer_->Query(queryFilter_.get(), records.put(), replacement.put()));
            // The layer may answer with a filter of its own. The value keeps that one, so
            // get_QueryFilter reports the filter that belongs to the records.
            if (replacement)
                queryFilter_ = replacement;
            recordSet_ = records;
            if (recordSet_)
                AdoptSchema();
            VARIANT_BOOL reset = VARIANT_FALSE;
            // When the layer asks for a reset, the where clause is changed on the filter object
            // itself, which is the caller's own object unless the layer replaced it. The service
            // properties are dropped first, so a failed read leaves none rather than old ones.
            if (SUCCEEDED(inputLayer_->get_ResetFilter(&reset)) && reset == VARIANT_TRUE) {
                if (queryFilter_)
                    queryFilter_->put_WhereClause(BString(L"").get());
                serviceProperties_.reset();
                inputLayer_->get_PropertySet(serviceProperties_.put());
            }
            return S_OK;
        }
        if (sourcePath_.empty())
            return S_OK;
        // A source that failed is not read again until it changes.
        RETURN_IF_FAILED(loadFailure_);
        // Works on a copy, because ReadRecordSetFile gets this string by reference and rewrites
        // sourcePath_ while it runs.
        const std::wstring path(sourcePath_.view());
        if (StartsWithNoCase(path, L"http://") || StartsWithNoCase(path, L"https://")) {
            // The extension is tested on the part before "?": an address ending in "a.dat?x=1" is
            // tested as "a.dat" and accepted, yet the whole address with its query is downloaded.
            std::size_t query = path.find(L'?');
            const std::wstring_view address =
                query == std::wstring::npos || query == 0 ? std::wstring_view(path) : std::wstring_view(path).substr(0, query);
            // An address of another kind is neither read nor remembered as a failure: the value
            // simply has no records. A local path that is no ".dat" file gives S_FALSE below,
            // which callers testing for failure pass over as well.
            if (!EndsWithNoCase(address, L".dat"))
                return S_OK;
            return DownloadRecordSetFile(path);
        }
        // A path that names no file of this system (a lone surrogate, a zero
        // inside it) is no file to read.
        std::string utf8;
        std::error_code error;
        if (path.find(L'\0') != std::wstring::npos || !Utf8FromWide(path, utf8) ||
            !std::filesystem::is_regular_file(std::filesystem::path(utf8), error) || !EndsWithNoCase(path, L".dat"))
            return S_FALSE;
        return ReadRecordSetFile(path);
    });
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::DownloadRecordSetFile(const std::wstring& address)
{
    // An address the installation refuses makes no file, nor the folder
    // that would hold it.
    if (!Download::IsAllowed(address, Download::CurrentSettings())) {
        loadFailure_ = Download::kRefused;
        return loadFailure_;
    }
    std::wstring file;
    // Each step runs only if the one before succeeded, so the first failure is the one stored in
    // loadFailure_ and returned.
    HRESULT hr = GeoprocessingUtil::GenerateTempFileName(L".dat", file);
    // The data file value carries a data object that stands for the remote
    // file; saving it downloads the file.
    ComPtr<IWexData> remote;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_WexData, nullptr, CLSCTX_INPROC_SERVER, IWexData::iid, remote.put_void());
    if (SUCCEEDED(hr))
        hr = remote->put_Remote(1);
    if (SUCCEEDED(hr))
        hr = remote->put_Address(BString(address).get());
    ComPtr<IGPDataFile> dataFile;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_GPDataFile, nullptr, CLSCTX_INPROC_SERVER, IGPDataFile::iid,
                              dataFile.put_void());
    if (SUCCEEDED(hr))
        hr = dataFile->putref_Data(remote.get());
    // The downloaded file goes whatever happens while it is read.
    struct RemoveAtEnd {
        const std::wstring& file;
        ~RemoveAtEnd()
        {
            std::error_code error;
            std::filesystem::remove(std::filesystem::path(file), error);
        }
    };
    ComPtr<IUnknown> element;
    if (SUCCEEDED(hr))
        hr = GPServerUtil::SaveDataFile(dataFile.get(), file, element.put());
    if (FAILED(hr)) {
        // Remembered so that the next getter does not start the download again; put_SourcePath,
        // Empty or an assignment from another value clears it.
        loadFailure_ = hr;
        return hr;
    }
    // Made only after the save has succeeded, and destroyed after ReadRecordSetFile has returned,
    // so the stream opened there is released before the file is removed. It refers to the local
    // file name and must not outlive it.
    const RemoveAtEnd removal{file};
    return ReadRecordSetFile(file);
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::ReadRecordSetFile(const std::wstring& path)
{
    ComPtr<IStream> stream;
    ComPtr<IGPRecordSetImpl> loaded;
    HRESULT hr = CreateFileStream(path.c_str(), "r", stream.put());
    // Only a record set value is made from the file.
    if (SUCCEEDED(hr))
        hr = LoadObject(stream.get(), {StoredClass()}, loaded);
    if (SUCCEEDED(hr) && !loaded)
        hr = E_FAIL;
    // The stored value's own source path is not followed: a file could
    // name another file, or itself.
    if (SUCCEEDED(hr))
        hr = loaded->put_SourcePath(BString(L"").get());
    if (SUCCEEDED(hr))
        hr = Assign(loaded.query<IClone>().get());
    if (FAILED(hr)) {
        // Nothing of a copy that failed half-way stays; the source stays,
        // with its failure, until it changes.
        String source = sourcePath_;
        // Empty resets both the source path and loadFailure_, so the path is saved before it and
        // both are set after it. In another order the failure would be forgotten and the file read
        // again at each getter.
        Empty();
        sourcePath_ = std::move(source);
        loadFailure_ = hr;
        return hr;
    }
    sourcePath_ = L"";
    return S_OK;
}

// Can be called any number of times: while temporaryTable_ is set it does nothing more. A value
// without records, or with records that have no fields, is a success without a table, so a caller
// that needs one tests temporaryTable_, as ShapeRecordsJson does.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::MakeInMemoryTable()
{
    const HRESULT loaded = LoadRecords();
    RETURN_IF_FAILED(loaded);
    if (!recordSet_ || temporaryTable_)
        return S_OK;
    // Records without fields make no table.
    VARIANT_BOOL hasFields = VARIANT_FALSE;
    if (FAILED(recordSet_->get_HasFields(&hasFields)) || hasFields != VARIANT_TRUE)
        return S_OK;
    auto storage = recordSet_.query<IRecordSetStorage>();
    if (storage) {
        ComPtr<IUnknown> options;
        // Only records whose storage options offer IRecordSetStorageOptions get a target table of
        // their own; others choose their table themselves.
        if (SUCCEEDED(storage->get_StorageOptions(options.put())) && QueryAs<IRecordSetStorageOptions>(options.get())) {
            // The name is generated once and kept. DropTemporaryTable releases the table but not
            // the name, so the value's next in-memory table asks for the same one.
            if (temporaryTableName_.empty()) {
                ComPtr<IInMemoryWorkspaceFactory> factory;
                BString made;
                if (SUCCEEDED(CoCreateInstance(CLSID_InMemoryWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER,
                                               IInMemoryWorkspaceFactory::iid, factory.put_void())) &&
                    SUCCEEDED(factory->CreateTemporaryTableName(made.put())))
                    temporaryTableName_ = made.view();
            }
            if (!temporaryWorkspace_) {
                ComPtr<IGPUtilities4> utilities;
                if (SUCCEEDED(Utilities(utilities)))
                    utilities->GetInMemoryWorkspace(temporaryWorkspace_.put());
            }
            // Without a name or a workspace no target is set, and the records are still asked for
            // their table below. Only a refused target is an error.
            if (!temporaryTableName_.empty() && temporaryWorkspace_)
                RETURN_IF_FAILED(storage->SetTarget(temporaryWorkspace_.get(), BString(temporaryTableName_.view()).get()));
        }
        // A name of the value's own takes precedence; the default name
        // would make every record set's table the same one, and a name the
        // workspace holds already (a copy's, a reloaded value's) would fail.
        if (!Name().empty() && !IsDefaultName() && IsPlainTableName(Name().view()) &&
            !HoldsDataset(temporaryWorkspace_.get(), Name().view()))
            RETURN_IF_FAILED(storage->put_TableName(BString(Name().view()).get()));
    }
    ComPtr<ITable> table;
    // The target and the table name have to be set before this call, which asks the records for
    // the table itself.
    RETURN_IF_FAILED(recordSet_->get_Table(table.put()));
    temporaryTable_ = table;
    // The workspace was needed only to set the target and to look for a name already in use; the
    // table is kept on its own.
    temporaryWorkspace_.reset();
    if (!temporaryTable_)
        return S_OK;
    // The table may name the object-id field apart from the records (an
    // in-memory table replaces characters it does not take); the records
    // keep their fields, so the value keeps the object-id name it stores.
    return Boundary([&]() -> HRESULT {
        String oidName = oidFieldName_;
        RETURN_IF_FAILED(AssignTablePart(temporaryTable_.get()));
        oidFieldName_ = std::move(oidName);
        // Making the table is a side effect of reading a property, not a change to the value.
        dirty_ = 0;
        return S_OK;
    });
}

// The element of an open table as the platform's element filler makes it:
// a feature class element for a feature class, with its description.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::ElementOfTable(ITable* table, ComPtr<IDataElement>& element)
{
    ComPtr<IDataElementBuilder> filler;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DataElementBuilder, filler));
    return filler->CreateDataElement(table, nullptr, element.put());
}

// Replaces the description of the table (its path, name and kind) with that of the given table,
// while the fields the value had are set aside and put back. MakeInMemoryTable and CopyToWorkspace
// both use it after they have a new table.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::AssignTablePart(ITable* table)
{
    auto dataset = QueryAs<IDataset>(table);
    RETURN_HR_IF(E_FAIL, !dataset);
    ComPtr<IName> name;
    RETURN_IF_FAILED(dataset->get_FullName(name.put()));
    ComPtr<IGPUtilities4> utilities;
    RETURN_IF_FAILED(Utilities(utilities));
    ComPtr<IDataElement> element;
    // A table just written may not open by its name yet (a file
    // geodatabase's new feature class before its dataset is flushed): the
    // table itself describes it then.
    if (FAILED(utilities->GetDataElementFromName(name.get(), element.put())) || !element)
        RETURN_IF_FAILED(ElementOfTable(table, element));
    // The table part only: fields and object-id name of the value stay.
    BString oidName;
    oidFieldName_.CopyTo(oidName.put());
    // Read before the element is assigned, because the assignment brings the table's own field
    // list; the saved list is put back at the end if there was one.
    ComPtr<IFields> fields;
    ElementBase::get_Fields(fields.put());
    // The choice is made when the template is compiled, so the plain table base needs none of the
    // shape and extent members used in this branch.
    if constexpr (std::is_base_of_v<DEFeatureClassBase, ElementBase>) {
        // The feature class's description too, the value's shape field name
        // kept; a description without an extent takes the feature class's.
        BString shapeName;
        RETURN_IF_FAILED(ElementBase::get_ShapeFieldName(shapeName.put()));
        RETURN_IF_FAILED(ElementBase::Assign(element.get()));
        RETURN_IF_FAILED(ElementBase::put_ShapeFieldName(shapeName.get()));
        ComPtr<IEnvelope> extent;
        if (auto geo = QueryAs<IGeoDataset>(table);
            !this->HasExtent() && geo && SUCCEEDED(geo->get_Extent(extent.put())) && extent)
            RETURN_IF_FAILED(ElementBase::putref_Extent(extent.get()));
    } else {
        RETURN_IF_FAILED(ElementBase::AssignElement(element.get()));
    }
    if (fields)
        ElementBase::putref_Fields(fields.get());
    return S_OK;
}

// The last step of loading from a stream, once the members are read. With an address the records
// passed in are not used: the schema comes from the kept definition, and the service is queried
// later.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::FinishStreamLoad(ComPtr<IRecordSet> records)
{
    if (!url_.empty()) {
        RETURN_IF_FAILED(ApplyDefinitionText());
        return LoadComplete();
    }
    recordSet_ = std::move(records);
    AdoptSchema();
    // Comes after AdoptSchema, which gives a value without an address the default name; in the
    // other order the file's base name would be overwritten.
    if (!sourcePath_.empty())
        RETURN_IF_FAILED(put_Name(BString(GPCatalogPath(sourcePath_.view()).GetBaseName()).get()));
    return LoadComplete();
}

// Copies what the records tell about themselves into the table description: name, fields,
// object-id name, and for each field whatever AdoptField takes from it. Without records it changes
// nothing. A field that cannot be read is skipped, and the others still count.
template <class ElementBase>
void RecordSetBody<ElementBase>::AdoptSchema()
{
    if (!recordSet_)
        return;
    // A service value takes name_, which ApplyLayerDefinition sets from the layer's definition;
    // any other value takes the default name.
    put_Name(BString(url_.empty() ? std::wstring_view(DefaultName()) : name_.view()).get());
    ComPtr<IFields> fields;
    if (FAILED(recordSet_->get_Fields(fields.put())))
        return;
    ElementBase::putref_Fields(fields.get());
    LONG count = 0;
    if (fields && SUCCEEDED(fields->get_FieldCount(&count)))
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            LONG type = -1;
            BString name;
            if (FAILED(fields->get_Field(i, field.put())) || FAILED(field->get_Type(&type)))
                continue;
            if (type == 6 && SUCCEEDED(field->get_Name(name.put()))) {
                // The name is kept in two places. oidFieldName_ is the one the value reports and
                // stores, and the ElementBase one belongs to the table description. The qualified
                // call is needed because this class's put_OIDFieldName writes only the first.
                oidFieldName_ = name.view();
                ElementBase::put_OIDFieldName(name.get());
                ElementBase::put_HasOID(VARIANT_TRUE);
                SetModified();
            }
            AdoptField(field.get(), type);
        }
    // Undoes the mark SetModified may have left above: taking over a schema while loading is not
    // an edit. putref_RecordSet calls SetModified again afterwards for that reason.
    dirty_ = 0;
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::ApplyLayerDefinition(IJSONObject* definition)
{
    RETURN_HR_IF(E_FAIL, !definition);
    BString name;
    RETURN_IF_FAILED(definition->TryGetValueAsString(BString(L"name").get(), name.put(), nullptr));
    // Kept apart from the element's name, so that AdoptSchema can give the layer's name again when
    // the records arrive.
    name_ = name.view();
    RETURN_IF_FAILED(put_Name(name.get()));
    ComPtr<IUnknown> fields;
    BString oidName, shapeName;
    RETURN_IF_FAILED(HostedGPUtil::GetFieldsFromLayerDef(definition, fields.put(), oidName.put(), shapeName.put()));
    auto list = QueryAs<IFields>(fields.get());
    // A definition without a usable field list leaves the present fields in place, and one without
    // an object-id name leaves that name in place.
    if (list)
        ElementBase::putref_Fields(list.get());
    if (!oidName.view().empty()) {
        oidFieldName_ = oidName.view();
        ElementBase::put_OIDFieldName(oidName.get());
        ElementBase::put_HasOID(VARIANT_TRUE);
    }
    // The shape field describes the kind of shapes, Z, M and the spatial
    // reference of a value that has shapes.
    LONG shapeAt = -1;
    // The index starts at -1 and is tested as well as the result, since a search can succeed
    // without finding the field. The shape field is passed on as a geometry field whatever type it
    // reports.
    if (list && !shapeName.view().empty() && SUCCEEDED(list->FindField(shapeName.get(), &shapeAt)) && shapeAt >= 0) {
        ComPtr<IField> shape;
        RETURN_IF_FAILED(list->get_Field(shapeAt, shape.put()));
        AdoptField(shape.get(), kavoFieldTypeGeometry);
    }
    // A value holding a service is not empty, whether or not its layer has
    // an object-id field: its XML form then carries the address.
    SetModified();
    dirty_ = 0;
    return S_OK;
}

// Rebuilds name and schema from the kept text without contacting the service. With no text,
// ApplyLayerDefinition gets a newly made JSON object.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::ApplyDefinitionText()
{
    ComPtr<IJSONObject> definition;
    RETURN_IF_FAILED(NewJsonObject(definition));
    if (!layerDefinition_.empty())
        RETURN_IF_FAILED(definition->ParseString(BString(layerDefinition_.view()).get()));
    return ApplyLayerDefinition(definition.get());
}

// Two forms of the definition are used. Only the record set's own properties are kept as text,
// which is what Serialize writes; the full definition given is the one applied now.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::KeepDefinition(IJSONObject* definition)
{
    ComPtr<IJSONObject> specific;
    RETURN_IF_FAILED(NewJsonObject(specific));
    RETURN_IF_FAILED(HostedGPUtil::GetRecSetSpecificPropsFromDef(definition, specific.get()));
    BString text;
    RETURN_IF_FAILED(specific->ToJSONString(nullptr, text.put()));
    layerDefinition_ = text.view();
    return ApplyLayerDefinition(definition);
}

// Opens with the address, token and referer as they stand, so these are set first. A layer opened
// earlier is replaced.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::OpenInputLayer()
{
    ComPtr<IRecordSetLayerMetaData> layer;
    RETURN_IF_FAILED(HostedGPUtil::NewHostedGPInputLayer(layer));
    inputLayer_ = layer;
    return inputLayer_->Open(BString(url_.view()).get(), BString(token_.view()).get(),
                             BString(referer_.view()).get());
}

// Releases the value's hold on the table and its workspace; it does not ask for the table to be
// deleted. Without a table, MakeInMemoryTable makes one again on the next request.
template <class ElementBase>
void RecordSetBody<ElementBase>::DropTemporaryTable() noexcept
{
    temporaryTable_.reset();
    temporaryWorkspace_.reset();
}

// Writes the records as they are held, with all their fields. get_RecordSet may succeed without
// records, and here that is an error.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::RecordsJson(bool indent, BString& text, bool withZ, bool withM)
{
    ComPtr<IRecordSet> records;
    RETURN_IF_FAILED(get_RecordSet(records.put()));
    RETURN_HR_IF(E_FAIL, !records);
    return WriteRecordsJson(records.get(), indent, withZ, withM, text);
}

// Writes only the shape and object-id columns. It builds a second record set over the value's
// table with a narrower filter, so the value's own records and filter stay unchanged.
template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::ShapeRecordsJson(bool withZ, bool withM, BString& text)
{
    RETURN_IF_FAILED(MakeInMemoryTable());
    RETURN_HR_IF(E_FAIL, !temporaryTable_);
    // The table's own names: a table made from records names its object-id
    // and shape columns its own way.
    ComPtr<IFields> fields;
    BString oidName;
    RETURN_IF_FAILED(temporaryTable_->get_Fields(fields.put()));
    RETURN_IF_FAILED(temporaryTable_->get_OIDFieldName(oidName.put()));
    std::wstring subFields;
    LONG count = 0;
    if (fields && SUCCEEDED(fields->get_FieldCount(&count)))
        for (LONG i = 0; i < count && subFields.empty(); ++i) {
            ComPtr<IField> field;
            LONG type = -1;
            BString name;
            if (SUCCEEDED(fields->get_Field(i, field.put())) && SUCCEEDED(field->get_Type(&type)) &&
                type == kavoFieldTypeGeometry && SUCCEEDED(field->get_Name(name.put())))
                subFields = name.view();
        }
    // The comma is added only between two names: "Shape" and "OID" give "Shape,OID", and a table
    // without a shape gives "OID".
    if (!oidName.view().empty())
        subFields += (subFields.empty() ? L"" : L",") + std::wstring(oidName.view());
    ComPtr<IQueryFilter> filter;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_QueryFilter, nullptr, CLSCTX_INPROC_SERVER, IQueryFilter::iid,
                                      filter.put_void()));
    RETURN_IF_FAILED(filter->put_SubFields(BString(subFields).get()));
    BString where;
    // The value's own where clause still applies, so the rows match its filter although the
    // columns differ. A clause that cannot be read is left out without an error.
    if (queryFilter_ && SUCCEEDED(queryFilter_->get_WhereClause(where.put())) && !where.view().empty())
        RETURN_IF_FAILED(filter->put_WhereClause(where.get()));
    ComPtr<IRecordSetBuilder> builder;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_RecordSet, nullptr, CLSCTX_INPROC_SERVER, IRecordSetBuilder::iid,
                                      builder.put_void()));
    RETURN_IF_FAILED(builder->SetSourceTable(temporaryTable_.get(), filter.get()));
    auto records = builder.query<IRecordSet>();
    RETURN_HR_IF(E_FAIL, !records);
    return WriteRecordsJson(records.get(), false, withZ, withM, text);
}

template <class ElementBase>
HRESULT RecordSetBody<ElementBase>::WriteRecordsJson(IRecordSet* records, bool indent, bool withZ, bool withM,
                                                     BString& text)
{
    ComPtr<IRecordSetJSONConverter> converter;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_RecordSetJSONConverter, nullptr, CLSCTX_INPROC_SERVER,
                                      IRecordSetJSONConverter::iid, converter.put_void()));
    // Without the platform's property set the aliases are written.
    ComPtr<IPropertySet> options;
    if (SUCCEEDED(CoCreateInstance(CLSID_PropertySet, nullptr, CLSCTX_INPROC_SERVER, IPropertySet::iid,
                                   options.put_void())) &&
        options) {
        VARIANT skip;
        VariantInit(&skip);
        // Passed as a 16-bit integer, while the two flags below are VT_BOOL; -1 has the same bits
        // as VARIANT_TRUE.
        skip.vt = VT_I2;
        skip.iVal = -1;
        options->SetProperty(BString(L"SkipFieldAliases").get(), skip);
        for (auto [name, on] : {std::pair{L"returnGeometryZ", withZ}, std::pair{L"returnGeometryM", withM}}) {
            VARIANT flag;
            VariantInit(&flag);
            flag.vt = VT_BOOL;
            flag.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
            options->SetProperty(BString(name).get(), flag);
        }
    }
    return converter->WriteRecordSet(records, options.get(), indent ? VARIANT_TRUE : VARIANT_FALSE, text.put());
}

// The member definitions are in this source file, so the template works only for the bases named
// here. A value with another base needs its own line.
template class RecordSetBody<DETableBase>;
template class RecordSetBody<DEFeatureClassBase>;

} // namespace kavo
