// The toolbox workspace factory and its workspaces: local folders in which
// toolbox files are made.
#include "ToolboxObjects.h"

#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/UID.h"
#include "storefound/IWorkspace.h"
#include "storefound/StorefoundTypes.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace toolrunner {
namespace {

namespace fs = std::filesystem;

// Every path the factory is asked to open passes through this test. Empty text, anything holding
// "://", a "/vsi" prefix in either case and an embedded zero character all fail it: "/data/tools"
// passes, "/VSIzip/a.tbx" does not. The prefix is matched as bare text, so a local folder named
// "/vsidata" is refused too.
bool IsLocalText(std::wstring_view path)
{
    return !path.empty() && path.find(L"://") == std::wstring_view::npos &&
           !kavo::StartsWithNoCase(path, L"/vsi") && path.find(L'\0') == std::wstring_view::npos;
}

// The folder as the workspace keeps it: its own text without a trailing
// separator.
std::wstring FolderText(std::wstring_view path)
{
    std::wstring folder(path);
    // The size test keeps a lone "/" from being trimmed away to nothing, while "/data//" still
    // becomes "/data".
    while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\'))
        folder.pop_back();
    return folder;
}

// Whether a file name stands for a file of its own: not empty, no
// separator, not "." or "..".
bool IsPlainFileName(std::wstring_view name)
{
    // The zero character is refused along with the separators because a path handed on as a
    // zero-terminated string would end there and name another file.
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"/\\") == std::wstring_view::npos &&
           name.find(L'\0') == std::wstring_view::npos;
}

class ToolboxWorkspace final : public platform::PlatformObject<IWorkspace, IGPToolboxWorkspace> {
public:
    // The folder is stored as given, so the caller trims it first with FolderText.
    explicit ToolboxWorkspace(std::wstring folder) : folder_(std::move(folder)) {}

    // IWorkspace
    HRESULT get_WorkspaceFactory(IUnknown** factory) override
    {
        CLEAR_OUT_OR_RETURN(factory);
        // The factory is asked for by class id, so a workspace keeps no pointer to the factory
        // that made it. This relies on the registration at the end of the file.
        return CoCreateInstance(CLSID_ToolboxWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                                reinterpret_cast<void**>(factory));
    }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName** names) override
    {
        CLEAR_OUT_OR_RETURN(names);
        return E_NOTIMPL;
    }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = 0;
        return S_OK;
    }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR* path) override
    {
        CLEAR_OUT_OR_RETURN(path);
        return BString(folder_).copy_to(path);
    }

    // IGPToolboxWorkspace
    HRESULT CreateToolbox(BSTR name, BSTR alias, IGPToolbox** toolbox) override
    {
        CLEAR_OUT_OR_RETURN(toolbox);
        return kavo::Boundary([&]() -> HRESULT {
            // Holds a bare file name once FileOfName succeeds; the folder is always taken from
            // folder_ and never from the caller's text.
            std::wstring file;
            RETURN_IF_FAILED(FileOfName(BstrView(name), file));
            ToolboxFormat format{};
            // Only the yes or no matters here, the format itself is not used. "Roads" becomes
            // "Roads.tbx", and so does a name with a foreign extension: "Roads.v2" becomes
            // "Roads.v2.tbx".
            if (!FormatOfPath(file, format))
                file += L".tbx";
            auto made = ComPtr<ToolboxObject>::attach(new ToolboxObject);
            // The file is written before the object is handed out. CreateEmpty refuses a path that
            // is already taken, so an existing toolbox is not overwritten, and on failure the
            // caller's pointer stays null.
            RETURN_IF_FAILED(made->CreateEmpty(folder_ + L"/" + file, BstrView(alias)));
            return QueryTo<IGPToolbox>(made, toolbox);
        });
    }

