// The geoprocessing core library's table view bases: GPTableViewBase, the
// value of a table as the user sees it (a name string, the table data
// element, a field info, a where clause, a layer id, a FID set, map and
// display names, the table's document-model definition and data
// connection, the repository index), and GPTableViewTypeBase, its data
// type. The leaves supply IUnknown's methods, their class identity and the
// XML type name.
//
// Text: the name string, else the table's catalog path. SetAsText keeps the
// text as the name and holds the table element that the utilities object's
// MakeDataElement makes of it; a text that names no table keeps the name
// alone and answers S_FALSE.
//
// Stream form: a 16-bit version (1), the value base's part, then in order
// the name string, the table element (object), the field info (object), the
// where clause, the layer id (32-bit), the FID set (object), the map name,
// the display name, the table definition and data connection (objects) and
// the repository index (32-bit). Texts in the String form, objects in the
// foundation object form (the null object for one that does not persist).
// XML form: the value base's part and one child per member in the same
// order: "NameString", "DETable", "FieldInfo", "WhereClause", "LayerID",
// "FIDSet", "MapName", "DisplayName", "TableDefinition",
// "TableDataConnection", "RepID"; objects that are not held, or that have
// no XML form, are left out.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/VariableFreeExpression.h"
#include "toolrunner/PropertyAccess.h"
#include "veltraxis/IGxFilterInfo.h"

class GPTableViewBase : public GPValue,
                        public IGPTableView,
                        public IGPTableView2,
                        public IGPTableViewImpl,
                        public VariableFreeExpression<GPTableViewBase> {
public:
    // IGPValue. Empty when it has neither a name nor a table.
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    using VariableFreeExpression<GPTableViewBase>::GetAsText;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPDescribe: "DataElement" (the table element) and "WhereClause"
    // besides the value base's names.
    HRESULT Describe(BSTR name, VARIANT* value) override;

    // IClone: from any table view; the table element, field info and FID
    // set are copied, the definition and data connection shared.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IGPTableView: each setter stores its argument.
    HRESULT get_NameString(BSTR* name) override;
    HRESULT put_NameString(BSTR name) override;
    HRESULT get_DETable(IDETable** table) override;
    HRESULT putref_DETable(IDETable* table) override;
    HRESULT get_FieldInfo(IGPFieldInfo** fieldInfo) override;
    HRESULT putref_FieldInfo(IGPFieldInfo* fieldInfo) override;
    HRESULT get_WhereClause(BSTR* whereClause) override;
    HRESULT put_WhereClause(BSTR whereClause) override;
    HRESULT get_LayerID(LONG* id) override;
    HRESULT put_LayerID(LONG id) override;
    HRESULT get_FIDSet(IFIDSet** fids) override;
    HRESULT putref_FIDSet(IFIDSet* fids) override;
    HRESULT get_MapName(BSTR* name) override;
    HRESULT put_MapName(BSTR name) override;
    HRESULT get_DisplayName(BSTR* name) override;
    HRESULT put_DisplayName(BSTR name) override;
    HRESULT get_TableDefinition(ICIMDefinition** definition) override;
    HRESULT putref_TableDefinition(ICIMDefinition* definition) override;
    HRESULT get_TableDataConnection(IUnknown** connection) override;
    HRESULT putref_TableDataConnection(IUnknown* connection) override;

    // IGPTableView2, IGPTableViewImpl
    HRESULT get_RepID(LONG* id) override;
    HRESULT put_RepID(LONG id) override;
    HRESULT get_OriginalDE(IDataElement** element) override;


protected:
    GPTableViewBase(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept;
    ~GPTableViewBase() override;

private:
    // The persisted members, read whole before the view takes them.
    struct StoredMembers {
        BString name, whereClause, mapName, displayName;
        ComPtr<IDETable> table;
        ComPtr<IGPFieldInfo> fieldInfo;
        ComPtr<IFIDSet> fids;
        ComPtr<ICIMDefinition> definition;
        ComPtr<IUnknown> connection;
        LONG layerId = -1;
        LONG repId = -1;
    };
    void Adopt(StoredMembers&& read) noexcept;
    HRESULT ReadMembers(IStream* stream);
    HRESULT WriteMembers(IStream* stream, BOOL clearDirty);
    HRESULT ReadXmlMembers(IXMLSerializeData* data);
    void Clear() noexcept;
    // Stores a member and marks the view changed.
    template <class T, class V>
    HRESULT WriteProperty(T& member, V value)
    {
        return ::WriteProperty(member, value, [this] { SetModified(); });
    }

    BString name_;
    ComPtr<IDETable> table_;
    ComPtr<IGPFieldInfo> fieldInfo_;
    BString whereClause_;
    LONG layerId_ = -1;
    ComPtr<IFIDSet> fids_;
    BString mapName_;
    BString displayName_;
    ComPtr<ICIMDefinition> definition_;
    ComPtr<IUnknown> connection_;
    LONG repId_ = -1;
};

class GPTableViewTypeBase : public GPDataType, public IGxFilterInfo {
public:
    // Valid for a table view type or a table element type.
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    // Valid for a table view or a table element.
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;

    // IGxFilterInfo: one table filter object of the host's, for opening and
    // saving alike; no list when it cannot be made.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;
    HRESULT get_SaveGxObjectFilters(IArray** filters) override;

protected:
    GPTableViewTypeBase() noexcept;
    ~GPTableViewTypeBase() override;
};

// The identifier of the table element type marker, which table view types
// accept.
inline constexpr IID IID_IDETableType = MakeGuid("{694B287C-7297-4B99-BB59-C2DFAF48F6A0}");

// A new array holding one new object of the filter class, for the browse
// filters of data types; null (and S_OK) when either cannot be made.
HRESULT NewFilterArray(REFCLSID filterClass, IArray** filters);
