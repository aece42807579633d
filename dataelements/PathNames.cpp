// Which catalog paths are data paths and which go to the parsers at once,
// by the extension tables and, for a folder, by the grid files it holds.
#include "dataelements/CatalogPaths.h"
#include "dataelements/DEUtilities.h"
#include "dataelements/PathExtensions.h"
#include "domains/WildcardPattern.h"

#include "com/casefold.h"
#include "com/errorinfo.h"
#include "com/errors.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPMessage.h"
#include "elemfound/IParseNameString.h"
#include "gridfound/RasterPaths.h"
#include "oxbase/BString.h"
#include "oxbase/CategoryMgr.h"
#include "oxbase/DirectoryCursor.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "storefound/FileName.h"
#include "storefound/IDatasetLookup.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "toolrunner/ParseCatalogPath.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cwctype>
#include <string>

namespace kavo {
namespace {

// One unit folded; ASCII without the call, as its folding is its lower
// case.
wchar_t Folded(wchar_t c) noexcept { return c < 0x80 ? FoldAscii(c) : FoldCase(c); }

// An extension folded and packed into two words, one byte a unit and the
// first unit highest, so that packed extensions compare as their texts do.
// Every table entry is ASCII of at most 16 units; an extension that folds
// to anything else (longer, a unit past ASCII, a NUL) packs to nothing and
// is in neither table. A look-up is a binary search over words.
struct PackedExtension {
    // The fields' order is the sort order: the defaulted comparison looks at high first and at low
    // only when the high words are equal. "abc" packs to high 0x6162630000000000 and low 0, so it
    // sorts before "abcd", whose fourth byte is 0x64 where "abc" has 0.
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    // Defaulting this operator also brings the == that the duplicate check on the tables needs.
    constexpr auto operator<=>(const PackedExtension&) const noexcept = default;
};

// Units are ORed into packed, so it must be zero on entry. After a false return it may hold the
// units read before the bad one, and its value must not be used.
constexpr bool Pack(std::wstring_view extension, PackedExtension& packed, auto fold) noexcept
{
    // Sixteen units fill both words; a seventeenth would be ORed over the first byte of low.
    if (extension.empty() || extension.size() > 16)
        return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const auto unit = static_cast<std::uint32_t>(fold(extension[i]));
        // A zero byte marks unused room, so a NUL unit would make "a" and "a" followed by NUL pack
        // alike.
        if (unit == 0 || unit >= 0x80)
            return false;
        std::uint64_t& word = i < 8 ? packed.high : packed.low;
        // Unit 0 is shifted by 56 and unit 7 by 0 in high; unit 8 starts again at 56 in low.
        word |= static_cast<std::uint64_t>(unit) << (56 - 8 * (i % 8));
    }
    return true;
}

// Entries are packed as written, without folding, while look-ups fold theirs to lower case. An
// entry with a capital letter would therefore pack but never be found, so new entries must be in
// lower case.
template <std::size_t N>
constexpr std::array<PackedExtension, N> PackedTable(const std::array<std::wstring_view, N>& table)
{
    std::array<PackedExtension, N> packed{};
    // The tables are constexpr, so reaching the throw is a build error and not an exception at run
    // time.
    for (std::size_t i = 0; i < N; ++i)
        if (!Pack(table[i], packed[i], [](wchar_t c) { return c; }))
            throw "every table entry is ASCII of at most 16 units";
    return packed;
}

// Packed while compiling, so a look-up does no set-up work and needs no locking.
constexpr auto kPackedKnownData = PackedTable(kKnownDataExtensions);
constexpr auto kPackedParsers = PackedTable(kParserExtensions);
// The packed tables keep the texts' order, and every entry packs.
static_assert(std::is_sorted(kPackedKnownData.begin(), kPackedKnownData.end()) &&
              std::is_sorted(kPackedParsers.begin(), kPackedParsers.end()));
// Equal entries stand side by side once the order is proven, so comparing neighbours is enough to
// make any duplicate fail the build.
static_assert(std::adjacent_find(kPackedKnownData.begin(), kPackedKnownData.end()) == kPackedKnownData.end() &&
              std::adjacent_find(kPackedParsers.begin(), kPackedParsers.end()) == kPackedParsers.end());

// Folds and packs an extension once so that it can be looked up in several tables, as
// ClassifyPathText does with two.
class FoldedExtension {
public:
    explicit FoldedExtension(std::wstring_view extension) noexcept
        : packs_(Pack(extension, packed_, [](wchar_t c) { return Folded(c); }))
    {
    }
    template <std::size_t N>
    bool In(const std::array<PackedExtension, N>& table) const noexcept
    {
        // packs_ must be tested first: "abc" followed by a unit that does not fold to ASCII fails
        // to pack but leaves "abc" in packed_, which could match an entry.
        return packs_ && std::binary_search(table.begin(), table.end(), packed_);
    }

private:
    // Must stay declared before packs_. Members are initialised in declaration order, and the Pack
    // call that initialises packs_ writes into packed_, which has to be zeroed by then.
    PackedExtension packed_;
    bool packs_;
};

// For callers that ask one table only; to ask a second one, keep a FoldedExtension instead of
// folding again.
template <std::size_t N>
bool Holds(const std::array<PackedExtension, N>& table, std::wstring_view extension) noexcept
{
    return FoldedExtension(extension).In(table);
}

// Whether text starts with an ASCII prefix without regard to case, the
// text's first unit folded once by the caller; unit by unit as
// CompareNoCase folds them.
[[gnu::always_inline]] inline bool StartsWithFolded(std::wstring_view text, wchar_t first,
                                                    std::wstring_view prefix) noexcept
{
    // The first unit settles most mismatches without a loop. The caller must pass the folded form
    // of text's own first unit, since text[0] is not looked at again.
    if (prefix.empty() || text.size() < prefix.size() || first != FoldAscii(prefix.front()))
        return false;
    // Equal units skip the folding; only a differing unit is folded before it is compared.
    for (std::size_t i = 1; i < prefix.size(); ++i)
        if (text[i] != prefix[i] && Folded(text[i]) != FoldAscii(prefix[i]))
            return false;
    return true;
}

// The data types GetContainerPathAndType can make: this one for known data when the parsed path
// has no fourth part.
constexpr CLSID kWorkspaceDataType = MakeGuid("{DE546F38-3266-48D2-BFE8-61FA0BAEF5D1}");
// Made for known data when the parsed path has a fourth part.
constexpr CLSID kFeatureDatasetDataType = MakeGuid("{B073022C-969E-4E42-BCB4-8CE637CA2332}");
// Made for an existing directory without an extension that is not known data.
constexpr CLSID kFolderDataType = MakeGuid("{FE29B0ED-DECF-4A61-8ED0-BE233BFE376B}");

// The in-memory workspaces' keywords, which never name data on disk.
constexpr std::wstring_view kMemoryKeywords[] = {L"in_memory", L"memory", L"arrow_table"};
// Service addresses, and portal items and document texts.
constexpr std::wstring_view kServicePrefixes[] = {L"http:", L"https:"};
// Written in capitals here, yet "cimdata=" matches too, as both sides are folded in the
// comparison.
constexpr std::wstring_view kPortalPrefixes[] = {L"portal:", L"CIMDATA=", L"CIMWKSP="};
// The virtual catalog roots a path may begin with.
constexpr std::wstring_view kRootPrefixes[] = {L"Database Connections", L"Toolboxes", L"Coordinate Systems",
                                               L"GIS Servers", L"Folder Connections"};

} // namespace

