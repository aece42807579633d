// Datasets behind paths into documents: a layer of a layer file (also of
// the older form), a layer file's first layer, a layer of a project's map.
// The document's definitions go into the utilities object's application
// repository, and the live member of the named one is the dataset; each
// path text is remembered with the member's definition path.
#include "dataelements/CatalogPaths.h"
#include "dataelements/DEUtilities.h"

#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/LayerDocument.h"
#include "docmodel/ProjectRepository.h"
#include "elemfound/GPCatalogPath.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IFIDSet.h"
#include "storefound/ITable.h"
#include "veltraxis/IGPUtilitiesExtra.h"
#include "viewfound/LayerUtil.h"
#include "viewfound/MapEngine.h"

#include <cwctype>
#include <functional>

namespace kavo {

namespace {

// Definitions read from layer documents get their new paths under this map name, in
// LoadLayerDocument. ConvertLayerToMapMember passes an empty map name instead.
constexpr wchar_t kInternalMapName[] = L"internal_map";
// The version the older layers are converted for.
constexpr LONG kConversionVersion = 370;
constexpr LONG kConversionContextKind = 4;

// Names and paths compare without regard to case; an empty text matches
// nothing.
bool SameText(std::wstring_view a, std::wstring_view b) { return !a.empty() && EqualsNoCase(a, b); }

// A path with no extension gives false whatever extension is asked for. The test looks at the end
// of the whole path, so a path that goes on into a document fails it even though the document's
// extension occurs inside.
bool HasExtension(std::wstring_view path, std::wstring_view extension)
{
    const std::wstring found = FileSystemPath(path).GetExtension();
    return !found.empty() && EqualsNoCase(found, extension);
}

// An object without the definition interface and a failed call both give an empty text. SameText
// never matches an empty text, so callers can compare the result without checking it first.
std::wstring UriOf(IUnknown* object)
{
    auto named = QueryAs<ICIMDefinition>(object);
    BString text;
    if (named && SUCCEEDED(named->get_URI(text.put())))
        return std::wstring(text.view());
    return {};
}

std::wstring NameOf(IUnknown* object)
{
    auto named = QueryAs<ICIMDefinition>(object);
    BString text;
    if (named && SUCCEEDED(named->get_Name(text.put())))
        return std::wstring(text.view());
    return {};
}

void PutUri(IUnknown* object, std::wstring_view path)
{
    if (auto named = QueryAs<ICIMDefinition>(object)) {
        BString text(path);
        (void)named->put_URI(text.get());
    }
}

// The text of a new GUID, braces and all.
std::wstring NewGuidText()
{
    // Zeroed first because the result of CoCreateGuid is ignored: on failure the text is that of
    // the zero GUID, not of stray memory. The text with braces takes 38 characters and its
    // terminator one more, so the buffer of 40 holds it.
    GUID guid{};
    (void)CoCreateGuid(&guid);
    wchar_t buffer[40] = {};
    (void)StringFromGUID2(guid, buffer, 40);
    return buffer;
}

// A null array or a failed count gives an empty list. An element that cannot be read is left out,
// so positions in the result need not match positions in the array.
std::vector<std::wstring> TextsOf(IStringArray* array)
{
    std::vector<std::wstring> texts;
    LONG count = 0;
    if (!array || FAILED(array->get_Count(&count)))
        return texts;
    for (LONG i = 0; i < count; ++i) {
        BString text;
        if (SUCCEEDED(array->get_Element(i, text.put())))
            texts.emplace_back(text.view());
    }
    return texts;
}

ComPtr<IStringArray> NewStringList()
{
    ComPtr<IUnknown> made;
    if (FAILED(OxCreateInstance(CLSID_StringArrayObject, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())))
        return {};
    return QueryAs<IStringArray>(made.get());
}

// The two lists run in parallel: newPaths[i] takes the place of oldPaths[i], so newPaths must be
// at least as long. A null definition is allowed and makes the call do nothing, which lets callers
// pass a layer or table that was not found.
void Replace(IUnknown* definition, const std::vector<std::wstring>& oldPaths, const std::vector<std::wstring>& newPaths)
{
    for (std::size_t i = 0; definition && i < oldPaths.size(); ++i) {
        BString from(oldPaths[i]);
        BString to(newPaths[i]);
        (void)LayerUtil::ReplaceSublayerAndSubtablePath(definition, from.get(), to.get());
    }
}

// A linear search without regard to case. An empty path is never contained, so a definition whose
// URI could not be read is not taken for a top one in LoadLayerDocument.
bool Contains(const std::vector<std::wstring>& paths, std::wstring_view path)
{
    for (const std::wstring& each : paths)
        if (SameText(each, path))
            return true;
    return false;
}

// The definition behind a live layer or standalone table.
ComPtr<ICIMDefinition> DefinitionOfMember(IUnknown* member)
{
    ComPtr<ICIMDefinition> definition;
    (void)GetMapMemberDefinition(member, definition.put());
    return definition;
}

} // namespace

// Asks the utilities object for its repository on each call but repeats the ICIMRepository query
// only when another object comes back. A null return means there is no usable repository. The
// second interface is queried anew whenever it is asked for and may come out null even when the
// first is there, so callers test it separately.
ComPtr<ICIMRepository> DEUtilities::AppRepository(ComPtr<ICIMRepository2>* second)
{
    IGPUtilitiesImpl* link = UtilitiesLink();
    ComPtr<IUnknown> made;
    if (!link || FAILED(link->get_AppRepository(made.put())) || !made)
        return {};
    if (second)
        *second = QueryAs<ICIMRepository2>(made.get());
    // The same repository as last time needs no new query.
    if (made.get() != appRepositoryIdentity_.get()) {
        // The identity is kept with its reference, not as a bare address. While it is held, no
        // other object can take that address and pass for the same repository in the comparison
        // above.
        appRepository_ = QueryAs<ICIMRepository>(made.get());
        appRepositoryIdentity_ = std::move(made);
    }
    return appRepository_;
}

// Hands a definition to the utilities object as pending and internal. Without the extra interface
// nothing happens, and a failure is ignored, so opening a dataset does not depend on it.
void DEUtilities::AddTemporaryDefinition(IUnknown* definition)
{
    if (auto extra = QueryAs<IGPUtilitiesExtra>(UtilitiesLink()))
        (void)extra->AddPendingInternalDefinition(definition);
}

// Chooses the opener from the text alone. With optionD_ set everything goes to
// OpenDatasetInLayerFile. Otherwise a blank text gives S_FALSE, a remembered one is answered from
// the cache, and a text that goes on behind a layer file, such as C:\a.lyrx\Roads, goes to
// OpenDatasetInLayerFile, while C:\a.lyrx goes to OpenDatasetOfDocument.
HRESULT DEUtilities::OpenDatasetFromPath(BSTR path, IDataset** dataset)
{
    CLEAR_OUT_OR_RETURN(dataset);
    const wchar_t* asGiven = path ? path : L"";
    if (optionD_ != VARIANT_FALSE)
        return OpenDatasetInLayerFile(asGiven, dataset);
    return Boundary([&]() -> HRESULT {
        const std::wstring_view text = BstrView(path);
        const auto blank = [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; };
        std::size_t first = 0;
        std::size_t end = text.size();
        while (first < end && blank(text[first]))
            ++first;
        while (end > first && blank(text[end - 1]))
            --end;
        if (first == end)
            return S_FALSE;
        // Both openers answer a remembered text at once, before anything
        // else; a text without "/" is its own key.
        if (text.find(L'/') == std::wstring_view::npos && FindCachedLayerFileMember(text, dataset))
            return S_OK;
        const std::wstring key = Backslashed(text);
        if (key != text && FindCachedLayerFileMember(key, dataset))
            return S_OK;
        // The trimmed text serves only this choice; both openers get the path as it was given,
        // blanks included. The bounds were measured on the text before Backslashed, so they hold
        // only as long as that conversion keeps the length.
        const std::wstring_view trimmed = std::wstring_view(key).substr(first, end - first);
        if (FindNoCase(trimmed, L".lyrx\\") != std::wstring::npos || FindNoCase(trimmed, L".lyr\\") != std::wstring::npos)
            return OpenDatasetInLayerFile(asGiven, dataset);
        return OpenDatasetOfDocument(asGiven, dataset);
    });
}

// Looks up the definition path kept for this text and asks the application repository for the
// object, so the cache holds no dataset itself. A path the repository does not resolve counts as a
// miss but stays remembered; an object that is no dataset is forgotten in both tables.
bool DEUtilities::FindCachedLayerFileMember(std::wstring_view path, IDataset** dataset)
{
    if (!dataset)
        return false;
    // This points into the table's own entry, so it must not be used after the Remove calls below.
    const BString* stored = layerFileMemberCache_.Find(path);
    if (!stored)
        return false;
    ComPtr<ICIMRepository> repository = AppRepository(nullptr);
    if (!repository)
        return false;
    ComPtr<IUnknown> object;
    if (FAILED(repository->GetDefinition(stored->get(), object.put())) || !object)
        return false;
    if (SUCCEEDED(object->QueryInterface(IDataset::iid, reinterpret_cast<void**>(dataset))) && *dataset)
        return true;
    // What the path named is no dataset any more: it is opened again.
    *dataset = nullptr;
    (void)layerFileMemberCache_.Remove(path);
    (void)pathObjectCache_.Remove(path);
    return false;
}

// Files the member under the backslashed key in two tables, the definition path in one and the
// accompanying object in the other, which is why forgetting a path must clear both. A member
// without a definition is not remembered. The object may be null and is then stored as null;
// otherwise the table keeps a reference to it.
void DEUtilities::RememberLayerFileMember(const std::wstring& path, IUnknown* member, IUnknown* object)
{
    ComPtr<ICIMDefinition> definition = DefinitionOfMember(member);
    if (!definition)
        return;
    BString uri;
    (void)definition->get_URI(uri.put());
    (void)layerFileMemberCache_.Set(path, std::move(uri));
    (void)pathObjectCache_.Set(path, ComPtr<IUnknown>(object));
}

// The common frame of both document openers: it clears the result, answers a remembered key, and
// otherwise calls the opener with the backslashed key and the application repository. The pointers
// passed to the opener are borrowed from locals here and must not be kept beyond the call. The
// second one may be null.
HRESULT DEUtilities::OpenDocumentPath(const wchar_t* path, IDataset** dataset, const DocumentOpener& open)
{
    CLEAR_OUT_OR_RETURN(dataset);
    return Boundary([&]() -> HRESULT {
        const std::wstring key = Backslashed(path ? path : L"");
        if (FindCachedLayerFileMember(key, dataset))
            return S_OK;
        ComPtr<ICIMRepository2> second;
        ComPtr<ICIMRepository> repository = AppRepository(&second);
        RETURN_HR_IF(E_FAIL, !repository);
        return open(key, repository.get(), second.get());
    });
}

HRESULT DEUtilities::OpenDatasetInLayerFile(const wchar_t* path, IDataset** dataset)
{
    return OpenDocumentPath(path, dataset, [&](const std::wstring& key, ICIMRepository* repository,
                                               ICIMRepository2* second) -> HRESULT {
        // The project extension is looked for first and anywhere in the key. S_FALSE from the
        // search means not found there, and the key is then tried as a layer file; any other
        // result, failures included, is final.
        if (FindNoCase(key, kProjectFileExtension) != std::wstring::npos) {
            const HRESULT searched = SearchProjectByParts(key, dataset);
            if (searched != S_FALSE)
                return searched;
        }
        if (FindNoCase(key, kLayerDocumentExtension) == std::wstring::npos)
            return OpenOlderLayerFile(path, key, dataset);
        // OpenLayerFileMember cuts the key at the layer document extension without checking that
        // it occurs, so it may be called only after the test above.
        return OpenLayerFileMember(key, repository, second, dataset);
    });
}

// Takes the key apart from its end: the last part is the layer's name, the one before it the
// map's, and the rest must be the project file. For a path like project\Map\Group\Roads the rest
// is project\Map, which lacks the extension, and the result is E_FAIL. Layers in groups are
// reached through SearchProjectByNamePath instead.
HRESULT DEUtilities::SearchProjectByParts(const std::wstring& key, IDataset** dataset)
{
    const GPCatalogPath whole(key);
    const std::wstring memberName = whole.GetFile();
    const GPCatalogPath parent(whole.GetPath(false));
    const std::wstring mapName = parent.GetFile();
    const std::wstring project = parent.GetPath(false);
    RETURN_HR_IF(E_FAIL, !HasExtension(project, kProjectFileExtension));
    if (!FileSystemPath(project).Exists())
        return S_FALSE;
    ComPtr<ICIMProjectRepository> loader;
    ComPtr<IUnknown> made;
    RETURN_HR_IF(S_FALSE, FAILED(OxCreateInstance(CLSID_CIMRepository, nullptr, CLSCTX_ALL, IUnknown::iid,
                                                  made.put_void())) ||
                              !(loader = QueryAs<ICIMProjectRepository>(made.get())));
    BString projectText(project);
    RETURN_IF_FAILED(loader->OpenProject(projectText.get(), 0));
    auto opened = QueryAs<ICIMRepository>(loader.get());
    RETURN_HR_IF(S_FALSE, !opened);
    ComPtr<IEnumCIMObject> maps;
    if (FAILED(opened->GetDefinitionsOfKind(kCIMItemKindMap, maps.put())) || !maps)
        return S_FALSE;
    (void)maps->Reset();
    ComPtr<IUnknown> map;
    // Maps are taken in the repository's order, and the first layer with the right name in a map
    // with the right name wins. Members of that name that are not layers are passed over, and if a
    // map yields nothing the search goes on to the next one of the same name.
    while (maps->Next(map.put()) == S_OK && map) {
        auto contents = QueryAs<ICIMMapContents>(map.get());
        ComPtr<IStringArray> members;
        if (!SameText(NameOf(map.get()), mapName) || !contents || FAILED(contents->get_MemberURIs(members.put())) ||
            !members)
            continue;
        for (const std::wstring& uri : TextsOf(members.get())) {
            BString text(uri);
            ComPtr<IUnknown> member;
            if (FAILED(opened->GetDefinition(text.get(), member.put())) || !member ||
                !SameText(NameOf(member.get()), memberName) || !QueryAs<IMELayer>(member.get()))
                continue;
            return HandOutProjectLayer(opened.get(), member.get(), UriOf(map.get()), key, dataset);
        }
    }
    return S_FALSE;
}

// Last step of both project searches. The dataset must be obtained first because the selection is
// read from it. A failed selection leaves a null one, which is still passed on, and the layer is
// handed out all the same. The result is that of the dataset query.
HRESULT DEUtilities::HandOutProjectLayer(ICIMRepository* project, IUnknown* member, const std::wstring& mapPath,
                                         const std::wstring& key, IDataset** dataset)
{
    const HRESULT hr = member->QueryInterface(IDataset::iid, reinterpret_cast<void**>(dataset));
    if (FAILED(hr))
        return hr;
    BString mapText(mapPath);
    ComPtr<IFIDSet> selection;
    (void)GetFIDSetFromDataset(project, mapText.get(), *dataset, selection.put());
    if (IGPUtilitiesImpl* link = UtilitiesLink())
        (void)link->RegisterMapMember(member, selection.get());
    // The selection is kept beside the path in pathObjectCache_. A later look-up resolves the
    // remembered path in the application repository, not in the project repository the member came
    // from.
    RememberLayerFileMember(key, member, selection.get());
    return hr;
}

// The reader gets the path exactly as given, while the backslashed key is used only for
// remembering. The layer read is then turned into a map member by ConvertLayerToMapMember.
HRESULT DEUtilities::OpenOlderLayerFile(const wchar_t* path, const std::wstring& key, IDataset** dataset)
{
    ComPtr<IUnknown> made;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_LayerFileReader, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void()));
    auto reader = QueryAs<ILayerFileReader>(made.get());
    RETURN_HR_IF(E_FAIL, !reader);
    BString text(path ? path : L"");
    RETURN_IF_FAILED(reader->Open(text.get()));
    ComPtr<IUnknown> layer;
    RETURN_IF_FAILED(reader->get_Layer(layer.put()));
    RETURN_HR_IF(E_FAIL, !layer);
    const HRESULT hr = ConvertLayerToMapMember(layer.get(), dataset);
    RETURN_IF_FAILED(hr);
    // Conversion can succeed without a dataset, when the live member does not offer that
    // interface. Nothing is remembered then, and the caller gets the success code with a null
    // dataset.
    if (*dataset)
        RememberLayerFileMember(key, *dataset, nullptr);
    return hr;
}

