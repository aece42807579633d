/*
 * Keeps a registry in memory behind the Windows registry functions. The registry calls run their
 * work through Locked or OnKey, which hold the one mutex; OnKey also turns the handle into a node,
 * and SplitPath and Find then walk the path down the tree. Handles share ownership of their node,
 * so a deletion unlinks and marks nodes, and a handle still open on one gets ERROR_KEY_DELETED.
 * The mutex is not recursive, so work done under it must not call these functions again;
 * RegistryReadString calls them with no lock held.
 */
#include "com/registry.h"

#include "com/activation.h"
#include "com/casefold.h"
#include "com/utf16.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// Limits one name between backslashes, not the whole path: SplitPath accepts a name of 255
// characters and refuses one of 256.
constexpr std::size_t kMaxKeyNameLength = 255;

// The name keeps the spelling it was first set with; a later set that differs only in case
// replaces the type and data. An empty name is the key's unnamed value.
struct RegistryValue {
    std::wstring name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data; // text types as UTF-16LE
};

// Owned jointly by its parent's list and by the handles open on it, so it can outlive its place in
// the tree.
struct Node {
    std::wstring name;
    std::wstring folded; // the name's sort key: the order and the comparisons
    // Does not own, as the parent owns the child. A deleted node can outlast its parent, so this
    // may be followed only while the node is still in the tree.
    Node* parent = nullptr;
    std::vector<std::shared_ptr<Node>> children; // ordered by folded name
    std::vector<RegistryValue> values;
    // Once set it stays set: a key made again under the same name is a new node, and handles on
    // the old one keep failing.
    bool deleted = false;
    // Heeded by the deletion calls but not by Reset, which drops the whole tree regardless.
    bool refusesDelete = false;
};

// A name's key: folded as every comparison without regard to case is, its
// ASCII letters then upper-case, so that siblings keep the upper-case order
// of the Windows registry. Two names have one key exactly when they are
// equal without regard to case.
std::wstring Fold(std::wstring_view name)
{
    std::wstring folded = kavo::FoldedText(name);
    // The case chosen decides where a sign such as '_' (0x5F) sorts: AB comes before A_ because B
    // is 0x42, while with lower-case letters b (0x62) would come after it.
    for (wchar_t& c : folded)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - 32);
    return folded;
}

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// All needed bits must be granted. With needed 0 the test holds for any handle, which lets a call
// make its own check later.
bool Allows(REGSAM granted, REGSAM needed) { return (granted & needed) == needed; }

} // namespace

// An HKEY: a root, or a handle on a node with the access it was opened with.
struct RegistryKey {
    std::uintptr_t rootId = 0;
    // Stays null for the classes root, whose node Resolve looks up at each use.
    std::shared_ptr<Node> node;
    // The roots keep this default, so the access checks pass on them.
    REGSAM access = KEY_ALL_ACCESS;
};

namespace {

// The two positions below index this array and roots_ alike, so a change of order here must change
// them too.
constexpr std::uintptr_t kRootIds[] = {0x80000000u, 0x80000001u, 0x80000002u, 0x80000003u};
constexpr std::size_t kClassesRoot = 0;
constexpr std::size_t kLocalMachine = 2;

class Registry {
public:
    Registry()
    {
        for (std::size_t i = 0; i < std::size(kRootIds); ++i)
            roots_[i].rootId = kRootIds[i];
        MakeTrees();
    }

    // The first call builds the trees. The language makes other threads wait for a static being
    // initialized, so this needs no lock.
    static Registry& Instance()
    {
        // Never destroyed: static destructors of any module may still reach it.
        static Registry* registry = new Registry;
        return *registry;
    }

    // Returns an address inside roots_, which stays the same for the life of the process. It reads
    // only constant ids, so it runs without the lock; an unknown id gives null.
    HKEY Root(std::uintptr_t id)
    {
        for (std::size_t i = 0; i < std::size(kRootIds); ++i)
            if (kRootIds[i] == id)
                return &roots_[i];
        return nullptr;
    }

