// Values of the elements tools hand the engine: model variables,
// parameters, environments and plain values, read and written along chains
// of variables and element references; whether an element's value is
// derived; and the environment pointed at a project and back.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/ProjectItems.h"
#include "docmodel/ProjectRepository.h"
#include "elemfound/GPValue.h"
#include "elemfound/IGPVariable.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "toolrunner/ElementFlag.h"
#include "toolrunner/GPAppHost.h"
#include "toolrunner/GPValueResolver.h"
#include "toolrunner/IGPParameter.h"
#include "utilities/core/MainThreadCalls.h"
#include "utilities/core/UtilitiesHelpers.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPEnvironment.h"

#include <unordered_set>
#include <vector>

namespace kavo {
namespace {

// Steps down a chain of element references before it counts as endless,
// and moves along a chain of variables before a write gives up.
constexpr int kMaxChainSteps = 1000000;
constexpr int kMaxVariableMoves = 999999;

// A value that stands for another element, whose value is taken in turn.
bool IsElementReference(IUnknown* object) { return AnswersInterface(object, IGPElementFlag::iid); }

// The elements a walk along a chain has passed. An element met again
// closes a cycle, which no number of further steps would leave, so the walk
// ends there as it would after its last step. Each element is held, so
// that no other object takes its identity while the walk lasts; past the
// first few thousand, a walk only counts its steps.
class ChainWalk {
public:
    explicit ChainWalk(int steps) : stepsLeft_(steps) {}

    // False when the steps are spent or the element was passed before.
    bool Pass(IUnknown* element)
    {
        if (stepsLeft_-- <= 0)
            return false;
        if (held_.size() >= kTrackedElements)
            return true;
        ComPtr<IUnknown> identity;
        if (!element || FAILED(element->QueryInterface(IUnknown::iid, identity.put_void())) || !identity)
            return true;
        if (!passed_.insert(identity.get()).second)
            return false;
        held_.push_back(std::move(identity));
        return true;
    }

private:
    static constexpr std::size_t kTrackedElements = 4096;

    int stepsLeft_;
    std::unordered_set<IUnknown*> passed_;
    std::vector<ComPtr<IUnknown>> held_;
};

// Writes the new value on the variable at the end of the chain.
HRESULT SetValueOfVariableChain(IGPValue* value, IUnknown* variable)
{
    RETURN_HR_IF(E_POINTER, !value || !variable);
    auto current = QueryAs<IGPVariable>(variable);
    RETURN_HR_IF_NULL(E_FAIL, current);
    ChainWalk walk(kMaxVariableMoves + 1);
    for (;;) {
        RETURN_HR_IF(E_FAIL, !walk.Pass(current.get()));
        ComPtr<IGPValue> held;
        RETURN_IF_FAILED(current->get_Value(held.put()));
        auto next = QueryAs<IGPVariable>(held.get());
        if (!next)
            return current->putref_Value(value);
        current = std::move(next);
    }
}

// The names and previous workspace of one switch of the environment's
// project, made on the thread that runs it.
struct ProjectSwitch {
    ComPtr<IStringArray> added;
    BString previousWorkspace;
};

// Whether the host already lists a geoprocessing item of the name.
bool HostListsItem(IGPAppHostItems* host, std::wstring_view name)
{
    ComPtr<IEnumGPHostItem> items;
    if (FAILED(host->GetGPItems(items.put())) || !items)
        return false;
    (void)items->Reset();
    for (;;) {
        ComPtr<IGPHostItem> item;
        if (items->Next(item.put()) != S_OK || !item)
            return false;
        BString itemName;
        if (SUCCEEDED(item->get_Name(itemName.put())) && EqualsNoCase(itemName.view(), name))
            return true;
    }
}

// The project's geoprocessing items the host does not list yet.
HRESULT CollectNewItems(ICIMCatalogItemList* list, IGPAppHostItems* host, IStringArray* added)
{
    LONG count = 0;
    if (FAILED(list->get_Count(&count)))
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<ICIMCatalogItem> item;
        BString name;
        BString type;
        if (FAILED(list->get_Item(i, item.put())) || !item || FAILED(item->get_ItemName(name.put())) ||
            FAILED(item->get_ItemType(type.put())) || !EqualsNoCase(type.view(), L"GP"))
            continue;
        if (!HostListsItem(host, name.view()))
            RETURN_IF_FAILED(added->Add(name.get()));
    }
    return S_OK;
}

} // namespace

HRESULT GPUtilities::GetElementValue(IUnknown* element, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    if (!element)
        return S_OK;
    if (auto variable = QueryAs<IGPVariable>(element))
        return variable->get_Value(value);
    if (auto parameter = QueryAs<IGPParameter>(element))
        return parameter->get_Value(value);
    if (auto environment = QueryAs<IGPEnvironment>(element))
        return environment->get_Value(value);
    if (auto plain = QueryAs<IGPValue>(element))
        *value = plain.detach();
    return S_OK;
}