// Loads all of the document's top definitions into the repository, lists every name path below
// them, and looks for the part of the key behind the file in that list. Without such a part the
// first top definition is the one wanted.
HRESULT DEUtilities::OpenLayerFileMember(const std::wstring& key, ICIMRepository* repository, ICIMRepository2* second,
                                         IDataset** dataset)
{
    // For C:\a.lyrx\Roads and the extension .lyrx, the match is at 4 and the end at 9, so the file
    // is C:\a.lyrx and the inner part starts at 10, behind the separator. A key that stops at the
    // extension or at the separator after it has an empty inner part.
    const std::size_t end = FindNoCase(key, kLayerDocumentExtension) + kLayerDocumentExtension.size();
    const std::wstring file = key.substr(0, end);
    const std::wstring inner = end + 1 < key.size() ? key.substr(end + 1) : std::wstring();
    RETURN_HR_IF(E_FAIL, !HasExtension(file, kLayerDocumentExtension));
    std::vector<std::wstring> tops;
    RETURN_IF_FAILED(LoadLayerDocument(LoadVariant::Member, file, key, repository, second, tops, dataset));

    std::vector<std::wstring> names, paths;
    ComPtr<IUnknown> first;
    for (const std::wstring& top : tops) {
        BString text(top);
        ComPtr<IUnknown> definition;
        if (FAILED(repository->GetDefinitionSet(text.get(), definition.put())) || !definition)
            continue;
        if (!first)
            first = definition;
        CollectDefinitionNamePaths(repository, definition.get(), L"", names, paths);
    }

    const auto memberAt = [&](const std::wstring& path) {
        BString text(path);
        ComPtr<IUnknown> definition, member;
        if (SUCCEEDED(repository->GetDefinitionSet(text.get(), definition.put())) && definition)
            (void)repository->GetMapMember(definition.get(), member.put());
        return member;
    };
    ComPtr<IUnknown> found;
    if (inner.empty() && first)
        (void)repository->GetMapMember(first.get(), found.put());
    if (!found) {
        // Allows the name of the enclosing top group to be left out: if the first top definition
        // is the group Base, the inner path Roads is also tried as Base\Roads.
        const std::wstring groupPrefix = first && QueryAs<ICIMGroupLayerDefinition>(first.get())
                                             ? NameOf(first.get()) + L"\\" + inner
                                             : std::wstring();
        // The tests run from strict to loose, each over the whole list, so an exact match late in
        // the list beats a loose one early in it. With Base, Base\Roads and Base\Old\Rail, the
        // path Base\Roads meets the first test, Roads the second with Base put in front, and Rail
        // only the third, which compares the last part.
        const std::function<bool(const std::wstring&)> tests[] = {
            [&](const std::wstring& name) { return SameText(name, inner); },
            [&](const std::wstring& name) { return SameText(name, groupPrefix); },
            [&](const std::wstring& name) {
                const std::size_t last = name.rfind(L'\\');
                return last != std::wstring::npos && SameText(name.substr(last + 1), inner);
            },
        };
        for (const auto& test : tests) {
            // A name that matches but yields no live member does not end the search; the next
            // match is tried, and after the list the next test.
            for (std::size_t i = 0; !found && i < names.size(); ++i)
                if (test(names[i]))
                    found = memberAt(paths[i]);
            if (found)
                break;
        }
    }
    RETURN_HR_IF(E_FAIL, !found);
    RememberLayerFileMember(key, found.get(), nullptr);
    return found->QueryInterface(IDataset::iid, reinterpret_cast<void**>(dataset));
}

