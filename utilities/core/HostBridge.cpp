// The host user-interface bridge: the UI requests passed to the host UI
// object when the host registered one (fixed answers without it), the host
// service a provider hands in, the host's auxiliary object, the repository
// workspace, the locators of the framework's locator service and of the
// project, and the application's geographic transformations.
#include "utilities/core/GPUtilities.h"

#include "com/bstr.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "dataelements/RepositorySync.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/DataConnection.h"
#include "docmodel/ProjectItems.h"
#include "docmodel/Repository.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "geometry/GeoTransformations.h"
#include "host/AppHost.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "recordwork/FenwaCore.h"
#include "recordwork/LocatorServices.h"
#include "server/Enumerators.h"
#include "storefound/LocatorNames.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "utilities/core/CreateMember.h"
#include "utilities/core/UtilitiesHelpers.h"
#include "veltraxis/EnumInterfaces.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

namespace kavo {
namespace {

// How a forwarded UI request answers: without a host UI object, the fixed
// status (an out argument is left null); with one, the host's own status or
// S_OK.
struct ForwardRule {
    // Lookup key: the same number that the forwarding method passes to ForwardToHostUI, so the two
    // have to be changed together.
    int slot;
    HRESULT withoutHost;
    // True hands the host's own HRESULT to the caller; false drops it, so a failing host call
    // still reads as S_OK.
    bool hostStatus;
};
// A new forwarder needs a row here before its first call. The three slots that answer S_FALSE
// without a host, 20, 24 and 34, are also the ones that pass the host's status on, so their
// callers can tell "no host" from "done"; the other slots answer S_OK either way.
constexpr ForwardRule kForwardRules[] = {
    {20, S_FALSE, true}, {24, S_FALSE, true}, {29, S_OK, false}, {30, S_OK, false}, {31, S_OK, false},
    {32, S_OK, false},   {33, S_OK, false},   {34, S_FALSE, true}, {35, S_OK, false}, {36, S_OK, false},
    {39, S_OK, false},   {40, S_OK, false},   {41, S_OK, false}, {42, S_OK, false}, {45, S_OK, false},
};

// Precondition: the slot has a row in kForwardRules. The search result is dereferenced without
// comparing it to the end of the table, so this is not a way to test whether a slot exists.
const ForwardRule& RuleOf(int slot) noexcept
{
    return *std::find_if(std::begin(kForwardRules), std::end(kForwardRules),
                         [slot](const ForwardRule& rule) { return rule.slot == slot; });
}

// The workspace factories a repository workspace path is opened with, in
// the order they are tried.
constexpr CLSID kRepositoryWorkspaceFactories[] = {
    MakeGuid("{71FE75F0-EA0C-4406-873E-B7D53748AE7E}"),
    MakeGuid("{D9B4FA40-D6D9-11D1-AA81-00C04FA33A15}"),
};

// A null result is the sole sign of failure, whether the factory could not be created or the open
// failed; the HRESULT is dropped. That lets a caller go through several factories by testing the
// pointer.
ComPtr<IWorkspace> OpenWorkspaceWith(REFCLSID factoryClass, BSTR path)
{
    auto factory = CreateMember<IWorkspaceFactory>(factoryClass);
    ComPtr<IWorkspace> workspace;
    if (factory)
        (void)factory->OpenFromFile(path, 0, workspace.put());
    return workspace;
}

// The workspace's name object, as IWorkspaceName, into the out.
HRESULT HandOutWorkspaceName(IWorkspace* workspace, IName** name)
{
    auto dataset = QueryAs<IDataset>(workspace);
    RETURN_HR_IF(E_FAIL, !dataset);
    ComPtr<IName> fullName;
    RETURN_HR_IF(E_FAIL, FAILED(dataset->get_FullName(fullName.put())) || !fullName);
    return fullName->QueryInterface(IWorkspaceName::iid, reinterpret_cast<void**>(name));
}

// The pointer from FindService is attached, so its reference is taken over without a further
// AddRef and released when the local goes. Null comes back both when the service is not found and
// when it lacks ILocatorService.
ComPtr<ILocatorService> FindLocatorService()
{
    auto service = ComPtr<IUnknown>::attach(FenwaCore::FindService(kLocatorServiceId));
    return service ? service.query<ILocatorService>() : ComPtr<ILocatorService>();
}

// Items are written under this type by AddLocatorsConnectionItem and looked up by it in
// GetLocatorsConnection, so a change of the text would hide items already stored in a project.
constexpr wchar_t kLocatorsConnectionType[] = L"LocatorsConnection";

// The locator file a locator value and a locator name stand for: the folder
// of the value's file-system locator workspace, the name, ".loc". False
// when the value has no such workspace or the workspace no folder.
bool LocatorFilePath(IUnknown* value, BSTR locatorName, std::wstring& path)
{
    // Each step below needs the object from the one before, and a failure anywhere ends in false
    // with path left as it was.
    auto locator = QueryAs<IGPLocatorValue>(value);
    ComPtr<IUnknown> workspaceObject;
    if (!locator || FAILED(locator->get_LocatorWorkspace(workspaceObject.put())) || !workspaceObject)
        return false;
    auto dataset = QueryAs<IDataset>(workspaceObject.get());
    ComPtr<IName> name;
    if (!dataset || FAILED(dataset->get_FullName(name.put())) || !name)
        return false;
    // The name is opened just to learn the workspace type; the folder is later read from the name
    // side, not from the opened workspace.
    ComPtr<IUnknown> opened;
    if (FAILED(name->Open(opened.put())) || !opened)
        return false;
    auto workspace = opened.query<IWorkspace>();
    // Starts at -1 because 0 is the accepted type: a getter that succeeds without writing the
    // value must not pass for a file-system workspace.
    LONG type = -1;
    if (!workspace || FAILED(workspace->get_Type(&type)) || type != 0)
        return false;
    auto folderFace = QueryAs<ILocatorWorkspaceServerName>(workspaceObject.get());
    BString folder;
    if (!folderFace || FAILED(folderFace->get_Folder(folder.put())) || folder.view().empty())
        return false;
    // With folder "C:\data" and locator name "Streets" the path becomes "C:\data\Streets.loc".
    GPCatalogPath file(folder.view());
    file.AppendFile(BstrView(locatorName));
    file.SetExtension(L".loc");
    path = file.str();
    return true;
}

// Whether a connection property is a VT_BOOL that is true.
bool IsTrueProperty(IPropertySet* properties, const wchar_t* name)
{
    // The type is tested before boolVal is read, since the variant's union holds something else
    // for other types. A missing property, a number 1 or the string "true" all count as false.
    Variant value;
    return SUCCEEDED(properties->GetProperty(BString(name).get(), value.put())) && value.get().vt == VT_BOOL &&
           value.get().boolVal != VARIANT_FALSE;
}

// Whether a locators connection's text allows its locator: valid and for
// batch work.
bool ConnectionAllowsLocator(const BString& connectionText)
{
    if (connectionText.view().empty())
        return false;
    // The text is a serialized property set. Whatever goes wrong in reading it, from a missing
    // parser to an object without IPropertySet, refuses the locator rather than raising an error.
    auto parser = CreateMember<IXmlTextSerializer>(CLSID_XmlTextSerializer);
    ComPtr<IUnknown> parsed;
    if (!parser || FAILED(parser->ReadFromText(connectionText.get(), 0, 0, parsed.put())) || !parsed)
        return false;
    auto properties = parsed.query<IPropertySet>();
    return properties && IsTrueProperty(properties.get(), L"ISVALID") &&
           IsTrueProperty(properties.get(), L"ALLOW_BATCH");
}

} // namespace

// Shared path of all the numbered UI requests. EnsureHostUI must come first, because the call is
// handed services_.hostUI; without a host the callable is not run at all, so its captured out
// arguments keep the value the forwarder gave them.
template <class Call>
HRESULT GPUtilities::ForwardToHostUI(int slot, Call call)
{
    const ForwardRule& rule = RuleOf(slot);
    if (!EnsureHostUI())
        return rule.withoutHost;
    const HRESULT host = call(services_.hostUI.get());
    return rule.hostStatus ? host : S_OK;
}

// The out pointer is cleared before forwarding, so a caller without a host gets S_FALSE together
// with a null object.
HRESULT GPUtilities::ForwardToHostUI20(IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    return ForwardToHostUI(20, [&](IGPUtilitiesUI* host) { return host->ForwardToHostUI20(object); });
}

// The arguments go to the host unchecked and unchanged, nulls included; the caller receives the
// host's own status.
HRESULT GPUtilities::HostUIRequest24(IUnknown* a1, IUnknown* a2, IUnknown* a3, IUnknown* a4, IUnknown* a5,
                                     IUnknown* a6, SHORT a7)
{
    return ForwardToHostUI(24, [&](IGPUtilitiesUI* host) { return host->HostUIRequest24(a1, a2, a3, a4, a5, a6, a7); });
}

// The result is S_OK with or without a host, and even when the host fails, so callers have to test
// the returned object and not the status.
HRESULT GPUtilities::ForwardToHostUI29(IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    return ForwardToHostUI(29, [&](IGPUtilitiesUI* host) { return host->ForwardToHostUI29(object); });
}

HRESULT GPUtilities::ForwardToHostUI30(IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    return ForwardToHostUI(30, [&](IGPUtilitiesUI* host) { return host->ForwardToHostUI30(object); });
}

HRESULT GPUtilities::ForwardToHostUI31(IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    return ForwardToHostUI(31, [&](IGPUtilitiesUI* host) { return host->ForwardToHostUI31(object); });
}

HRESULT GPUtilities::ForwardToHostUI32()
{
    return ForwardToHostUI(32, [&](IGPUtilitiesUI* host) { return host->ForwardToHostUI32(); });
}

// A null object is turned away before the host UI is looked up, so this error can come back even
// when no host is registered.
HRESULT GPUtilities::ForwardToHostUI33(IUnknown* object)
{
    RETURN_IF_NULL_OUT(object);
    return ForwardToHostUI(33, [&](IGPUtilitiesUI* host) { return host->ForwardToHostUI33(object); });
}

// Unlike request 32, which has the same empty signature, this one reports the host's status, and
// S_FALSE when there is no host.
HRESULT GPUtilities::ForwardToHostUI34()
{
    return ForwardToHostUI(34, [&](IGPUtilitiesUI* host) { return host->ForwardToHostUI34(); });
}

HRESULT GPUtilities::ForwardToHostUI35(LONGLONG argument)
{
    return ForwardToHostUI(35, [&](IGPUtilitiesUI* host) { return host->ForwardToHostUI35(argument); });
}

HRESULT GPUtilities::ForwardToHostUI36(LONGLONG argument)
{
    return ForwardToHostUI(36, [&](IGPUtilitiesUI* host) { return host->ForwardToHostUI36(argument); });
}

HRESULT GPUtilities::ForwardToHostUI39(LONGLONG argument)
{
    return ForwardToHostUI(39, [&](IGPUtilitiesUI* host) { return host->ForwardToHostUI39(argument); });
}

HRESULT GPUtilities::ForwardToHostUI40(LONGLONG argument)
{
    return ForwardToHostUI(40, [&](IGPUtilitiesUI* host) { return host->ForwardToHostUI40(argument); });
}

// Takes a 32-bit LONG where the neighbouring requests take a LONGLONG; the width follows the host
// interface's method.
HRESULT GPUtilities::ForwardToHostUI41(LONG argument)
{
    return ForwardToHostUI(41, [&](IGPUtilitiesUI* host) { return host->ForwardToHostUI41(argument); });
}

HRESULT GPUtilities::ForwardToHostUI42(LONGLONG argument)
{
    return ForwardToHostUI(42, [&](IGPUtilitiesUI* host) { return host->ForwardToHostUI42(argument); });
}

HRESULT GPUtilities::ForwardToHostUI45(IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    return ForwardToHostUI(45, [&](IGPUtilitiesUI* host) { return host->ForwardToHostUI45(object); });
}

// The first two arguments are ignored. A call that returns E_NOTIMPL has still changed state: the
// service held from an earlier call is gone afterwards.
HRESULT GPUtilities::QueryHostService(IUnknown*, IUnknown*, IUnknown* provider)
{
    // Only a provider's service replaces the held one; anything else lets
    // the held service go.
    if (auto source = QueryAs<IHostServiceProvider>(provider)) {
        ComPtr<IUnknown> service;
        if (SUCCEEDED(source->GetService(service.put())) && service) {
            services_.hostService = std::move(service);
            return S_OK;
        }
    }
    services_.hostService = nullptr;
    return E_NOTIMPL;
}

HRESULT GPUtilities::CreateHostHelperObject(IUnknown* first, IUnknown* second, IUnknown* third, IUnknown* fourth)
{
    auto helper = CreateMember<IHostHelperObject>(CLSID_HostHelperObject);
    RETURN_HR_IF(E_FAIL, !helper);
    // The helper has two out objects that nobody here asks for; these locals receive them and
    // release them on return, and the caller sees just the status of Run.
    ComPtr<IUnknown> out1;
    ComPtr<IUnknown> out2;
    return helper->Run(first, second, third, out1.put(), out2.put(), fourth);
}

HRESULT GPUtilities::put_RepositoryWorkspacePath(BSTR path)
{
    // The path is only stored, not opened or checked; a bad one shows up later as E_FAIL from
    // ResolveRepositoryWorkspace. Storing an empty path switches that method back to the open
    // project's workspace.
    return Boundary([&] {
        hostBridge_.repositoryWorkspacePath = String::FromBSTR(path);
        return S_OK;
    });
}

// The two sources report failure differently. A path set by put_RepositoryWorkspacePath is
// binding: it is tried with the first factory alone and gives E_FAIL if it cannot be opened. The
// project's path is a best effort that ends in S_OK even when no workspace was found, so S_OK does
// not prove that a name was handed out.
HRESULT GPUtilities::ResolveRepositoryWorkspace(IName** name)
{
    RETURN_IF_NULL_OUT(name);
    return Boundary([&]() -> HRESULT {
        if (!hostBridge_.repositoryWorkspacePath.empty()) {
            BString path(hostBridge_.repositoryWorkspacePath.view());
            ComPtr<IWorkspace> workspace = OpenWorkspaceWith(kRepositoryWorkspaceFactories[0], path.get());
            RETURN_HR_IF(E_FAIL, !workspace);
            return HandOutWorkspaceName(workspace.get(), name);
        }
        // The open project's own workspace, when the current repository
        // has a project with a path.
        auto repository = state_.currentRepository.query<ICIMRepository>();
        ComPtr<IUnknown> held;
        if (!repository || FAILED(repository->GetProject(held.put())) || !held)
            return S_OK;
        auto project = held.query<ICIMProject>();
        BString path;
        if (!project || FAILED(project->get_Path(path.put())) || path.view().empty())
            return S_OK;
        ComPtr<IWorkspace> workspace;
        // The loop runs over the whole list, but once a workspace is open the remaining factories
        // are skipped; the second is tried just when the first gave null.
        for (const CLSID& factory : kRepositoryWorkspaceFactories)
            if (!workspace)
                workspace = OpenWorkspaceWith(factory, path.get());
        if (!workspace || FAILED(HandOutWorkspaceName(workspace.get(), name)))
            return S_OK;
        return S_OK;
    });
}

// A null container is an error, but an empty path, a missing service and a locator that is not
// found all give S_OK with a null locator, so callers test the pointer.
HRESULT GPUtilities::GetLocatorFromPath(IUnknown* container, BSTR path, IUnknown** locator)
{
    CLEAR_OUT_OR_RETURN(locator);
    RETURN_HR_IF(E_INVALIDARG, !container);
    if (BstrView(path).empty())
        return S_OK;
    return Boundary([&]() -> HRESULT {
        auto service = FindLocatorService();
        if (!service)
            return S_OK;
        // Trimming comes before the suffix test, as a trailing blank would hide the extension: "
        // Streets.LOC " becomes "Streets.LOC" and then "Streets". The view points into trimmed,
        // which must therefore live until asked is built.
        String trimmed(BstrView(path));
        trimmed.TrimLeft();
        trimmed.TrimRight();
        std::wstring_view text = trimmed.view();
        if (EndsWithNoCase(text, L".loc"))
            text.remove_suffix(4);
        BString asked(text);
        ComPtr<IUnknown> found;
        if (SUCCEEDED(service->GetLocator(container, asked.get(), found.put())))
            *locator = found.detach();
        return S_OK;
    });
}

// An empty list, or one whose count cannot be read, is treated as nothing to do and the service is
// not looked up. Once the service is reached, its status is returned as it is.
HRESULT GPUtilities::ForwardLocatorList(IArray* list, VARIANT_BOOL flag)
{
    RETURN_HR_IF(E_INVALIDARG, !list);
    LONG count = 0;
    if (FAILED(list->get_Count(&count)) || count < 1)
        return S_OK;
    auto service = FindLocatorService();
    if (!service)
        return S_OK;
    // The flag is compared with VARIANT_TRUE, which is -1, so a caller that passes a plain 1 is
    // taken to mean false.
    return service->TakeLocatorList(list, flag == VARIANT_TRUE ? 1 : 0);
}

HRESULT GPUtilities::AddLocatorFile(IUnknown* value, BSTR locatorName)
{
    return Boundary([&]() -> HRESULT {
        std::wstring path;
        if (!LocatorFilePath(value, locatorName, path))
            return S_FALSE;
        // The service is kept in hostBridge_ after the first successful lookup and reused by later
        // calls; a lookup that found nothing leaves the member null and is repeated next time.
        if (!hostBridge_.locatorService)
            hostBridge_.locatorService = ComPtr<IUnknown>::attach(FenwaCore::FindService(kHistoryServiceId));
        auto registration = hostBridge_.locatorService.query<ILocatorRegistration>();
        if (!registration || FAILED(registration->AddLocatorFile(state_.repositoryId, BString(path).get())))
            return S_FALSE;
        return S_OK;
    });
}

// Builds the same file path as AddLocatorFile but records it as a project item instead of
// registering it with the locator service. S_FALSE covers every refusal, from an unsuitable value
// to a failed insert.
HRESULT GPUtilities::AddLocatorsConnectionItem(IUnknown* value, BSTR locatorName)
{
    return Boundary([&]() -> HRESULT {
        std::wstring path;
        if (!LocatorFilePath(value, locatorName, path))
            return S_FALSE;
        auto service = ProjectService();
        if (!service || FAILED(service->AddProjectItem(state_.repositoryId, BString(kLocatorsConnectionType).get(),
                                                       BString(path).get(), locatorName, BString(L"").get(), 0)))
            return S_FALSE;
        return S_OK;
    });
}

HRESULT GPUtilities::GetLocatorsConnection(IEnumGPValue** locators)
{
    CLEAR_OUT_OR_RETURN(locators);
    auto repository = state_.currentRepository.query<ICIMRepository>();
    if (!repository)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        std::vector<ComPtr<IProjectItem>> items;
        // Anything but S_OK from the item search, failures included, is answered as "no locators":
        // S_OK and a null enumerator.
        if (ProjectItemsOfType(repository.get(), kLocatorsConnectionType, items) != S_OK)
            return S_OK;
        // One value per key, letter case aside; the first item of a key
        // stays.
        std::map<std::wstring, ComPtr<IGPValue>> found;
        for (const ComPtr<IProjectItem>& item : items) {
            const BString key = ProjectItemText(item.get(), &IProjectItem::get_Key);
            const BString title = ProjectItemText(item.get(), &IProjectItem::get_Title);
            auto type = CreateMember<IGPDataType>(CLSID_DELocatorType);
            // For these items the Path property carries the serialized connection text that
            // ConnectionAllowsLocator parses, not a file path.
            if (!type || !ConnectionAllowsLocator(ProjectItemText(item.get(), &IProjectItem::get_Path)))
                continue;
            // A key is claimed only when its value is stored at the end of the loop. An item that
            // was refused or whose value could not be created does not block a later one: of
            // "Streets" and "STREETS", the second is used if the first is not allowed.
            std::wstring lowered = FoldedText(key.view());
            if (found.contains(lowered))
                continue;
            ComPtr<IGPValue> value;
            if (FAILED(type->CreateValue(key.get(), value.put())) || !value)
                continue;
            // The title is a display name and optional: a value without IDataElement, or one that
            // refuses the name, is still listed.
            if (auto named = value.query<IDataElement>())
                (void)named->put_Name(title.get());
            found.emplace(std::move(lowered), std::move(value));
        }
        if (found.empty())
            return S_OK;
        // The map is walked in order of the folded keys, so the locators come out sorted by key
        // and not in project order. The map holds the references while the array is filled and the
        // enumerator is created, so it has to outlive both steps.
        BaseArray<IGPValue*> values;
        for (const auto& [key, value] : found)
            RETURN_HR_IF(E_OUTOFMEMORY, !values.Add(value.get()));
        return SimpleEnumerator<IEnumGPValue, IGPValue*>::Create(values, locators);
    });
}

