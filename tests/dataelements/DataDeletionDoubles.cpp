#include "dataelements/DataDeletionDoubles.h"

#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "storefound/ContainerNames.h"
#include "storefound/DatasetOperations.h"
#include "storefound/IWorkspace.h"

#include <algorithm>
#include <fstream>
#include <memory>

namespace kavo::testing {
namespace {

// Calls are recorded as narrow strings, so texts that arrive wide are turned into UTF-8 before
// they are added.
std::string Narrow(BSTR text) { return Utf8FromWide(BstrView(text)); }

// One class can pose as several kinds of element, because the parts decide which of its interfaces
// it admits to.
class ValueDouble final : public platform::PlatformObject<IGPValue, IDataElement, IDataElementImpl, IDEFile,
                                                          IDESideFiles, IDELocator, IDataset> {
public:
    explicit ValueDouble(ValueParts parts) : parts_(std::move(parts)) {}
    // The base class would answer each interface in the template list. The marker interfaces and
    // IDataset are therefore filtered first, so that code which tells elements apart by querying
    // them sees just the kind the parts describe.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        *ppv = nullptr;
        const bool marker = riid == IDEFile::iid || riid == IDESideFiles::iid || riid == IDELocator::iid;
        // A marker counts as present when its identifier is listed in the parts. With an empty
        // list the value answers none of the three.
        if (marker && std::find(parts_.markers.begin(), parts_.markers.end(), riid) == parts_.markers.end())
            return E_NOINTERFACE;
        if (riid == IDataset::iid && !parts_.dataset)
            return E_NOINTERFACE;
        return PlatformObject::QueryInterface(riid, ppv);
    }
    HRESULT get_DataType(IGPDataType** type) override
    {
        *type = nullptr;
        return S_FALSE;
    }
    // Emptiness follows the text, so a value made without a text is empty until a catalog path is
    // put.
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        *empty = parts_.text.empty() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Reports success but leaves the text as it is, so IsEmpty does not change after this call.
    HRESULT Empty() override { return S_OK; }
    // The text and the catalog path are one and the same field, so putting a catalog path also
    // changes what is read here.
    HRESULT GetAsText(BSTR* text) override { return BString(parts_.text).copy_to(text); }
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Type(BSTR* type) override { return BString(L"double").copy_to(type); }
    HRESULT get_Name(BSTR* name) override { return BString(parts_.name).copy_to(name); }
    HRESULT put_Name(BSTR name) override
    {
        parts_.name = BstrView(name);
        return S_OK;
    }
    HRESULT get_CatalogPath(BSTR* path) override { return BString(parts_.text).copy_to(path); }
    HRESULT put_CatalogPath(BSTR path) override
    {
        parts_.text = BstrView(path);
        return S_OK;
    }
    HRESULT get_Children(IArray** children) override
    {
        *children = nullptr;
        return S_FALSE;
    }
    HRESULT putref_Children(IArray*) override { return S_OK; }
    // The folder is a part of its own and is not worked out from the catalog path, so a test that
    // needs both must keep them in step.
    HRESULT GetPath(BSTR* path) override { return BString(parts_.folder).copy_to(path); }
    HRESULT GetExtension(BSTR* extension) override { return BString(L"").copy_to(extension); }
    HRESULT get_FullName(IName** name) override
    {
        *name = nullptr;
        // Having no full name is not an error: the answer is null with S_FALSE, and callers must
        // check the pointer rather than just SUCCEEDED.
        if (!parts_.fullName)
            return S_FALSE;
        return parts_.fullName.copy_to(name);
    }
    // The name put here replaces the one from the parts and is what get_FullName answers from then
    // on, so a test can see whether it was exchanged.
    HRESULT putref_FullName(IName* name) override
    {
        parts_.fullName = ComPtr<IName>(name);
        return S_OK;
    }
    HRESULT get_FullParentName(IName** name) override
    {
        *name = nullptr;
        return S_FALSE;
    }
    HRESULT putref_FullParentName(IName*) override { return S_OK; }
    HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
    // Two of the interfaces have a get_Type, one giving a text and one a number. The parameter
    // type keeps the two overrides apart.
    HRESULT get_Type(LONG* type) override
    {
        *type = 5;
        return S_OK;
    }
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        *workspace = nullptr;
        return E_NOTIMPL;
    }
    // Deleting or renaming through the value itself fails. The doubles that carry these out are
    // the datasets opened from a name.
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

private:
    ~ValueDouble() override = default;
    ValueParts parts_;
};

