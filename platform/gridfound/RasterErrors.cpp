/*
 * Collects error texts per thread and republishes them as COM error info. Each ChainError call
 * appends a link, then sets a fresh error object whose description joins the links so far, oldest
 * first, one per line. ClearErrors empties both, so links pile up across calls on a thread until
 * it runs.
 */
#include "gridfound/RasterErrors.h"

#include "com/com_ptr.h"
#include "com/errorinfo.h"

namespace {

thread_local std::vector<RasterUtil::ChainedError> t_chain;

} // namespace

namespace RasterUtil {

HRESULT ChainError(HRESULT status, REFGUID iid, const wchar_t* source, const wchar_t* text, const wchar_t* path)
{
    try {
        std::wstring link = text ? text : L"";
        // Text "Open failed" with path "a.tif" gives the link "Open failed: a.tif".
        if (path && *path)
            link += std::wstring(L": ") + path;
        t_chain.push_back({status, iid, std::move(link)});
        std::wstring joined;
        for (const ChainedError& chained : t_chain)
            joined += (joined.empty() ? L"" : L"\n") + chained.text;
        ComPtr<IErrorInfo> info;
        if (SUCCEEDED(CreateErrorInfoObject(source ? source : L"", joined.c_str(), info.put())))
            (void)SetErrorInfo(0, info.get());
    } catch (...) {
        // The chain keeps what it had; the caller's status still stands.
    }
    return status;
}

HRESULT ChainError(HRESULT status, REFGUID source, const wchar_t* text)
{
    return ChainError(status, source, nullptr, text, nullptr);
}

void ClearErrors() noexcept
{
    t_chain.clear();
    (void)SetErrorInfo(0, nullptr);
}

std::vector<ChainedError> ChainedErrors()
{
    return t_chain;
}

} // namespace RasterUtil
