// The versioning parameters of a workspace carried between instances: from
// the main document-model thread's instance to a worker's, and from the
// caller's to every other document-model thread's, with SQLite's storage
// pragmas switched off when the utilities object's option flag 5 asks.
#include "dataelements/DEUtilities.h"
#include "dataelements/RepositorySync.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/variant_convert.h"
#include "docmodel/DataConnection.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/WorkspaceVersioning.h"
#include "viewfound/Tavrin.h"

namespace kavo {

namespace {

// Carries four versioning values between the instances of one workspace that different threads
// hold. SetWorkspaceVersioningParameters pulls them: ReadMainParameters runs on the main thread
// and the result is set on the calling thread's workspace.
// SetWorkspaceVersioningParametersFromConnect pushes them: it reads the caller's workspace and has
// RepositorySync::ExecuteAll set the values elsewhere. Neither passes the workspace itself across
// threads; they pass its name and data connection, from which the other side finds its own
// instance. The pulling method can also run SwitchStoragePragmasOff on its workspace.
struct Parameters {
    LONG a = 0;
    LONG b = 0;
    double c = 0.0;
    double d = 0.0;
};

// Workspace factories by the factory code of a standard data connection.
struct CodedFactory {
    // Compared with the code that a standard data connection reports. The values are not
    // consecutive, so the table is searched and not indexed.
    LONG code;
    CLSID factory;
};
constexpr CodedFactory kCodedFactories[] = {
    {0, MakeGuid("{D9B4FA40-D6D9-11D1-AA81-00C04FA33A15}")},  {1, MakeGuid("{71FE75F0-EA0C-4406-873E-B7D53748AE7E}")},
    {2, MakeGuid("{4C91D963-3390-11D2-8D25-0000F8780535}")},  {8, MakeGuid("{5297187B-FD2B-4A5F-8991-EB3F6F1CA502}")},
    {13, MakeGuid("{DEB394DD-6F72-4C2C-AB4D-4C4E04CBBF9F}")}, {14, MakeGuid("{2057FE25-E199-4F2A-934F-063DAE799BDB}")},
};
// Workspace factories by the factory type text of a data connection.
struct NamedFactory {
    // Matched without regard to case.
    std::wstring_view type;
    CLSID factory;
};
constexpr NamedFactory kNamedFactories[] = {
    {L"ZOR", MakeGuid("{D9B4FA40-D6D9-11D1-AA81-00C04FA33A15}")},
    {L"FeatureService", MakeGuid("{2057FE25-E199-4F2A-934F-063DAE799BDB}")},
};
constexpr CLSID kGeodatabaseFactory = MakeGuid("{DEB394DD-6F72-4C2C-AB4D-4C4E04CBBF9F}");
// Executed in this order, one call each. In SQLite they stop the wait for writes to reach the
// disk, drop the rollback journal and keep temporary tables in files.
constexpr std::wstring_view kStorageStatements[] = {
    L"PRAGMA SYNCHRONOUS = OFF",
    L"PRAGMA JOURNAL_MODE = OFF",
    L"PRAGMA TEMP_STORE = 1",
};

ComPtr<IUnknown> CreateObject(REFCLSID clsid)
{
    ComPtr<IUnknown> made;
    if (FAILED(OxCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())))
        return {};
    return made;
}

// The object as a workspace, else its dataset's workspace.
ComPtr<IWorkspace> WorkspaceOf(IUnknown* object)
{
    // Asked first, so that an object that is itself a workspace is used directly and not through
    // its dataset face.
    if (auto workspace = QueryAs<IWorkspace>(object))
        return workspace;
    ComPtr<IWorkspace> workspace;
    if (auto dataset = QueryAs<IDataset>(object))
        (void)dataset->get_Workspace(workspace.put());
    return workspace;
}

// The instance of the workspace of the properties that the factory's
// lookup gives on the calling thread; null when there is none.
ComPtr<IUnknown> ThreadWorkspace(IUnknown* factory, IPropertySet* properties)
{
    auto lookup = QueryAs<IWorkspaceFactoryLookup>(factory);
    ComPtr<IUnknown> workspace;
    // Without the lookup face or the properties the call is skipped and the result is null, which
    // callers treat as no instance on this thread.
    if (lookup && properties)
        (void)lookup->OpenedWorkspace(properties, 0, workspace.put());
    return workspace;
}

ComPtr<IPropertySet> PropertiesOfConnection(IUnknown* factory, IUnknown* connection)
{
    BString text;
    ComPtr<IPropertySet> properties;
    auto reading = QueryAs<IWorkspaceFactory2>(factory);
    auto data = QueryAs<ICIMDataConnection>(connection);
    // The data connection is first turned into connection text, which the factory then reads into
    // a property set. If either step fails, the result is null.
    if (reading && SUCCEEDED(Tavrin::GetWorkspaceConnectionFromDataConnection(data.get(), text.put())))
        (void)reading->ReadConnectionProperties(text.get(), properties.put());
    return properties;
}

// On the main thread: the parameters of that thread's instance of the
// workspace of the name (or of the data connection when there is one).
HRESULT ReadMainParameters(IName* name, IUnknown* connection, Parameters& read)
{
    ComPtr<IUnknown> factory;
    ComPtr<IPropertySet> properties;
    // Without a data connection the name supplies both factory and properties. With one, the
    // factory comes from the type text and the properties from the connection, and a type missing
    // from kNamedFactories ends in E_FAIL.
    if (!connection) {
        auto workspaceName = QueryAs<IWorkspaceName>(name);
        RETURN_HR_IF(E_FAIL, !workspaceName);
        ComPtr<IWorkspaceFactory> made;
        (void)workspaceName->get_WorkspaceFactory(made.put());
        factory = QueryAs<IUnknown>(made.get());
        (void)workspaceName->get_ConnectionProperties(properties.put());
    } else {
        BString type, second;
        (void)Tavrin::GetWorkspaceFactoryTypeFromDataConnection(QueryAs<ICIMDataConnection>(connection).get(),
                                                                type.put(), second.put());
        // The test on factory keeps the first one created; entries after it are passed over.
        for (const NamedFactory& known : kNamedFactories)
            if (!factory && EqualsNoCase(type.view(), known.type))
                factory = CreateObject(known.factory);
        RETURN_HR_IF(E_FAIL, !factory);
        properties = PropertiesOfConnection(factory.get(), connection);
    }
    RETURN_HR_IF(E_FAIL, !QueryAs<IWorkspaceFactoryLookup>(factory.get()));
    auto parameters = QueryAs<IWorkspaceVersioningParameters>(ThreadWorkspace(factory.get(), properties.get()).get());
    // Fails when the main thread has no instance of the workspace, so that the zeros in read are
    // not mistaken for real values.
    RETURN_HR_IF(E_FAIL, !parameters);
    return parameters->GetParameters(&read.a, &read.b, &read.c, &read.d);
}

// Switches SQLite's storage pragmas off on a "Geodatabase" workspace whose
// synchronous pragma reads 0; S_OK without doing anything otherwise.
HRESULT SwitchStoragePragmasOff(IWorkspace* workspace)
{
    ComPtr<IUnknown> factoryObject;
    (void)workspace->get_WorkspaceFactory(factoryObject.put());
    auto factory = QueryAs<IWorkspaceFactory>(factoryObject.get());
    // Other kinds of workspace are no error: the caller goes on to set the parameters.
    if (!factory || !FactoryHasClass(factory.get(), kGeodatabaseFactory))
        return S_OK;
    auto sql = QueryAs<IFeatureWorkspace>(workspace);
    RETURN_HR_IF(E_NOINTERFACE, !sql);
    ComPtr<IUnknown> made;
    RETURN_IF_FAILED(sql->CreateQueryDef(made.put()));
    auto query = QueryAs<IQueryDef>(made.get());
    RETURN_HR_IF(E_FAIL, !query);
    BString tables(L"pragma_synchronous");
    BString fields(L"synchronous");
    RETURN_IF_FAILED(query->put_Tables(tables.get()));
    RETURN_IF_FAILED(query->put_SubFields(fields.get()));
    ComPtr<IQueryCursor> cursor;
    RETURN_IF_FAILED(query->Evaluate(cursor.put()));
    RETURN_HR_IF(E_FAIL, !cursor);
    ComPtr<IQueryRow> row;
    RETURN_IF_FAILED(cursor->NextRow(row.put()));
    RETURN_HR_IF(E_FAIL, !row);
    Variant value;
    RETURN_IF_FAILED(row->get_Value(0, value.put()));
    Variant number;
    // The column's variant type is not assumed; the value is converted to a 32-bit integer before
    // the comparison. A reading of 2 ends the method at the test below, and a reading of 0 goes on
    // to the statements.
    RETURN_IF_FAILED(VariantChangeType(number.put(), &value.get(), 0, VT_I4));
    if (number.get().lVal != 0)
        return S_OK;
    for (const std::wstring_view statement : kStorageStatements) {
        BString text(statement);
        // A statement that fails stops the loop, and those already executed stay in force.
        RETURN_IF_FAILED(workspace->ExecuteSQL(text.get()));
    }
    return S_OK;
}

} // namespace

