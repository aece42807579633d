/*
 * Wraps an inner virtual repository and passes calls on through three faces of that one object:
 * repository_, virtual_ and repository2_. InitFromRepository and InitFromPath replace the inner
 * repository with a fresh one, after its live objects have been made to let go. The source
 * repository is only remembered and asked for its project path; the forwarded calls do not reach
 * it. A forwarding call answers E_UNEXPECTED when the face it needs is missing.
 */
#include "utilities/core/GPCIMRepository.h"

#include "com/enum.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/RasterLayerConnection.h"
#include "oxbase/BString.h"
#include "utilities/core/CreateMember.h"
#include "viewfound/MapEngine.h"

namespace kavo {

// The inner repository is made at once, so the forwarding methods can be used before either Init
// method has been called.
GPCIMRepository::GPCIMRepository(IUnknown* outer) : Unknown(outer) { MakeInner(); }

GPCIMRepository::~GPCIMRepository()
{
    // The faces are let go before inner_, from which they were obtained.
    virtual_ = nullptr;
    repository2_ = nullptr;
    repository_ = nullptr;
    source_ = nullptr;
    inner_ = nullptr;
}

// Sets all four pointers together, so that none is left on an earlier inner repository. If
// creation fails they end up null, and the forwarding methods then answer E_UNEXPECTED.
void GPCIMRepository::MakeInner()
{
    inner_ = CreateMember<ICIMRepository>(CLSID_CIMVirtualRepository);
    repository_ = inner_;
    repository2_ = QueryAs<ICIMRepository2>(inner_.get());
    // Asked for by the identity's iid but held as an ICIMRepository pointer, so it goes through
    // put_void and not through a typed query.
    ComPtr<ICIMRepository> virtualPart;
    if (inner_)
        (void)inner_->QueryInterface(IVirtualCIMRepositoryIdentity::iid, virtualPart.put_void());
    // Assigned even when the query found nothing, which drops the face of an earlier inner
    // repository.
    virtual_ = std::move(virtualPart);
}

// Lets every live object go of the inner repository before it is replaced:
// a group member leaves its group, and the path of the definition behind a
// layer or table is touched.
void GPCIMRepository::DetachLiveObjects()
{
    // True when creating the inner repository failed, and then no objects can depend on it.
    if (!inner_)
        return;
    ComPtr<IEnumCIMObject> objects;
    if (FAILED(inner_->EnumLiveObjects(1, objects.put())) || !objects)
        return;
    (void)objects->Reset();
    // Ends at the first Next that is not S_OK or that gives no object.
    for (;;) {
        ComPtr<IUnknown> object;
        if (objects->Next(object.put()) != S_OK || !object)
            break;
        // Stays null for an object that is neither a layer nor a table; such an object is skipped
        // once its connection has been reset.
        ComPtr<ICIMDefinition> named;
        if (auto layer = QueryAs<IMELayer>(object.get())) {
            (void)layer->get_Definition(named.put());
        } else if (auto table = QueryAs<IMEStandaloneTable>(object.get())) {
            // A table gives its definition as a plain IUnknown, so it needs a further query, while
            // a layer fills named directly.
            ComPtr<IUnknown> definition;
            (void)table->get_Definition(definition.put());
            named = QueryAs<ICIMDefinition>(definition.get());
        }
        // Done before the check of named, so that a member without a definition is reset as well.
        if (auto member = QueryAs<IRasterLayerConnection>(object.get()))
            (void)member->ResetConnection();
        if (!named)
            continue;
        BString path;
        (void)named->get_URI(path.put());
        // This is still the old repository's face, because DetachLiveObjects runs before
        // MakeInner. The order in the Init methods must stay that way for the touch to reach the
        // right repository.
        if (repository2_)
            (void)repository2_->TouchDefinitionPath(path.get());
    }
}

// Starts over with an empty inner repository and remembers the source and flags. It answers S_OK
// even if the inner repository could not be made or the source was not accepted; a missing inner
// one shows up in the forwarded calls.
HRESULT GPCIMRepository::InitFromRepository(IUnknown* source, ULONG flags)
{
    DetachLiveObjects();
    // This alone does not free the old repository: the other faces still hold it until MakeInner
    // replaces them.
    inner_ = nullptr;
    MakeInner();
    // The wrapper itself as its own source would hold itself for ever: it
    // is taken as no source.
    const bool itself = source && QueryAs<IUnknown>(source).get() ==
                                      QueryAs<IUnknown>(static_cast<IGPCIMRepository*>(this)).get();
    // The previous source is replaced in each case. A null source, the wrapper itself, or an
    // object without the ICIMRepository face all leave no source.
    source_ = source && !itself ? QueryAs<ICIMRepository>(source) : ComPtr<ICIMRepository>();
    flags_ = flags;
    return S_OK;
}

// Starts over in the same way but gives the new project a path. source_ and flags_ are not
// touched, so a source from an earlier InitFromRepository remains.
HRESULT GPCIMRepository::InitFromPath(BSTR projectPath)
{
    DetachLiveObjects();
    inner_ = nullptr;
    MakeInner();
    // SysStringLen gives 0 for a null BSTR, so null and empty paths both leave the fresh
    // repository without a project path, as a success.
    if (!inner_ || SysStringLen(projectPath) == 0)
        return S_OK;
    ComPtr<IUnknown> held;
    (void)inner_->GetProject(held.put());
    // The path is set on the project object held by the inner repository; without such a project
    // the call still succeeds.
    if (auto project = QueryAs<ICIMProject>(held.get()))
        (void)project->put_Path(projectPath);
    return S_OK;
}

// Reports what the last InitFromRepository stored, not the inner repository that answers the other
// calls.
HRESULT GPCIMRepository::GetSource(IUnknown** source, ULONG* flags)
{
    RETURN_HR_IF(E_POINTER, !source || !flags);
    if (source_)
        (void)QueryTo<IUnknown>(source_.get(), source);
    *flags = flags_;
    return S_OK;
}

// Reads the path from the source's project. The path that InitFromPath sets belongs to the inner
// project and is not seen here. Having no source or no project is a success without a path.
HRESULT GPCIMRepository::GetSourceProjectPath(BSTR* path)
{
    RETURN_IF_NULL_OUT(path);
    if (!source_)
        return S_OK;
    ComPtr<IUnknown> held;
    (void)source_->GetProject(held.put());
    if (auto project = QueryAs<ICIMProject>(held.get()))
        (void)project->get_Path(path);
    return S_OK;
}

// Runs a call with its own copy of the path, turning null into an empty string. The copy lives
// only until the call returns, so a callee that needs the text longer has to copy it.
HRESULT GPCIMRepository::WithFreshPath(BSTR path, const auto& call)
{
    return Boundary([&] {
        BString fresh(path ? static_cast<const OLECHAR*>(path) : L"");
        // Stops before the call if the copy could not be allocated, so the inner repository never
        // gets a null in place of a path.
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, fresh.get());
        return call(fresh.get());
    });
}