// The tests run from cheap to costly: keywords, then the extension, and only for a path without
// one the disk. The folder scan stops at the first entry that proves a grid.
bool DEUtilities::IsKnownDataPath(std::wstring_view path)
{
    for (std::wstring_view keyword : kMemoryKeywords)
        if (StartsWithNoCase(path, keyword))
            return false;
    // With an extension the table alone decides, so the path need not exist to be known data.
    if (!ExtensionOfPath(path).empty())
        return HasKnownDataExtension(path);

    // A folder of grids: its ".adf" files, or an "INFO" folder with its
    // "arc.dir".
    const FileSystemPath folder(path);
    // While revertParsing_ is set, a path without an extension is not known data, whatever its
    // folder holds.
    if (revertParsing_ || !folder.IsDirectory())
        return false;
    DirectoryCursor entries(path, L"*.*");
    for (std::wstring name; entries.Next(name);) {
        // The folded name is searched anywhere, so "HDR.ADF" counts and so does "hdr.adf.xml".
        if (FoldedText(name).find(L".adf") != std::wstring::npos)
            return true;
        // An "INFO" entry without the file inside proves nothing, and the scan goes on to the next
        // entry.
        if (EqualsNoCase(name, L"INFO")) {
            const FileSystemPath info(folder.AppendFile(name));
            if (info.IsDirectory() && FileSystemPath(info.AppendFile(L"arc.dir")).IsFile())
                return true;
        }
    }
    return false;
}

