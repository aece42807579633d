#include "com/debugoutput.h"

#include <mutex>

namespace {

std::mutex& CaptureLock()
{
    static std::mutex lock;
    return lock;
}

std::wstring& Capture()
{
    static std::wstring text;
    return text;
}

} // namespace

extern "C" void OutputDebugStringW(LPCWSTR text)
{
    if (!text)
        return;
    try {
        std::lock_guard<std::mutex> guard(CaptureLock());
        Capture() += text;
    } catch (...) {
        // Debug output is best effort: a line that cannot be kept is lost.
    }
}

namespace platform {

std::wstring TakeDebugOutput()
{
    std::lock_guard<std::mutex> guard(CaptureLock());
    std::wstring taken;
    taken.swap(Capture());
    return taken;
}

} // namespace platform
