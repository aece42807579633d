/*
 * Splits catalog paths into a workspace and the names below it, going by the text alone and never
 * looking at the disk. ParseCatalogPath cuts the path into parts, then tries web addresses, memory
 * workspaces, container extensions and plain paths in that order; the first that fits fills the
 * result. The other helpers test extensions and data types, trim paths and make up base names.
 */
#include "toolrunner/ParseCatalogPath.h"

#include "com/casefold.h"
#include "com/com_ptr.h"
#include "elemfound/DETableBase.h"
#include "elemfound/GPDataType.h"
#include "oxbase/BString.h"
#include "veltraxis/IGPCompositeDataType.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <random>
#include <vector>

namespace GeoprocessingUtil {
namespace {

constexpr std::wstring_view kSeparators = L"\\/";

template <std::size_t N>
bool HoldsNoCase(const std::array<std::wstring_view, N>& table, std::wstring_view text) noexcept
{
    // Units fold one for one, so only entries of the text's length can match.
    for (std::wstring_view entry : table)
        if (entry.size() == text.size() && kavo::EqualsNoCase(entry, text))
            return true;
    return false;
}

std::wstring_view ExtensionOf(std::wstring_view part) noexcept
{
    // A point in first place starts a name and not an extension: "a.txt" gives ".txt", ".txt"
    // gives nothing.
    const std::size_t point = part.rfind(L'.');
    return point == std::wstring_view::npos || point == 0 ? std::wstring_view() : part.substr(point);
}

// A part of the path: where it begins and its text.
struct Part {
    // An offset into the whole path, so that Through can cut it with its own separators. The text
    // is a view, so the path must outlive its parts.
    std::size_t begin;
    std::wstring_view text;
};

// The first separator at or after at; the path's size when there is none.
// (A search for either of two units tests each unit against the set.)
std::size_t NextSeparator(std::wstring_view path, std::size_t at) noexcept
{
    while (at < path.size() && path[at] != L'\\' && path[at] != L'/')
        ++at;
    return at;
}

// Empty parts are dropped, so doubled or leading separators do no harm: "\\srv\data" gives "srv"
// at 2 and "data" at 6.
std::vector<Part> PartsOf(std::wstring_view path)
{
    std::vector<Part> parts;
    // One more than the separators is the most parts there can be, so the vector never grows.
    parts.reserve(static_cast<std::size_t>(std::count_if(path.begin(), path.end(), [](wchar_t c) {
                      return c == L'\\' || c == L'/';
                  })) +
                  1);
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t end = NextSeparator(path, at);
        if (end > at)
            parts.push_back({at, path.substr(at, end - at)});
        at = end + 1;
    }
    return parts;
}

// The path up to the end of part i.
std::wstring Through(std::wstring_view path, const Part& part)
{
    return std::wstring(path.substr(0, part.begin + part.text.size()));
}

// The parts after index i joined with "\".
std::wstring Joined(const std::vector<Part>& parts, std::size_t first, std::size_t end)
{
    // Takes the parts from first up to, but not including, end; an empty range gives empty text.
    std::wstring joined;
    for (std::size_t i = first; i < end; ++i) {
        if (!joined.empty())
            joined += L'\\';
        joined += parts[i].text;
    }
    return joined;
}

// The names after a workspace that ends at part index w.
void NamesAfter(const std::vector<Part>& parts, std::size_t w, CatalogPathParts& out)
{
    // With four parts and w = 1, count is 2: the last part becomes datasetName and the one before
    // it fourth. With w = 3, count is 0 and the path is the workspace itself. The index must be
    // valid, or the unsigned subtraction wraps.
    const std::size_t count = parts.size() - w - 1;
    out.workspaceItself = count == 0;
    if (count >= 1)
        out.datasetName = parts.back().text;
    if (count >= 2)
        out.fourth = Joined(parts, w + 1, parts.size() - 1);
}

} // namespace