    std::mutex& Lock() { return mutex_; }

    // Whether key is one of the roots; compared by address, so a stale or
    // foreign handle is never dereferenced.
    bool IsRoot(HKEY key) const
    {
        return std::any_of(std::begin(roots_), std::end(roots_), [&](const RegistryKey& root) { return &root == key; });
    }

    // The node behind a handle, checked; the lock is held.
    LONG Resolve(HKEY key, std::shared_ptr<Node>& node)
    {
        if (!key)
            return ERROR_INVALID_HANDLE;
        // The roots are not in handles_, so they must be recognized before the lookup there.
        if (IsRoot(key)) {
            // The classes root is a second way into the local machine tree: a value set through
            // one is seen through the other. Looking the node up at each call also brings it back
            // after a deletion.
            node = key == &roots_[kClassesRoot] ? ClassesNode() : key->node;
            return ERROR_SUCCESS;
        }
        // Membership has to be tested before key->node is read, because a closed handle points to
        // freed memory.
        if (!handles_.contains(key))
            return ERROR_INVALID_HANDLE;
        if (key->node->deleted)
            return ERROR_KEY_DELETED;
        node = key->node;
        return ERROR_SUCCESS;
    }

    // The access is recorded as asked for, and OnKey checks later calls against it. The unique_ptr
    // lets go only after the insertion, so a handle is not leaked when the set cannot grow.
    HKEY NewHandle(std::shared_ptr<Node> node, REGSAM access)
    {
        auto handle = std::make_unique<RegistryKey>();
        handle->node = std::move(node);
        handle->access = access;
        handles_.insert(handle.get());
        return handle.release();
    }

    // Does not look at the node's state, so a handle on a deleted key can still be closed. Closing
    // a root succeeds and changes nothing, which lets callers close whatever an open call gave
    // them.
    LONG Close(HKEY key)
    {
        if (!key)
            return ERROR_INVALID_HANDLE;
        if (IsRoot(key))
            return ERROR_SUCCESS;
        if (handles_.erase(key) == 0)
            return ERROR_INVALID_HANDLE;
        delete key;
        return ERROR_SUCCESS;
    }

    // Handles opened earlier stay registered: they then fail with ERROR_KEY_DELETED but can still
    // be closed. The marking must come first, since MakeTrees drops the only way to reach the old
    // nodes from the roots.
    void Reset()
    {
        for (RegistryKey& root : roots_)
            if (root.node)
                MarkDeleted(*root.node);
        MakeTrees();
    }

    // Marks the whole subtree because a handle may be open far below the deleted key, and Resolve
    // looks only at the handle's own node.
    static void MarkDeleted(Node& node)
    {
        node.deleted = true;
        for (const auto& child : node.children)
            MarkDeleted(*child);
    }

    // The child of that name, or the end of the children where it would go.
    static std::vector<std::shared_ptr<Node>>::iterator Position(Node& parent, const std::wstring& folded)
    {
        // A binary search, so it relies on the children being sorted by this same key. With
        // children ALPHA and GAMMA, BETA gives the place of GAMMA: Child sees that the keys differ
        // and returns null, while AddChild inserts there and keeps the order.
        return std::lower_bound(parent.children.begin(), parent.children.end(), folded,
                                [](const std::shared_ptr<Node>& n, const std::wstring& f) { return n->folded < f; });
    }

    static std::shared_ptr<Node> Child(Node& parent, std::wstring_view name)
    {
        const std::wstring folded = Fold(name);
        const auto at = Position(parent, folded);
        return at != parent.children.end() && (*at)->folded == folded ? *at : nullptr;
    }

    // Does not look for an existing child, so callers try Child first. Two siblings with one key
    // would leave one of them hidden from every lookup.
    static std::shared_ptr<Node> AddChild(Node& parent, std::wstring_view name)
    {
        auto child = std::make_shared<Node>();
        child->name = name;
        child->folded = Fold(name);
        child->parent = &parent;
        parent.children.insert(Position(parent, child->folded), child);
        return child;
    }