// Moves a layer document's definitions into the repository under new paths: inner ones first, then
// the references to them, then the top ones. The Member variant adds every top definition it
// finds, reports the new paths in newTopPaths and leaves the dataset to the caller. The Document
// variant hands out the first top definition that yields a live member, leaves newTopPaths alone,
// and gives E_FAIL when there is none.
HRESULT DEUtilities::LoadLayerDocument(LoadVariant variant, const std::wstring& file, const std::wstring& key,
                                       ICIMRepository* repository, ICIMRepository2* second,
                                       std::vector<std::wstring>& newTopPaths, IDataset** dataset)
{
    BString fileText(file);
    ComPtr<ICIMLayerDocument> document;
    RETURN_IF_FAILED(Tavrin::ReadLayerFile(repository, fileText.get(), nullptr, document.put()));
    RETURN_HR_IF(E_FAIL, !document);

    ComPtr<IStringArray> layers, tables;
    (void)document->get_Layers(layers.put());
    (void)document->get_Tables(tables.put());
    // Top paths are listed layers first, then tables, and this order decides which one counts as
    // the document's first.
    std::vector<std::wstring> tops = TextsOf(layers ? layers.get() : tables.get());
    if (layers && tables)
        for (std::wstring& table : TextsOf(tables.get()))
            tops.push_back(std::move(table));
    ComPtr<IArray> layerDefinitions, tableDefinitions;
    (void)document->get_LayerDefinitions(layerDefinitions.put());
    (void)document->get_TableDefinitions(tableDefinitions.put());
    ComPtr<IEnumCIMDefinition> definitions;
    if (layerDefinitions || tableDefinitions)
        (void)Iterators::ArraysToEnumerator(layerDefinitions.get(), tableDefinitions.get(), definitions.put());
    RETURN_HR_IF(E_FAIL, (!layers && !tables) || !definitions);

    BString mapName(kInternalMapName);
    // Overwrites the definition's URI before a new one is made, so a caller that still needs the
    // old path must read it beforehand. The stored object is received separately from the
    // definition passed in, and later steps work with the stored one.
    const auto addUnderInternalMap = [&](IUnknown* definition, std::wstring& path, ComPtr<IUnknown>& stored) {
        PutUri(definition, L"X");
        BString made;
        (void)repository->MakeDefinitionURI(definition, mapName.get(), made.put());
        path.assign(made.view());
        (void)repository->AddDefinition(definition, made.get(), stored.put());
    };
    const auto touch = [&](const std::wstring& oldPath, const std::wstring& newPath) {
        if (!second)
            return;
        BString from(oldPath);
        BString to(newPath);
        (void)second->TouchDefinitionPath(from.get());
        (void)second->TouchDefinitionPath(to.get());
    };

    // Inner definitions under new paths, and the references to them.
    std::vector<std::wstring> oldPaths, newPaths;
    (void)definitions->Reset();
    ComPtr<IUnknown> definition;
    while (definitions->Next(definition.put()) == S_OK && definition) {
        const std::wstring path = UriOf(definition.get());
        // Top definitions are left for the loop further down, which looks them up by their old
        // paths; moving them here would overwrite those.
        if (Contains(tops, path))
            continue;
        std::wstring added;
        ComPtr<IUnknown> stored;
        addUnderInternalMap(definition.get(), added, stored);
        oldPaths.push_back(path);
        newPaths.push_back(added);
        AddTemporaryDefinition(definition.get());
        AddTemporaryDefinition(stored.get());
    }
    (void)definitions->Reset();
    // A second pass is needed because a definition may refer to one that comes later in the
    // enumeration, whose new path is known only once the first pass is over.
    while (definitions->Next(definition.put()) == S_OK && definition)
        if (QueryAs<ICIMObject>(definition.get()))
            Replace(definition.get(), oldPaths, newPaths);

    for (const std::wstring& top : tops) {
        BString topText(top);
        ComPtr<IUnknown> layer, table;
        (void)LayerUtil::FindLayerDefinition(topText.get(), definitions.get(), layer.put());
        (void)LayerUtil::FindTableDefinition(topText.get(), definitions.get(), table.put());
        if (!layer && !table)
            continue;
        Replace(layer.get(), oldPaths, newPaths);
        if (variant == LoadVariant::Document)
            Replace(table.get(), oldPaths, newPaths);
        // When both look-ups succeed the layer is taken and the table ignored.
        ComPtr<IUnknown> current = layer ? layer : table;
        RETURN_HR_IF(E_FAIL, !QueryAs<ICIMDefinition>(current.get()));
        // With this option the definition is renamed to a fresh GUID text. If the repository
        // already holds something under its path, that is updated, and the object found there
        // afterwards replaces the current one; if none is found, the current one stays in use.
        if (optionA_ != VARIANT_FALSE) {
            BString existing(UriOf(current.get()));
            ComPtr<IUnknown> before;
            (void)repository->GetDefinitionSet(existing.get(), before.put());
            BString guid(NewGuidText());
            if (auto named = QueryAs<ICIMDefinition>(current.get()))
                (void)named->put_Name(guid.get());
            if (before) {
                (void)repository->UpdateDefinition(current.get());
                ComPtr<IUnknown> after;
                (void)repository->GetDefinitionSet(existing.get(), after.put());
                if (after && after.get() != current.get())
                    current = after;
            }
        }
        std::wstring added;
        ComPtr<IUnknown> stored;
        addUnderInternalMap(current.get(), added, stored);
        // This variant goes through all top definitions, since the caller searches below each of
        // them; it needs only their new paths.
        if (variant == LoadVariant::Member) {
            AddTemporaryDefinition(stored.get());
            newTopPaths.push_back(added);
            touch(top, added);
            continue;
        }
        // The binary data must be carried over before the live member is made below. S_FALSE,
        // meaning there was nothing to copy, is no failure and lets the load go on.
        if (stored && QueryAs<ICIMObject>(stored.get()))
            RETURN_IF_FAILED(CopyLayerBinaryReference(repository, document.get(), stored.get()));
        AddTemporaryDefinition(stored.get());
        touch(top, added);
        ComPtr<IUnknown> member;
        // A top definition without a live member is passed over, though it has already been added
        // to the repository.
        if (!stored || FAILED(repository->GetMapMember(stored.get(), member.put())) || !member)
            continue;
        RememberLayerFileMember(key, member.get(), nullptr);
        return member->QueryInterface(IDataset::iid, reinterpret_cast<void**>(dataset));
    }
    return variant == LoadVariant::Member ? S_OK : E_FAIL;
}

