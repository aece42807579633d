/*
 * Implements a table view value, made of a name, a table element, a where clause, ids and related
 * objects, together with the base of its data type. Text comes in through SetAsText, which keeps
 * the name and tries to resolve it to a table. Assign and the stream and XML readers share one
 * pattern: they collect the members in a StoredMembers and call Adopt only when all reads have
 * succeeded. Streams are positional, so ReadMembers and WriteMembers must list the members in the
 * same order, while XML goes by element name. The data type part accepts table views and plain
 * tables alike and supplies the browse filters.
 */
#include "toolrunner/GPTableViewBase.h"

#include "ViewMembers.h"

#include "com/errors.h"
#include "docmodel/DataConnection.h"
#include "docmodel/CIMDefinitions.h"
#include "oxbase/CloneHelpers.h"
#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "elemfound/XmlConstants.h"
#include "host/GxFilters.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "storefound/IFIDSet.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/GPValueResolver.h"
#include "veltraxis/IGPFieldInfo.h"
#include "veltraxis/IGPUtilities.h"

#include <span>
#include <utility>

namespace {

// Written ahead of the base class data and given to the version check in Load. It stands for the
// member order used by WriteMembers and ReadMembers.
constexpr SHORT kStreamVersion = 1;

// What each object member is read back as.
constexpr CLSID kFieldInfoClasses[] = {CLSID_GPFieldInfo};
constexpr CLSID kFIDSetClasses[] = {CLSID_FIDSet};
constexpr CLSID kDefinitionClasses[] = {CLSID_CIMTableDefinition};
constexpr CLSID kConnectionClasses[] = {CLSID_CIMDataConnection};

} // namespace

using namespace platform::toolrunner::view_members;

GPTableViewBase::GPTableViewBase(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept
    : GPValue(valueClass, dataTypeClass)
{
}

GPTableViewBase::~GPTableViewBase() = default;

void GPTableViewBase::Clear() noexcept
{
    // Resets only the members of this class; the state of GPValue is left to Empty. Both ids go
    // back to -1, not 0.
    name_.reset();
    table_.reset();
    fieldInfo_.reset();
    whereClause_.reset();
    layerId_ = -1;
    fids_.reset();
    mapName_.reset();
    displayName_.reset();
    definition_.reset();
    connection_.reset();
    repId_ = -1;
}

// --- IGPValue ------------------------------------------------------------------------

HRESULT GPTableViewBase::IsEmpty(VARIANT_BOOL* empty)
{
    // Only the name and the table count. A view that has just a where clause or a layer id still
    // reports itself empty.
    RETURN_IF_NULL_OUT(empty);
    *empty = name_.empty() && !table_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPTableViewBase::Empty()
{
    // Both halves are needed: Clear resets this class's members and the base call resets the
    // inherited state.
    Clear();
    return GPValue::Empty();
}

// The name wins over the table. The table's catalog path is used only when there is no name, and
// with neither the result is empty text.
HRESULT GPTableViewBase::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    if (!name_.empty())
        return name_.copy_to(text);
    if (auto element = QueryAs<IDataElement>(table_.get()))
        return element->get_CatalogPath(text);
    return CopyToBstr(L"", text);
}

// Returns S_OK when the text resolves to a table, and also when it is empty, which just empties
// the value. S_FALSE means the name was stored but no table was found for it, so callers that need
// a table must tell the two success codes apart.
HRESULT GPTableViewBase::SetAsText(BSTR text, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    ComPtr<IGPMessage> made;
    // Created before anything is cleared, so a failure here leaves the current value intact.
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, made)) || !made);
    // Drops the old table, where clause, ids and the rest, which belonged to the previous name and
    // must not stay attached to the new one.
    RETURN_IF_FAILED(Empty());
    *message = made.detach();
    if (SysStringLen(text) == 0)
        return S_OK;
    RETURN_IF_FAILED(kavo::Boundary([&] {
        // Built from the BSTR's stored length, so the text is not cut at an embedded null
        // character.
        name_ = BString(std::wstring_view(text, SysStringLen(text)));
        return S_OK;
    }));
    SetModified();
    ComPtr<IGPUtilities4> utilities;
    ComPtr<IGPDataType> type;
    ComPtr<IDataElement> element;
    // From here on failures turn into S_FALSE, because the name is already stored and is kept even
    // if it cannot be resolved.
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities ||
        FAILED(GPValue::get_DataType(type.put())) ||
        FAILED(utilities->MakeDataElement(text, type.get(), nullptr, element.put())) || !element)
        return S_FALSE;
    // The element that was made may not be a table. Then table_ is null and the result is S_FALSE,
    // as for an unresolved name.
    table_ = element.query<IDETable>();
    return table_ ? S_OK : S_FALSE;
}

