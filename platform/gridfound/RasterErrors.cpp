#include "gridfound/RasterErrors.h"

#include "com/com_ptr.h"
#include "com/errorinfo.h"

#include <string>

namespace {

thread_local std::wstring t_chain;

} // namespace

namespace RasterUtil {

HRESULT ChainError(HRESULT status, REFGUID, const wchar_t* source, const wchar_t* text, const wchar_t* path)
{
    try {
        if (!t_chain.empty())
            t_chain += L"\n";
        t_chain += text ? text : L"";
        if (path && *path) {
            t_chain += L": ";
            t_chain += path;
        }
        ComPtr<IErrorInfo> info;
        if (SUCCEEDED(CreateErrorInfoObject(source ? source : L"", t_chain.c_str(), info.put())))
            (void)SetErrorInfo(0, info.get());
    } catch (...) {
        // The chain keeps what it had; the caller's status still stands.
    }
    return status;
}

void ClearErrors()
{
    t_chain.clear();
    (void)SetErrorInfo(0, nullptr);
}

} // namespace RasterUtil