// This guard is the pattern of the forwarding methods: with the face missing they return before
// touching the outputs, so a caller must not read an output after a failure.
HRESULT GPCIMRepository::GetLayerText(LONG layerId, BSTR* text)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->GetLayerText(layerId, text);
}

// Null and empty paths reach the inner repository alike, since both are copied by WithFreshPath.
HRESULT GPCIMRepository::GetDefinition(BSTR path, IUnknown** definition)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return WithFreshPath(path, [&](BSTR fresh) { return repository_->GetDefinition(fresh, definition); });
}

HRESULT GPCIMRepository::GetDefinitionSet(BSTR path, IUnknown** definition)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return WithFreshPath(path, [&](BSTR fresh) { return repository_->GetDefinitionSet(fresh, definition); });
}

HRESULT GPCIMRepository::GetMapEngineObject(BSTR path, IUnknown** object)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return WithFreshPath(path, [&](BSTR fresh) { return repository_->GetMapEngineObject(fresh, object); });
}

HRESULT GPCIMRepository::QueryDefinition(BSTR path, REFIID riid, void** object)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return WithFreshPath(path, [&](BSTR fresh) { return repository_->QueryDefinition(fresh, riid, object); });
}

// Removes from the inner repository only; the source keeps its definitions.
HRESULT GPCIMRepository::RemoveDefinition(BSTR path)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return WithFreshPath(path, [&](BSTR fresh) { return repository_->RemoveDefinition(fresh); });
}

HRESULT GPCIMRepository::HasDefinition(BSTR path, VARIANT_BOOL* has)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return WithFreshPath(path, [&](BSTR fresh) { return repository_->HasDefinition(fresh, has); });
}

HRESULT GPCIMRepository::GetDefinitionName(BSTR path, BSTR* name)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return WithFreshPath(path, [&](BSTR fresh) { return repository_->GetDefinitionName(fresh, name); });
}