// Answers the container's path in any case and its type where one is recognised. A caller that
// wants only the path may pass null for type; otherwise *type is cleared first, so it never keeps
// an earlier value.
std::wstring DEUtilities::GetContainerPathAndType(std::wstring_view path, IGPDataType** type)
{
    if (type)
        *type = nullptr;
    GeoprocessingUtil::CatalogPathParts parts;
    GeoprocessingUtil::ParseCatalogPath(path, parts);
    std::wstring container = parts.workspacePath;
    if (!parts.fourth.empty())
        container = FileSystemPath(container).AppendFile(parts.fourth);

    // Stays null when the container is neither known data nor a plain directory; *type is then
    // left null.
    const CLSID* kind = nullptr;
    if (IsKnownDataPath(container))
        kind = parts.fourth.empty() ? &kWorkspaceDataType : &kFeatureDatasetDataType;
    else if (ExtensionOfPath(container).empty() && FileSystemPath(container).IsDirectory())
        kind = &kFolderDataType;
    // A type that cannot be created is not reported as an error: the caller gets the path with a
    // null type and must test for that.
    if (kind && type) {
        ComPtr<IUnknown> made;
        if (SUCCEEDED(OxCreateInstance(*kind, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())) && made)
            QueryTo<IGPDataType>(made, type);
    }
    return container;
}

bool DEUtilities::HasKnownDataExtension(std::wstring_view path) noexcept
{
    const std::wstring_view extension = ExtensionOfPath(path);
    return !extension.empty() && Holds(kPackedKnownData, extension);
}

// Judges by the text alone, without touching the disk. The first test that matches wins, so the
// order of the tests is the order of precedence: a service address ending in a known data
// extension is still Service.
DEUtilities::PathRoad DEUtilities::ClassifyPathText(std::wstring_view path) noexcept
{
    // Only the view is narrowed; the caller's text is neither copied nor changed.
    while (!path.empty() && std::iswspace(static_cast<wint_t>(path.front())))
        path.remove_prefix(1);
    while (!path.empty() && std::iswspace(static_cast<wint_t>(path.back())))
        path.remove_suffix(1);
    if (path.empty() || path == L"\\" || path == L"/")
        return PathRoad::None;
    // Folded once here because up to thirteen prefixes are compared against it below.
    const wchar_t first = Folded(path.front());
    // The keyword must be the whole first part of the path: "memory" and "memory\a" match, while
    // "memory_maps" goes on to the later tests.
    for (std::wstring_view keyword : kMemoryKeywords)
        if (StartsWithFolded(path, first, keyword) &&
            (path.size() == keyword.size() || path[keyword.size()] == L'\\' || path[keyword.size()] == L'/'))
            return PathRoad::Memory;
    for (std::wstring_view prefix : kServicePrefixes)
        if (StartsWithFolded(path, first, prefix))
            return PathRoad::Service;
    for (std::wstring_view prefix : kPortalPrefixes)
        if (StartsWithFolded(path, first, prefix))
            return PathRoad::Portal;
    // A root counts only with a separator behind it, so "Toolboxes\a" is Root but "Toolboxes"
    // alone falls through to the extension tests.
    for (std::wstring_view root : kRootPrefixes)
        if (StartsWithFolded(path, first, root) && path.size() > root.size() &&
            (path[root.size()] == L'\\' || path[root.size()] == L'/'))
            return PathRoad::Root;
    // The parsers' table is asked first, so an extension listed in both tables goes to the
    // parsers.
    const FoldedExtension extension(ExtensionOfPath(path));
    if (extension.In(kPackedParsers))
        return PathRoad::Parsers;
    if (extension.In(kPackedKnownData))
        return PathRoad::KnownData;
    // Says only that the text matched nothing; a folder of grids, which IsKnownDataPath would find
    // on disk, ends here too.
    return PathRoad::Other;
}

