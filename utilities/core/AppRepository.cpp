// The utilities object's application repository (its own virtual
// document-model repository) and what the data element utilities keep in
// it: definitions added for a while, map members with their selections,
// standalone tables cloned into it.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMFaces.h"
#include "docmodel/CIMRepository.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IFIDSet.h"
#include "storefound/ITable.h"
#include "toolrunner/CIMClone.h"
#include "utilities/core/CreateMember.h"
#include "utilities/core/GPCIMRepository.h"
#include "veltraxis/IDEUtilities.h"
#include "viewfound/MapEngine.h"

#include <memory>

namespace kavo {

namespace {

// A copy of a definition: its own copy when it makes one, else through its
// text form.
HRESULT CopyDefinition(IUnknown* definition, ComPtr<IUnknown>& copy)
{
    // An object that offers IClone is copied that way or not at all: when its Clone fails, the
    // error is returned and the text form is not tried.
    if (auto clone = QueryAs<IClone>(definition)) {
        ComPtr<IClone> made;
        RETURN_IF_FAILED(clone->Clone(made.put()));
        copy = QueryAs<IUnknown>(made.get());
        return copy ? S_OK : E_FAIL;
    }
    return GeoprocessingUtil::CIMClone(definition, copy.put());
}

} // namespace

// Repeated calls hand out the same repository. It is made here only while the member is null, so a
// creation that failed earlier is tried again.
HRESULT GPUtilities::get_AppRepository(IUnknown** repository)
{
    CLEAR_OUT_OR_RETURN(repository);
    if (!state_.virtualRepository)
        state_.virtualRepository = CreateMember(CLSID_GPCIMRepository, ICIMRepository::iid);
    RETURN_HR_IF(E_FAIL, !state_.virtualRepository);
    return state_.virtualRepository->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(repository));
}

// Notes a definition for RemovePendingDefinitions, which takes it out of the object's own
// repository later. Nothing is put into the repository here; that is the caller's part.
HRESULT GPUtilities::AddPendingInternalDefinition(IUnknown* definition)
{
    RETURN_HR_IF_NULL(E_POINTER, definition);
    if (!state_.pendingDefinitions)
        state_.pendingDefinitions = CreateMember<IArray>(CLSID_ArrayObject);
    RETURN_HR_IF(E_OUTOFMEMORY, !state_.pendingDefinitions);
    return state_.pendingDefinitions->Add(definition);
}

void GPUtilities::RemovePendingDefinitions()
{
    if (!state_.pendingDefinitions)
        return;
    auto repository = QueryAs<ICIMRepository>(state_.virtualRepository.get());
    LONG count = 0;
    (void)state_.pendingDefinitions->get_Count(&count);
    // Without a repository the removals are skipped, yet the list is emptied below all the same.
    // The loop leaves the array unchanged, so count and the indexes hold until RemoveAll.
    for (LONG i = 0; repository && i < count; ++i) {
        ComPtr<IUnknown> element;
        BString path;
        auto named = SUCCEEDED(state_.pendingDefinitions->get_Element(i, element.put()))
                         ? QueryAs<ICIMDefinition>(element.get())
                         : ComPtr<ICIMDefinition>();
        // Removal goes by the URI the definition has now, not the one it had when it was noted. An
        // element without a URI is passed over, and a failed removal does not stop the others.
        if (named && SUCCEEDED(named->get_URI(path.put())) && !path.empty())
            (void)repository->RemoveDefinition(path.get());
    }
    (void)state_.pendingDefinitions->RemoveAll();
}

// Ties a live member, its definition and a selection together in a record that FindMapMemberRecord
// finds by path. Each successful call adds a record, even when the path already has one.
HRESULT GPUtilities::RegisterMapMember(IUnknown* member, IFIDSet* fidSet)
{
    RETURN_HR_IF_NULL(E_POINTER, member);
    ComPtr<ICIMDefinition> definition;
    (void)GetMapMemberDefinition(member, definition.put());
    // The pointer decides, not the result of the lookup: an object without a definition is refused
    // before a record is made.
    RETURN_HR_IF(E_INVALIDARG, !definition);
    return Boundary([&]() -> HRESULT {
        BString path;
        BString name;
        (void)definition->get_URI(path.put());
        (void)definition->get_Name(name.put());
        auto record = std::make_unique<MapMemberRecord>();
        record->definition = QueryAs<IUnknown>(definition.get());
        record->member = ComPtr<IUnknown>(member);
        record->selection = QueryAs<IUnknown>(fidSet);
        record->number = -1;
        record->key = String(path.view());
        record->path = String(path.view());
        record->name = String(name.view());
        // The unique_ptr owns the record until Add has succeeded, so a failure or an exception
        // frees it. After release the list is the owner; releasing earlier would leak the record
        // on failure.
        RETURN_HR_IF(E_OUTOFMEMORY, !state_.records.Add(record.get()));
        (void)record.release();
        return S_OK;
    });
}

