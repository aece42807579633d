// The entries of a folder, one at a time, as the foundation library lists
// them: the dot entries and hidden entries (a name that begins with ".")
// are passed over. "\" separates folders in the path too.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class DirectoryCursor {
public:
    // pattern: "*" or "*.*" for every entry, or a name with "*" (any run)
    // and "?" (one character) compared without regard to ASCII case.
    DirectoryCursor(std::wstring_view folder, std::wstring_view pattern);
    ~DirectoryCursor();
    DirectoryCursor(const DirectoryCursor&) = delete;
    DirectoryCursor& operator=(const DirectoryCursor&) = delete;

    // The next matching entry's name; false at the end (at once for a folder
    // that cannot be read).
    bool Next(std::wstring& name);

private:
    struct State;
    std::unique_ptr<State> state_;
};