// GetNamesFromPathOfType uses this to pass over the workspace factories and go straight to the
// parsers.
bool DEUtilities::IsParserExtension(std::wstring_view path) noexcept
{
    const std::wstring_view extension = ExtensionOfPath(path);
    return !extension.empty() && Holds(kPackedParsers, extension);
}

} // namespace kavo

namespace kavo {
namespace {

// A new array object, through its interface; null when it cannot be made.
ComPtr<IArray> NewArray()
{
    ComPtr<IUnknown> made;
    if (FAILED(OxCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())) || !made)
        return {};
    return made.query<IArray>();
}

// A new list holding one object; null when the list cannot be made.
ComPtr<IArray> ListOf(IUnknown* object)
{
    ComPtr<IArray> list = NewArray();
    // A list that could not take the object is dropped, so callers never mistake an empty list for
    // a found name.
    if (list && FAILED(list->Add(object)))
        list.reset();
    return list;
}

// A file name object of a path; null when it cannot be made.
ComPtr<IUnknown> FileNameOf(std::wstring_view path)
{
    // Does not check that the path exists; the callers establish that, or that it is a dataset
    // address, beforehand.
    ComPtr<IFileName> name;
    if (FAILED(OxCreateInstance(CLSID_FileName, name)) || !name || FAILED(name->put_Path(BString(path).get())))
        return {};
    return name.query<IUnknown>();
}

// A printable ASCII character other than the space, which no kind of
// blank is.
constexpr bool IsAsciiGraphic(wchar_t c) noexcept { return c > L' ' && c < 0x7F; }

std::wstring Trimmed(std::wstring_view path)
{
    // With a graphic character at both ends there is nothing to trim, and blanks inside, as in
    // "C:\my data", stay. Other texts, also those that end in a letter past ASCII, take the
    // general road below.
    if (!path.empty() && IsAsciiGraphic(path.front()) && IsAsciiGraphic(path.back()))
        return std::wstring(path);
    String text(path);
    text.TrimLeft();
    text.TrimRight();
    return text.str();
}

} // namespace

// Makes the mapper on first need and keeps it. A failure is not remembered, so the next call tries
// again.
bool DEUtilities::EnsurePathMapper()
{
    if (pathMapper_)
        return true;
    ComPtr<IUnknown> made;
    if (FAILED(OxCreateInstance(CLSID_GPValueResolver, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())) || !made)
        return false;
    // Two interfaces of the same object; only the second decides whether the mapper counts as
    // made.
    pathMapperFace_ = made.query<IGPPathMapper>();
    pathMapper_ = made.query<IGPOutputService>();
    return static_cast<bool>(pathMapper_);
}

// The returned pointer is borrowed from nameParsers_ and must not be released by the caller. The
// list is filled once, so parsers registered later are not picked up by this object.
IArray* DEUtilities::NameParsers()
{
    if (nameParsers_)
        return nameParsers_.get();
    nameParsers_ = NewArray();
    if (!nameParsers_)
        return nullptr;
    CategoryMgr category(CATID_CatalogPathParsers);
    // The order of creation is the order in which the parsers are asked later, where the first
    // that succeeds wins.
    for (ComPtr<IParseNameString> parser; category.CreateNext(parser) == S_OK && parser;)
        nameParsers_->Add(parser.get());
    return nameParsers_.get();
}