class DatasetDouble final : public platform::PlatformObject<IDataset, IMosaicDataset> {
public:
    // The parts are the dataset's own copy while the log is shared, so what happens here stays
    // readable from outside.
    DatasetDouble(DatasetParts parts, std::shared_ptr<DatasetLog> log) : parts_(std::move(parts)), log_(std::move(log)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        *ppv = nullptr;
        // Answering this interface is optional, so both kinds of dataset can be tested with one
        // class.
        if (riid == IMosaicDataset::iid && !parts_.reportsRenames)
            return E_NOINTERFACE;
        return PlatformObject::QueryInterface(riid, ppv);
    }
    HRESULT get_Name(BSTR* name) override { return BString(parts_.name).copy_to(name); }
    HRESULT get_FullName(IName** name) override
    {
        *name = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
    HRESULT get_Type(LONG* type) override
    {
        *type = parts_.type;
        return S_OK;
    }
    HRESULT get_Workspace(IWorkspace** workspace) override { return parts_.workspace.copy_to(workspace); }
    // The old count picks the status and is then raised, so the first deletion takes entry 0.
    // Failed attempts are counted too.
    HRESULT Delete() override { return Next(parts_.deletions, log_->deletions++); }
    HRESULT Rename(BSTR name) override
    {
        // The status is chosen before the new name is logged, so the number of earlier renames
        // serves as the index and the first rename takes entry 0.
        const HRESULT status = Next(parts_.renames, static_cast<int>(log_->renames.size()));
        log_->renames.emplace_back(BstrView(name));
        // The name changes on success alone. A chosen name plays a store that settles on another
        // one: renaming to "b" with the chosen name "b_1" logs "b", while get_Name then answers
        // "b_1".
        if (SUCCEEDED(status))
            parts_.name = parts_.chosenName.empty() ? std::wstring(BstrView(name)) : parts_.chosenName;
        return status;
    }

private:
    ~DatasetDouble() override = default;
    static HRESULT Next(const std::vector<HRESULT>& list, int index)
    {
        // An empty list means success. Past the end the last entry repeats, so a list of E_FAIL
        // and S_OK fails the first call and lets the second and later ones succeed.
        return list.empty() ? S_OK : list[std::min<std::size_t>(static_cast<std::size_t>(index), list.size() - 1)];
    }
    DatasetParts parts_;
    std::shared_ptr<DatasetLog> log_;
};

// Stands for a dataset that has not been opened yet and carries everything needed to make the
// opened one.
class DatasetNameDouble final : public platform::PlatformObject<IName, IDatasetName> {
public:
    DatasetNameDouble(DatasetParts parts, std::shared_ptr<DatasetLog> log) : parts_(std::move(parts)), log_(std::move(log))
    {
    }
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
    // Each opening makes a new dataset from a copy of the parts, so a rename there does not reach
    // this name. The log is shared, so the scripted statuses continue across openings instead of
    // starting again.
    HRESULT Open(IUnknown** object) override
    {
        *object = static_cast<IDataset*>(new DatasetDouble(parts_, log_));
        return S_OK;
    }
    HRESULT get_Name(BSTR* name) override { return BString(parts_.name).copy_to(name); }
    HRESULT put_Name(BSTR name) override
    {
        parts_.name = BstrView(name);
        return S_OK;
    }
    HRESULT get_Type(LONG* type) override
    {
        *type = parts_.type;
        return S_OK;
    }
    HRESULT put_Category(BSTR) override { return S_OK; }
    HRESULT get_WorkspaceName(IWorkspaceName** name) override
    {
        *name = nullptr;
        // Without a workspace name in the parts the call fails, which lets a test play a name
        // whose workspace cannot be found.
        return parts_.workspaceName ? parts_.workspaceName.copy_to(name) : E_NOTIMPL;
    }
    HRESULT putref_WorkspaceName(IWorkspaceName*) override { return S_OK; }
    HRESULT get_SubsetNames(IEnumDatasetName** names) override
    {
        *names = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }

private:
    ~DatasetNameDouble() override = default;
    DatasetParts parts_;
    std::shared_ptr<DatasetLog> log_;
};

// A type-22 group's name: its members are its subset names.
class GroupName final : public platform::PlatformObject<IDatasetName, ICadastralFabricName> {
public:
    explicit GroupName(std::vector<std::wstring> members) : members_(std::move(members)) {}
    HRESULT get_Name(BSTR* name) override { return BString(L"group").copy_to(name); }
    HRESULT put_Name(BSTR) override { return S_OK; }
    HRESULT get_Type(LONG* type) override
    {
        *type = 22;
        return S_OK;
    }
    HRESULT put_Category(BSTR) override { return S_OK; }
    HRESULT get_WorkspaceName(IWorkspaceName** name) override
    {
        *name = nullptr;
        return E_NOTIMPL;
    }
    HRESULT putref_WorkspaceName(IWorkspaceName*) override { return S_OK; }
    // The names are made anew on each call, and each gets a log of its own that nobody reads,
    // because the members are there to be listed and not to be deleted.
    HRESULT get_SubsetNames(IEnumDatasetName** names) override
    {
        std::vector<ComPtr<IDatasetName>> list;
        for (const std::wstring& member : members_) {
            DatasetParts parts;
            parts.name = member;
            list.push_back(DatasetNameOf(parts, std::make_shared<DatasetLog>()).query<IDatasetName>());
        }
        *names = DatasetNameList(std::move(list)).detach();
        return S_OK;
    }
    HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_FeatureDatasetName(IDatasetName** name) override
    {
        *name = nullptr;
        return E_NOTIMPL;
    }

private:
    ~GroupName() override = default;
    std::vector<std::wstring> members_;
};

// The outer list holds the groups and the inner ones their members: {{a, b}, {c}} gives two group
// names, the first with two subset names.
class GroupWorkspace final : public platform::PlatformObject<IWorkspace> {
public:
    explicit GroupWorkspace(std::vector<std::vector<std::wstring>> groups) : groups_(std::move(groups)) {}
    HRESULT get_WorkspaceFactory(IUnknown** factory) override
    {
        *factory = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_DatasetNames(LONG type, IEnumDatasetName** names) override
    {
        *names = nullptr;
        // Type 22 is the one kind this workspace can list. For other types it fails, with the out
        // pointer already set to null.
        if (type != 22)
            return E_NOTIMPL;
        std::vector<ComPtr<IDatasetName>> list;
        for (const auto& group : groups_)
            list.push_back(ComPtr<IDatasetName>::attach(new GroupName(group)));
        *names = DatasetNameList(std::move(list)).detach();
        return S_OK;
    }
    HRESULT get_Type(LONG* type) override
    {
        *type = 1;
        return S_OK;
    }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR* path) override { return BString(L"").copy_to(path); }

private:
    ~GroupWorkspace() override = default;
    std::vector<std::vector<std::wstring>> groups_;
};

// A list of one placeholder per layer, as a disconnection reports them.
ComPtr<IArray> LayerList(int count)
{
    // The array comes from its registered class. If that cannot be created the result is a null
    // pointer, not an empty list.
    ComPtr<IArray> list;
    if (FAILED(CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid, list.put_void())))
        return {};
    // The entries are null, so a list made here is good for its count and must not have its
    // members used.
    for (int i = 0; i < count; ++i)
        (void)list->Add(static_cast<IName*>(nullptr));
    return list;
}

