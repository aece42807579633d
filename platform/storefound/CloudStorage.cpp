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
#include "oxbase/StringArrayObject.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace storefound {

bool ItemPathBelow(std::wstring_view root, std::wstring_view item, std::wstring& path)
{
    // Calls that take C strings would stop at an embedded null, so the name checked here would
    // differ from the name used on disk.
    if (root.empty() || item.empty() || item.find(L'\0') != std::wstring_view::npos)
        return false;
    // A drive or a scheme anywhere in the item would name another root.
    if (item.find(L':') != std::wstring_view::npos)
        return false;
    // The join goes into a local first, so a refused item leaves the caller's path untouched.
    std::wstring joined;
    if (!FileSystemPath(root).JoinBelow(item, joined))
        return false;
    // JoinBelow refuses a ".." part given with either separator; an empty
    // part in the middle ("a//b") is only a doubled separator.
    path = std::move(joined);
    return true;
}

namespace {

namespace fs = std::filesystem;

// The largest connection file read.
constexpr std::size_t kMaxConnectionFileBytes = 64u << 10;

// The root a connection file's text names: its line "ROOT=<folder>";
// empty when it names none.
std::wstring RootOfConnectionText(std::wstring_view text)
{
    constexpr std::wstring_view kKey = L"ROOT=";
    while (!text.empty()) {
        // find gives npos on a last line without a newline, and min turns that into the text's
        // length. For "ROOT=a" end is 6, and the capped removal below then takes 6 characters
        // rather than 7, which ends the loop.
        const std::size_t end = std::min(text.find(L'\n'), text.size());
        std::wstring_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == L'\r')
            line.remove_suffix(1);
        // The first matching line decides, even when nothing follows the key. The match is
        // case-sensitive and must start the line.
        if (line.starts_with(kKey))
            return std::wstring(line.substr(kKey.size()));
    }
    return {};
}

// A view of one local folder tree. The root stays fixed for the object's life, while the current
// folder starts there and can be moved; item names are resolved against the current folder by
// Below before the disk is asked about them.
class CloudStore final : public platform::PlatformObject<ICloudStore> {
public:
    explicit CloudStore(std::wstring root) : root_(std::move(root)), current_(root_) {}

    HRESULT get_CurrentFolder(BSTR* folder) override { return BString(current_).copy_to(folder); }
    HRESULT FileExists(BSTR item, VARIANT_BOOL* exists) override { return Test(item, false, exists); }
    HRESULT FolderExists(BSTR item, VARIANT_BOOL* exists) override { return Test(item, true, exists); }
    HRESULT DeleteItem(BSTR item) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring path;
            RETURN_HR_IF(E_INVALIDARG, !Below(BstrView(item), path));
            // Removing a missing item returns false without setting an error, so the result and
            // the error are both tested.
            std::error_code error;
            // fs::remove takes a link itself and refuses a folder that
            // still holds entries.
            RETURN_HR_IF(E_FAIL, !fs::remove(fs::path(platform::SystemPathFromWide(path)), error) || error);
            return S_OK;
        });
    }
    HRESULT put_CurrentFolder(BSTR folder) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            const std::wstring_view text = BstrView(folder);
            std::wstring path;
            // Full paths are taken as well as item names, so a value from get_CurrentFolder can be
            // set again. The root needs its own test because Below refuses an empty item and
            // parent steps, which leaves no relative way back to it.
            if (text == root_ || IsBelowRoot(text))
                path = std::wstring(text);
            else
                RETURN_HR_IF(E_INVALIDARG, !Below(text, path));
            RETURN_HR_IF(E_FAIL, Kind(path) != fs::file_type::directory);
            // Changed only after the folder has been found, so a failed call keeps the previous
            // one.
            current_ = std::move(path);
            return S_OK;
        });
    }
    HRESULT ListFolder(BSTR item, IUnknown** names) override
    {
        CLEAR_OUT_OR_RETURN(names);
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring path;
            RETURN_HR_IF(E_INVALIDARG, !Below(BstrView(item), path));
            RETURN_HR_IF(E_FAIL, Kind(path) != fs::file_type::directory);
            std::vector<std::wstring> entries;
            std::error_code error;
            // The error_code forms do not throw. A failed step ends the loop, and the check after
            // it keeps a partial listing from being returned as complete.
            for (fs::directory_iterator entry(fs::path(platform::SystemPathFromWide(path)), error), end;
                 !error && entry != end; entry.increment(error))
                entries.push_back(platform::WideFromSystem(entry->path().filename().native()));
            RETURN_HR_IF(E_FAIL, static_cast<bool>(error));
            // Directory iteration has no specified order, so sorting makes the result repeatable.
            std::sort(entries.begin(), entries.end());
            ComPtr<IStringArray> list;
            RETURN_IF_FAILED(CoCreateInstance(CLSID_StringArrayObject, nullptr, CLSCTX_INPROC_SERVER, IStringArray::iid,
                                              list.put_void()));
            for (const std::wstring& entry : entries)
                RETURN_IF_FAILED(list->Add(BString(entry).get()));
            *names = list.detach();
            return S_OK;
        });
    }