    // The caller must hold its own reference to the node. Erasing it from the parent drops the
    // parent's reference, and the node is still written to after that.
    static void Detach(Node& node)
    {
        if (Node* parent = node.parent) {
            std::erase_if(parent->children, [&](const std::shared_ptr<Node>& n) { return n.get() == &node; });
            node.parent = nullptr;
        }
        MarkDeleted(node);
    }

private:
    // The classes root is skipped because it has no tree of its own; the last call makes its key
    // below the new local machine root.
    void MakeTrees()
    {
        for (std::size_t i = 0; i < std::size(kRootIds); ++i)
            if (i != kClassesRoot)
                roots_[i].node = std::make_shared<Node>();
        ClassesNode();
    }

    // HKEY_LOCAL_MACHINE\SOFTWARE\Classes, made again if it was deleted.
    std::shared_ptr<Node> ClassesNode()
    {
        // Adds keys when they are missing, so apart from the constructor it must run under the
        // lock.
        Node& machine = *roots_[kLocalMachine].node;
        std::shared_ptr<Node> software = Child(machine, L"SOFTWARE");
        if (!software)
            software = AddChild(machine, L"SOFTWARE");
        std::shared_ptr<Node> classes = Child(*software, L"Classes");
        if (!classes)
            classes = AddChild(*software, L"Classes");
        return classes;
    }

    std::mutex mutex_;
    RegistryKey roots_[std::size(kRootIds)];
    // The handles given out and not yet closed. Close takes a handle out before freeing it, so an
    // address found here can be dereferenced.
    std::unordered_set<RegistryKey*> handles_;
};

// The names of a key path; false when the path is malformed.
bool SplitPath(std::wstring_view path, std::vector<std::wstring_view>& names)
{
    // The views point into the caller's string and are valid only as long as it is.
    names.clear();
    // A path without names is valid and stands for the start key itself.
    if (path.empty())
        return true;
    if (path.back() == L'\\') {
        path.remove_suffix(1);
        if (path.empty())
            return false;
    }
    while (true) {
        const std::size_t slash = path.find(L'\\');
        const std::wstring_view name = path.substr(0, slash);
        if (name.empty() || name.size() > kMaxKeyNameLength)
            return false;
        names.push_back(name);
        if (slash == std::wstring_view::npos)
            return true;
        path.remove_prefix(slash + 1);
    }
}

// The node at path below start, or null.
std::shared_ptr<Node> Find(std::shared_ptr<Node> start, const std::vector<std::wstring_view>& names)
{
    // Without names the loop does not run, and the start node itself is the result.
    for (const std::wstring_view name : names) {
        start = Registry::Child(*start, name);
        if (!start)
            return nullptr;
    }
    return start;
}

// A null name and an empty one find the same unnamed value. The pointer goes into node.values, so
// it holds only until a value is added or removed.
RegistryValue* FindValue(Node& node, LPCWSTR name)
{
    const std::wstring_view wanted = name ? name : L"";
    for (RegistryValue& value : node.values)
        if (kavo::EqualsNoCase(value.name, wanted))
            return &value;
    return nullptr;
}

// Takes text as the caller's wide characters and returns it as UTF-16LE bytes, the form
// RegistryValue keeps; the letter A becomes 0x41 0x00. Bytes at the end that do not fill a whole
// wide character are dropped.
std::vector<BYTE> StoredText(const BYTE* data, DWORD size)
{
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (!text.empty())
        std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
    const std::u16string units = Utf16FromWide(text);
    std::vector<BYTE> bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t u : units) {
        bytes.push_back(static_cast<BYTE>(u & 0xFF));
        bytes.push_back(static_cast<BYTE>(u >> 8));
    }
    return bytes;
}

// The way back from StoredText: each pair of bytes is read low byte first, so 0x41 0x00 is the
// letter A again.
std::wstring TextOf(const std::vector<BYTE>& bytes)
{
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return WideFromUtf16(units);
}