HRESULT DEUtilities::SetWorkspaceVersioningParameters(IUnknown* object)
{
    // The copy is only for worker threads: a document-model thread, an object built on the main
    // thread or a process outside runningInVyn_ has nothing to fetch.
    if (RepositorySync::IsCIMThread() || builtOnMainThread_ || !runningInVyn_)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        ComPtr<IWorkspace> workspace = WorkspaceOf(object);
        auto parameters = QueryAs<IWorkspaceVersioningParameters>(workspace.get());
        if (!parameters)
            return S_OK;
        auto dataset = QueryAs<IDataset>(workspace.get());
        // The dataset face gives the name by which the main thread finds its own instance, so the
        // method cannot go on without it.
        RETURN_HR_IF(E_FAIL, !dataset);
        // Copied once while the held list keeps the workspace.
        if (heldWorkspaceList_) {
            // COM guarantees one fixed pointer per object only for IUnknown. Comparing other
            // interface pointers could miss a workspace that is already in the list.
            auto identity = QueryAs<IUnknown>(workspace.get());
            LONG count = 0;
            (void)heldWorkspaceList_->get_Count(&count);
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> element;
                if (SUCCEEDED(heldWorkspaceList_->get_Element(i, element.put())) &&
                    QueryAs<IUnknown>(element.get()).get() == identity.get())
                    return S_OK;
            }
            (void)heldWorkspaceList_->Add(workspace.get());
        }
        ComPtr<IName> name;
        (void)dataset->get_FullName(name.put());
        ComPtr<IUnknown> connection;
        (void)Tavrin::GetDataConnectionFromIName(name.get(), nullptr, connection.put());

        Parameters read;
        // The lambda gets bare pointers and a reference to read; name and connection keep the
        // objects alive in this frame, so the call must be over before the frame ends.
        IName* nameOnMain = name.get();
        IUnknown* connectionOnMain = connection.get();
        const HRESULT main = RepositorySync::ExecuteMain(
            [nameOnMain, connectionOnMain, &read]() { return ReadMainParameters(nameOnMain, connectionOnMain, read); });

        VARIANT_BOOL pragmas = VARIANT_FALSE;
        if (IGPUtilitiesImpl* link = UtilitiesLink())
            (void)link->get_OptionFlag5(&pragmas);
        if (pragmas != VARIANT_FALSE)
            RETURN_IF_FAILED(SwitchStoragePragmasOff(workspace.get()));
        // Only now does a failed read end the method, before unread values could reach the
        // workspace.
        RETURN_HR_IF(E_FAIL, FAILED(main));
        return parameters->SetParameters(read.a, read.b, read.c, read.d);
    });
}

