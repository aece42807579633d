// The locator manager over folders of ".loc" files: a locator is its ".loc"
// file with the ".loc.xml" and ".lox" beside it, all three deleted or given
// a new name together.
#include "storefound/LocatorManager.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/files.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "storefound/IWorkspace.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace storefound {
namespace {

namespace fs = std::filesystem;

constexpr std::wstring_view kLocatorExtension = L".loc";
// The locator's own file first; the others follow it.
constexpr std::array<std::wstring_view, 3> kLocatorFiles = {L".loc", L".loc.xml", L".lox"};

// The locator's name without its ".loc"; empty when it is not one plain name.
std::wstring PlainLocatorName(BSTR text)
{
    std::wstring name(BstrView(text));
    if (kavo::EndsWithNoCase(name, kLocatorExtension))
        name.resize(name.size() - kLocatorExtension.size());
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(std::wstring_view(L"\\/\0", 3)) != std::wstring::npos)
        return {};
    return name;
}

class LocatorWorkspace final : public platform::PlatformObject<ILocatorWorkspace> {
public:
    explicit LocatorWorkspace(std::wstring folder) : folder_(std::move(folder)) {}

    HRESULT DeleteLocator(BSTR name) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            const std::wstring plain = PlainLocatorName(name);
            RETURN_HR_IF(E_INVALIDARG, plain.empty());
            RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), !FileSystemPath(PathOf(plain, kLocatorFiles[0])).IsFile());
            RETURN_HR_IF(E_FAIL, !DeleteFileW(PathOf(plain, kLocatorFiles[0]).c_str()));
            for (std::size_t i = 1; i < kLocatorFiles.size(); ++i)
                (void)DeleteFileW(PathOf(plain, kLocatorFiles[i]).c_str());
            return S_OK;
        });
    }
    HRESULT RenameLocator(BSTR oldName, BSTR newName) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            const std::wstring from = PlainLocatorName(oldName);
            const std::wstring to = PlainLocatorName(newName);
            RETURN_HR_IF(E_INVALIDARG, from.empty() || to.empty());
            RETURN_HR_IF(E_FAIL, _wrename(PathOf(from, kLocatorFiles[0]).c_str(), PathOf(to, kLocatorFiles[0]).c_str()) != 0);
            // The side files follow where they can; none replaces a file.
            for (std::size_t i = 1; i < kLocatorFiles.size(); ++i)
                (void)_wrename(PathOf(from, kLocatorFiles[i]).c_str(), PathOf(to, kLocatorFiles[i]).c_str());
            return S_OK;
        });
    }

private:
    ~LocatorWorkspace() override = default;
    std::wstring PathOf(const std::wstring& name, std::wstring_view extension) const
    {
        return FileSystemPath(folder_).AppendFile(name + std::wstring(extension));
    }
    std::wstring folder_;
};

HRESULT MakeLocatorWorkspace(std::wstring folder, IUnknown** workspace)
{
    CLEAR_OUT_OR_RETURN(workspace);
    RETURN_HR_IF(E_FAIL, folder.empty() || !FileSystemPath(folder).IsDirectory());
    *workspace = static_cast<ILocatorWorkspace*>(new LocatorWorkspace(std::move(folder)));
    return S_OK;
}

class LocatorManager final : public platform::PlatformObject<ILocatorManager> {
public:
    // A workspace's locators lie in its folder: the workspace's own path
    // when that is a folder, else the folder that holds it.
    HRESULT GetLocatorWorkspace(IWorkspace* workspace, IUnknown** locatorWorkspace) override
    {
        CLEAR_OUT_OR_RETURN(locatorWorkspace);
        RETURN_HR_IF_NULL(E_INVALIDARG, workspace);
        return kavo::Boundary([&]() -> HRESULT {
            BString path;
            RETURN_IF_FAILED(workspace->get_PathName(path.put()));
            const FileSystemPath where(path.view());
            return MakeLocatorWorkspace(where.IsDirectory() ? path.str() : where.GetPath(), locatorWorkspace);
        });
    }
    HRESULT GetLocatorWorkspaceFromPath(BSTR path, IUnknown** locatorWorkspace) override
    {
        CLEAR_OUT_OR_RETURN(locatorWorkspace);
        return kavo::Boundary([&] { return MakeLocatorWorkspace(std::wstring(BstrView(path)), locatorWorkspace); });
    }
    HRESULT GetRemoteLocatorWorkspace(IUnknown*, IUnknown** locatorWorkspace) override
    {
        CLEAR_OUT_OR_RETURN(locatorWorkspace);
        return E_NOTIMPL;
    }

private:
    ~LocatorManager() override = default;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_LocatorManager, &platform::CreatePlatformObject<LocatorManager>));

} // namespace
} // namespace storefound