// Appends a definition and everything below it, parents before children, with names[i] belonging
// to paths[i]. A group Base holding Roads and a subgroup Old with Rail gives Base, Base\Roads,
// Base\Old and Base\Old\Rail. Both lists grow across calls, so the limit of 4096 names counts all
// top definitions together.
void DEUtilities::CollectDefinitionNamePaths(ICIMRepository* repository, IUnknown* definition,
                                             const std::wstring& prefix, std::vector<std::wstring>& names,
                                             std::vector<std::wstring>& paths)
{
    if (!QueryAs<ICIMDefinition>(definition))
        return;
    const std::wstring name = prefix.empty() ? NameOf(definition) : prefix + L"\\" + NameOf(definition);
    names.push_back(name);
    paths.push_back(UriOf(definition));
    auto group = QueryAs<ICIMGroupLayerDefinition>(definition);
    ComPtr<IStringArray> children;
    if (!group || FAILED(group->get_Layers(children.put())) || !children)
        return;
    // A group's plain layers come before its subgroups; a group that leads
    // back to one above it is not walked again.
    if (names.size() > 4096)
        return;
    // Two passes over the same children: the first takes those that are no groups, the second the
    // groups. The caller takes the first match, so a layer directly in a group is found before one
    // of the same last name in a subgroup. The comparison with the definition itself catches a
    // group that lists itself; a longer loop ends at the limit above, past which groups are listed
    // but not entered.
    for (const bool groups : {false, true}) {
        for (const std::wstring& path : TextsOf(children.get())) {
            BString text(path);
            ComPtr<IUnknown> child;
            if (FAILED(repository->GetDefinitionSet(text.get(), child.put())) || !child ||
                (QueryAs<ICIMGroupLayerDefinition>(child.get()) != nullptr) != groups || child.get() == definition)
                continue;
            CollectDefinitionNamePaths(repository, child.get(), name, names, paths);
        }
    }
}

