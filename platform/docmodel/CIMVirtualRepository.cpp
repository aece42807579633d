// The document model's in-memory repository and its map definition as
// platform classes. The repository keeps definitions by document-model path
// (paths compare without regard to case), a project with its path, and the
// live objects that were handed to it for a reference; discarding the
// virtual content drops definitions and live objects alike.
#include "docmodel/CIMRepository.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/enum.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/LayerDocument.h"
#include "oxbase/ArrayObject.h"
#include "docmodel/Repository.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"
#include "oxbase/StringArrayObject.h"

#include <cwctype>
#include <string>
#include <vector>

namespace {

// The path a plain name is stored under.
constexpr std::wstring_view kPathPrefix = L"CIMPATH=";

// Shared by the text setters below; the string is built within kavo::Boundary, and the member is
// replaced only once the new text exists.
HRESULT StoreText(String& member, BSTR text)
{
    return kavo::Boundary([&] {
        member = String::FromBSTR(text);
        return S_OK;
    });
}

// Holds nothing but the path; the repository makes one in its constructor and hands it out from
// GetProject.
class CIMProject final : public platform::PlatformObject<ICIMProject> {
public:
    HRESULT get_Path(BSTR* path) override { return path_.CopyTo(path); }
    HRESULT put_Path(BSTR path) override { return StoreText(path_, path); }
    // A virtual repository's project has no workspace and lists no catalog
    // items.
    HRESULT get_Workspace(BSTR* workspace) override { return CopyToBstr(L"", workspace); }
    HRESULT get_Items(ICIMCatalogItemList** items) override
    {
        // The caller's pointer is cleared before the refusal, so it never sees a stale value
        // beside E_NOTIMPL.
        CLEAR_OUT_OR_RETURN(items);
        return E_NOTIMPL;
    }

private:
    ~CIMProject() override = default;
    String path_;
};

// The repository reaches this class through ICIMDefinition: AddDefinition writes the URI,
// UpdateDefinition and EntryOf read it back. Setting the URI here changes the object only; an
// entry that already holds it keeps its own path.
class CIMMapDefinition final : public platform::PlatformObject<ICIMDefinition, ICIMMapDefinition> {
public:
    HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
    HRESULT put_Name(BSTR name) override { return StoreText(name_, name); }
    HRESULT get_URI(BSTR* path) override { return path_.CopyTo(path); }
    HRESULT put_URI(BSTR path) override { return StoreText(path_, path); }
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override
    {
        // Having no spatial reference is reported as success with a null pointer, so callers must
        // test the pointer and not just the result.
        RETURN_IF_NULL_OUT(spatialReference);
        *spatialReference = nullptr;
        return S_OK;
    }
    HRESULT get_GeoTransformations(IGeoTransformationOperationSet** transformations) override
    {
        CLEAR_OUT_OR_RETURN(transformations);
        return S_OK;
    }

private:
    ~CIMMapDefinition() override = default;
    String name_;
    String path_;
};

// Hands out a copy of a list of objects.
class ObjectEnumerator final : public platform::PlatformObject<IEnumCIMObject> {
public:
    // Takes the list by value and owns it with a reference to each object, so later changes to the
    // repository do not disturb a running enumeration.
    explicit ObjectEnumerator(std::vector<ComPtr<IUnknown>> objects) : objects_(std::move(objects)) {}

    HRESULT Next(IUnknown** object) override
    {
        RETURN_IF_NULL_OUT(object);
        *object = nullptr;
        // At the end the position stays put, so further calls keep answering S_FALSE with null
        // until Reset.
        if (next_ >= objects_.size())
            return S_FALSE;
        return objects_[next_++].copy_to(object);
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }

private:
    ~ObjectEnumerator() override = default;
    std::vector<ComPtr<IUnknown>> objects_;
    std::size_t next_ = 0;
};

// The same walk as ObjectEnumerator, over texts: each call gives the caller a new BSTR, which the
// caller must free.
class PathEnumerator final : public platform::PlatformObject<IEnumBSTR> {
public:
    explicit PathEnumerator(std::vector<String> paths) : paths_(std::move(paths)) {}