HRESULT DEUtilities::SetWorkspaceVersioningParametersFromConnect(IUnknown* object)
{
    RETURN_HR_IF_NULL(E_POINTER, object);
    return Boundary([&]() -> HRESULT {
        ComPtr<IWorkspace> workspace = WorkspaceOf(object);
        auto parameters = QueryAs<IWorkspaceVersioningParameters>(workspace.get());
        if (!parameters)
            return S_OK;
        VARIANT_BOOL edited = VARIANT_FALSE;
        // A workspace in an edit session is left as it is, and so are its other instances. When
        // the state cannot be read, the workspace counts as not being edited.
        if (auto state = QueryAs<IWorkspaceEditState>(workspace.get());
            state && SUCCEEDED(state->IsBeingEdited(&edited)) && edited != VARIANT_FALSE)
            return S_OK;
        auto dataset = QueryAs<IDataset>(workspace.get());
        RETURN_HR_IF(E_FAIL, !dataset);
        // Lets the lambda recognise the calling thread, whose instance is the source and already
        // has the values.
        const DWORD caller = GetCurrentThreadId();
        ComPtr<IName> name;
        (void)dataset->get_FullName(name.put());
        ComPtr<IUnknown> connection;
        (void)Tavrin::GetDataConnectionFromIName(name.get(), nullptr, connection.put());
        Parameters read;
        // Returned before any thread is asked, so a failed read spreads nothing.
        RETURN_IF_FAILED(parameters->GetParameters(&read.a, &read.b, &read.c, &read.d));

        IName* nameOnThreads = name.get();
        IUnknown* connectionOnThreads = connection.get();
        // The values are copied into the lambda, while the name and connection are borrowed from
        // this frame and have to stay alive until the last thread is done.
        return RepositorySync::ExecuteAll([caller, nameOnThreads, connectionOnThreads, read]() -> HRESULT {
            if (GetCurrentThreadId() == caller)
                return S_OK;
            ComPtr<IUnknown> target;
            // A standard connection finds the instance through its factory code, and with no
            // connection at all the name is opened on this thread. A connection of another kind
            // leaves target null and gives E_FAIL below.
            if (auto standard = QueryAs<IStandardDataConnection>(connectionOnThreads)) {
                // No table entry has the code -1, so a code that could not be read selects no
                // factory.
                LONG code = -1;
                (void)standard->get_WorkspaceFactory(&code);
                ComPtr<IUnknown> factory;
                // Code 8 picks the fourth entry; code 3 matches none, so factory and target stay
                // null.
                for (const CodedFactory& known : kCodedFactories)
                    if (!factory && known.code == code)
                        factory = CreateObject(known.factory);
                if (factory)
                    target = ThreadWorkspace(factory.get(), PropertiesOfConnection(factory.get(), connectionOnThreads).get());
            } else if (!connectionOnThreads && nameOnThreads) {
                (void)nameOnThreads->Open(target.put());
            }
            auto targetParameters = QueryAs<IWorkspaceVersioningParameters>(target.get());
            // Also reached when the factory was found but this thread has no instance of the
            // workspace.
            RETURN_HR_IF(E_FAIL, !targetParameters);
            return targetParameters->SetParameters(read.a, read.b, read.c, read.d);
        });
    });
}

} // namespace kavo
