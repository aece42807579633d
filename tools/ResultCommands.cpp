/*
 * Runs two utilities calls and prints what they report. RunOpenResult registers a HistoryKeys
 * object as the project service around the open call, so that the history items the library adds
 * come back as keys to print. RunConsolidate first writes the allowed workspaces to the registry,
 * then applies the changes of a geodatabase with a message list as both sink and argument. With
 * --cancel it also passes a Cancelled tracker. Both print the status of the call and do not turn
 * it into the exit code.
 */
#include "ResultCommands.h"

#include "MainJob.h"

#include "com/PlatformObject.h"
#include "com/casefold.h"
#include "com/registry.h"
#include "docmodel/ProjectRepository.h"
#include "elemfound/DataElement.h"
#include "elemfound/IGPMessage.h"
#include "host/AppHost.h"
#include "oxbase/BString.h"
#include "oxbase/CancelTracker.h"
#include "oxbase/OxCreateInstance.h"
#include "recordwork/FenwaCore.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"

#include <string>
#include <vector>

namespace host {
namespace {

// The host's project service, as far as results reach it: the keys of the
// history items added.
class HistoryKeys final : public platform::PlatformObject<IGPProjectService> {
public:
    HRESULT NotifyAppRepository(LONG, BSTR, LONG, VARIANT_BOOL) override { return S_OK; }
    HRESULT GetAddDataSettings(IPropertySet** settings) override
    {
        // COM callers expect an out pointer to be null after a failure, so it is dealt with before
        // E_NOTIMPL is answered.
        CLEAR_OUT_OR_RETURN(settings);
        return E_NOTIMPL;
    }
    HRESULT AddProjectItem(LONG, BSTR, BSTR key, BSTR, BSTR, SHORT) override
    {
        // Adding to the vector can throw, and an exception must not leave a COM method, so the
        // work runs inside Boundary.
        return kavo::Boundary([&] {
            keys.emplace_back(BstrView(key));
            return S_OK;
        });
    }
    // In the order the items were added, duplicates kept; RunOpenResult reads it once the open
    // call is over.
    std::vector<std::wstring> keys;

private:
    // Private, so that the object cannot live on the stack or be deleted directly: its life ends
    // through its reference count.
    ~HistoryKeys() override = default;
};

// Answers "stop" to every question.
class Cancelled final : public platform::PlatformObject<ICancelTracker> {
public:
    HRESULT Continue(VARIANT_BOOL* keepGoing) override
    {
        RETURN_IF_NULL_OUT(keepGoing);
        *keepGoing = VARIANT_FALSE;
        return S_OK;
    }

private:
    ~Cancelled() override = default;
};

// Lies below HKEY_CURRENT_USER, so the list belongs to the user and outlasts the process. Each
// consolidate run that reaches the write replaces it.
constexpr wchar_t kAllowKey[] = L"Software\\KAVO\\Veltraxis\\Consolidation";

// The workspaces the run may write, as the consolidation reads them.
bool SetAllowedWorkspaces(const std::vector<std::wstring>& workspaces, std::FILE* err)
{
    // REG_MULTI_SZ wants a null after each string and one more to close the list. "A" and "BC"
    // become A, null, B, C, null, null: 6 characters, 12 bytes. Without --allow the list is the
    // closing null alone, which replaces an earlier list with an empty one.
    std::wstring list;
    for (const std::wstring& workspace : workspaces)
        list += workspace + L'\0';
    list += L'\0';
    HKEY key = nullptr;
    // Opens the key or creates it when it is missing. Registry calls answer Win32 error codes, not
    // HRESULTs, hence the comparison with ERROR_SUCCESS.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kAllowKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        std::fputs("error: the allowed workspaces cannot be set\n", err);
        return false;
    }
    const LONG written = RegSetValueExW(key, L"AllowedWorkspaces", 0, REG_MULTI_SZ,
                                        reinterpret_cast<const BYTE*>(list.data()),
                                        static_cast<DWORD>(list.size() * sizeof(wchar_t)));
    // Closed before the result is looked at, so the handle is released on both outcomes.
    RegCloseKey(key);
    if (written != ERROR_SUCCESS)
        std::fputs("error: the allowed workspaces cannot be set\n", err);
    return written == ERROR_SUCCESS;
}

int Usage(std::FILE* err)
{
    std::fputs("usage:\n", err);
    PrintResultUsage(err);
    return kBadInput;
}

} // namespace

void PrintResultUsage(std::FILE* err)
{
    std::fputs("  open-result PATH                           a result file or package into the history (--project)\n"
               "  consolidate GDB [--allow WORKSPACE]... [--cancel]\n"
               "                                             a consolidated geodatabase's changes written back\n",
               err);
}