private:
    ~ToolboxWorkspace() override = default;

    // The file part of a toolbox name: the name itself, or the file of a
    // path that lies directly in the workspace's folder.
    HRESULT FileOfName(std::wstring_view name, std::wstring& file) const
    {
        // Either kind of separator splits the name. "/data/tools/Roads.tbx" gives the folder
        // "/data/tools" and the part "Roads.tbx"; a folder part is compared as it resolves by
        // itself, without being joined to folder_ first.
        const std::size_t cut = name.find_last_of(L"/\\");
        if (cut == std::wstring_view::npos) {
            RETURN_HR_IF(E_INVALIDARG, !IsPlainFileName(name));
            file = name;
            return S_OK;
        }
        const std::wstring_view part = name.substr(cut + 1);
        RETURN_HR_IF(E_INVALIDARG, !IsPlainFileName(part));
        std::error_code error;
        // Both folders are made canonical before they are compared, so links and dots do not
        // matter: "/data/x/../tools" matches a workspace on "/data/tools". The error code overload
        // reports a failure through the variable instead of throwing.
        const fs::path given = fs::weakly_canonical(fs::path(platform::SystemPathFromWide(name.substr(0, cut))), error);
        RETURN_HR_IF(E_INVALIDARG, error);
        const fs::path own = fs::weakly_canonical(fs::path(platform::SystemPathFromWide(folder_)), error);
        RETURN_HR_IF(E_INVALIDARG, error || given != own);
        file = part;
        return S_OK;
    }

    std::wstring folder_;
};

class ToolboxWorkspaceFactory final : public platform::PlatformObject<IWorkspaceFactory> {
public:
    // A folder opens as a toolbox workspace, a toolbox file as its toolbox.
    HRESULT OpenFromFile(BSTR path, LONG, IWorkspace** workspace) override
    {
        CLEAR_OUT_OR_RETURN(workspace);
        const std::wstring_view text = BstrView(path);
        // The text is tested before the file system is touched.
        RETURN_HR_IF(E_INVALIDARG, !IsLocalText(text));
        return kavo::Boundary([&]() -> HRESULT {
            std::error_code error;
            // The error code is not read afterwards: a path that is not found yields a status that
            // is neither a directory nor existing, so it ends in the file-not-found return below.
            const fs::file_status status = fs::status(fs::path(platform::SystemPathFromWide(text)), error);
            if (fs::is_directory(status)) {
                // Folders are tested first, so a folder named "a.tbx" opens as a workspace and not
                // as a toolbox.
                auto made = ComPtr<ToolboxWorkspace>::attach(new ToolboxWorkspace(FolderText(text)));
                return QueryTo<IWorkspace>(made, workspace);
            }
            RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), !fs::exists(status));
            ComPtr<IGPToolbox> toolbox;
            // The extension is not looked at here; OpenToolbox decides whether the file can be
            // read. The query after it works for a ToolboxObject because that class carries
            // IWorkspace beside IGPToolbox.
            RETURN_IF_FAILED(GeoprocessingUtil::OpenToolbox(text, toolbox.put()));
            return QueryTo<IWorkspace>(toolbox, workspace);
        });
    }
    HRESULT Create(BSTR, BSTR, IUnknown*, LONG, IWorkspaceName** workspaceName) override
    {
        CLEAR_OUT_OR_RETURN(workspaceName);
        return E_NOTIMPL;
    }
    HRESULT IsWorkspace(BSTR, IUnknown*, VARIANT_BOOL* isWorkspace) override
    {
        RETURN_IF_NULL_OUT(isWorkspace);
        *isWorkspace = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT GetClassUID(IUID** clsid) override
    {
        CLEAR_OUT_OR_RETURN(clsid);
        // The new UID object is filled through IGPClassInfo and then handed out through IUID, so
        // it must answer both interfaces.
        ComPtr<IGPClassInfo> info;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_UID, nullptr, CLSCTX_INPROC_SERVER, IGPClassInfo::iid, info.put_void()));
        RETURN_IF_FAILED(info->SetGUID(&CLSID_ToolboxWorkspaceFactory, 0));
        return QueryTo<IUID>(info, clsid);
    }
    HRESULT get_WorkspaceType(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = 0;
        return S_OK;
    }

private:
    ~ToolboxWorkspaceFactory() override = default;
};

// The initializer runs when the program or library loads, and its purpose is the registration, not
// the stored result. Creating the factory by class id works only after it has run.
const bool g_registered = SUCCEEDED(CoRegisterPlatformFunction(
    CLSID_ToolboxWorkspaceFactory, &platform::CreatePlatformObject<ToolboxWorkspaceFactory>));

} // namespace
} // namespace toolrunner