private:
    ~CloudStore() override = default;

    // The item's path below the current folder (which lies below the root),
    // its folders reached through no link that leads out of the root.
    bool Below(std::wstring_view item, std::wstring& path) const
    {
        if (!ItemPathBelow(current_, item, path))
            return false;
        std::error_code error;
        // The root is resolved too, since it may itself be reached through a link and would then
        // not match the resolved folder.
        const fs::path root = fs::canonical(fs::path(platform::SystemPathFromWide(root_)), error);
        if (error)
            return false;
        // Only the parent is resolved, so an item that is itself a link is still treated as the
        // link. The weak form accepts folders that do not exist yet, which lets existence tests
        // answer false instead of failing.
        const fs::path folder =
            fs::weakly_canonical(fs::path(platform::SystemPathFromWide(path)).parent_path(), error);
        if (error)
            return false;
        // Compares whole path parts, not characters. With root /data/a, the folder /data/a/x uses
        // up all the root's parts and passes, while /data/ab differs at its last part and fails.
        const auto [end, rest] = std::mismatch(root.begin(), root.end(), folder.begin(), folder.end());
        return end == root.end();
    }
    bool IsBelowRoot(std::wstring_view path) const
    {
        // The text must go on past the root with a separator and at least one more character. For
        // root "/data", "/data/a" passes the length and separator tests, "/data/" is too short,
        // and "/database" has a "b" where the separator belongs.
        return path.size() > root_.size() + 1 && path.substr(0, root_.size()) == root_ &&
               (path[root_.size()] == L'\\' || path[root_.size()] == L'/') && path.find(L'\0') == std::wstring_view::npos &&
               !HasParentStep(path.substr(root_.size()));
    }
    static fs::file_type Kind(const std::wstring& path)
    {
        std::error_code error;
        // symlink_status does not follow a final link, so a link to a folder is not reported as a
        // directory. A missing path gives not_found and a failed query gives none; neither throws.
        return fs::symlink_status(fs::path(platform::SystemPathFromWide(path)), error).type();
    }

    HRESULT Test(BSTR item, bool folder, VARIANT_BOOL* exists)
    {
        RETURN_IF_NULL_OUT(exists);
        *exists = VARIANT_FALSE;
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring path;
            if (!Below(BstrView(item), path))
                return E_INVALIDARG;
            const fs::file_type kind = Kind(path);
            // The file question accepts whatever exists and is not a directory, links included. A
            // status that could not be read counts as absent.
            const bool found = folder ? kind == fs::file_type::directory
                                      : kind != fs::file_type::not_found && kind != fs::file_type::none &&
                                            kind != fs::file_type::directory;
            *exists = found ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }

    std::wstring root_;
    std::wstring current_;
};

// Reads a connection file and hands out stores on the folder it names. Open must succeed before
// get_Store; a failed Open keeps the earlier root. Each store copies the root and has its own
// current folder, so opening another file later does not affect stores already handed out.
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
            // A leading separator or a colon in second place marks a full path, such as "/data" or
            // "C:\data". Anything else is taken relative to the connection file's own folder, so
            // ROOT=store in /cfg/a.txt means store inside /cfg.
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
        // An empty root means that no Open has succeeded yet, since Open refuses to keep an empty
        // one.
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

// Runs during static initialisation, so the class can be created by its CLSID without a setup
// call.
const bool g_registered = SUCCEEDED(CoRegisterPlatformFunction(
    CLSID_CloudStorageConnection, &platform::CreatePlatformObject<CloudStorageConnection>));

} // namespace
} // namespace storefound
