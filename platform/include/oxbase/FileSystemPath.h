// A file system path as the foundation library takes it apart. Both "\" and
// "/" separate folders, as on the platform the paths come from.
#pragma once

#include <string>
#include <string_view>

class FileSystemPath {
public:
    explicit FileSystemPath(std::wstring_view path) : path_(path) {}

    const std::wstring& str() const noexcept { return path_; }
    // The last part of the path without its extension (what follows its
    // last "." unless that dot begins the part): "C:\data\WGS 1984.prj"
    // gives "WGS 1984". A path that ends in a separator gives the empty text.
    std::wstring GetBaseName() const;
    // The extension of the last part with its dot (".gdb"), as the last
    // part's last "." begins it; empty when the part has none or begins
    // with its only dot. A trailing separator is passed over, so a folder
    // path "C:\data\x.gdb\" gives ".gdb".
    std::wstring GetExtension() const;
    // The relative path placed under this one, joined by this path's own
    // separator ("\\" unless the path holds only "/"). False, with the
    // result untouched, for a child that could lead elsewhere: empty,
    // absolute ("\\", "/" or a drive letter first), or holding a ".." part.
    bool JoinBelow(std::wstring_view child, std::wstring& joined) const;
    // JoinBelow under a folder given as text, which spares copying it.
    static bool JoinBelow(std::wstring_view folder, std::wstring_view child, std::wstring& joined);
    // The name placed under this path, joined by the path's own separator as
    // JoinBelow joins, unchecked.
    std::wstring AppendFile(std::wstring_view name) const;
    // The folder part: everything before the last separator ("C:\d\t.shp"
    // gives "C:\d"); empty when there is none.
    std::wstring GetPath() const;
    // The last part with its extension ("t.shp").
    std::wstring GetFile() const;

    // What the path names in the file system ("\" separates there too).
    bool Exists() const;
    bool IsDirectory() const;
    bool IsFile() const;

private:
    std::wstring path_;
};

// Whether a part of the path ("\" and "/" separate them) is "..", the step
// that leads out of a folder.
bool HasParentStep(std::wstring_view path) noexcept;