// The member's definition copied into the target (the given repository's
// virtual part, else this object's own) under the map name, with copies of
// the tables it holds; the copy's live member is the answer.
HRESULT GPUtilities::CloneStandaloneTablesToRepository(IUnknown* member, IUnknown* repository, BSTR mapPath,
                                                       IDataset** clone)
{
    CLEAR_OUT_OR_RETURN(clone);
    RETURN_HR_IF_NULL(E_POINTER, member);
    ComPtr<ICIMRepository> target;
    // The failure of this query is ignored: a repository without a virtual part sends the clone to
    // this object's own repository. E_UNEXPECTED comes only when that is missing too.
    if (repository)
        (void)repository->QueryInterface(IVirtualCIMRepositoryIdentity::iid, target.put_void());
    if (!target)
        target = QueryAs<ICIMRepository>(state_.virtualRepository.get());
    RETURN_HR_IF(E_UNEXPECTED, !target);
    auto table = QueryAs<IMEStandaloneTable>(member);
    RETURN_HR_IF(E_INVALIDARG, !table);
    ComPtr<IUnknown> definition;
    RETURN_IF_FAILED(table->get_Definition(definition.put()));
    RETURN_HR_IF(E_FAIL, !definition);
    return Boundary([&]() -> HRESULT {
        ComPtr<IUnknown> copy;
        // The order is fixed: the held tables are cloned and listed in the copy before the copy is
        // stored, so the definition given to AddDefinition already names the clones and not the
        // source's tables.
        RETURN_IF_FAILED(CopyDefinition(definition.get(), copy));
        RETURN_IF_FAILED(CloneHeldTables(definition.get(), member, repository, mapPath, copy.get()));
        BString path;
        RETURN_IF_FAILED(target->MakeDefinitionURI(copy.get(), mapPath, path.put()));
        ComPtr<IUnknown> stored;
        RETURN_IF_FAILED(target->AddDefinition(copy.get(), path.get(), stored.put()));
        ComPtr<IUnknown> live;
        // The stored object is preferred when AddDefinition hands one back; otherwise the copy
        // itself leads to the live member.
        RETURN_IF_FAILED(target->GetMapMember(stored ? stored.get() : copy.get(), live.put()));
        RETURN_HR_IF(E_FAIL, !live);
        return QueryTo<IDataset>(live, clone);
    });
}

// The tables a table member holds, each cloned the same way; the copy of
// its definition lists the clones in their place (the source's list stays).
HRESULT GPUtilities::CloneHeldTables(IUnknown* definition, IUnknown* member, IUnknown* repository, BSTR mapPath,
                                     IUnknown* copy)
{
    // Both sides must be containers, the definition for its list and the live member for its
    // tables. Otherwise there is nothing to clone and the copy stays as it is.
    auto held = QueryAs<IMEStandaloneTableContainer>(member);
    if (!QueryAs<ICIMStandaloneTableContainer>(definition) || !held)
        return S_OK;
    // A copy that lost the container interface is an error, since the clones could not be listed
    // in it.
    auto listed = QueryAs<ICIMStandaloneTableContainer>(copy);
    RETURN_HR_IF(E_FAIL, !listed);
    auto paths = CreateMember<IStringArray>(CLSID_StringArrayObject);
    RETURN_HR_IF(E_OUTOFMEMORY, !paths);
    LONG count = 0;
    if (FAILED(held->get_StandaloneTableCount(&count)))
        count = 0;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        RETURN_IF_FAILED(held->get_StandaloneTable(i, child.put()));
        ComPtr<IDataset> cloned;
        // This calls the method that called this one, so tables within tables are cloned depth
        // first, each child before its parent is stored. An error in one child ends the whole
        // clone.
        RETURN_IF_FAILED(CloneStandaloneTablesToRepository(child.get(), repository, mapPath, cloned.put()));
        auto clonedTable = QueryAs<IMEStandaloneTable>(cloned.get());
        RETURN_HR_IF(E_FAIL, !clonedTable);
        BString path;
        RETURN_IF_FAILED(clonedTable->get_URI(path.put()));
        RETURN_IF_FAILED(paths->Add(path.get()));
    }
    // The list is written even when it is empty. It replaces the one copied from the source, whose
    // paths name the source's tables.
    return listed->put_StandaloneTables(paths.get());
}

} // namespace kavo
