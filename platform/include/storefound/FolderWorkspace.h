// What a folder workspace's open looks at in its folder's own entry, so
// that a workspace kept open on a folder can be told apart from one that
// an open now would refuse: the open takes a folder the process may read
// and search, and that depends only on which folder the path names, its
// owner, group and mode, and the process itself. A change to the
// folder's owner, group, mode or access list, or to what it holds, also
// moves the time of its last change on (in ticks of the system clock).
#pragma once

#include <cstdint>
#include <string_view>

namespace storefound {

struct FolderEntry {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const FolderEntry&) const = default;
};

// The entry of the folder a path names ("\" separates there too), with
// one look at the file system; false, with the entry untouched, when the
// path names no folder (nothing, a file, an empty text or one holding NUL).
bool ReadFolderEntry(std::wstring_view path, FolderEntry& entry);

} // namespace storefound
