/*
 * Closes the workspaces at the given paths and then shows whether this process still holds their
 * files open. A single path is opened to get the workspace's name object, while several are put
 * into a string array unopened; either one goes to DisconnectWorkspace as a plain IUnknown.
 * Afterwards OpenDescriptors counts what is left for each path, and the exit code depends on both
 * the status and those counts.
 */
#include "DisconnectCommand.h"

#include "MainJob.h"
#include "TableCommand.h"

#include "com/com_ptr.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

// The descriptors of this process that reach the file (or, for a folder,
// a file inside it).
int OpenDescriptors(const std::wstring& path)
{
    std::error_code error;
    // The links under /proc/self/fd hold absolute, resolved paths, so the target is resolved the
    // same way; "/d/x/../a.gdb" would otherwise match none of them.
    const fs::path target = fs::weakly_canonical(fs::path(Utf8FromWide(path)), error);
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code link;
        const fs::path reached = fs::read_symlink(entry.path(), link);
        // A descriptor can be closed between the listing and this read, so an unreadable link is
        // passed over.
        if (link)
            continue;
        const std::string text = reached.string();
        const std::string wanted = target.string();
        // The added slash keeps siblings apart: for "/d/a.gdb", "/d/a.gdb/t" counts but
        // "/d/a.gdb2/t" does not.
        if (text == wanted || text.rfind(wanted + "/", 0) == 0)
            ++count;
    }
    return count;
}

} // namespace

void PrintDisconnectUsage(std::FILE* err)
{
    std::fputs("  disconnect PATH...                         closes the workspaces at the paths on every thread\n", err);
}

int RunDisconnect(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::vector<std::wstring> paths;
    for (const std::string_view word : args) {
        std::wstring path;
        // One bad word drops the whole list, so the command does not act on only some of the
        // paths. The empty list then leads to the usage text, as it does when no words are given.
        if (word.empty() || word.substr(0, 2) == "--" || !DecodeArgument(word, "the path", path, err)) {
            paths.clear();
            break;
        }
        paths.push_back(std::move(path));
    }
    if (paths.empty()) {
        std::fputs("usage:\n", err);
        PrintDisconnectUsage(err);
        return kBadInput;
    }
    ComPtr<IGPUtilities4> utilities;
    if (const HRESULT hr = OxCreateInstance(CLSID_GPUtilities, utilities); FAILED(hr) || !utilities)
        return Fail(err, "the utilities object cannot be made", FAILED(hr) ? hr : E_NOINTERFACE);
    auto impl = utilities.query<IGPUtilitiesImpl>();
    if (!impl)
        return Fail(err, "the utilities object has no internal face", E_NOINTERFACE);

    ComPtr<IUnknown> object;
    // The workspace, table and dataset pointers live only inside this branch, so this function's
    // own references to them are released before the disconnect; only the name object is carried
    // out.
    if (paths.size() == 1) {
        ComPtr<IWorkspace> opened;
        ComPtr<ITable> table;
        if (const HRESULT hr = OpenAtPath(paths.front(), opened, table); FAILED(hr) || !opened)
            return Fail(err, "the path does not open", FAILED(hr) ? hr : E_FAIL);
        auto workspace = opened.query<IDataset>();
        if (!workspace)
            return Fail(err, "the workspace has no name", E_NOINTERFACE);
        ComPtr<IName> name;
        if (const HRESULT hr = workspace->get_FullName(name.put()); FAILED(hr) || !name)
            return Fail(err, "the workspace has no name", FAILED(hr) ? hr : E_FAIL);
        object = name.query<IUnknown>();
    } else {
        ComPtr<IStringArray> list;
        if (const HRESULT hr = OxCreateInstance(CLSID_StringArrayObject, list); FAILED(hr) || !list)
            return Fail(err, "the list cannot be made", FAILED(hr) ? hr : E_NOINTERFACE);
        for (const std::wstring& path : paths) {
            BString text(path);
            list->Add(text.get());
        }
        object = list.query<IUnknown>();
    }
    const HRESULT disconnected = impl->DisconnectWorkspace(object.get());
    // Released before the counting, so that this reference cannot keep a file open and distort the
    // result.
    object = nullptr;
    std::fprintf(out, "DisconnectWorkspace: %s\n", StatusName(disconnected).c_str());
    // Summed over the paths, so a file reached through two of them counts twice; only zero matters
    // for the exit code.
    int left = 0;
    for (const std::wstring& path : paths) {
        const int open = OpenDescriptors(path);
        left += open;
        std::fprintf(out, "%s: %d open\n", Utf8FromWide(path).c_str(), open);
    }
    return FAILED(disconnected) || left != 0 ? kLibraryFailed : kDone;
}

} // namespace host