// Answers two names itself, ignoring case, so "whereclause" works as well as "WhereClause". Other
// names go to the base class.
HRESULT GPTableViewBase::Describe(BSTR name, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    // A null name becomes an empty view, which matches neither name below and falls through to the
    // base class.
    const std::wstring_view asked = name ? std::wstring_view(name, SysStringLen(name)) : std::wstring_view();
    if (String(asked).EqualsNoCase(L"DataElement"))
        return DescribeUnknown(table_.get(), value);
    if (String(asked).EqualsNoCase(L"WhereClause"))
        return DescribeString(whereClause_.c_str(), value);
    return GPValue::Describe(name, value);
}

// --- IClone -----------------------------------------------------------------------------

HRESULT GPTableViewBase::Assign(IClone* source)
{
    // The work runs in three stages: read everything from the source, copy the objects that need
    // it, then take the result over. The source is read through its interface, so it need not be
    // of this class.
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto view = QueryAs<IGPTableView>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, view);
    // Assigning a view to itself has nothing to do and stops before any member is read or copied.
    if (IsSameObject(view.get(), static_cast<IGPTableView*>(this)))
        return S_OK;
    StoredMembers read;
    RETURN_IF_FAILED(view->get_NameString(read.name.put()));
    RETURN_IF_FAILED(view->get_DETable(read.table.put()));
    RETURN_IF_FAILED(view->get_FieldInfo(read.fieldInfo.put()));
    RETURN_IF_FAILED(view->get_WhereClause(read.whereClause.put()));
    RETURN_IF_FAILED(view->get_LayerID(&read.layerId));
    RETURN_IF_FAILED(view->get_FIDSet(read.fids.put()));
    RETURN_IF_FAILED(view->get_MapName(read.mapName.put()));
    RETURN_IF_FAILED(view->get_DisplayName(read.displayName.put()));
    RETURN_IF_FAILED(view->get_TableDefinition(read.definition.put()));
    RETURN_IF_FAILED(view->get_TableDataConnection(read.connection.put()));
    // The id sits on a second interface that a source may lack. In that case repId keeps the
    // initial value of StoredMembers and the assignment goes on.
    if (auto second = QueryAs<IGPTableView2>(source))
        RETURN_IF_FAILED(second->get_RepID(&read.repId));
    ComPtr<IDETable> tableCopy;
    ComPtr<IGPFieldInfo> fieldInfoCopy;
    ComPtr<IFIDSet> fidsCopy;
    // Only the table, the field info and the FID set go through CopyOrShare. The definition and
    // the connection are taken just as the source's getters returned them.
    RETURN_IF_FAILED(CopyOrShare(read.table.get(), tableCopy));
    RETURN_IF_FAILED(CopyOrShare(read.fieldInfo.get(), fieldInfoCopy));
    RETURN_IF_FAILED(CopyOrShare(read.fids.get(), fidsCopy));
    // The last step that can fail. Adopt cannot throw or return an error, so an earlier failure
    // leaves the members of this class untouched.
    RETURN_IF_FAILED(GPValue::Assign(source));
    read.table = std::move(tableCopy);
    read.fieldInfo = std::move(fieldInfoCopy);
    read.fids = std::move(fidsCopy);
    Adopt(std::move(read));
    return S_OK;
}