// Gives the inner repository's project. The source's project is reached only through
// GetSourceProjectPath.
HRESULT GPCIMRepository::GetProject(IUnknown** project)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->GetProject(project);
}

HRESULT GPCIMRepository::GetDefinitionsOfKind(LONG kind, IEnumCIMObject** definitions)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->GetDefinitionsOfKind(kind, definitions);
}

HRESULT GPCIMRepository::GetObjectsOfKind(LONG kind, IEnumCIMObject** objects)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->GetObjectsOfKind(kind, objects);
}

// The same enumeration that DetachLiveObjects walks before a replacement; it covers the current
// inner repository only.
HRESULT GPCIMRepository::EnumLiveObjects(LONG flags, IEnumCIMObject** objects)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->EnumLiveObjects(flags, objects);
}

HRESULT GPCIMRepository::EnumDefinitionPaths(LONG kind, IEnumBSTR** paths)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->EnumDefinitionPaths(kind, paths);
}

HRESULT GPCIMRepository::GetMapMember(IUnknown* definition, IUnknown** member)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->GetMapMember(definition, member);
}

// The map name is passed on as it came, without a copy, so a null stays null.
HRESULT GPCIMRepository::MakeDefinitionURI(IUnknown* definition, BSTR mapName, BSTR* path)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->MakeDefinitionURI(definition, mapName, path);
}

// Here too the path goes on unchanged, unlike in GetDefinition: null and empty may be told apart
// by the inner repository.
HRESULT GPCIMRepository::AddDefinition(IUnknown* definition, BSTR path, IUnknown** stored)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->AddDefinition(definition, path, stored);
}

HRESULT GPCIMRepository::UpdateDefinition(IUnknown* definition)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->UpdateDefinition(definition);
}

HRESULT GPCIMRepository::GetDefinitionCount(LONG kind, LONG* count)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->GetDefinitionCount(kind, count);
}

HRESULT GPCIMRepository::GetDefinitionAt(LONG kind, LONG index, IUnknown** definition)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->GetDefinitionAt(kind, index, definition);
}

HRESULT GPCIMRepository::GetMainMapPath(BSTR* path)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->GetMainMapPath(path);
}

// The setting is kept by the inner repository and is not carried over, so it must be set again
// after an Init method.
HRESULT GPCIMRepository::put_ReadOnly(VARIANT_BOOL readOnly)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->put_ReadOnly(readOnly);
}

HRESULT GPCIMRepository::get_ReadOnly(VARIANT_BOOL* readOnly)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->get_ReadOnly(readOnly);
}

HRESULT GPCIMRepository::GetItems(LONG kind, IEnumCIMProjectItem** items)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository_.get());
    return repository_->GetItems(kind, items);
}

// The methods from here to GetVirtualCount need virtual_. It can be missing while repository_
// works, if the inner object does not answer that face. Their paths are passed on without a copy.
HRESULT GPCIMRepository::GetDefinitionOfPath(BSTR path, IUnknown** definition)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, virtual_.get());
    return virtual_->GetDefinitionOfPath(path, definition);
}

HRESULT GPCIMRepository::GetMemberOfPath(BSTR path, IUnknown** member)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, virtual_.get());
    return virtual_->GetMemberOfPath(path, member);
}

HRESULT GPCIMRepository::AddDefinitionToMap(IUnknown* definition, BSTR mapPath, BSTR* path)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, virtual_.get());
    return virtual_->AddDefinitionToMap(definition, mapPath, path);
}

HRESULT GPCIMRepository::StoreDefinition(IUnknown* definition, BSTR path, IUnknown** stored)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, virtual_.get());
    return virtual_->StoreDefinition(definition, path, stored);
}

HRESULT GPCIMRepository::GetMembersOfKind(LONG kind, IEnumCIMObject** members)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, virtual_.get());
    return virtual_->GetMembersOfKind(kind, members);
}

HRESULT GPCIMRepository::EnumMembersOfKind(LONG kind, IEnumCIMObject** members)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, virtual_.get());
    return virtual_->EnumMembersOfKind(kind, members);
}

HRESULT GPCIMRepository::GetPathsOfKind(LONG kind, IEnumBSTR** paths)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, virtual_.get());
    return virtual_->GetPathsOfKind(kind, paths);
}

