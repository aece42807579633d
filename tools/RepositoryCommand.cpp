/*
 * Creates a repository wrapper, asks it for its source without giving it one, and prints the
 * status, the flags and whether the source pointer was written. The exit code follows the status
 * of GetSource.
 */
#include "RepositoryCommand.h"

#include "MainJob.h"

#include "com/com.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPCIMRepository.h"

namespace host {

int RunRepository(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    if (!args.empty()) {
        std::fputs("error: 'repository' takes no arguments\n", err);
        PrintRepositoryUsage(err);
        return 2;
    }
    ComPtr<IGPCIMRepository> wrapper;
    const HRESULT made =
        OxCreateInstance(CLSID_GPCIMRepository, nullptr, CLSCTX_ALL, IGPCIMRepository::iid, wrapper.put_void());
    if (FAILED(made) || !wrapper) {
        std::fprintf(err, "error: no repository wrapper: %s\n", StatusName(made).c_str());
        return 1;
    }
    // A marker the wrapper must leave as it is while it holds no source.
    IUnknown* const marker = reinterpret_cast<IUnknown*>(wrapper.get());
    // Null would not do as the starting value, because a wrapper that writes null could not be
    // told from one that writes nothing.
    IUnknown* source = marker;
    ULONG flags = 0;
    const HRESULT hr = wrapper->GetSource(&source, &flags);
    std::fprintf(out, "GetSource: %s\n", StatusName(hr).c_str());
    std::fprintf(out, "flags 0x%08X, source %s\n", static_cast<unsigned>(flags),
                 source == marker ? "untouched" : "set");
    // The marker was put here without a reference of its own, so releasing it would take away the
    // one the wrapper pointer holds. Another non-null pointer came from GetSource and is given
    // back.
    if (source != marker && source)
        source->Release();
    return SUCCEEDED(hr) ? 0 : 1;
}

void PrintRepositoryUsage(std::FILE* err)
{
    std::fputs("  repository                                 what a new repository wrapper says of its source\n", err);
}

} // namespace host
