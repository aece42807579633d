#include "values/GPSwitchDir.h"

#include "com/files.h"

#include <string>

namespace kavo {

namespace {

// The current directory, or an empty text when it cannot be read.
String CurrentDirectory()
{
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0)
        return {};
    std::wstring buffer(needed, L'\0');
    const DWORD length = GetCurrentDirectoryW(needed, buffer.data());
    if (length == 0 || length >= needed)
        return {};
    buffer.resize(length);
    return String(std::move(buffer));
}

} // namespace

GPSwitchDir::GPSwitchDir(String folder) noexcept
{
    if (folder.empty())
        return;
    try {
        String current = CurrentDirectory();
        if (current.empty())
            return;
        if (!SetCurrentDirectoryW(folder.c_str()))
            return;
        saved_ = std::move(current);
    } catch (...) {
        // Without memory for the saved directory nothing was changed.
    }
}

GPSwitchDir::~GPSwitchDir() { ChangeBack(); }

bool GPSwitchDir::ChangeBack() noexcept
{
    if (saved_.empty())
        return false;
    const bool changed = SetCurrentDirectoryW(saved_.c_str()) != FALSE;
    saved_.Empty();
    return changed;
}

} // namespace kavo
