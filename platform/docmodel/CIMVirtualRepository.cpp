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
#include "docmodel/Repository.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"

#include <vector>

namespace {

// The path a plain name is stored under.
constexpr std::wstring_view kPathPrefix = L"CIMPATH=";

HRESULT StoreText(String& member, BSTR text)
{
    return kavo::Boundary([&] {
        member = String::FromBSTR(text);
        return S_OK;
    });
}

class CIMProject final : public platform::PlatformObject<ICIMProject> {
public:
    HRESULT get_Path(BSTR* path) override { return path_.CopyTo(path); }
    HRESULT put_Path(BSTR path) override { return StoreText(path_, path); }
    // A virtual repository's project lists no catalog items.
    HRESULT get_Items(ICIMCatalogItemList** items) override
    {
        CLEAR_OUT_OR_RETURN(items);
        return E_NOTIMPL;
    }

private:
    ~CIMProject() override = default;
    String path_;
};

class CIMMapDefinition final : public platform::PlatformObject<ICIMDefinition, ICIMMapDefinition> {
public:
    HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
    HRESULT put_Name(BSTR name) override { return StoreText(name_, name); }
    HRESULT get_URI(BSTR* path) override { return path_.CopyTo(path); }
    HRESULT put_URI(BSTR path) override { return StoreText(path_, path); }
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override
    {
        RETURN_IF_NULL_OUT(spatialReference);
        *spatialReference = nullptr;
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
    explicit ObjectEnumerator(std::vector<ComPtr<IUnknown>> objects) : objects_(std::move(objects)) {}

    HRESULT Next(IUnknown** object) override
    {
        RETURN_IF_NULL_OUT(object);
        *object = nullptr;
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
    RETURN_IF_NULL_OUT(out);
    *out = nullptr;
    return kavo::Boundary([&] {
        *out = new Enumerator(makeList());
        return S_OK;
    });
}

class CIMVirtualRepository final
    : public platform::PlatformObject<ICIMRepository, platform::AnswerAs<IVirtualCIMRepositoryIdentity, ICIMRepository>,
                                      ICIMRepository2> {
public:
    CIMVirtualRepository() : project_(ComPtr<ICIMProject>::attach(new CIMProject())) {}

    HRESULT GetLayerText(LONG, BSTR* text) override
    {
        RETURN_IF_NULL_OUT(text);
        *text = SysAllocString(L"");
        return *text ? S_FALSE : E_OUTOFMEMORY;
    }
    HRESULT GetDefinition(BSTR path, IUnknown** definition) override { return Find(path, definition); }
    HRESULT GetDefinitionSet(BSTR path, IUnknown** definition) override { return Find(path, definition); }
    HRESULT GetDefinitionOfPath(BSTR path, IUnknown** definition) override { return Find(path, definition); }
    HRESULT QueryDefinition(BSTR path, REFIID riid, void** object) override
    {
        RETURN_IF_NULL_OUT(object);
        *object = nullptr;
        const Entry* entry = Lookup(path);
        return entry ? entry->definition->QueryInterface(riid, object) : S_FALSE;
    }
    HRESULT RemoveDefinition(BSTR path) override
    {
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
        return HandOut<ObjectEnumerator>([&] { return live_; }, objects);
    }
    HRESULT EnumDefinitionPaths(LONG, IEnumBSTR** paths) override
    {
        return HandOut<PathEnumerator>([&] { return Paths(); }, paths);
    }
    HRESULT GetPathsOfKind(LONG, IEnumBSTR** paths) override
    {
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
    HRESULT MakeDefinitionURI(IUnknown*, BSTR mapName, BSTR* path) override
    {
        RETURN_IF_NULL_OUT(path);
        *path = nullptr;
        return kavo::Boundary([&] { return String(PathOf(View(mapName))).CopyTo(path); });
    }
    // A text that is no document-model path is a name: the definition is
    // stored under a path made of it, which it is given.
    HRESULT AddDefinition(IUnknown* definition, BSTR pathOrName, IUnknown** stored) override
    {
        if (stored)
            *stored = nullptr;
        RETURN_HR_IF_NULL(E_INVALIDARG, definition);
        return kavo::Boundary([&]() -> HRESULT {
            const String path(PathOf(View(pathOrName)));
            if (auto named = QueryAs<ICIMDefinition>(definition)) {
                BString text(path.c_str());
                (void)named->put_URI(text.get());
            }
            if (Entry* entry = Lookup(path.c_str()))
                entry->definition = ComPtr<IUnknown>(definition);
            else
                definitions_.push_back({path, ComPtr<IUnknown>(definition)});
            return stored ? ComPtr<IUnknown>(definition).copy_to(stored) : S_OK;
        });
    }
    HRESULT UpdateDefinition(IUnknown* definition) override
    {
        auto named = QueryAs<ICIMDefinition>(definition);
        RETURN_HR_IF_NULL(E_INVALIDARG, named.get());
        BString path;
        RETURN_IF_FAILED(named->get_URI(path.put()));
        Entry* entry = Lookup(path.get());
        RETURN_HR_IF_NULL(S_FALSE, entry);
        entry->definition = ComPtr<IUnknown>(definition);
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
        std::vector<Entry> definitions = std::move(definitions_);
        std::vector<ComPtr<IUnknown>> live = std::move(live_);
        definitions_.clear();
        live_.clear();
        return S_OK;
    }

    // ICIMRepository2: the live objects are those handed in for a reference.
    HRESULT TouchDefinitionPath(BSTR) override
    {
        ++changes_;
        return S_OK;
    }
    HRESULT GetReferenceOfObject(IUnknown* object, BSTR name, BSTR* reference) override
    {
        RETURN_IF_NULL_OUT(reference);
        *reference = nullptr;
        RETURN_HR_IF_NULL(E_INVALIDARG, object);
        return kavo::Boundary([&] {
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
    struct Entry {
        String path;
        ComPtr<IUnknown> definition;
    };

    ~CIMVirtualRepository() override = default;

    static std::wstring_view View(BSTR text) { return text ? std::wstring_view(text) : std::wstring_view(); }
    static std::wstring PathOf(std::wstring_view text)
    {
        if (kavo::StartsWithNoCase(text, kPathPrefix))
            return std::wstring(text);
        std::wstring path(kPathPrefix);
        path += text;
        return path;
    }

    Entry* Lookup(const OLECHAR* path)
    {
        const std::wstring_view wanted = path ? std::wstring_view(path) : std::wstring_view();
        for (Entry& entry : definitions_)
            if (kavo::EqualsNoCase(entry.path.view(), wanted))
                return &entry;
        return nullptr;
    }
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
    LONG changes_ = 0;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_CIMVirtualRepository,
                                         &platform::CreatePlatformObject<CIMVirtualRepository>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_CIMMapDefinition, &platform::CreatePlatformObject<CIMMapDefinition>));

} // namespace