// Collects the definition paths of all members, over all maps of the project, whose name path
// equals memberPath. An empty memberPath succeeds with a null list, which callers must expect.
// mapPath is written only when something matched, and names the first map with a match.
HRESULT DEUtilities::FindProjectMemberPaths(ICIMRepository* project, std::wstring memberPath, std::wstring& mapPath,
                                            IStringArray** paths)
{
    if (!paths)
        return S_OK;
    *paths = nullptr;
    if (!project || memberPath.empty())
        return S_OK;
    ComPtr<IStringArray> found = NewStringList();
    RETURN_HR_IF(E_FAIL, !found);
    memberPath = Backslashed(memberPath);
    ComPtr<IEnumCIMObject> maps;
    if (SUCCEEDED(project->GetObjectsOfKind(kCIMItemKindMap, maps.put())) && maps) {
        (void)maps->Reset();
        ComPtr<IUnknown> map;
        bool mapFound = false;
        while (maps->Next(map.put()) == S_OK && map) {
            CollectMatchingMemberPaths(map.get(), L"", memberPath, found.get());
            LONG count = 0;
            (void)found->get_Count(&count);
            // The count covers all maps so far and stays above zero after the first match, so the
            // flag is what keeps later maps from replacing mapPath.
            if (!mapFound && count > 0) {
                mapFound = true;
                ComPtr<ICIMDefinition> definition;
                if (auto live = QueryAs<IMEMap>(map.get()); live && SUCCEEDED(live->get_Definition(definition.put())))
                    mapPath = UriOf(definition.get());
            }
        }
    }
    return QueryTo<IStringArray>(found, paths);
}