HRESULT DEUtilities::GetNamesFromPathText(std::wstring_view path, IArray** names)
{
    CLEAR_OUT_OR_RETURN(names);
    return Boundary([&] {
        return GetNamesFromPath(WithPathSeparators(path), nullptr, names);
    });
}

// Wraps a type already at hand as a callback, so that this entry and GetWorkspaceName, which works
// its type out late, share one search.
HRESULT DEUtilities::GetNamesFromPath(std::wstring_view path, IGPDataType* type, IArray** names)
{
    const ComPtr<IGPDataType> heldType(type);
    return GetNamesFromPathOfType(path, [&heldType] { return heldType; }, names);
}

// Brings the path to one resolved form, asks the caches, and then tries in turn the workspace
// factories, the name parsers, a plain file or raster store, and a shapefile folder. Each stage
// runs only if the earlier ones gave no list and did not end the search. typeOf is called at most
// once, and only after the caches had no answer.
HRESULT DEUtilities::GetNamesFromPathOfType(std::wstring_view path, const std::function<ComPtr<IGPDataType>()>& typeOf,
                                            IArray** names)
{
    CLEAR_OUT_OR_RETURN(names);
    return Boundary([&]() -> HRESULT {
        UtilitiesLink();

        std::wstring text = Trimmed(path);
        if (text.empty() || text == L"\\" || text == L"/")
            return E_FAIL;
        // Mapping is optional: without a cache or a mapper, or when the mapping fails, the trimmed
        // text is used as it is.
        if (dataElementCache_ && EnsurePathMapper()) {
            BString in(text), mapped;
            if (SUCCEEDED(pathMapper_->MapPathText(in.get(), dataElementCache_.get(), mapped.put())))
                text = mapped.view();
        }
        // The folder and the last part joined again: the last separator a
        // "/", one at the end dropped. A text whose last separator is
        // already a "/" before a last part, at its start or after no other
        // separator, is its own join.
        const std::size_t last = text.find_last_of(L"\\/");
        const bool joinedAlready =
            last == std::wstring::npos || last == 0 ||
            (text[last] == L'/' && last + 1 < text.size() && text[last - 1] != L'\\' && text[last - 1] != L'/');
        if (!joinedAlready) {
            GPCatalogPath catalog(text);
            const std::wstring folder = catalog.GetPath(false);
            const std::wstring file = catalog.GetFile();
            if (folder.empty()) {
                if (!file.empty())
                    text = file;
            } else {
                GPCatalogPath joined(folder);
                if (!file.empty())
                    joined.AppendFile(file);
                text = joined.str();
            }
        }
        const std::wstring resolved = ResolveCatalogPath(std::move(text));

        // The key is made once for the look-up and the recording.
        std::wstring key;
        // The key stays empty when caching is off or revertParsing_ is set, and both look-ups are
        // then skipped.
        if (nameCaching_ && !revertParsing_) {
            key = PathNameKey(resolved);
            if (!key.empty()) {
                // An entry holding a null list is no answer; the search goes on as if it were
                // absent.
                if (const auto hit = pathNameCache_.find(key); hit != pathNameCache_.end() && hit->second)
                    return hit->second.copy_to(names);
                // A path recorded as having no names fails here without asking the factories and
                // parsers again.
                if (pathNoNameSet_.count(key))
                    return E_FAIL;
            }
        }

        const ComPtr<IGPDataType> type = typeOf();
        // A type that takes only files or only folders restricts the search to the file and raster
        // store stage. Such a search may read the caches but does not write them: the key is made
        // from the path alone, so its narrower result would answer later searches of other types.
        bool fileOnly = false, folderOnly = false;
        GeoprocessingUtil::IsDEFileTypeOnly(type.get(), fileOnly, folderOnly);
        const bool restricted = fileOnly || folderOnly;

        ComPtr<IArray> list;
        HRESULT status = S_OK;
        // Set when the factories failed or gave a list without claiming the path; the later stages
        // are then skipped, but the result is still recorded at the end.
        bool toEnd = false;
        if (!restricted) {
            if (!IsParserExtension(resolved)) {
                bool handled = false;
                status = GetNamesThroughFactories(resolved, handled, list.put());
                if (handled) {
                    // Once the factories claim the path their answer is final. A missing list is
                    // recorded as no names, while a failure that comes with a list is returned
                    // without being recorded.
                    if (!list) {
                        CacheNamesUnderKey(key, resolved, nullptr);
                        return E_FAIL;
                    }
                    if (FAILED(status))
                        return status;
                    CacheNamesUnderKey(key, resolved, list.get());
                    return list.copy_to(names);
                }
                toEnd = FAILED(status) || list;
                // A known data path with an extension that the factories did not find is taken as
                // missing, and the parsers are spared. This shortcut needs both caching flags,
                // since its point is to record the miss.
                if (!toEnd && !revertParsing_ && nameCaching_ && noNameCaching_ &&
                    !GPCatalogPath(resolved).GetExtension(true).empty() && IsKnownDataPath(resolved)) {
                    CacheNamesUnderKey(key, resolved, nullptr);
                    return E_FAIL;
                }
            }
            if (!toEnd) {
                ComPtr<IName> parsed;
                if (IArray* parsers = NameParsers()) {
                    BString in(resolved);
                    LONG count = 0;
                    parsers->get_Count(&count);
                    // The loop ends at the first parser that yields a name. One that accepts the
                    // text but fails to parse it is reset and the next is asked.
                    for (LONG index = 0; index < count && !parsed; ++index) {
                        ComPtr<IUnknown> element;
                        parsers->get_Element(index, element.put());
                        const auto parser = element.query<IParseNameString>();
                        // Declared inside the loop so that one parser's acceptance cannot carry
                        // over to the next.
                        VARIANT_BOOL accepted = VARIANT_FALSE;
                        if (!parser || FAILED(parser->CanParse(in.get(), &accepted)) || accepted != VARIANT_TRUE)
                            continue;
                        if (FAILED(parser->Parse(in.get(), parsed.put())))
                            parsed.reset();
                    }
                    // Probing the parsers leaves no error information behind.
                    SetErrorInfo(0, nullptr);
                }
                if (parsed)
                    list = ListOf(parsed.get());
                // S_FALSE means nothing found so far. It still passes SUCCEEDED, which keeps the
                // shapefile stage below open.
                status = list ? S_OK : S_FALSE;
            }
        }

        // For a restricted search this is the first stage. An existing path gets a plain file name
        // object; otherwise the name is made from the raster store's address, not from the path
        // asked for.
        if (!toEnd && !list) {
            if (FileSystemPath(resolved).Exists()) {
                if (const auto name = FileNameOf(resolved))
                    list = ListOf(name.get());
            } else if (const std::wstring store = RasterUtil::GetRasterStoreDataPath(resolved);
                       gridfound::IsDatasetURL(store)) {
                if (const auto name = FileNameOf(store))
                    list = ListOf(name.get());
            } else {
                status = S_FALSE;
            }
        }

        // The last resort opens the containing folder as a shapefile workspace and looks up the
        // path's last part in it.
        if (!toEnd && !list && SUCCEEDED(status)) {
            if (restricted)
                return E_FAIL;
            if (optionC_ != VARIANT_FALSE) {
                const GPCatalogPath catalog(resolved);
                const std::wstring folder = catalog.GetPath(false);
                // Under revertParsing_ a ".gdb" folder is not tried as a shapefile workspace.
                const bool skipped = revertParsing_ && EqualsNoCase(FileSystemPath(folder).GetExtension(), L".gdb");
                if (!folder.empty() && !skipped && FileSystemPath(folder).IsDirectory()) {
                    ComPtr<IWorkspaceFactory> shapefiles;
                    ComPtr<IWorkspace> workspace;
                    if (SUCCEEDED(OxCreateInstance(CLSID_ShapefileWorkspaceFactory, shapefiles)) && shapefiles &&
                        SUCCEEDED(shapefiles->OpenFromFile(BString(folder).get(), 0, workspace.put())) && workspace) {
                        ComPtr<IUnknown> found;
                        if (const auto lookup = workspace.query<IDatasetLookup>();
                            lookup && SUCCEEDED(lookup->FindDatasetName(BString(L"").get(),
                                                                         BString(catalog.GetFile()).get(), kavoDTAny,
                                                                         found.put())) &&
                            found)
                            list = ListOf(found.get());
                    }
                }
            }
        }

        // Reached with or without a list, so a search that found nothing hands over null and the
        // miss can be recorded too.
        if (!restricted)
            CacheNamesUnderKey(key, resolved, list.get());
        // Tested before the status, so a failure without a list is answered as E_FAIL and not with
        // its own code.
        if (!list)
            return E_FAIL;
        if (FAILED(status))
            return status;
        return list.copy_to(names);
    });
}

