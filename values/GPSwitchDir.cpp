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
    String current;
    try {
        current = CurrentDirectory();
    } catch (...) {
        current.Empty();
    }
    // The folder is made current even when the current directory could not
    // be read; there is then nothing to change back to.
    if (SetCurrentDirectoryW(folder.c_str()) && !current.empty())
        saved_ = std::move(current);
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