HRESULT GPUtilities::UnpackElementValue(IUnknown* element, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    // Each turn of the outer loop is one unpacking of the current element;
    // where one unpacking hands over to another, the loop takes it up. The
    // walk counts the steps along references and knows the elements passed.
    ComPtr<IUnknown> current(element);
    ChainWalk walk(kMaxChainSteps);
    for (;;) {
        ComPtr<IGPValue> carried;
        RETURN_IF_FAILED(GetElementValue(current.get(), carried.put()));
        if (!carried)
            return S_OK;
        if (!IsElementReference(carried.get()))
            return carried->QueryInterface(IGPValue::iid, reinterpret_cast<void**>(value));
        RETURN_HR_IF(E_FAIL, !walk.Pass(current.get()));
        if (IsElementReference(current.get())) {
            // Along the references to the first value that is none.
            while (IsElementReference(carried.get())) {
                RETURN_HR_IF(E_FAIL, !walk.Pass(carried.get()));
                ComPtr<IGPValue> next;
                RETURN_IF_FAILED(GetElementValue(carried.get(), next.put()));
                carried = std::move(next);
            }
        }
        current = ComPtr<IUnknown>(carried.get());
    }
}

HRESULT GPUtilities::UnpackGPValue(IUnknown* element, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    if (!element)
        return S_OK;
    return Boundary([&] { return UnpackElementValue(element, value); });
}

HRESULT GPUtilities::SetValueOfElement(IUnknown* value, IUnknown* element)
{
    RETURN_HR_IF(E_POINTER, !value || !element);
    auto newValue = QueryAs<IGPValue>(value);
    RETURN_HR_IF_NULL(E_NOINTERFACE, newValue);
    return Boundary([&]() -> HRESULT {
        if (QueryAs<IGPVariable>(element))
            return SetValueOfVariableChain(newValue.get(), element);
        if (auto parameter = QueryAs<IGPParameter>(element)) {
            ComPtr<IGPValue> held;
            RETURN_IF_FAILED(parameter->get_Value(held.put()));
            auto edit = QueryAs<IGPParameterEdit>(element);
            if (QueryAs<IGPVariable>(held.get())) {
                // The parameter keeps its variable; the chain takes the value.
                RETURN_IF_FAILED(SetValueOfVariableChain(newValue.get(), held.get()));
                RETURN_HR_IF_NULL(E_NOINTERFACE, edit);
                return edit->put_HasBeenValidated(VARIANT_FALSE);
            }
            RETURN_HR_IF_NULL(E_NOINTERFACE, edit);
            return edit->putref_Value(newValue.get());
        }
        if (auto environment = QueryAs<IGPEnvironment>(element)) {
            ComPtr<IGPValue> held;
            RETURN_IF_FAILED(environment->get_Value(held.put()));
            if (QueryAs<IGPVariable>(held.get()))
                return SetValueOfVariableChain(newValue.get(), held.get());
            return environment->putref_Value(newValue.get());
        }
        return E_FAIL;
    });
}

HRESULT GPUtilities::HasInlineVariables(IUnknown* element, VARIANT_BOOL* has)
{
    RETURN_IF_NULL_OUT(has);
    *has = VARIANT_FALSE;
    ComPtr<IGPValue> value;
    BString text;
    ComPtr<IStringArray> names;
    auto service = state_.outputService.query<IGPOutputService>();
    LONG count = 0;
    if (service && SUCCEEDED(UnpackGPValue(element, value.put())) && value &&
        SUCCEEDED(value->GetAsText(text.put())) &&
        SUCCEEDED(service->GetInlineVariableNames(text.get(), names.put())) && names &&
        SUCCEEDED(names->get_Count(&count)) && count > 0)
        *has = VARIANT_TRUE;
    return S_OK;
}

HRESULT GPUtilities::IsElementValueDerived(IUnknown* element, VARIANT_BOOL* derived)
{
    RETURN_IF_NULL_OUT(derived);
    *derived = VARIANT_FALSE;
    return Boundary([&]() -> HRESULT {
        // Down the chain of variables and parameters to the element that
        // answers; then, from the innermost variable out, each variable's
        // own flag stands in for a false answer. An element met twice is a
        // cycle, which has no answer.
        std::vector<ComPtr<IGPVariable>> variables;
        ChainWalk walk(kMaxChainSteps);
        ComPtr<IUnknown> current(element);
        HRESULT status = S_OK;
        VARIANT_BOOL answer = VARIANT_FALSE;
        for (;;) {
            if (!walk.Pass(current.get())) {
                status = E_FAIL;
                break;
            }
            VARIANT_BOOL hasInline = VARIANT_FALSE;
            (void)HasInlineVariables(current.get(), &hasInline);
            if (hasInline == VARIANT_TRUE) {
                answer = VARIANT_TRUE;
                break;
            }
            if (auto variable = QueryAs<IGPVariable>(current.get())) {
                ComPtr<IGPValue> held;
                status = variable->get_Value(held.put());
                if (FAILED(status))
                    break;
                variables.push_back(std::move(variable));
                current = ComPtr<IUnknown>(held.get());
                continue;
            }
            if (auto parameter = QueryAs<IGPParameter>(current.get())) {
                ComPtr<IGPValue> held;
                status = parameter->get_Value(held.put());
                if (FAILED(status))
                    break;
                auto flag = QueryAs<IGPParameterDerivedFlag>(current.get());
                if (!QueryAs<IGPVariable>(held.get()) && flag) {
                    status = flag->get_Flag(&answer);
                    if (FAILED(status))
                        answer = VARIANT_FALSE;
                    break;
                }
                current = ComPtr<IUnknown>(held.get());
                continue;
            }
            break;
        }
        for (auto it = variables.rbegin(); it != variables.rend() && answer == VARIANT_FALSE; ++it) {
            VARIANT_BOOL own = VARIANT_FALSE;
            if (SUCCEEDED((*it)->get_Derived(&own)))
                answer = own == VARIANT_FALSE ? VARIANT_FALSE : VARIANT_TRUE;
        }
        *derived = answer;
        return status;
    });
}

