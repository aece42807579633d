/*
 * Gives one holder at a time the schema lock on a table, within this process only. Grab turns the
 * dataset into a key and enters it in a shared set under a mutex; the destructor takes it out
 * again, so the lock lasts as long as the object.
 */
#include "toolrunner/SchemaEdit.h"

#include "com/casefold.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

#include <mutex>
#include <set>

namespace {

std::mutex& LocksLock()
{
    static std::mutex lock;
    return lock;
}

// The tables locked in this process, by key.
std::set<std::wstring>& Locked()
{
    static std::set<std::wstring> locked;
    return locked;
}

// The workspace path and name of a dataset, folded; the identity of the
// object when it has neither.
std::wstring KeyOf(IUnknown* object)
{
    // COM returns the same IUnknown pointer for every interface of an object, so the fallback key
    // does not depend on which one was passed.
    ComPtr<IUnknown> identity;
    object->QueryInterface(IUnknown::iid, identity.put_void());
    std::wstring key = L"object:" + std::to_wstring(reinterpret_cast<std::uintptr_t>(identity.get()));
    auto dataset = QueryAs<IDataset>(object);
    BString name;
    ComPtr<IWorkspace> workspace;
    BString path;
    if (dataset && SUCCEEDED(dataset->get_Name(name.put())) && SUCCEEDED(dataset->get_Workspace(workspace.put())) &&
        workspace && SUCCEEDED(workspace->get_PathName(path.put())))
        key = kavo::FoldedText(path.str() + L"|" + name.str());
    return key;
}

} // namespace

GPFunctionBase_SchemaEdit::~GPFunctionBase_SchemaEdit()
{
    if (key_.empty())
        return;
    std::lock_guard<std::mutex> guard(LocksLock());
    Locked().erase(key_);
}

HRESULT GPFunctionBase_SchemaEdit::Grab(IUnknown* dataset, IUnknown*, bool, bool)
{
    RETURN_HR_IF_NULL(E_POINTER, dataset);
    // One object holds at most one lock; a second Grab fails even for the same table.
    RETURN_HR_IF(SCHEMA_E_LOCK_VIOLATION, !key_.empty());
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring key = KeyOf(dataset);
        std::lock_guard<std::mutex> guard(LocksLock());
        RETURN_HR_IF(SCHEMA_E_LOCK_VIOLATION, !Locked().insert(key).second);
        // Set only after the insert succeeded, as the destructor would otherwise erase another
        // holder's entry.
        key_ = std::move(key);
        return S_OK;
    });
}