HRESULT GPUtilities::GetAppGTSet(IGeoTransformationOperationSet** set)
{
    CLEAR_OUT_OR_RETURN(set);
    if (!facts_.desktopEdition)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        // The index and the path are copied so that the work on the other thread does not read
        // this object's members. mapSet is captured by reference and read right after the call,
        // which relies on ExecuteMain returning after the work is done.
        const LONG index = state_.repositoryId;
        const String contextPath = options_.contextPath;
        ComPtr<IGeoTransformationOperationSet> mapSet;
        // The map of the context path, on the main document-model thread.
        const HRESULT hr = RepositorySync::ExecuteMain([index, contextPath, &mapSet]() -> HRESULT {
            ComPtr<IUnknown> repository;
            if (FAILED(RepositorySync::GetRepository(index, repository.put())) || !repository)
                return E_FAIL;
            auto cim = repository.query<ICIMRepository>();
            ComPtr<IUnknown> definition;
            BString path(contextPath.view());
            if (!cim || FAILED(cim->GetDefinitionSet(path.get(), definition.put())) || !definition)
                return E_FAIL;
            auto map = definition.query<ICIMMapDefinition>();
            RETURN_HR_IF(E_FAIL, !map);
            // The status of this getter is ignored on purpose of the result: a map without a
            // transformation set leaves mapSet null, and the method then returns S_OK with a null
            // set.
            mapSet = nullptr;
            (void)map->get_GeoTransformations(mapSet.put());
            return S_OK;
        });
        // The application's set holds each of the map's transformations in
        // the opposite direction: 1 for a direction of 0, else 0.
        ComPtr<IGeoTransformationOperationSet> made;
        if (mapSet) {
            // Next continues from the set's current position, so without the reset a set that had
            // been walked before could yield too few transformations.
            RETURN_IF_FAILED(mapSet->Reset());
            LONG direction = 0;
            ComPtr<IGeoTransformation> transformation;
            while (mapSet->Next(&direction, transformation.put()) == S_OK && transformation) {
                // The set is created at the first transformation, so a map with an empty set gives
                // the caller null rather than an empty set.
                if (!made)
                    made = CreateMember<IGeoTransformationOperationSet>(CLSID_GeoTransformationOperationSet);
                // The direction is narrowed to 16 bits before the test: 0 is stored as 1, 1 as 0,
                // and 65536, whose low 16 bits are zero, as 1. A transformation that cannot be set
                // is skipped.
                if (made)
                    (void)made->Set(static_cast<SHORT>(direction) == 0 ? 1 : 0, transformation.get());
                // Releases the current transformation before put() is used again for the next one,
                // and keeps a stale pointer from passing the loop's null test.
                transformation = nullptr;
            }
        }
        if (SUCCEEDED(hr) && made)
            (void)made->QueryInterface(IGeoTransformationOperationSet::iid, reinterpret_cast<void**>(set));
        return hr;
    });
}

} // namespace kavo