int RunOpenResult(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring path;
    if (args.size() != 1 || !DecodeArgument(args[0], "the result path", path, err))
        return Usage(err);
    ComPtr<IGPUtilitiesImpl> utilities;
    if (const HRESULT hr = OxCreateInstance(CLSID_GPUtilities, utilities); FAILED(hr) || !utilities)
        return Fail(err, "the utilities object cannot be made", FAILED(hr) ? hr : E_NOINTERFACE);
    ComPtr<IVirtualCIMRepository> project;
    // Without a project the command still goes on, with the utilities object left on the
    // repository it has.
    if (docmodel::GetHostProject(project.put()) == S_OK && project)
        (void)utilities->SetRepository(project.get(), kMainCIMThreadID);

    // attach takes over the reference that the new object starts with; history then keeps the
    // service alive until its keys are printed.
    auto history = ComPtr<HistoryKeys>::attach(new HistoryKeys());
    // Must come before the open call, during which AddProjectItem is to be reached. The
    // registration is taken back straight after, so that nothing finds this local service later.
    FenwaCore::RegisterService(IGPProjectService::iid, static_cast<IGPProjectService*>(history.get()));
    // The ending, in any letter case, picks the call. The counts come from the newer one alone, so
    // they are printed for that branch only.
    const bool newer = kavo::EndsWithNoCase(path, L".rltx") || kavo::EndsWithNoCase(path, L".gpkx");
    LONG results = 0, layers = 0, tables = 0;
    const HRESULT status = newer ? utilities->OpenResultPackageEx(path.c_str(), &results, &layers, &tables)
                                 : utilities->OpenResultPackage(path.c_str());
    FenwaCore::RegisterService(IGPProjectService::iid, nullptr);

    std::fprintf(out, "%s: %s\n", newer ? "OpenResultPackageEx" : "OpenResultPackage", StatusName(status).c_str());
    if (newer)
        std::fprintf(out, "results: %ld\nlayers: %ld\ntables: %ld\n", static_cast<long>(results),
                     static_cast<long>(layers), static_cast<long>(tables));
    for (const std::wstring& key : history->keys)
        Print(out, "history: ", key);
    std::fprintf(out, "history items: %zu\n", history->keys.size());
    return kDone;
}

int RunConsolidate(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring geodatabase;
    std::vector<std::wstring> allowed;
    bool cancel = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--cancel") {
            cancel = true;
        } else if (args[i] == "--allow") {
            std::wstring workspace;
            // The size test comes before ++i, so "--allow" as the last word gives the usage. The
            // step makes the loop skip the value: for "GDB --allow W --cancel", i goes from 1 to 2
            // here and the next round starts at 3.
            if (i + 1 >= args.size() || !DecodeArgument(args[++i], "the allowed workspace", workspace, err))
                return Usage(err);
            allowed.push_back(std::move(workspace));
        } else if (geodatabase.empty() && !args[i].starts_with("--")) {
            if (!DecodeArgument(args[i], "the consolidated geodatabase", geodatabase, err))
                return Usage(err);
        } else {
            // Reached by an unknown option and by a second bare word, since the first has already
            // filled geodatabase.
            return Usage(err);
        }
    }
    // The name is tested first, so a command line without a geodatabase leaves the registry as it
    // was.
    if (geodatabase.empty() || !SetAllowedWorkspaces(allowed, err))
        return Usage(err);

    ComPtr<IGPUtilitiesImpl> utilities;
    if (const HRESULT hr = OxCreateInstance(CLSID_GPUtilities, utilities); FAILED(hr) || !utilities)
        return Fail(err, "the utilities object cannot be made", FAILED(hr) ? hr : E_NOINTERFACE);
    // The element serves to carry the geodatabase's path into the call; nothing but its catalog
    // path is set.
    ComPtr<IDataElement> element;
    ComPtr<IGPMessages> messages;
    if (const HRESULT hr = OxCreateInstance(CLSID_DETable, element); FAILED(hr) || !element)
        return Fail(err, "the data element cannot be made", FAILED(hr) ? hr : E_NOINTERFACE);
    if (const HRESULT hr = OxCreateInstance(CLSID_GPMessageListObject, messages); FAILED(hr) || !messages)
        return Fail(err, "the messages cannot be made", FAILED(hr) ? hr : E_NOINTERFACE);
    (void)element->put_CatalogPath(BString(geodatabase).get());
    // The passes tell their rows to the message sink; the messages collect
    // those lines and the problems alike.
    (void)utilities->putref_MessageSink(messages.get());
    // Without --cancel the tracker is null and the call gets no one to ask whether to go on.
    auto tracker = cancel ? ComPtr<ICancelTracker>::attach(new Cancelled()) : ComPtr<ICancelTracker>();
    // The sink is taken off again right after this call, so the utilities object does not go on
    // sending lines to this command's list.
    const HRESULT status = utilities->ApplyConsolidationChanges(element.get(), messages.get(), tracker.get());
    (void)utilities->putref_MessageSink(nullptr);

    std::fprintf(out, "ApplyConsolidationChanges: %s\n", StatusName(status).c_str());
    LONG count = 0;
    (void)messages->get_Count(&count);
    // A message that cannot be fetched or has no description is passed over, and the rest are
    // still printed. If the count could not be read it stays 0 and none are shown.
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPMessage> message;
        BString text;
        if (FAILED(messages->GetMessage(i, message.put())) || !message ||
            FAILED(message->get_Description(text.put())))
            continue;
        Print(out, "message: ", text.view());
    }
    return kDone;
}

} // namespace host