// Walks the live members from a map downwards, building each name path from its own name behind
// its parent's. For the target Map\Base\Roads the paths compared are Map, then Map\Base, then
// Map\Base\Roads. The walk does not stop at a match, so members with equal name paths are all
// added. An object that is no dataset ends its branch.
void DEUtilities::CollectMatchingMemberPaths(IUnknown* member, const std::wstring& prefix, const std::wstring& target,
                                             IStringArray* paths)
{
    auto dataset = QueryAs<IDataset>(member);
    if (!member || !paths || !dataset)
        return;
    BString own;
    (void)dataset->get_Name(own.put());
    const std::wstring name = prefix.empty() ? std::wstring(own.view()) : prefix + L"\\" + std::wstring(own.view());
    if (SameText(name, target)) {
        ComPtr<ICIMDefinition> definition;
        // The map itself can match, when the target is just its name, and its definition comes
        // from its own interface rather than through DefinitionOfMember.
        if (auto map = QueryAs<IMEMap>(member))
            (void)map->get_Definition(definition.put());
        else
            definition = DefinitionOfMember(member);
        BString uri(UriOf(definition.get()));
        (void)paths->Add(uri.get());
    }
    if (auto layers = QueryAs<IMELayerContainer>(member)) {
        LONG count = 0;
        (void)layers->get_LayerCount(&count);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> child;
            if (SUCCEEDED(layers->get_Layer(i, child.put())))
                CollectMatchingMemberPaths(child.get(), name, target, paths);
        }
    }
    if (auto tables = QueryAs<IMEStandaloneTableContainer>(member)) {
        LONG count = 0;
        (void)tables->get_StandaloneTableCount(&count);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> child;
            if (SUCCEEDED(tables->get_StandaloneTable(i, child.put())))
                CollectMatchingMemberPaths(child.get(), name, target, paths);
        }
    }
}