// Matches on the end of the path, so a test need not know the folder in front. The entry "roads"
// matches "/tmp/x/roads" but also "/tmp/x/allroads", so put a separator first where that matters.
bool Listed(const std::vector<std::wstring>& list, BSTR path)
{
    const std::wstring_view text = BstrView(path);
    return std::any_of(list.begin(), list.end(), [&](const std::wstring& ending) { return text.ends_with(ending); });
}

} // namespace

// Makes the folders above the file as needed and replaces an existing file. The stream is a
// temporary, so the file is written and closed when the function returns.
void Touch(const std::filesystem::path& path, const char* text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Lists one level, with the names of subfolders included. The set puts them in order, so
// comparisons do not depend on the order the file system gives. A missing folder throws.
std::set<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

DataOperationsTest::DataOperationsTest()
{
    // Comes first, so that the storage classes are available while the utilities object is built
    // and used.
    EXPECT_EQ(S_OK, StorefoundRegisterClasses());
    impl_ = Fresh();
    face_ = QueryAs<IDEUtilities>(impl_.get());
    // Emptied last, so that neither an earlier test nor the building of the object leaves calls
    // behind in the record.
    Recorded() = {};
}

DataOperationsTest::~DataOperationsTest() { StorefoundUnregisterClasses(); }

ComPtr<IGPValue> DataOperationsTest::Element(const std::wstring& path)
{
    // A failure is reported with the path but does not stop the test here, since this helper has a
    // value to return and ASSERT cannot be used in such a function.
    ComPtr<IDataElement> element;
    EXPECT_EQ(S_OK, object()->MakeDataElement(BString(path).get(), nullptr, nullptr, element.put()))
        << Utf8FromWide(path);
    return element.query<IGPValue>();
}

ComPtr<IGPValue> ValueOf(ValueParts parts)
{
    // A new object starts with one reference, and attach takes that one over instead of adding a
    // second.
    return ComPtr<IGPValue>::attach(new ValueDouble(std::move(parts)));
}

ComPtr<IName> DatasetNameOf(DatasetParts parts, std::shared_ptr<DatasetLog> log)
{
    return ComPtr<IName>::attach(new DatasetNameDouble(std::move(parts), std::move(log)));
}

ComPtr<IWorkspace> WorkspaceWithGroups(std::vector<std::vector<std::wstring>> groups)
{
    return ComPtr<IWorkspace>::attach(new GroupWorkspace(std::move(groups)));
}

UtilitiesRecord& Recorded()
{
    // Made on first use and kept until the process ends. It is shared because the code under test
    // may create the recording object itself, out of the test's reach.
    static UtilitiesRecord record;
    return record;
}

HRESULT RecordingUtilities::get_EditSessionFlag(VARIANT_BOOL* flag)
{
    // The call is written down before the answer is given, so the record shows the order in which
    // the calls came in.
    Recorded().calls.emplace_back("get_EditSessionFlag");
    *flag = Recorded().editSession ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT RecordingUtilities::put_DataLayerOption(VARIANT_BOOL option)
{
    // The flag is recorded as a number, so VARIANT_TRUE reads "put_DataLayerOption -1" and not 1.
    Recorded().calls.push_back("put_DataLayerOption " + std::to_string(option));
    return S_OK;
}

HRESULT RecordingUtilities::DisconnectWorkspace(IUnknown*)
{
    Recorded().calls.emplace_back("DisconnectWorkspace");
    return S_OK;
}

HRESULT RecordingUtilities::DisconnectDataLayerEx(IUnknown*, VARIANT_BOOL a, VARIANT_BOOL b, VARIANT_BOOL c,
                                                  VARIANT_BOOL d, LONG* hint, IArray** definitions,
                                                  IStringArray** mapPaths)
{
    // The four flags come first and the hint last, as in "DisconnectDataLayerEx -1 0 0 0 3". The
    // hint is read through its pointer, so the caller must pass one. The definitions come back
    // null when the record asks for no disconnected layers.
    Recorded().calls.push_back("DisconnectDataLayerEx " + std::to_string(a) + " " + std::to_string(b) + " " +
                               std::to_string(c) + " " + std::to_string(d) + " " + std::to_string(*hint));
    *mapPaths = nullptr;
    *definitions = Recorded().disconnectedLayers > 0 ? LayerList(Recorded().disconnectedLayers).detach() : nullptr;
    return S_OK;
}

HRESULT RecordingUtilities::ReleaseDataLayer(IUnknown*, VARIANT_BOOL a, VARIANT_BOOL b, LONG code, IArray*,
                                             IStringArray*)
{
    // The two lists are not part of the recorded text, so a test cannot tell from it whether they
    // were handed on.
    Recorded().calls.push_back("ReleaseDataLayer " + std::to_string(a) + " " + std::to_string(b) + " " +
                               std::to_string(code));
    return S_OK;
}

// The status alone tells whether a layer is shown: the object stays null on success too, and the
// layer pointer is not written at all.
HRESULT RecordingUtilities::GetLayerDisplayInfo(BSTR name, IUnknown** object, IGPLayer**)
{
    Recorded().calls.push_back("GetLayerDisplayInfo " + Narrow(name));
    *object = nullptr;
    return Listed(Recorded().shownLayers, name) ? S_OK : E_FAIL;
}

HRESULT RecordingUtilities::GetTableDisplayInfo(BSTR name, IDataset** member, IUnknown** tableView)
{
    Recorded().calls.push_back("GetTableDisplayInfo " + Narrow(name));
    *member = nullptr;
    *tableView = nullptr;
    // Tables have a list of their own, so one path can be shown as a table and not as a layer, or
    // the other way round.
    return Listed(Recorded().shownTables, name) ? S_OK : E_FAIL;
}

HRESULT RecordingUtilities::GetLocatorFromPath(IUnknown* container, BSTR path, IUnknown** locator)
{
    // The missing container is spelled out in the text, so one string comparison checks both the
    // path and whether a container was given.
    Recorded().calls.push_back("GetLocatorFromPath " + Narrow(path) + (container ? "" : " without container"));
    *locator = LayerList(1).detach();
    return S_OK;
}

HRESULT RecordingUtilities::ForwardLocatorList(IArray* list, VARIANT_BOOL flag)
{
    // The content of the list is not recorded, just whether there was one.
    Recorded().calls.push_back("ForwardLocatorList " + std::to_string(flag) + (list ? "" : " without list"));
    return S_OK;
}

HRESULT RecordingUtilities::MessageRequest16(LONG type, LONG code, BSTR text)
{
    // Type, code and text stand in the order of the parameters, so type 1, code 2 and the text "x"
    // give "MessageRequest16 1 2 x".
    Recorded().calls.push_back("MessageRequest16 " + std::to_string(type) + " " + std::to_string(code) + " " +
                               Narrow(text));
    return S_OK;
}

} // namespace kavo::testing