// Whether a key below node (or node itself, when it goes too) refuses to be
// deleted; a tree deletion then deletes nothing.
bool RefusesDelete(const Node& node, bool itself)
{
    if (itself && node.refusesDelete)
        return true;
    // Children are asked about themselves too, since they go with their parent.
    return std::any_of(node.children.begin(), node.children.end(),
                       [](const std::shared_ptr<Node>& child) { return RefusesDelete(*child, true); });
}

// Runs a registry call under the one lock; memory running out becomes
// ERROR_NOT_ENOUGH_MEMORY.
template <class Body>
LONG Locked(Body&& body) noexcept
{
    // The instance is fetched inside the try because its first use allocates the trees.
    try {
        Registry& registry = Registry::Instance();
        const std::lock_guard lock(registry.Lock());
        return body(registry);
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// Runs a registry call on the node behind key, under the one lock: a handle
// that does not resolve ends it with its error, one opened without the
// needed access with ERROR_ACCESS_DENIED.
template <class Body>
LONG OnKey(HKEY key, REGSAM needed, Body&& body) noexcept
{
    return Locked([&](Registry& registry) -> LONG {
        std::shared_ptr<Node> node;
        if (const LONG error = registry.Resolve(key, node); error != ERROR_SUCCESS)
            return error;
        // key is read only now that Resolve has accepted it.
        if (!Allows(key->access, needed))
            return ERROR_ACCESS_DENIED;
        return body(registry, node);
    });
}

} // namespace

HKEY RegistryRoot(std::uintptr_t id) { return Registry::Instance().Root(id); }

LONG RegCreateKeyExW(HKEY parent, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, void*, HKEY* result,
                     DWORD* disposition)
{
    if (!result || !subKey)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // Asks for no access yet, because opening an existing key needs none from the parent; only
    // creating one does, and that is checked once the path has been looked up.
    return OnKey(parent, 0, [&](Registry& registry, std::shared_ptr<Node>& node) -> LONG {
        std::vector<std::wstring_view> names;
        if (!SplitPath(subKey, names))
            return ERROR_INVALID_PARAMETER;
        // An empty path on a root returns the root itself instead of a new handle. On any other
        // key it gives a second handle on the same node.
        if (names.empty() && registry.IsRoot(parent)) {
            *result = parent;
            if (disposition)
                *disposition = REG_OPENED_EXISTING_KEY;
            return ERROR_SUCCESS;
        }
        // Check the whole path before creating anything, so a refused call
        // leaves the tree unchanged.
        std::shared_ptr<Node> existing = Find(node, names);
        if (!existing && !Allows(parent->access, KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        bool created = false;
        if (!existing) {
            // Walks down, making what is missing: for A\B\C with only A present, B and C are added
            // and the disposition says the key is new. node ends as the last key of the path.
            for (const std::wstring_view name : names) {
                std::shared_ptr<Node> next = Registry::Child(*node, name);
                if (!next) {
                    next = Registry::AddChild(*node, name);
                    created = true;
                }
                node = std::move(next);
            }
            existing = node;
        }
        *result = registry.NewHandle(existing, access);
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

// Takes a null subKey as the empty path, unlike RegCreateKeyExW, and reports a missing key instead
// of making it.
LONG RegOpenKeyExW(HKEY parent, LPCWSTR subKey, DWORD, REGSAM access, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return OnKey(parent, 0, [&](Registry& registry, std::shared_ptr<Node>& node) -> LONG {
        std::vector<std::wstring_view> names;
        if (!SplitPath(subKey ? subKey : L"", names))
            return ERROR_INVALID_PARAMETER;
        if (names.empty() && registry.IsRoot(parent)) {
            *result = parent;
            return ERROR_SUCCESS;
        }
        std::shared_ptr<Node> found = Find(node, names);
        if (!found)
            return ERROR_FILE_NOT_FOUND;
        *result = registry.NewHandle(std::move(found), access);
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY key)
{
    return Locked([&](Registry& registry) { return registry.Close(key); });
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    // Null data is accepted only with size 0, which stores an empty value.
    if (!data && size != 0)
        return ERROR_INVALID_PARAMETER;
    // CoNoteActivationChange runs while the lock is held, so it must not come back into the
    // registry.
    return OnKey(key, KEY_SET_VALUE, [&](Registry&, std::shared_ptr<Node>& node) -> LONG {
        // Built before the key is touched, so running out of memory here leaves the old value as
        // it was.
        std::vector<BYTE> bytes = IsTextType(type) ? StoredText(data, size) : std::vector<BYTE>(data, data + size);
        RegistryValue* value = FindValue(*node, name);
        if (!value) {
            node->values.push_back(RegistryValue{name ? name : L"", type, {}});
            value = &node->values.back();
        }
        value->type = type;
        value->data = std::move(bytes);
        // The value may name a class's server.
        CoNoteActivationChange();
        return ERROR_SUCCESS;
    });
}

// Called with a size but no data, it only reports the room needed; with neither, it tells whether
// the value exists and its type. Text comes back exactly as stored, so it ends in a null only if
// the writer included one.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size)
{
    if (reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    return OnKey(key, KEY_QUERY_VALUE, [&](Registry&, std::shared_ptr<Node>& node) -> LONG {
        const RegistryValue* value = FindValue(*node, name);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        if (type)
            *type = value->type;
        // Declared outside the branch because bytes may point into it until the copy at the end.
        std::wstring text;
        const BYTE* bytes = value->data.data();
        std::size_t needed = value->data.size();
        if (IsTextType(value->type)) {
            text = TextOf(value->data);
            bytes = reinterpret_cast<const BYTE*>(text.data());
            // Text sizes count wide characters, not the stored bytes: Hi with its null is 6 bytes
            // in store and is reported as 12 where wchar_t has 4 bytes.
            needed = text.size() * sizeof(wchar_t);
        }
        if (!size)
            return ERROR_SUCCESS;
        // The caller's room is saved before *size is overwritten with the size needed, which is
        // thus reported with ERROR_MORE_DATA too.
        const DWORD room = *size;
        *size = static_cast<DWORD>(needed);
        if (!data)
            return ERROR_SUCCESS;
        if (room < needed)
            return ERROR_MORE_DATA;
        if (needed)
            std::memcpy(data, bytes, needed);
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD* reserved, LPWSTR keyClass,
                   DWORD* classLength, void*)
{
    if (!name || !nameLength || reserved)
        return ERROR_INVALID_PARAMETER;
    return OnKey(key, KEY_ENUMERATE_SUB_KEYS, [&](Registry&, std::shared_ptr<Node>& node) -> LONG {
        // The index follows the sorted order of the moment. When the key at index 0 is deleted,
        // the next one moves to 0, so a loop that deletes must not advance.
        if (index >= node->children.size())
            return ERROR_NO_MORE_ITEMS;
        const std::wstring& childName = node->children[index]->name;
        // The length counts characters and must leave room for the null: an 8-letter name needs 9.
        // On success it is set to 8, without the null.
        if (*nameLength <= childName.size())
            return ERROR_MORE_DATA;
        childName.copy(name, childName.size());
        name[childName.size()] = L'\0';
        *nameLength = static_cast<DWORD>(childName.size());
        // Keys have no class names here.
        if (keyClass && classLength && *classLength > 0)
            keyClass[0] = L'\0';
        if (classLength)
            *classLength = 0;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKeyW(HKEY parent, LPCWSTR subKey)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    return OnKey(parent, 0, [&](Registry&, std::shared_ptr<Node>& node) -> LONG {
        std::vector<std::wstring_view> names;
        // Refusing an empty path keeps this call from deleting a root or the handle's own key.
        if (!SplitPath(subKey, names) || names.empty())
            return ERROR_INVALID_PARAMETER;
        const std::shared_ptr<Node> found = Find(node, names);
        if (!found)
            return ERROR_FILE_NOT_FOUND;
        // Only a key without subkeys can go here; its values do not matter and go with it.
        // RegDeleteTreeW takes whole branches.
        if (!found->children.empty() || found->refusesDelete)
            return ERROR_ACCESS_DENIED;
        Registry::Detach(*found);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name)
{
    return OnKey(key, KEY_SET_VALUE, [&](Registry&, std::shared_ptr<Node>& node) -> LONG {
        const RegistryValue* value = FindValue(*node, name);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        std::erase_if(node->values, [&](const RegistryValue& v) { return &v == value; });
        return ERROR_SUCCESS;
    });
}

// With a path, the named key goes with everything below it. Without one, the key behind the handle
// stays, and its subkeys and values are removed.
LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey)
{
    return OnKey(key, 0, [&](Registry&, std::shared_ptr<Node>& node) -> LONG {
        std::vector<std::wstring_view> names;
        if (!SplitPath(subKey ? subKey : L"", names))
            return ERROR_INVALID_PARAMETER;
        const std::shared_ptr<Node> found = Find(node, names);
        if (!found)
            return ERROR_FILE_NOT_FOUND;
        // Asked before anything is unlinked. The start key's own refusal counts only when it is to
        // go as well.
        if (RefusesDelete(*found, !names.empty()))
            return ERROR_ACCESS_DENIED;
        if (!names.empty()) {
            Registry::Detach(*found);
            return ERROR_SUCCESS;
        }
        // Done by hand rather than through Detach, which erases from the very list this loop
        // walks.
        for (const auto& child : found->children) {
            child->parent = nullptr;
            Registry::MarkDeleted(*child);
        }
        found->children.clear();
        found->values.clear();
        return ERROR_SUCCESS;
    });
}

// Leaves value untouched on failure. Types other than REG_SZ and REG_EXPAND_SZ count as failure,
// and an expandable text is returned with its variables unexpanded.
bool RegistryReadString(HKEY root, LPCWSTR path, LPCWSTR name, std::wstring& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    bool ok = false;
    try {
        DWORD type = REG_NONE;
        DWORD size = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ)) {
            std::wstring text(size / sizeof(wchar_t), L'\0');
            // Another thread may change the value between the two calls.
            if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
                    ERROR_SUCCESS &&
                (type == REG_SZ || type == REG_EXPAND_SZ)) {
                // The second call set size to what it really copied, which is less than the buffer
                // if the text shrank meanwhile. If it grew, that call failed with ERROR_MORE_DATA.
                text.resize(size / sizeof(wchar_t));
                // Stored text may end in one null, several or none; the result has none.
                while (!text.empty() && text.back() == L'\0')
                    text.pop_back();
                value = std::move(text);
                ok = true;
            }
        }
    } catch (...) {
        ok = false;
    }
    RegCloseKey(key);
    return ok;
}

// The text must fit with its null: a buffer of 4 takes at most 3 characters. On failure the buffer
// is not written, so text is never cut short.
bool RegistryReadString(HKEY root, LPCWSTR path, LPCWSTR name, wchar_t* buffer, DWORD chars)
{
    if (!buffer || chars == 0)
        return false;
    std::wstring value;
    try {
        if (!RegistryReadString(root, path, name, value) || value.size() >= chars)
            return false;
    } catch (...) {
        return false;
    }
    value.copy(buffer, value.size());
    buffer[value.size()] = L'\0';
    return true;
}

void RegistryResetForTests()
{
    Locked([](Registry& registry) {
        registry.Reset();
        return ERROR_SUCCESS;
    });
}

LONG RegistryDenyDeleteForTests(HKEY root, LPCWSTR path)
{
    return OnKey(root, 0, [&](Registry&, std::shared_ptr<Node>& node) -> LONG {
        std::vector<std::wstring_view> names;
        if (!SplitPath(path ? path : L"", names) || names.empty())
            return ERROR_INVALID_PARAMETER;
        const std::shared_ptr<Node> found = Find(node, names);
        if (!found)
            return ERROR_FILE_NOT_FOUND;
        // Stays on this node until it is gone; a reset builds new nodes without the mark.
        found->refusesDelete = true;
        return ERROR_SUCCESS;
    });
}