HRESULT DEUtilities::MatchesWildcardPattern(BSTR pattern, BSTR text, VARIANT_BOOL* matches)
{
    return AnswerWildcardPattern(pattern, text, matches);
}

// Picks one name from the path's list. A single entry is taken whatever its kind, provided it is
// an IName; among several, the first that answers one of the two wanted interfaces is taken.
HRESULT DEUtilities::GetWorkspaceName(BSTR path, IName** name)
{
    RETURN_HR_IF(E_INVALIDARG, !name);
    *name = nullptr;
    return Boundary([&]() -> HRESULT {
        const std::wstring_view text = BstrView(path);
        RETURN_HR_IF(E_FAIL, text.empty());
        const std::wstring folder = NormalizeCatalogPath(text);
        RETURN_HR_IF(E_FAIL, folder.empty());
        // The container's type matters only to a search the caches do not
        // answer, so it is made only then.
        const auto containerType = [&] {
            // The call in the condition also fills type. The type is kept only when the path is
            // its own container, compared without regard to case; for a path inside a container it
            // would describe the wrong object, so it is dropped.
            ComPtr<IGPDataType> type;
            if (!revertParsing_ && !EqualsNoCase(GetContainerPathAndType(text, type.put()), folder))
                type.reset();
            return type;
        };
        ComPtr<IArray> list;
        const HRESULT status = GetNamesFromPathOfType(folder, containerType, list.put());
        RETURN_IF_FAILED(status);
        LONG count = 0;
        list->get_Count(&count);
        ComPtr<IName> found;
        for (LONG index = 0; index < count && !found; ++index) {
            ComPtr<IUnknown> element;
            list->get_Element(index, element.put());
            if (count == 1 || Answers(element.get(), IID_PreferredNameKind) || Answers(element.get(), IWorkspaceName::iid))
                found = element.query<IName>();
        }
        // *name is set only past this check, so it stays null on each failure.
        RETURN_HR_IF(E_FAIL, !found || status == S_FALSE);
        *name = found.detach();
        return S_OK;
    });
}

