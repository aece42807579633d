/*
 * Answers name lookups for a knowledge graph, tells whether an object is one, and takes a schema
 * lock on one of its tables. A lookup turns the graph's workspace connection into text and hands
 * that text with the name to a data-access service. A lock lives in a KGSchemaGrabber that the
 * caller receives as a plain IUnknown, so the lock object lasts as long as that reference is held.
 * Objects come in as IUnknown and are queried for what each step needs.
 */
#include "utilities/core/GPKnowledgeGraphUtilities.h"

#include "com/errors.h"
#include "com/safearray.h"
#include "docmodel/DataConnection.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "recordwork/FenwaCore.h"
#include "recordwork/KnowledgeGraphAccess.h"
#include "storefound/IKnowledgeGraph.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "utilities/core/CreateMember.h"
#include "viewfound/Tavrin.h"

namespace kavo {
namespace {

// The schema lock could not be had: no descriptor, or no table of the name.
constexpr HRESULT KG_E_NO_TABLE = static_cast<HRESULT>(0x80040200u);
// The data-layer clean-up of a lock holder's release.
constexpr LONG kLockCleanUp = -10;

// An array of texts, destroyed with its owner.
struct NameArray {
    // Runs on each return path of GrabSchemaLocks, and frees the BSTRs in the array along with it.
    ~NameArray() { SafeArrayDestroy(array); }
    SAFEARRAY* array = nullptr;
};

} // namespace

HRESULT GPKnowledgeGraphUtilities::LookupGraphName(IUnknown* graph, BSTR name) { return Lookup(graph, name, false); }

HRESULT GPKnowledgeGraphUtilities::LookupGraphName2(IUnknown* graph, BSTR name) { return Lookup(graph, name, true); }

HRESULT GPKnowledgeGraphUtilities::Lookup(IUnknown* graph, BSTR name, bool second)
{
    auto knowledgeGraph = QueryAs<IKnowledgeGraph>(graph);
    RETURN_HR_IF(S_FALSE, !knowledgeGraph);
    RETURN_HR_IF(E_INVALIDARG, SysStringLen(name) == 0);
    // FindService's pointer is attached, not copied, so its reference is dropped when found goes
    // out of scope.
    ComPtr<IUnknown> found = ComPtr<IUnknown>::attach(FenwaCore::FindService(SERVICE_KnowledgeGraphAccess));
    auto service = QueryAs<IKnowledgeGraphDataAccess>(found.get());
    RETURN_HR_IF(S_FALSE, !service);
    return Boundary([&]() -> HRESULT {
        ComPtr<ICIMDataConnection> connection;
        // Failures here and in the write below are not reported where they happen; if they leave
        // the text empty, the check before the service call answers E_FAIL.
        if (auto workspace = QueryAs<IWorkspace>(graph))
            (void)Tavrin::GetWorkspaceConnectionFromWorkspace(workspace.get(), connection.put());
        auto serializer = CreateMember<IXmlTextSerializer>(CLSID_XmlTextSerializer);
        RETURN_HR_IF(E_FAIL, !serializer);
        BString text;
        if (auto serializable = QueryAs<IXMLSerialize>(connection.get()))
            (void)serializer->WriteToText(serializable.get(), nullptr, nullptr, text.put());
        RETURN_HR_IF(E_FAIL, text.view().empty());
        return second ? service->LookupName2(text.get(), name) : service->LookupName(text.get(), name);
    });
}

HRESULT GPKnowledgeGraphUtilities::IsKnowledgeGraph(IUnknown* object, VARIANT_BOOL* isGraph)
{
    RETURN_IF_NULL_OUT(isGraph);
    *isGraph = QueryAs<IKnowledgeGraph>(object) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPKnowledgeGraphUtilities::GrabSchemaLocks(IUnknown* graph, IUnknown** holder)
{
    auto knowledgeGraph = QueryAs<IKnowledgeGraph>(graph);
    RETURN_HR_IF(S_FALSE, !knowledgeGraph);
    auto workspace = QueryAs<IFeatureWorkspace>(graph);
    RETURN_HR_IF(E_UNEXPECTED, !workspace);
    // Checked after the graph and its workspace, so an object that is no graph gives S_FALSE even
    // with a null holder.
    RETURN_IF_NULL_OUT(holder);
    ComPtr<IUnknown> descriptor;
    RETURN_HR_IF(KG_E_NO_TABLE, FAILED(knowledgeGraph->GetDescriptor(descriptor.put())) || !descriptor);
    ComPtr<IUnknown> owner;
    if (auto described = QueryAs<IKnowledgeGraphDescriptor>(descriptor.get()))
        (void)described->GetNameListOwner(owner.put());
    auto list = QueryAs<IKnowledgeGraphNameList>(owner.get());
    NameArray names;
    // A graph without names is a success with a null holder, so callers must test the holder as
    // well as the status.
    if (!list || FAILED(list->GetNames(&names.array)) || !names.array) {
        *holder = nullptr;
        return S_OK;
    }
    VARTYPE type = VT_EMPTY;
    RETURN_IF_FAILED(SafeArrayGetVartype(names.array, &type));
    // SafeArrayGetElement below writes one element into a BSTR, so any other element type has to
    // be turned away first.
    RETURN_HR_IF(E_INVALIDARG, type != VT_BSTR);
    LONG lower = 0;
    LONG upper = -1;
    RETURN_IF_FAILED(SafeArrayGetLBound(names.array, 1, &lower));
    RETURN_IF_FAILED(SafeArrayGetUBound(names.array, 1, &upper));
    // An array without elements has an upper bound one below the lower, such as 0 and -1.
    if (upper < lower) {
        *holder = nullptr;
        return S_OK;
    }
    // Only the first name is locked.
    BString first;
    // The index is the array's own lower bound, since a SAFEARRAY need not start at 0. The element
    // is copied, so first owns its text apart from names.
    RETURN_IF_FAILED(SafeArrayGetElement(names.array, &lower, first.put()));
    ComPtr<ITable> table;
    RETURN_HR_IF(KG_E_NO_TABLE, FAILED(workspace->OpenTable(first.get(), table.put())) || !table);
    return Boundary([&]() -> HRESULT {
        auto* grabber = new KGSchemaGrabber;
        // Attached before Grab runs, so that the early return on a failed lock releases the new
        // object.
        ComPtr<IUnknown> made = ComPtr<IUnknown>::attach(grabber->NonDelegatingUnknown());
        RETURN_IF_FAILED(grabber->Grab(table.get()));
        *holder = made.detach();
        return S_OK;
    });
}

KGSchemaGrabber::KGSchemaGrabber() : Unknown(nullptr)
{
    // Fetched at construction, so the destructor already has it at hand for the clean-up.
    utilities_ = CreateMember<IGPUtilities4>(CLSID_GPUtilities);
}

HRESULT KGSchemaGrabber::Grab(IUnknown* table)
{
    // The lock object joins the list before it is taken, so a failed one stays there until the
    // grabber is destroyed. The unique_ptr keeps its address fixed when the vector grows.
    locks_.push_back(std::make_unique<GPFunctionBase_SchemaEdit>());
    GPFunctionBase_SchemaEdit& lock = *locks_.back();
    lock.keepLock = true;
    ComPtr<IUnknown> identity;
    // COM gives one IUnknown pointer per object whichever interface is asked, so the lock receives
    // the table's identity.
    RETURN_IF_FAILED(table->QueryInterface(IUnknown::iid, identity.put_void()));
    return lock.Grab(identity.get(), nullptr, true, false);
}

KGSchemaGrabber::~KGSchemaGrabber()
{
    // Members are destroyed after the destructor's body, so without this explicit clear the data
    // layers would be cleaned up while the lock objects still exist.
    locks_.clear();
    if (auto internal = utilities_.query<IGPUtilitiesImpl>())
        (void)internal->CleanUpDataLayers(kLockCleanUp);
}

} // namespace kavo
