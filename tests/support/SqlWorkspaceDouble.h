// A database workspace double: it qualifies table names as
// "database.owner.table" and parses them back, reserves "SELECT", reports a
// database kind and a workspace type, and answers the connection details
// face when it is told to, else a full name whose connection properties
// carry "DATABASE" and "USER".
#pragma once

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/INames.h"
#include "storefound/ISQLSyntax.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GeodatabaseNames.h"

#include <string>

namespace kavo::testing {

// One setup drives both classes below. SqlWorkspace copies it into each full name it hands out, so
// the workspace and its name agree on type, database and user.
struct SqlWorkspaceSetup {
    bool details = false;   // answers IConnectionDetails
    bool kindFace = true;   // answers IDatabaseKind
    LONG databaseKind = 10;
    LONG workspaceType = 2;
    std::wstring database = L"gisdb";
    std::wstring user = L"editor";
};

// The full name of the double: a workspace name whose connection
// properties are the setup's database and user.
class SqlWorkspaceName final : public platform::PlatformObject<IWorkspaceName, IName> {
public:
    explicit SqlWorkspaceName(SqlWorkspaceSetup setup) : setup_(std::move(setup)) {}
    // Texts the double has no value for are answered with an empty string and success, while the
    // setters refuse with E_NOTIMPL.
    HRESULT get_PathName(BSTR* path) override { return BString(L"").copy_to(path); }
    HRESULT put_PathName(BSTR) override { return E_NOTIMPL; }
    HRESULT put_WorkspaceFactoryProgID(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Category(BSTR* category) override { return BString(L"").copy_to(category); }
    HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override
    {
        *factory = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_ConnectionProperties(IPropertySet** properties) override
    {
        *properties = nullptr;
        // Each call builds a new property set and passes its reference to the caller. The property
        // set class must be installed; otherwise the creation's error is returned and the out
        // pointer stays null.
        ComPtr<IPropertySet> set;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_PropertySet, nullptr, CLSCTX_INPROC_SERVER, IPropertySet::iid,
                                          set.put_void()));
        // One VARIANT carries both texts in turn. Its string is freed by hand after each
        // SetProperty, before the field is filled again, or the database text would leak.
        VARIANT value;
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(setup_.database.c_str());
        (void)set->SetProperty(BString(L"DATABASE").get(), value);
        SysFreeString(value.bstrVal);
        value.bstrVal = SysAllocString(setup_.user.c_str());
        (void)set->SetProperty(BString(L"USER").get(), value);
        SysFreeString(value.bstrVal);
        *properties = set.detach();
        return S_OK;
    }
    HRESULT get_Type(LONG* type) override
    {
        *type = setup_.workspaceType;
        return S_OK;
    }
    HRESULT get_WorkspaceFactoryProgID(BSTR* progId) override { return BString(L"").copy_to(progId); }
    HRESULT put_Category(BSTR) override { return E_NOTIMPL; }
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override { return BString(L"").copy_to(text); }
    // The name cannot be opened. The out pointer is cleared all the same, so a caller that ignores
    // the result finds null and not a stray value.
    HRESULT Open(IUnknown** object) override
    {
        *object = nullptr;
        return E_NOTIMPL;
    }

private:
    SqlWorkspaceSetup setup_;
};

class SqlWorkspace final
    : public platform::PlatformObject<IWorkspace, IDataset, ISQLSyntax, IDatabaseKind, IConnectionDetails> {
    using Base = platform::PlatformObject<IWorkspace, IDataset, ISQLSyntax, IDatabaseKind, IConnectionDetails>;

public:
    explicit SqlWorkspace(SqlWorkspaceSetup setup) : setup_(std::move(setup)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // The object implements both faces, so the setup has to hide them here, before the base
        // lookup would find them. With details off, which is the default, a caller that asks for
        // IConnectionDetails gets E_NOINTERFACE and has to read database and user from the
        // connection properties of get_FullName.
        if ((riid == IConnectionDetails::iid && !setup_.details) || (riid == IDatabaseKind::iid && !setup_.kindFace)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return Base::QueryInterface(riid, ppv);
    }

    // IWorkspace
    HRESULT get_WorkspaceFactory(IUnknown** factory) override
    {
        *factory = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    // Gives the same value as get_Type of the full name, so both ways of asking agree.
    HRESULT get_Type(LONG* type) override
    {
        *type = setup_.workspaceType;
        return S_OK;
    }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR* path) override { return BString(L"").copy_to(path); }

    // IDataset
    HRESULT get_Name(BSTR* name) override { return BString(L"db").copy_to(name); }
    // Each call makes a new name object with its own copy of the setup, so the name does not
    // depend on the workspace staying alive.
    HRESULT get_FullName(IName** name) override
    {
        *name = static_cast<IName*>(new SqlWorkspaceName(setup_));
        return S_OK;
    }
    HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        *workspace = static_cast<IWorkspace*>(this);
        // The workspace is its own dataset and hands out itself; this adds the reference that the
        // caller will release.
        AddRef();
        return S_OK;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

    // ISQLSyntax
    HRESULT QualifyTableName(BSTR database, BSTR owner, BSTR table, BSTR* qualified) override
    {
        std::wstring text;
        // An empty or null part is left out together with its dot: "gisdb", "editor" and "roads"
        // give "gisdb.editor.roads", and without a database the result is "editor.roads". The
        // setup's own database and user are not filled in for missing parts.
        for (BSTR part : {database, owner})
            if (SysStringLen(part))
                text += std::wstring(part, SysStringLen(part)) + L".";
        return BString(text + std::wstring(table ? table : L"")).copy_to(qualified);
    }
    HRESULT ParseTableName(BSTR name, BSTR* database, BSTR* owner, BSTR* table) override
    {
        std::wstring d, o, t;
        // SysStringLen gives 0 for a null name, so the view is then empty and nothing is read
        // through a null pointer.
        const std::wstring_view text(name ? name : L"", SysStringLen(name));
        // A space, hyphen or percent sign anywhere refuses the name before the parser sees it, so
        // "my-table" fails. The out texts are written only on success, and the caller then owns
        // all three.
        if (text.find_first_of(L" -%") != std::wstring_view::npos || !SqlParse::ParseTableName(text, d, o, t))
            return STOREFOUND_E_INVALID_SQL_NAME;
        *database = BString(d).detach();
        *owner = BString(o).detach();
        *table = BString(t).detach();
        return S_OK;
    }
    HRESULT GetReservedWords(IStringArray** words) override
    {
        // The list is made anew for each caller, so adding to it does not change later answers. It
        // needs the string array class to be installed.
        ComPtr<IStringArray> list;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_StringArrayObject, nullptr, CLSCTX_INPROC_SERVER, IStringArray::iid,
                                          list.put_void()));
        (void)list->Add(BString(L"SELECT").get());
        *words = list.detach();
        return S_OK;
    }

    // IDatabaseKind and IConnectionDetails
    HRESULT get_DatabaseKind(LONG* kind) override
    {
        *kind = setup_.databaseKind;
        return S_OK;
    }
    // Both answers come straight from the setup, whatever its details flag says; the flag only
    // decides whether QueryInterface gives out this face.
    HRESULT get_Database(BSTR* database) override { return BString(setup_.database).copy_to(database); }
    HRESULT get_User(BSTR* user) override { return BString(setup_.user).copy_to(user); }

private:
    SqlWorkspaceSetup setup_;
};

} // namespace kavo::testing