HRESULT GPUtilities::SetGPEnvironmentProjectByPath(BSTR path, VARIANT_BOOL mainThread, IStringArray** addedItems,
                                                   BSTR* previousWorkspace)
{
    RETURN_HR_IF(E_POINTER, !addedItems || !previousWorkspace);
    *addedItems = nullptr;
    *previousWorkspace = nullptr;
    return Boundary([&]() -> HRESULT {
        if (facts_.desktopEdition && mainThread != VARIANT_FALSE && !facts_.mainThread) {
            // The main thread's object does the steps with its own host,
            // data element utilities and repository.
            BString carried(BstrView(path));
            return OnMainThread([&](IGPUtilitiesImpl* main) {
                return main->SetGPEnvironmentProjectByPath(carried.get(), VARIANT_FALSE, addedItems,
                                                           previousWorkspace);
            });
        }

        (void)EnsureAppHost();
        auto elements = DataElementUtilities();
        ProjectSwitch result;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, result.added));
        RETURN_HR_IF_NULL(E_FAIL, result.added);
        result.previousWorkspace = BString(L"");

        // A project that does not open changes nothing.
        ComPtr<ICIMProjectRepository> project;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_CIMRepository, project));
        RETURN_HR_IF_NULL(E_FAIL, project);
        RETURN_IF_FAILED(project->OpenProject(path, 0));
        ComPtr<ICIMProject> content;
        BString workspace;
        ComPtr<ICIMCatalogItemList> items;
        auto holder = project.query<ICIMProjectHolder>();
        if (holder && SUCCEEDED(holder->get_Project(content.put())) && content) {
            (void)content->get_Workspace(workspace.put());
            (void)content->get_Items(items.put());
        }

        auto host = services_.appHost.query<IGPAppHostItems>();
        if (items && host)
            RETURN_IF_FAILED(CollectNewItems(items.get(), host.get(), result.added.get()));
        if (host) {
            LONG count = 0;
            (void)result.added->get_Count(&count);
            for (LONG i = 0; i < count; ++i) {
                BString name;
                if (SUCCEEDED(result.added->get_Element(i, name.put())))
                    (void)host->AddGPItem(name.get());
            }
        }
        if (elements) {
            BString previous;
            if (SUCCEEDED(elements->get_CurrentWorkspace(previous.put())) && previous.get())
                result.previousWorkspace = std::move(previous);
            BString current(workspace.view());
            (void)elements->put_CurrentWorkspace(current.get());
        }
        BString noPath(L"");
        (void)SetVirtualRepository(project.get(), noPath.get());

        *previousWorkspace = result.previousWorkspace.detach();
        *addedItems = result.added.detach();
        return S_OK;
    });
}

HRESULT GPUtilities::UnsetGPEnvironmentProject(VARIANT_BOOL mainThread, IStringArray* items, BSTR workspace)
{
    return Boundary([&]() -> HRESULT {
        if (facts_.desktopEdition && mainThread != VARIANT_FALSE && !facts_.mainThread) {
            BString carried(BstrView(workspace));
            return OnMainThread([&](IGPUtilitiesImpl* main) {
                return main->UnsetGPEnvironmentProject(VARIANT_FALSE, items, carried.get());
            });
        }

        (void)EnsureAppHost();
        auto elements = DataElementUtilities();
        auto host = services_.appHost.query<IGPAppHostItems>();
        LONG count = 0;
        if (host && items && SUCCEEDED(items->get_Count(&count))) {
            for (LONG i = 0; i < count; ++i) {
                BString name;
                if (SUCCEEDED(items->get_Element(i, name.put())))
                    (void)host->RemoveGPItem(name.get());
            }
        }
        BString noPath(L"");
        (void)SetVirtualRepository(nullptr, noPath.get());
        if (elements) {
            BString restored(BstrView(workspace));
            (void)elements->put_CurrentWorkspace(restored.get());
        }
        return S_OK;
    });
}

HRESULT GPUtilities::CheckBlockedTool(IUnknown* item, BSTR scriptPath, IGPMessages** messages)
{
    return CheckBlockedToolEx(item, scriptPath, VARIANT_FALSE, messages);
}

} // namespace kavo
