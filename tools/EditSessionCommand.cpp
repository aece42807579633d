/*
 * Opens what lies at a path, asks the utilities object for an edit session on it, prints the
 * status and the flags that come back, then ends the session with those same flags. The flags are
 * local variables that carry the state from CheckEditSession to EndEditSession, so the two calls
 * belong together and in this order. A step that fails before CheckEditSession returns at once;
 * from there on both calls run and both statuses are printed.
 */
#include "EditSessionCommand.h"

#include "MainJob.h"
#include "TableCommand.h"

#include "com/com_ptr.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "veltraxis/IGPUtilities.h"

#include <string>

namespace host {
namespace {

const char* BoolText(VARIANT_BOOL flag) { return flag == VARIANT_FALSE ? "VARIANT_FALSE" : "VARIANT_TRUE"; }

} // namespace

void PrintEditSessionUsage(std::FILE* err)
{
    std::fputs("  edit-session PATH [--start-operation] [--force]\n"
               "                                             the edit session a tool writing to PATH gets\n",
               err);
}

int RunEditSession(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::string_view pathWord;
    bool startOperation = false;
    bool force = false;
    for (const std::string_view word : args) {
        if (word == "--start-operation")
            startOperation = true;
        else if (word == "--force")
            force = true;
        else if (pathWord.empty() && !word.empty() && word.substr(0, 2) != "--")
            pathWord = word;
        else
            pathWord = {}, args = {};
    }
    if (pathWord.empty()) {
        std::fputs("usage:\n", err);
        PrintEditSessionUsage(err);
        return kBadInput;
    }
    std::wstring path;
    if (!DecodeArgument(pathWord, "the path", path, err))
        return kBadInput;
    ComPtr<IWorkspace> workspace;
    ComPtr<ITable> table;
    if (const HRESULT hr = OpenAtPath(path, workspace, table); FAILED(hr))
        return Fail(err, "the path does not open", hr);
    ComPtr<IGPUtilities4> utilities;
    // A call that succeeds but yields no object still counts as a failure; E_NOINTERFACE is
    // reported then, because hr itself would say success.
    if (const HRESULT hr = OxCreateInstance(CLSID_GPUtilities, utilities); FAILED(hr) || !utilities)
        return Fail(err, "the utilities object cannot be made", FAILED(hr) ? hr : E_NOINTERFACE);

    // The table is preferred when the path gave one, else the workspace is used. The casts give
    // both arms one type, and the ComPtrs above keep the object alive.
    IUnknown* object = table ? static_cast<IUnknown*>(table.get()) : static_cast<IUnknown*>(workspace.get());
    ComPtr<IUnknown> edit;
    VARIANT_BOOL servicePath = VARIANT_FALSE, alreadyEditing = VARIANT_FALSE, suppressed = VARIANT_FALSE,
                 sessionStarted = VARIANT_FALSE, operationStarted = VARIANT_FALSE;
    const HRESULT checked = utilities->CheckEditSession(
        object, startOperation ? VARIANT_TRUE : VARIANT_FALSE, L"edit-session", force ? VARIANT_TRUE : VARIANT_FALSE,
        edit.put(), &servicePath, &alreadyEditing, &suppressed, &sessionStarted, &operationStarted);
    std::fprintf(out, "status: %s\n", StatusName(checked).c_str());
    std::fprintf(out, "service path: %s\nalready editing: %s\noperation suppressed: %s\n", BoolText(servicePath),
                 BoolText(alreadyEditing), BoolText(suppressed));
    std::fprintf(out, "session started here: %s\noperation started: %s\n", BoolText(sessionStarted),
                 BoolText(operationStarted));
    // The flags are all VARIANT_BOOL and their order here differs from CheckEditSession's, so a
    // swapped pair would compile unnoticed. This runs even if the check failed, with the flags as
    // initialised or as that call left them.
    const HRESULT ended = utilities->EndEditSession(servicePath, suppressed, operationStarted, VARIANT_TRUE,
                                                    alreadyEditing, sessionStarted, edit.get());
    std::fprintf(out, "end: %s\n", StatusName(ended).c_str());
    return FAILED(checked) || FAILED(ended) ? kLibraryFailed : kDone;
}

} // namespace host