// Carries over the binary data that a layer's source names, from the document to the repository.
// The name is matched with the URIs of the document's binary references, and the source then gets
// the name under which the repository stored the data. S_FALSE means that the layer names no such
// data or that the document cannot supply it.
HRESULT DEUtilities::CopyLayerBinaryReference(ICIMRepository* repository, ICIMLayerDocument* document,
                                              IUnknown* layer)
{
    if (!repository || !document || !layer)
        return S_FALSE;
    auto sourced = QueryAs<ICIMSourcedDefinition>(layer);
    ComPtr<ICIMDataSource> source;
    BString name;
    if (!sourced || FAILED(sourced->get_DataSource(source.put())) || !source ||
        FAILED(source->get_BinaryReferenceName(name.put())) || name.empty())
        return S_FALSE;
    ComPtr<IArray> references;
    if (FAILED(document->get_BinaryReferences(references.put())) || !references)
        return S_FALSE;
    LONG count = 0;
    (void)references->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        auto reference = SUCCEEDED(references->get_Element(i, element.put())) ? QueryAs<ICIMBinaryReference>(element.get())
                                                                              : ComPtr<ICIMBinaryReference>();
        BString uri;
        if (!reference || FAILED(reference->get_URI(uri.put())) || !SameText(uri.view(), name.view()))
            continue;
        ComPtr<IUnknown> data;
        // The first reference with the right URI decides: if its data cannot be had, later ones
        // are not tried.
        if (FAILED(reference->get_Data(data.put())) || !data)
            return S_FALSE;
        BString stored;
        if (auto second = QueryAs<ICIMRepository2>(repository))
            (void)second->AddBinaryReference(QueryAs<ICIMBinaryData>(data.get()).get(), name.get(), stored.put());
        RETURN_IF_FAILED(source->put_BinaryReferenceName(stored.get()));
        (void)repository->UpdateDefinition(layer);
        return S_OK;
    }
    return S_FALSE;
}

// Turns a layer or standalone table of the older form into a definition, adds it to the
// application repository and hands out its live member. The steps resemble LoadLayerDocument, but
// the further definitions come from the conversion context instead of a document.
HRESULT DEUtilities::ConvertLayerToMapMember(IUnknown* object, IDataset** member)
{
    RETURN_HR_IF(E_POINTER, !object || !member);
    *member = nullptr;
    return Boundary([&]() -> HRESULT {
        ComPtr<ICIMRepository2> second;
        ComPtr<ICIMRepository> repository = AppRepository(&second);
        RETURN_HR_IF(E_FAIL, !repository);
        auto layer = QueryAs<ILegacyLayer>(object);
        auto table = QueryAs<ILegacyStandaloneTable>(object);
        RETURN_HR_IF(E_FAIL, !layer && !table);

        ComPtr<IUnknown> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_LayerConverter, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void()));
        auto converter = QueryAs<ILayerConverter>(made.get());
        RETURN_HR_IF(E_FAIL, !converter);
        ComPtr<IUnknown> contextObject;
        (void)converter->GetContext(kConversionContextKind, contextObject.put());
        auto context = QueryAs<ILayerConversionContext>(contextObject.get());
        RETURN_HR_IF(E_FAIL, !context);
        (void)context->put_Option(VARIANT_FALSE);

        ComPtr<IUnknown> converted;
        BString noMap(L"");
        // The two interface pointers have no common type for the conditional, hence the casts to
        // IUnknown. An object that offers both interfaces is converted as a layer.
        IUnknown* source = layer ? static_cast<IUnknown*>(layer.get()) : static_cast<IUnknown*>(table.get());
        RETURN_IF_FAILED(
            converter->ConvertToDefinition(source, repository.get(), noMap.get(), kConversionVersion, converted.put()));
        // A conversion result that is no definition becomes null here and leads to E_FAIL at the
        // check further down.
        ComPtr<IUnknown> definition = QueryAs<ICIMDefinition>(converted.get()) ? converted : ComPtr<IUnknown>();
        ComPtr<IUnknown> layerDefinition = layer && definition && QueryAs<ICIMObject>(definition.get())
                                               ? definition
                                               : ComPtr<IUnknown>();
        if (definition && optionA_ != VARIANT_FALSE) {
            BString path(UriOf(definition.get()));
            ComPtr<IUnknown> existing;
            (void)repository->GetDefinitionSet(path.get(), existing.put());
            BString guid(NewGuidText());
            (void)QueryAs<ICIMDefinition>(definition.get())->put_Name(guid.get());
            if (existing) {
                (void)repository->UpdateDefinition(definition.get());
                ComPtr<IUnknown> stored;
                (void)repository->GetDefinitionSet(path.get(), stored.put());
                // Work goes on with the object the repository holds after the update. Unlike in
                // LoadLayerDocument, the earlier one is not kept if that object is missing or is
                // no definition; the call then fails.
                definition = QueryAs<ICIMDefinition>(stored.get()) ? stored : ComPtr<IUnknown>();
                // Must follow the change of definition, because the references are replaced in
                // layerDefinition while definition is what gets added.
                layerDefinition = layer && definition && QueryAs<ICIMObject>(definition.get()) ? definition
                                                                                              : ComPtr<IUnknown>();
            }
        }
        ComPtr<IArray> further;
        (void)context->get_AdditionalDefinitions(further.put());
        RETURN_HR_IF(E_FAIL, !definition);

        // The further definitions are added first and their old and new paths collected, so that
        // the layer's references already point to the new paths when the layer itself is added
        // below. Tables skip this step.
        if (layer && further) {
            std::vector<std::wstring> oldPaths, newPaths;
            LONG count = 0;
            (void)further->get_Count(&count);
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> child;
                if (FAILED(further->get_Element(i, child.put())) || !child)
                    continue;
                oldPaths.push_back(UriOf(child.get()));
                BString path;
                (void)repository->MakeDefinitionURI(child.get(), noMap.get(), path.put());
                newPaths.emplace_back(path.view());
                ComPtr<IUnknown> stored;
                (void)repository->AddDefinition(child.get(), path.get(), stored.put());
                AddTemporaryDefinition(child.get());
                AddTemporaryDefinition(stored.get());
            }
            Replace(layerDefinition.get(), oldPaths, newPaths);
        }

        BString path;
        (void)repository->MakeDefinitionURI(definition.get(), noMap.get(), path.put());
        ComPtr<IUnknown> stored;
        (void)repository->AddDefinition(definition.get(), path.get(), stored.put());
        AddTemporaryDefinition(definition.get());
        AddTemporaryDefinition(stored.get());
        // The second face may be missing: nothing is touched then.
        if (second)
            (void)second->TouchDefinitionPath(path.get());
        ComPtr<IUnknown> live;
        // The result is that of making the live member. A live member that is no dataset therefore
        // gives success with a null result, which callers have to check.
        const HRESULT hr = repository->GetMapMember(stored.get(), live.put());
        if (live)
            (void)live->QueryInterface(IDataset::iid, reinterpret_cast<void**>(member));
        return hr;
    });
}