// Returns the first name, in list order, that the type accepts. Finding none is not an error: the
// result is S_OK with a null *name, which callers must test. The second parameter is not used.
HRESULT DEUtilities::GetNameFromPathForType(BSTR path, IUnknown*, IGPDataType* type, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        ComPtr<IArray> list;
        // The status is not looked at; a failed search leaves no list, and the count stays 0.
        GetNamesFromPathText(BstrView(path), list.put());
        LONG count = 0;
        if (list)
            list->get_Count(&count);
        for (LONG index = 0; index < count; ++index) {
            ComPtr<IUnknown> element;
            list->get_Element(index, element.put());
            auto member = element.query<IName>();
            VARIANT_BOOL accepted = VARIANT_FALSE;
            if (!member && !type)
                break; // accepted, but no name to answer
            if (!member || FAILED(DataTypeAcceptsName(member.get(), type, &accepted)) || accepted != VARIANT_TRUE)
                continue;
            // An accepted server connection must also open; if it does not, the search moves on to
            // the next name.
            if (Answers(member.get(), IID_RudServerConnectionName)) {
                ComPtr<IUnknown> opened;
                if (FAILED(member->Open(opened.put())) || !opened)
                    continue;
            }
            *name = member.detach();
            break;
        }
        return S_OK;
    });
}

} // namespace kavo