// Compares the name, where clause, layer id, map name, display name, table and field info, then
// asks the base class. The FID set, table definition, data connection and RepID take no part, so
// views that differ only in those can be equal.
HRESULT GPTableViewBase::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto view = QueryAs<IGPTableView>(other);
    // An object of another kind is an ordinary "not equal", reported with S_OK and not as an
    // error.
    if (!view)
        return S_OK;
    BString name, whereClause, mapName, displayName;
    ComPtr<IDETable> table;
    ComPtr<IGPFieldInfo> fieldInfo;
    LONG layerId = -1;
    RETURN_IF_FAILED(view->get_NameString(name.put()));
    RETURN_IF_FAILED(view->get_DETable(table.put()));
    RETURN_IF_FAILED(view->get_FieldInfo(fieldInfo.put()));
    RETURN_IF_FAILED(view->get_WhereClause(whereClause.put()));
    RETURN_IF_FAILED(view->get_LayerID(&layerId));
    RETURN_IF_FAILED(view->get_MapName(mapName.put()));
    RETURN_IF_FAILED(view->get_DisplayName(displayName.put()));
    // Texts and the layer id come first, so a difference in them ends the comparison before any
    // object has to be compared.
    if (name.view() != name_.view() || whereClause.view() != whereClause_.view() || layerId != layerId_ ||
        mapName.view() != mapName_.view() || displayName.view() != displayName_.view())
        return S_OK;
    bool same = false;
    RETURN_IF_FAILED(SameMember(table_.get(), table.get(), same));
    if (!same)
        return S_OK;
    RETURN_IF_FAILED(SameMember(fieldInfo_.get(), fieldInfo.get(), same));
    if (!same)
        return S_OK;
    // Equal is still false at this point; the base class has the final say once the members of
    // this class match.
    return GPValue::IsEqual(other, equal);
}

// --- IPersistStream -------------------------------------------------------------------------

void GPTableViewBase::Adopt(StoredMembers&& read) noexcept
{
    // The single place where Assign and both readers replace the members. It only moves and copies
    // plain values, so it cannot stop halfway and leave a mixture of old and new. It does not mark
    // the value as modified.
    name_ = std::move(read.name);
    table_ = std::move(read.table);
    fieldInfo_ = std::move(read.fieldInfo);
    whereClause_ = std::move(read.whereClause);
    layerId_ = read.layerId;
    fids_ = std::move(read.fids);
    mapName_ = std::move(read.mapName);
    displayName_ = std::move(read.displayName);
    definition_ = std::move(read.definition);
    connection_ = std::move(read.connection);
    repId_ = read.repId;
}

// The stream holds no member names, so each read relies on the ones before it. Reading layerId
// before whereClause, for example, would take the bytes of the text for a number. A new member has
// to be added at the same position in WriteMembers.
HRESULT GPTableViewBase::ReadMembers(IStream* stream)
{
    StoredMembers read;
    RETURN_IF_FAILED(ReadText(stream, read.name));
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kPlatformElementClasses), read.table));
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kFieldInfoClasses), read.fieldInfo));
    RETURN_IF_FAILED(ReadText(stream, read.whereClause));
    RETURN_IF_FAILED(OxStreamRead(stream, read.layerId));
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kFIDSetClasses), read.fids));
    RETURN_IF_FAILED(ReadText(stream, read.mapName));
    RETURN_IF_FAILED(ReadText(stream, read.displayName));
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kDefinitionClasses), read.definition));
    RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kConnectionClasses), read.connection));
    RETURN_IF_FAILED(OxStreamRead(stream, read.repId));
    // Not reached after a failed read, so a truncated stream leaves the current members in place.
    Adopt(std::move(read));
    return S_OK;
}

// Mirrors Save: the version, the base class data, then the members. LoadComplete runs only after
// all three have succeeded.
HRESULT GPTableViewBase::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
    RETURN_FAIL_IF_FAILED(GPValue::Load(stream));
    RETURN_FAIL_IF_FAILED(kavo::Boundary([&] { return ReadMembers(stream); }));
    return LoadComplete();
}

// Writes the eleven members in the order ReadMembers expects. Object members are passed on even
// when they are null, since leaving one out here would shift everything after it.
HRESULT GPTableViewBase::WriteMembers(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteText(stream, name_));
    RETURN_IF_FAILED(SaveIfPersistent(stream, table_.get(), clearDirty));
    RETURN_IF_FAILED(SaveIfPersistent(stream, fieldInfo_.get(), clearDirty));
    RETURN_IF_FAILED(WriteText(stream, whereClause_));
    RETURN_IF_FAILED(OxStreamWrite(stream, layerId_));
    RETURN_IF_FAILED(SaveIfPersistent(stream, fids_.get(), clearDirty));
    RETURN_IF_FAILED(WriteText(stream, mapName_));
    RETURN_IF_FAILED(WriteText(stream, displayName_));
    RETURN_IF_FAILED(SaveIfPersistent(stream, definition_.get(), clearDirty));
    RETURN_IF_FAILED(SaveIfPersistent(stream, connection_.get(), clearDirty));
    // RepID is saved with the rest, although changing it through put_RepID does not mark the view
    // as changed.
    return OxStreamWrite(stream, repId_);
}