// Returns 1, with parts left empty, for a path that is empty, holds a null character or consists
// of separators; otherwise 0.
LONG ParseCatalogPath(std::wstring_view path, CatalogPathParts& parts)
{
    parts = {};
    // Refusing paths made of separators also ensures at least one part, which front() and back()
    // below rely on.
    if (path.empty() || path.find(L'\0') != std::wstring_view::npos ||
        path.find_first_not_of(kSeparators) == std::wstring_view::npos)
        return 1;

    const std::vector<Part> all = PartsOf(path);
    // Addresses, also in the form whose "/" became "\".
    if (kavo::StartsWithNoCase(path, L"http://") || kavo::StartsWithNoCase(path, L"https://") ||
        kavo::StartsWithNoCase(path, L"http:\\\\") || kavo::StartsWithNoCase(path, L"https:\\\\")) {
        // Part 0 is the scheme, so the search starts behind it. The first service segment ends the
        // workspace; without one the whole address is the workspace.
        for (std::size_t i = 1; i < all.size(); ++i) {
            if (!HoldsNoCase(kServiceSegments, all[i].text))
                continue;
            parts.workspaceText = Through(path, all[i]);
            parts.workspacePath = parts.workspaceText;
            NamesAfter(all, i, parts);
            return 0;
        }
        parts.workspaceText = std::wstring(path);
        parts.workspacePath = parts.workspaceText;
        parts.workspaceItself = true;
        return 0;
    }

    // Only the first part is compared, so a folder deeper down may bear such a name.
    if (HoldsNoCase(kMemoryKeywords, all.front().text)) {
        parts.workspaceText = Through(path, all.front());
        parts.workspacePath = parts.workspaceText;
        NamesAfter(all, 0, parts);
        return 0;
    }

    // The leftmost container wins, and whatever follows it counts as names inside it, even a part
    // that has a container's extension.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::wstring_view extension = ExtensionOf(all[i].text);
        if (extension.empty() || !HoldsNoCase(kContainerExtensions, extension))
            continue;
        parts.workspacePath = Through(path, all[i]);
        parts.workspaceText = parts.workspacePath;
        NamesAfter(all, i, parts);
        if (HoldsNoCase(kWorkbookExtensions, extension))
            parts.third = all[i].text;
        return 0;
    }

    const Part& last = all.back();
    // Without an extension the last part is taken for a folder, so the whole path is the
    // workspace.
    if (ExtensionOf(last.text).empty()) {
        parts.workspacePath = std::wstring(path);
        parts.workspaceText = parts.workspacePath;
        parts.workspaceItself = true;
        return 0;
    }
    // Here the two workspace fields differ. If "C:\data\a.txt" gets this far, workspacePath keeps
    // it whole, workspaceText is "C:\data" and datasetName "a.txt". A lone "a.txt" leaves
    // workspaceText empty.
    parts.workspacePath = std::wstring(path);
    parts.workspaceText = all.size() > 1 ? Through(path, all[all.size() - 2]) : std::wstring();
    parts.datasetName = last.text;
    return 0;
}

namespace {

std::wstring NameOf(IGPDataType* type)
{
    BString name;
    if (!type || FAILED(type->get_Name(name.put())))
        return {};
    return std::wstring(name.view());
}

bool IsFileKind(IGPDataType* type)
{
    // A null type or a failed name lookup gives an empty name, which matches neither kind.
    const std::wstring name = NameOf(type);
    return kavo::EqualsNoCase(name, L"DEFile") || kavo::EqualsNoCase(name, L"DETextFile");
}

} // namespace

bool IsSupportedTextExtension(std::wstring_view path) noexcept
{
    // Looking at the last part alone keeps a point in a folder's name from counting as an
    // extension.
    const std::size_t separator = path.find_last_of(L"\\/");
    const std::wstring_view last = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
    const std::size_t point = last.rfind(L'.');
    return point != std::wstring_view::npos && point != 0 && HoldsNoCase(kTextTableExtensions, last.substr(point));
}

bool IsDataTypeDEType(IGPDataType* type) { return static_cast<bool>(QueryAs<IDataElementType>(type)); }

std::wstring RemoveUnwatedSpaces(std::wstring_view path)
{
    std::wstring result;
    result.reserve(path.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t separator = path.find_first_of(L"\\/", start);
        std::wstring_view part = path.substr(start, separator == std::wstring_view::npos ? path.npos : separator - start);
        while (!part.empty() && part.front() == L' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == L' ')
            part.remove_suffix(1);
        result += part;
        if (separator == std::wstring_view::npos)
            return result;
        result += path[separator];
        start = separator + 1;
    }
}

std::wstring GetUniqueBaseName()
{
    std::random_device device;
    // Two 32-bit draws fill 64 bits. Uniqueness rests on chance alone, as existing names aren't
    // consulted.
    const std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) | device();
    // "gp", 16 digits and the terminator need 19 characters.
    wchar_t text[24];
    std::swprintf(text, std::size(text), L"gp%016llx", static_cast<unsigned long long>(value));
    return text;
}

// fileOnly holds for a file type or a composite whose members are all file types. folder goes by
// the type's own name and not its members, so a composite of file and folder sets neither.
void IsDEFileTypeOnly(IGPDataType* type, bool& fileOnly, bool& folder)
{
    fileOnly = false;
    folder = false;
    if (!type)
        return;
    folder = kavo::EqualsNoCase(NameOf(type), L"DEFolder");
    if (IsFileKind(type)) {
        fileOnly = true;
        return;
    }
    auto composite = QueryAs<IGPCompositeDataType>(type);
    LONG count = 0;
    // Without the count test, an empty composite would pass the loop and be reported as files
    // only.
    if (!composite || FAILED(composite->get_Count(&count)) || count <= 0)
        return;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPDataType> member;
        // One member that is unreadable or of another kind settles the answer as false.
        if (FAILED(composite->get_DataType(i, member.put())) || !IsFileKind(member.get()))
            return;
    }
    fileOnly = true;
}

} // namespace GeoprocessingUtil
