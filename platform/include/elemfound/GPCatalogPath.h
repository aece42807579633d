// A catalog path as the data element library takes it apart: a folder (or
// a workspace such as a file geodatabase) and the file or table named in
// it. Both "\" and "/" separate the parts, as on the platform the paths
// come from; a part appended here is joined with "/".
#pragma once

#include <string>
#include <string_view>

class GPCatalogPath {
public:
    explicit GPCatalogPath(std::wstring_view path) : path_(path) {}

    const std::wstring& str() const noexcept { return path_; }
    // What stands before the last separator, with that separator when
    // withSeparator is set; empty for a bare name. A path in the root
    // folder gives the root.
    std::wstring GetPath(bool withSeparator) const;
    // What follows the last separator (all of a bare name).
    std::wstring GetFile() const;
    // The last part's extension, from its last "." on (".gdb"; "gdb"
    // without withDot), a separator at the end passed over; empty when it
    // has none.
    std::wstring GetExtension(bool withDot) const;
    // The last part without its extension ("roads" of "C:/data/roads.shp");
    // a name that only begins with a "." keeps it.
    std::wstring GetBaseName() const;
    // Appends a part: the path becomes path/name (no separator doubled; an
    // empty path becomes the name).
    void AppendFile(std::wstring_view name);
    // Gives the last part the extension (with its dot, ".shp"), in place
    // of the one it has; a path without a last part is left as it is.
    void SetExtension(std::wstring_view extension);
    // Whether a file or folder is at the path.
    bool Exists() const;

private:
    std::wstring path_;
};
