/*
 * Walks a folder and yields the names that fit a wildcard pattern, ignoring ASCII case. A folder
 * that cannot be opened behaves like an empty one.
 */
#include "oxbase/DirectoryCursor.h"

#include "com/casefold.h"
#include "com/utf8.h"

#include <dirent.h>

namespace {

bool Matches(std::wstring_view pattern, std::wstring_view name)
{
    if (pattern.empty())
        return name.empty();
    // A star tries every length, including none: "*.txt" on "a.txt" fails at skip 0 and matches at
    // skip 1.
    if (pattern.front() == L'*') {
        for (std::size_t skip = 0; skip <= name.size(); ++skip)
            if (Matches(pattern.substr(1), name.substr(skip)))
                return true;
        return false;
    }
    if (name.empty())
        return false;
    if (pattern.front() != L'?' && kavo::FoldAscii(pattern.front()) != kavo::FoldAscii(name.front()))
        return false;
    return Matches(pattern.substr(1), name.substr(1));
}

} // namespace

struct DirectoryCursor::State {
    DIR* folder = nullptr;
    std::wstring pattern;
};

DirectoryCursor::DirectoryCursor(std::wstring_view folder, std::wstring_view pattern) : state_(new State)
{
    // "*.*" would otherwise miss names without a dot.
    state_->pattern = pattern == L"*.*" ? std::wstring(L"*") : std::wstring(pattern);
    // An embedded null would cut the path short at opendir and open another folder.
    if (folder.empty() || folder.find(L'\0') != std::wstring_view::npos)
        return;
    try {
        state_->folder = ::opendir(platform::SystemPathFromWide(folder).c_str());
    } catch (...) {
        state_->folder = nullptr;
    }
}

DirectoryCursor::~DirectoryCursor()
{
    if (state_->folder)
        ::closedir(state_->folder);
}

bool DirectoryCursor::Next(std::wstring& name)
{
    if (!state_->folder)
        return false;
    while (const dirent* entry = ::readdir(state_->folder)) {
        // Leaves out "." and ".." along with every other name that starts with a dot.
        if (entry->d_name[0] == '.')
            continue;
        std::wstring found = platform::WideFromSystem(entry->d_name);
        if (Matches(state_->pattern, found)) {
            name = std::move(found);
            return true;
        }
    }
    return false;
}