    HRESULT Next(BSTR* text) override
    {
        RETURN_IF_NULL_OUT(text);
        *text = nullptr;
        if (next_ >= paths_.size())
            return S_FALSE;
        return paths_[next_++].CopyTo(text);
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }

private:
    ~PathEnumerator() override = default;
    std::vector<String> paths_;
    std::size_t next_ = 0;
};

// A new enumerator over the list that makeList gives.
template <class Enumerator, class Interface, class MakeList>
HRESULT HandOut(MakeList makeList, Interface** out)
{
    // The out pointer is cleared before makeList runs, so a failure while copying the list leaves
    // null behind.
    RETURN_IF_NULL_OUT(out);
    *out = nullptr;
    return kavo::Boundary([&] {
        *out = new Enumerator(makeList());
        return S_OK;
    });
}

// Three stores stand side by side: definitions by path, objects handed in for a reference, and
// binary data by name. Each stored definition is non-null, and its path starts with the prefix and
// is unique without regard to case, because AddDefinition is the only method that adds an entry. A
// lookup that finds nothing answers S_FALSE, which is a success code, so callers must test the out
// value too.
class CIMVirtualRepository final
    : public platform::PlatformObject<ICIMRepository, platform::AnswerAs<IVirtualCIMRepositoryIdentity, ICIMRepository>,
                                      ICIMRepository2> {
public:
    // The project is made once and lives as long as the repository; DiscardVirtualContent does not
    // touch it.
    CIMVirtualRepository() : project_(ComPtr<ICIMProject>::attach(new CIMProject())) {}

    HRESULT GetLayerText(LONG, BSTR* text) override
    {
        // There is no layer text to give: the caller gets an empty string it must free, with
        // S_FALSE, whatever number it passes.
        RETURN_IF_NULL_OUT(text);
        *text = SysAllocString(L"");
        return *text ? S_FALSE : E_OUTOFMEMORY;
    }
    // The live member for a layer, group or table definition; the stored
    // definition for any other.
    HRESULT GetDefinition(BSTR path, IUnknown** definition) override
    {
        RETURN_IF_NULL_OUT(definition);
        *definition = nullptr;
        Entry* entry = Lookup(path);
        RETURN_HR_IF(S_FALSE, !entry);
        // ICIMSourcedDefinition is the mark of a definition that has a live member. Others, such
        // as CIMMapDefinition, go out as stored.
        if (!QueryAs<ICIMSourcedDefinition>(entry->definition.get()))
            return entry->definition.copy_to(definition);
        return kavo::Boundary([&] { return LiveMember(*entry, 0, definition); });
    }
    HRESULT GetDefinitionSet(BSTR path, IUnknown** definition) override { return Find(path, definition); }
    HRESULT GetDefinitionOfPath(BSTR path, IUnknown** definition) override { return Find(path, definition); }
    HRESULT QueryDefinition(BSTR path, REFIID riid, void** object) override
    {
        // Asks the stored definition itself, unlike GetDefinition, which may answer with a live
        // member.
        RETURN_IF_NULL_OUT(object);
        *object = nullptr;
        const Entry* entry = Lookup(path);
        return entry ? entry->definition->QueryInterface(riid, object) : S_FALSE;
    }
    HRESULT RemoveDefinition(BSTR path) override
    {
        // Stopping at the first match is enough, since no two entries have equal paths.
        for (auto it = definitions_.begin(); it != definitions_.end(); ++it) {
            if (kavo::EqualsNoCase(it->path.view(), View(path))) {
                ComPtr<IUnknown> dropped = std::move(it->definition); // released after the erase
                definitions_.erase(it);
                return S_OK;
            }
        }
        return S_FALSE;
    }
    HRESULT HasDefinition(BSTR path, VARIANT_BOOL* has) override
    {
        RETURN_IF_NULL_OUT(has);
        *has = Lookup(path) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT GetDefinitionName(BSTR path, BSTR* name) override
    {
        RETURN_IF_NULL_OUT(name);
        *name = nullptr;
        const Entry* entry = Lookup(path);
        // An unknown path and a definition without ICIMDefinition give the same answer, S_FALSE
        // with a null name.
        auto definition = entry ? QueryAs<ICIMDefinition>(entry->definition.get()) : ComPtr<ICIMDefinition>();
        return definition ? definition->get_Name(name) : S_FALSE;
    }
    HRESULT GetProject(IUnknown** project) override
    {
        RETURN_IF_NULL_OUT(project);
        return QueryTo<IUnknown>(project_.get(), project);
    }
    HRESULT EnumLiveObjects(LONG, IEnumCIMObject** objects) override
    {
        // Lists the objects given to GetReferenceOfObject. The live members cached in the entries
        // are not among them, and the number passed is ignored.
        return HandOut<ObjectEnumerator>([&] { return live_; }, objects);
    }
    HRESULT EnumDefinitionPaths(LONG, IEnumBSTR** paths) override
    {
        return HandOut<PathEnumerator>([&] { return Paths(); }, paths);
    }
    HRESULT GetPathsOfKind(LONG, IEnumBSTR** paths) override
    {
        // The kind is ignored: this gives the same list as EnumDefinitionPaths, in the order the
        // paths were first added.
        return HandOut<PathEnumerator>([&] { return Paths(); }, paths);
    }
    HRESULT GetDefinitionsOfKind(LONG, IEnumCIMObject** definitions) override
    {
        return HandOut<ObjectEnumerator>(
            [&] {
                std::vector<ComPtr<IUnknown>> list;
                for (const Entry& entry : definitions_)
                    list.push_back(entry.definition);
                return list;
            },
            definitions);
    }
    // "CIMPATH=<map>/<name><n>.json" with the first n that no definition
    // holds yet.
    HRESULT MakeDefinitionURI(IUnknown* definition, BSTR mapName, BSTR* path) override
    {
        RETURN_IF_NULL_OUT(path);
        *path = nullptr;
        return kavo::Boundary([&] {
            // With map "Roads" and name "My Layer" the stem becomes "CIMPATH=Roads/My_Layer", and
            // a fresh repository makes "CIMPATH=Roads/My_Layer1.json" of it.
            std::wstring stem(kPathPrefix);
            if (!View(mapName).empty()) {
                stem += View(mapName);
                stem += L'/';
            }
            BString name;
            auto named = QueryAs<ICIMDefinition>(definition);
            if (named && SUCCEEDED(named->get_Name(name.put())))
                for (wchar_t c : name.view())
                    stem += std::iswalnum(static_cast<wint_t>(c)) ? c : L'_';
            // A stem that still ends in the slash or the prefix's equals sign got no name. With
            // neither map nor name the path is "CIMPATH=definition1.json" at first.
            if (stem.back() == L'/' || stem.back() == L'=')
                stem += L"definition";
            std::wstring made;
            // The counter belongs to the repository, not to the stem, and is never set back. Two
            // calls in a row thus give different paths even if nothing was stored in between, and
            // the numbers of one stem may have gaps.
            do
                made = stem + std::to_wstring(++madePaths_) + L".json";
            while (Lookup(made.c_str()));
            return String(made).CopyTo(path);
        });
    }
    HRESULT GetMapMember(IUnknown* definition, IUnknown** member) override
    {
        RETURN_IF_NULL_OUT(member);
        *member = nullptr;
        // The caller may pass the stored object or another one with the same URI; see EntryOf. An
        // unknown definition and one that has no live member both give S_FALSE.
        Entry* entry = EntryOf(definition);
        RETURN_HR_IF(S_FALSE, !entry || !QueryAs<ICIMSourcedDefinition>(entry->definition.get()));
        return kavo::Boundary([&] { return LiveMember(*entry, 0, member); });
    }
    // A text that is no document-model path is a name: the definition is
    // stored under a path made of it, which it is given.
    HRESULT AddDefinition(IUnknown* definition, BSTR pathOrName, IUnknown** stored) override
    {
        // The stored pointer is optional here, unlike the other out pointers of this class.
        if (stored)
            *stored = nullptr;
        RETURN_HR_IF_NULL(E_INVALIDARG, definition);
        return kavo::Boundary([&]() -> HRESULT {
            const String path(PathOf(View(pathOrName)));
            if (auto named = QueryAs<ICIMDefinition>(definition)) {
                // The definition learns its path so that UpdateDefinition and EntryOf can later
                // find the entry by get_URI. A refusal is ignored and the definition is stored all
                // the same.
                BString text(path.c_str());
                (void)named->put_URI(text.get());
            }
            if (Entry* entry = Lookup(path.c_str())) {
                // A path already in use has its definition replaced, not doubled. The entry keeps
                // its place and the spelling it was first stored under; the live member goes
                // because it was made from the old definition.
                entry->definition = ComPtr<IUnknown>(definition);
                entry->live = nullptr;
            }
            else
                definitions_.push_back({path, ComPtr<IUnknown>(definition), nullptr, false});
            // The temporary ComPtr gives the caller a reference of its own beside the one the
            // entry holds.
            return stored ? ComPtr<IUnknown>(definition).copy_to(stored) : S_OK;
        });
    }
    HRESULT UpdateDefinition(IUnknown* definition) override
    {
        auto named = QueryAs<ICIMDefinition>(definition);
        RETURN_HR_IF_NULL(E_INVALIDARG, named.get());
        BString path;
        RETURN_IF_FAILED(named->get_URI(path.put()));
        // The entry is found by the URI the definition itself reports. A path that is not stored
        // yet gives S_FALSE and adds nothing; that is AddDefinition's work.
        Entry* entry = Lookup(path.get());
        RETURN_HR_IF_NULL(S_FALSE, entry);
        entry->definition = ComPtr<IUnknown>(definition);
        entry->live = nullptr;
        return S_OK;
    }
    HRESULT GetDefinitionCount(LONG, LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(definitions_.size());
        return S_OK;
    }
    HRESULT ClearAll() override { return DiscardVirtualContent(); }
    HRESULT DiscardVirtualContent() override
    {
        // Both lists are moved into locals, so the objects are released when the method returns,
        // with the members already empty. An object that calls back while being destroyed then
        // finds no half-cleared list. The binaries, the project and both counters stay.
        std::vector<Entry> definitions = std::move(definitions_);
        std::vector<ComPtr<IUnknown>> live = std::move(live_);
        definitions_.clear();
        live_.clear();
        return S_OK;
    }

    // ICIMRepository2: the live objects are those handed in for a reference.
    // Lets go of the live member at the path: the next request makes it anew.
    HRESULT TouchDefinitionPath(BSTR path) override
    {
        // Only the cached live member goes; the definition stays stored. The change count rises
        // even when no entry has this path.
        if (Entry* entry = Lookup(path))
            entry->live = nullptr;
        ++changes_;
        return S_OK;
    }
    // The data under a new name of the repository's own, "CIMPATH=binary/<n>".
    HRESULT AddBinaryReference(IUnknown* data, BSTR, BSTR* storedName) override
    {
        RETURN_IF_NULL_OUT(storedName);
        *storedName = nullptr;
        RETURN_HR_IF_NULL(E_INVALIDARG, data);
        return kavo::Boundary([&] {
            std::wstring name(kPathPrefix);
            // The names run "CIMPATH=binary/1", "CIMPATH=binary/2" and so on. Counting the list is
            // enough to keep them unique because nothing removes a binary; a method that did would
            // need a counter of its own.
            name += L"binary/" + std::to_wstring(binaries_.size() + 1);
            binaries_.push_back({String(name), ComPtr<IUnknown>(data)});
            return String(name).CopyTo(storedName);
        });
    }
    HRESULT GetBinaryReference(BSTR name, IUnknown** data) override
    {
        RETURN_IF_NULL_OUT(data);
        *data = nullptr;
        for (const Binary& binary : binaries_)
            if (kavo::EqualsNoCase(binary.name.view(), View(name)))
                return binary.data.copy_to(data);
        return S_FALSE;
    }
    HRESULT GetReferenceOfObject(IUnknown* object, BSTR name, BSTR* reference) override
    {
        RETURN_IF_NULL_OUT(reference);
        *reference = nullptr;
        RETURN_HR_IF_NULL(E_INVALIDARG, object);
        return kavo::Boundary([&] {
            // Each call adds the object, even one that is already in the list, and keeps it alive
            // until the virtual content is discarded. The reference text is built from the name
            // alone and is not stored with the object.
            live_.push_back(ComPtr<IUnknown>(object));
            return String(PathOf(View(name))).CopyTo(reference);
        });
    }
    HRESULT GetChangeCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = changes_;
        return S_OK;
    }

private:
    // One stored definition together with its cached live member.
    struct Entry {
        String path;
        ComPtr<IUnknown> definition;
        // The live member made for a member definition, until the path is
        // touched or its definition replaced.
        ComPtr<IUnknown> live;
        // While its live member is being made: a child that leads back to
        // it is left out.
        bool making = false;
    };
    struct Binary {
        String name;
        ComPtr<IUnknown> data;
    };
    // How deep groups may hold groups; a deeper child (or a group that
    // holds itself) is left out of its parent.
    static constexpr int kMaxMemberDepth = 64;

    ~CIMVirtualRepository() override = default;

    // A null BSTR is the usual form of an empty string in COM, so it is read as empty text.
    static std::wstring_view View(BSTR text) { return text ? std::wstring_view(text) : std::wstring_view(); }
    static std::wstring PathOf(std::wstring_view text)
    {
        // The prefix is recognised in any case and left as written: "Roads" becomes
        // "CIMPATH=Roads", while "cimpath=Roads" stays as it is.
        if (kavo::StartsWithNoCase(text, kPathPrefix))
            return std::wstring(text);
        std::wstring path(kPathPrefix);
        path += text;
        return path;
    }

    // Finds by full path: a definition added as "Roads" is found under "CIMPATH=Roads", not under
    // "Roads", and a null or empty path finds nothing. The result points into definitions_, so it
    // must not be used after an entry was added or removed.
    Entry* Lookup(const OLECHAR* path)
    {
        const std::wstring_view wanted = path ? std::wstring_view(path) : std::wstring_view();
        // Texts of other lengths never match; most paths come back as
        // they were stored, so the exact test goes first.
        for (Entry& entry : definitions_)
            if (entry.path.view().size() == wanted.size() &&
                (entry.path.view() == wanted || kavo::EqualsNoCase(entry.path.view(), wanted)))
                return &entry;
        return nullptr;
    }
    // The entry of the definition object itself, else of its path.
    Entry* EntryOf(IUnknown* definition)
    {
        if (!definition)
            return nullptr;
        // The first pass compares pointers only, so it needs nothing from the object.
        for (Entry& entry : definitions_)
            if (entry.definition.get() == definition)
                return &entry;
        // The second pass serves an object that is not stored itself, such as a copy, but reports
        // the URI of a stored one.
        auto named = QueryAs<ICIMDefinition>(definition);
        BString path;
        return named && SUCCEEDED(named->get_URI(path.put())) ? Lookup(path.get()) : nullptr;
    }
    // The entry's live member, made with its children's the first time.
    HRESULT LiveMember(Entry& entry, int depth, IUnknown** member)
    {
        // A live member is made once and then reused, so repeated requests give the same object
        // until the entry's live pointer is cleared.
        if (!entry.live) {
            ComPtr<IArray> children;
            RETURN_IF_FAILED(CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid,
                                              children.put_void()));
            // Guards against cycles. If group A lists B and B lists A, then making A visits B, B
            // finds A marked and leaves it out, and A still gets B as its child.
            entry.making = true;
            // The request itself has depth 0, so members at depth 64 are still made, but with an
            // empty child list.
            if (depth < kMaxMemberDepth) {
                AddChildren<ICIMGroupLayerDefinition>(entry, &ICIMGroupLayerDefinition::get_Layers, depth, children.get());
                AddChildren<ICIMStandaloneTableContainer>(entry, &ICIMStandaloneTableContainer::get_StandaloneTables,
                                                          depth, children.get());
            }
            entry.making = false;
            ComPtr<IUnknown> made;
            // The children must be complete before this call, as they are handed over with the
            // definition. On failure live stays null and the next request tries again.
            RETURN_IF_FAILED(docmodel::NewLiveObject(CLSID_MapEngineMember, entry.definition.get(), children.get(),
                                                     nullptr, made.put()));
            entry.live = std::move(made);
        }
        return entry.live.copy_to(member);
    }
    // Serves both kinds of child lists: Face is the interface that has the list, get the method
    // that reads it. A definition without that interface, or without a list, simply adds no
    // children.
    template <class Face>
    void AddChildren(Entry& entry, HRESULT (Face::*get)(IStringArray**), int depth, IArray* children)
    {
        auto face = QueryAs<Face>(entry.definition.get());
        ComPtr<IStringArray> paths;
        LONG count = 0;
        if (!face || FAILED((face.get()->*get)(paths.put())) || !paths || FAILED(paths->get_Count(&count)))
            return;
        for (LONG i = 0; i < count; ++i) {
            BString path;
            ComPtr<IUnknown> child;
            Entry* found = SUCCEEDED(paths->get_Element(i, path.put())) ? Lookup(path.get()) : nullptr;
            // A path that is not stored, an entry still being made, a definition that has no live
            // member or a child that fails is skipped, and the others are still added. One bad
            // child does not cost the parent its live member.
            if (found && !found->making && QueryAs<ICIMSourcedDefinition>(found->definition.get()) &&
                SUCCEEDED(LiveMember(*found, depth + 1, child.put())))
                (void)children->Add(child.get());
        }
    }
    // The common body of the getters that hand out the stored definition and never a live member.
    HRESULT Find(BSTR path, IUnknown** definition)
    {
        RETURN_IF_NULL_OUT(definition);
        *definition = nullptr;
        const Entry* entry = Lookup(path);
        return entry ? entry->definition.copy_to(definition) : S_FALSE;
    }
    std::vector<String> Paths() const
    {
        std::vector<String> paths;
        for (const Entry& entry : definitions_)
            paths.push_back(entry.path);
        return paths;
    }

    ComPtr<ICIMProject> project_;
    std::vector<Entry> definitions_;
    std::vector<ComPtr<IUnknown>> live_;
    std::vector<Binary> binaries_;
    // Raised by TouchDefinitionPath and read by GetChangeCount.
    LONG changes_ = 0;
    // The last number MakeDefinitionURI tried; it is raised before use, so the first path gets 1.
    unsigned long madePaths_ = 0;
};

// Makes both classes known during static initialisation; the map definition is registered only if
// the repository was.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_CIMVirtualRepository,
                                         &platform::CreatePlatformObject<CIMVirtualRepository>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_CIMMapDefinition, &platform::CreatePlatformObject<CIMMapDefinition>));

} // namespace