// Reaches the inner repository only: source_ and flags_ stay, and the wrapper keeps the same inner
// object, unlike after an Init method.
HRESULT GPCIMRepository::ClearAll()
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, virtual_.get());
    return virtual_->ClearAll();
}

HRESULT GPCIMRepository::DiscardVirtualContent()
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, virtual_.get());
    return virtual_->DiscardVirtualContent();
}

HRESULT GPCIMRepository::AddVirtualDefinition(IUnknown* definition, BSTR path)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, virtual_.get());
    return virtual_->AddVirtualDefinition(definition, path);
}

HRESULT GPCIMRepository::GetVirtualCount(LONG* count)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, virtual_.get());
    return virtual_->GetVirtualCount(count);
}

// The remaining methods need repository2_, which is queried separately and may be missing on its
// own.
HRESULT GPCIMRepository::TouchDefinitionPath(BSTR path)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return WithFreshPath(path, [&](BSTR fresh) { return repository2_->TouchDefinitionPath(fresh); });
}

HRESULT GPCIMRepository::GetObjectOfPath(BSTR path, IUnknown** object)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return WithFreshPath(path, [&](BSTR fresh) { return repository2_->GetObjectOfPath(fresh, object); });
}

// The name is not copied here, while the lookup and removal of a binary reference do copy theirs.
HRESULT GPCIMRepository::GetReferenceOfObject(IUnknown* object, BSTR name, BSTR* reference)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return repository2_->GetReferenceOfObject(object, name, reference);
}

HRESULT GPCIMRepository::AddBinaryReference(IUnknown* data, BSTR name, BSTR* storedName)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return repository2_->AddBinaryReference(data, name, storedName);
}

// The name takes the same way as a path, so a null name is looked up as an empty one.
HRESULT GPCIMRepository::GetBinaryReference(BSTR name, IUnknown** data)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return WithFreshPath(name, [&](BSTR fresh) { return repository2_->GetBinaryReference(fresh, data); });
}

HRESULT GPCIMRepository::RemoveBinaryReference(BSTR name)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return WithFreshPath(name, [&](BSTR fresh) { return repository2_->RemoveBinaryReference(fresh); });
}

HRESULT GPCIMRepository::GetDefinitionVersion(BSTR path, LONG* version)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return WithFreshPath(path, [&](BSTR fresh) { return repository2_->GetDefinitionVersion(fresh, version); });
}

HRESULT GPCIMRepository::IsDefinitionChanged(BSTR path, VARIANT_BOOL* changed)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return WithFreshPath(path, [&](BSTR fresh) { return repository2_->IsDefinitionChanged(fresh, changed); });
}

HRESULT GPCIMRepository::CollectBinaryReferences(IBStringArray** names)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return repository2_->CollectBinaryReferences(names);
}

// The wrapper does not count or pair the updates; the caller has to match each with an EndUpdate.
// An Init method in between would send that EndUpdate to a different inner repository.
HRESULT GPCIMRepository::BeginUpdate()
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return repository2_->BeginUpdate();
}

HRESULT GPCIMRepository::EndUpdate()
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return repository2_->EndUpdate();
}

HRESULT GPCIMRepository::get_UpdateDepth(LONG* depth)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return repository2_->get_UpdateDepth(depth);
}

HRESULT GPCIMRepository::GetChangeCount(LONG* count)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return repository2_->GetChangeCount(count);
}

HRESULT GPCIMRepository::ResetChanges()
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return repository2_->ResetChanges();
}

HRESULT GPCIMRepository::get_Name(BSTR* name)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return repository2_->get_Name(name);
}

// Names the current inner repository, so the name does not carry over to the one an Init method
// makes.
HRESULT GPCIMRepository::put_Name(BSTR name)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return repository2_->put_Name(name);
}

HRESULT GPCIMRepository::get_ThreadIndex(LONG* index)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return repository2_->get_ThreadIndex(index);
}

// Stored by the inner repository as well, and so to be set again after a replacement.
HRESULT GPCIMRepository::put_ThreadIndex(LONG index)
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return repository2_->put_ThreadIndex(index);
}

// The lock is the inner repository's and does not guard the wrapper's own pointers. No Init method
// may run before the matching Unlock, which would otherwise reach the new repository and leave the
// old one locked.
HRESULT GPCIMRepository::Lock()
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return repository2_->Lock();
}

HRESULT GPCIMRepository::Unlock()
{
    RETURN_HR_IF_NULL(E_UNEXPECTED, repository2_.get());
    return repository2_->Unlock();
}

} // namespace kavo