// The version comes first because Load reads it before the base class data. SaveComplete is left
// to the end, so a write that fails never gets there.
HRESULT GPTableViewBase::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
    RETURN_FAIL_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_FAIL_IF_FAILED(kavo::Boundary([&] { return WriteMembers(stream, clearDirty); }));
    return SaveComplete(clearDirty);
}

// --- IXMLSerialize --------------------------------------------------------------------------

HRESULT GPTableViewBase::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&]() -> HRESULT {
        // The base class writes its part first, and Deserialize reads in the same order.
        RETURN_IF_FAILED(GPValue::Serialize(data));
        RETURN_IF_FAILED(AddText(data, L"NameString", name_));
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"DETable", table_.get()));
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"FieldInfo", fieldInfo_.get()));
        RETURN_IF_FAILED(AddText(data, L"WhereClause", whereClause_));
        // This name and the others in this method are repeated as literals in ReadXmlMembers, so
        // renaming an element means changing both.
        RETURN_IF_FAILED(data->AddInteger(BString(L"LayerID").get(), layerId_));
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"FIDSet", fids_.get()));
        RETURN_IF_FAILED(AddText(data, L"MapName", mapName_));
        RETURN_IF_FAILED(AddText(data, L"DisplayName", displayName_));
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"TableDefinition", definition_.get()));
        RETURN_IF_FAILED(AddObjectIfWritable(data, L"TableDataConnection", connection_.get()));
        return data->AddInteger(BString(L"RepID").get(), repId_);
    });
}

// Asks for the same eleven element names that Serialize uses. As with the stream, the members go
// to a StoredMembers first and replace the current ones only at the end.
HRESULT GPTableViewBase::ReadXmlMembers(IXMLSerializeData* data)
{
    StoredMembers read;
    RETURN_IF_FAILED(ReadXmlText(data, L"NameString", read.name));
    RETURN_IF_FAILED(ReadXmlObject(data, L"DETable", read.table));
    RETURN_IF_FAILED(ReadXmlObject(data, L"FieldInfo", read.fieldInfo));
    RETURN_IF_FAILED(ReadXmlText(data, L"WhereClause", read.whereClause));
    RETURN_IF_FAILED(ReadXmlNumber(data, L"LayerID", read.layerId));
    RETURN_IF_FAILED(ReadXmlObject(data, L"FIDSet", read.fids));
    RETURN_IF_FAILED(ReadXmlText(data, L"MapName", read.mapName));
    RETURN_IF_FAILED(ReadXmlText(data, L"DisplayName", read.displayName));
    RETURN_IF_FAILED(ReadXmlObject(data, L"TableDefinition", read.definition));
    RETURN_IF_FAILED(ReadXmlObject(data, L"TableDataConnection", read.connection));
    RETURN_IF_FAILED(ReadXmlNumber(data, L"RepID", read.repId));
    Adopt(std::move(read));
    return S_OK;
}

HRESULT GPTableViewBase::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    // The base class part has to succeed before the members are read. If reading the members then
    // fails, those of this class keep their earlier values.
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    return kavo::Boundary([&] { return ReadXmlMembers(data); });
}

// --- IGPTableView ---------------------------------------------------------------------------