// Opens a path that is taken as a document as a whole, or as a place inside a project. The project
// search comes first, and S_FALSE from it lets the path be tried as a layer file. The extension is
// tested at the end of the key, and whatever is no layer document goes to the older reader.
HRESULT DEUtilities::OpenDatasetOfDocument(const wchar_t* path, IDataset** dataset)
{
    return OpenDocumentPath(path, dataset, [&](const std::wstring& key, ICIMRepository* repository,
                                               ICIMRepository2* second) -> HRESULT {
        if (key.find(kProjectFileExtension) != std::wstring::npos) {
            const HRESULT searched = SearchProjectByNamePath(key, dataset);
            if (searched != S_FALSE)
                return searched;
        }
        if (!HasExtension(key, kLayerDocumentExtension))
            return OpenOlderLayerFile(path, key, dataset);
        // Needed only to fill the parameter: the Document variant adds nothing to it and sets the
        // dataset itself.
        std::vector<std::wstring> tops;
        return LoadLayerDocument(LoadVariant::Document, key, key, repository, second, tops, dataset);
    });
}

// Splits the key behind the first project extension and skips one separator, so the member path
// may run through groups to any depth. When nothing follows the extension the member path is
// empty, no member is found and the result is S_FALSE.
HRESULT DEUtilities::SearchProjectByNamePath(const std::wstring& key, IDataset** dataset)
{
    const std::size_t at = key.find(kProjectFileExtension);
    const std::wstring project = key.substr(0, at + kProjectFileExtension.size());
    const std::wstring memberPath =
        at + kProjectFileExtension.size() + 1 < key.size() ? key.substr(at + kProjectFileExtension.size() + 1) : L"";
    RETURN_HR_IF(E_FAIL, !HasExtension(project, kProjectFileExtension));
    if (!FileSystemPath(project).Exists())
        return S_FALSE;
    return OpenProjectLayer(project, memberPath, key, dataset);
}

// Opens the project in a repository of its own and hands out the first matching member that is a
// layer. A failure to create the repository object is returned as it is, whereas
// SearchProjectByParts answers S_FALSE for it.
HRESULT DEUtilities::OpenProjectLayer(const std::wstring& project, const std::wstring& memberPath,
                                      const std::wstring& key, IDataset** dataset)
{
    ComPtr<IUnknown> made;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_CIMRepository, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void()));
    auto loader = QueryAs<ICIMProjectRepository>(made.get());
    RETURN_HR_IF(E_FAIL, !loader);
    BString projectText(project);
    RETURN_IF_FAILED(loader->OpenProject(projectText.get(), 0));
    auto opened = QueryAs<ICIMRepository>(loader.get());
    if (!opened)
        return S_FALSE;
    std::wstring mapPath;
    ComPtr<IStringArray> paths;
    RETURN_IF_FAILED(FindProjectMemberPaths(opened.get(), memberPath, mapPath, paths.put()));
    // The list can hold tables or the map itself, since the search matches by name path alone; the
    // layer test drops them. A null list gives no turns, and the result is S_FALSE.
    for (const std::wstring& path : TextsOf(paths.get())) {
        BString text(path);
        ComPtr<IUnknown> member;
        if (FAILED(opened->GetDefinition(text.get(), member.put())) || !member || !QueryAs<IMELayer>(member.get()))
            continue;
        return HandOutProjectLayer(opened.get(), member.get(), mapPath, key, dataset);
    }
    return S_FALSE;
}

} // namespace kavo
