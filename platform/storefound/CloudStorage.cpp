// The cloud storage connection and its store: a local folder named by a
// connection file.
#include "storefound/CloudStorage.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/readfile.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"

#include <algorithm>
#include <string>

namespace storefound {

bool ItemPathBelow(std::wstring_view root, std::wstring_view item, std::wstring& path)
{
    if (root.empty() || item.empty() || item.find(L'\0') != std::wstring_view::npos)
        return false;
    // A drive or a scheme anywhere in the item would name another root.
    if (item.find(L':') != std::wstring_view::npos)
        return false;
    std::wstring joined;
    if (!FileSystemPath(root).JoinBelow(item, joined))
        return false;
    // JoinBelow refuses a ".." part given with either separator; an empty
    // part in the middle ("a//b") is only a doubled separator.
    path = std::move(joined);
    return true;
}

namespace {

// The largest connection file read.
constexpr std::size_t kMaxConnectionFileBytes = 64u << 10;

// The root a connection file's text names: its line "ROOT=<folder>";
// empty when it names none.
std::wstring RootOfConnectionText(std::wstring_view text)
{
    constexpr std::wstring_view kKey = L"ROOT=";
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(L'\n'), text.size());
        std::wstring_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == L'\r')
            line.remove_suffix(1);
        if (line.starts_with(kKey))
            return std::wstring(line.substr(kKey.size()));
    }
    return {};
}

class CloudStore final : public platform::PlatformObject<ICloudStore> {
public:
    explicit CloudStore(std::wstring root) : root_(std::move(root)) {}

    HRESULT get_Root(BSTR* root) override { return BString(root_).copy_to(root); }
    HRESULT FileExists(BSTR item, VARIANT_BOOL* exists) override { return Test(item, false, exists); }
    HRESULT FolderExists(BSTR item, VARIANT_BOOL* exists) override { return Test(item, true, exists); }

private:
    ~CloudStore() override = default;

    HRESULT Test(BSTR item, bool folder, VARIANT_BOOL* exists)
    {
        RETURN_IF_NULL_OUT(exists);
        *exists = VARIANT_FALSE;
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring path;
            if (!ItemPathBelow(root_, BstrView(item), path))
                return E_INVALIDARG;
            const FileSystemPath target(path);
            *exists = (folder ? target.IsDirectory() : target.IsFile()) ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }

    std::wstring root_;
};

class CloudStorageConnection final : public platform::PlatformObject<ICloudStorageConnection> {
public:
    HRESULT Open(BSTR file, LONG) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            const std::wstring path(BstrView(file));
            RETURN_HR_IF(E_INVALIDARG, path.empty() || path.find(L'\0') != std::wstring::npos);
            std::string bytes;
            RETURN_IF_FAILED(
                platform::ReadWholeFile(platform::SystemPathFromWide(path), kMaxConnectionFileBytes, bytes));
            std::wstring text;
            RETURN_HR_IF(E_FAIL, !WideFromUtf8(bytes, text));
            std::wstring root = RootOfConnectionText(text);
            RETURN_HR_IF(E_FAIL, root.empty() || root.find(L'\0') != std::wstring::npos);
            const bool absolute = root.front() == L'/' || root.front() == L'\\' ||
                                  (root.size() > 1 && root[1] == L':');
            if (!absolute) {
                const std::wstring folder = FileSystemPath(path).GetPath();
                root = folder.empty() ? root : FileSystemPath(folder).AppendFile(root);
            }
            RETURN_HR_IF(E_FAIL, !FileSystemPath(root).IsDirectory());
            root_ = std::move(root);
            return S_OK;
        });
    }
    HRESULT get_Store(IUnknown** store) override
    {
        CLEAR_OUT_OR_RETURN(store);
        RETURN_HR_IF(E_FAIL, root_.empty());
        return kavo::Boundary([&] {
            *store = static_cast<ICloudStore*>(new CloudStore(root_));
            return S_OK;
        });
    }

private:
    ~CloudStorageConnection() override = default;
    std::wstring root_;
};

const bool g_registered = SUCCEEDED(CoRegisterPlatformFunction(
    CLSID_CloudStorageConnection, &platform::CreatePlatformObject<CloudStorageConnection>));

} // namespace
} // namespace storefound