HRESULT GPTableViewBase::get_NameString(BSTR* name) { return ReadProperty(name, name_); }
// Stores the text only. Unlike SetAsText, it neither looks for a table nor clears the other
// members, so name and table are set independently.
HRESULT GPTableViewBase::put_NameString(BSTR name) { return WriteProperty(name_, name); }
HRESULT GPTableViewBase::get_DETable(IDETable** table) { return ReadProperty(table, table_); }
// Leaves name_ alone, so GetAsText goes on returning an earlier name, if there is one, and not the
// path of the new table.
HRESULT GPTableViewBase::putref_DETable(IDETable* table) { return WriteProperty(table_, table); }
HRESULT GPTableViewBase::get_FieldInfo(IGPFieldInfo** fieldInfo) { return ReadProperty(fieldInfo, fieldInfo_); }
HRESULT GPTableViewBase::putref_FieldInfo(IGPFieldInfo* fieldInfo) { return WriteProperty(fieldInfo_, fieldInfo); }
HRESULT GPTableViewBase::get_WhereClause(BSTR* whereClause) { return ReadProperty(whereClause, whereClause_); }
HRESULT GPTableViewBase::put_WhereClause(BSTR whereClause) { return WriteProperty(whereClause_, whereClause); }
HRESULT GPTableViewBase::get_LayerID(LONG* id) { return ReadProperty(id, layerId_); }
HRESULT GPTableViewBase::put_LayerID(LONG id) { return WriteProperty(layerId_, id); }
HRESULT GPTableViewBase::get_FIDSet(IFIDSet** fids) { return ReadProperty(fids, fids_); }
HRESULT GPTableViewBase::putref_FIDSet(IFIDSet* fids) { return WriteProperty(fids_, fids); }
HRESULT GPTableViewBase::get_MapName(BSTR* name) { return ReadProperty(name, mapName_); }
HRESULT GPTableViewBase::put_MapName(BSTR name) { return WriteProperty(mapName_, name); }
HRESULT GPTableViewBase::get_DisplayName(BSTR* name) { return ReadProperty(name, displayName_); }
HRESULT GPTableViewBase::put_DisplayName(BSTR name) { return WriteProperty(displayName_, name); }
HRESULT GPTableViewBase::get_TableDefinition(ICIMDefinition** definition)
{
    return ReadProperty(definition, definition_);
}
HRESULT GPTableViewBase::putref_TableDefinition(ICIMDefinition* definition)
{
    return WriteProperty(definition_, definition);
}
HRESULT GPTableViewBase::get_TableDataConnection(IUnknown** connection)
{
    return ReadProperty(connection, connection_);
}
HRESULT GPTableViewBase::putref_TableDataConnection(IUnknown* connection)
{
    return WriteProperty(connection_, connection);
}
HRESULT GPTableViewBase::get_RepID(LONG* id) { return ReadProperty(id, repId_); }
// The repository index does not mark the view changed.
HRESULT GPTableViewBase::put_RepID(LONG id)
{
    repId_ = id;
    return S_OK;
}

// Gives out the current table as a data element, with a reference the caller must release. If the
// table does not offer IDataElement the call still returns S_OK, so the pointer has to be checked.
HRESULT GPTableViewBase::get_OriginalDE(IDataElement** element)
{
    RETURN_IF_NULL_OUT(element);
    *element = QueryAs<IDataElement>(table_.get()).detach();
    return S_OK;
}

// --- GPTableViewTypeBase ------------------------------------------------------------------------

GPTableViewTypeBase::GPTableViewTypeBase() noexcept = default;
GPTableViewTypeBase::~GPTableViewTypeBase() = default;

// Both table view types and plain table types are listed, so a parameter of this type can be
// connected to either.
HRESULT GPTableViewTypeBase::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    static constexpr IID kinds[] = {IGPTableViewType::iid, IID_IDETableType};
    return ValidateDataTypeAccepting(other, kinds, message);
}

// Uses the value counterparts of the kinds in ValidateDataType. The two lists belong together: a
// kind added to one normally needs its partner in the other.
HRESULT GPTableViewTypeBase::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    static constexpr IID kinds[] = {IGPTableView::iid, IDETable::iid};
    return ValidateValueAccepting(value, domain, kinds, message);
}

HRESULT GPTableViewTypeBase::get_OpenGxObjectFilters(IArray** filters)
{
    return NewFilterArray(CLSID_GxFilterTables, filters);
}

// Saving offers the same table filter as opening.
HRESULT GPTableViewTypeBase::get_SaveGxObjectFilters(IArray** filters)
{
    return NewFilterArray(CLSID_GxFilterTables, filters);
}

// Builds an array with a single filter in it. If the array or the filter cannot be created the
// result is S_OK with no array, so callers must test the pointer; only a failing Add is returned
// as an error.
HRESULT NewFilterArray(REFCLSID filterClass, IArray** filters)
{
    CLEAR_OUT_OR_RETURN(filters);
    ComPtr<IArray> made;
    ComPtr<IUnknown> filter;
    if (FAILED(OxCreateInstance(CLSID_ArrayObject, made)) || !made || FAILED(OxCreateInstance(filterClass, filter)) ||
        !filter)
        return S_OK;
    RETURN_IF_FAILED(made->Add(filter.get()));
    *filters = made.detach();
    return S_OK;
}
