// The flags, sinks and small properties callers tune the utilities object
// with, and the few methods that only pass a call on to another face.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/ProjectRepository.h"
#include "host/AppHost.h"
#include "oxbase/BString.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/ITable.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/GPMessage.h"
#include "veltraxis/IDEUtilities.h"

namespace kavo {
namespace {

// The identity the layer data type cache is handed out as.
constexpr IID IID_LayerDataTypeCache = MakeGuid("{172A93A9-AFC1-432D-8F04-54B7309BA432}");
// Slot counted from zero in services_.framework, which GetService reaches as kind 3.
constexpr int kProjectService = 2;

// T is deduced from both arguments and must agree, which is why getters of plain bool fields wrap
// the value in Bool first.
template <class T>
HRESULT Answer(T value, T* out)
{
    RETURN_IF_NULL_OUT(out);
    *out = value;
    return S_OK;
}

// Keeps a new object in the member unless it is the one already held.
void Keep(ComPtr<IUnknown>& member, IUnknown* object)
{
    // A null object that differs from the held one empties the member, which is how a caller
    // removes a sink or manager.
    if (member.get() != object)
        member = ComPtr<IUnknown>(object);
}

// The held object asked for the identity it is handed out as; null without
// one or when it does not answer.
HRESULT HandOut(const ComPtr<IUnknown>& member, REFIID iid, IUnknown** out)
{
    CLEAR_OUT_OR_RETURN(out);
    if (member)
        (void)member->QueryInterface(iid, reinterpret_cast<void**>(out));
    // S_OK is returned even when nothing was handed out, so callers must test the pointer and not
    // just the result.
    return S_OK;
}

// Making the copy can allocate, so it runs inside Boundary, whose result becomes the result of the
// property call.
HRESULT KeepText(String& member, BSTR text)
{
    return Boundary([&] {
        member = String(text);
        return S_OK;
    });
}

HRESULT HandOutText(const String& member, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    return CopyToBstr(member.str(), text);
}

// VARIANT_TRUE is -1, not 1, so converting a bool directly would give a value that fails
// comparison with VARIANT_TRUE.
VARIANT_BOOL Bool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

} // namespace

// Flags 1 to 7 are kept as the VARIANT_BOOL that was passed, without normalizing: a caller that
// puts 1 reads back 1, not VARIANT_TRUE.
HRESULT GPUtilities::get_OptionFlag1(VARIANT_BOOL* flag) { return Answer(options_.optionFlag1, flag); }
HRESULT GPUtilities::put_OptionFlag1(VARIANT_BOOL flag) { options_.optionFlag1 = flag; return S_OK; }
HRESULT GPUtilities::get_OptionFlag2(VARIANT_BOOL* flag) { return Answer(options_.optionFlag2, flag); }
HRESULT GPUtilities::put_OptionFlag2(VARIANT_BOOL flag) { options_.optionFlag2 = flag; return S_OK; }
HRESULT GPUtilities::get_OptionFlag3(VARIANT_BOOL* flag) { return Answer(options_.optionFlag3, flag); }
HRESULT GPUtilities::put_OptionFlag3(VARIANT_BOOL flag) { options_.optionFlag3 = flag; return S_OK; }
HRESULT GPUtilities::get_OptionFlag4(VARIANT_BOOL* flag) { return Answer(options_.optionFlag4, flag); }
HRESULT GPUtilities::put_OptionFlag4(VARIANT_BOOL flag) { options_.optionFlag4 = flag; return S_OK; }
HRESULT GPUtilities::get_OptionFlag5(VARIANT_BOOL* flag) { return Answer(options_.optionFlag5, flag); }
HRESULT GPUtilities::put_OptionFlag5(VARIANT_BOOL flag) { options_.optionFlag5 = flag; return S_OK; }
HRESULT GPUtilities::get_OptionFlag6(VARIANT_BOOL* flag) { return Answer(options_.optionFlag6, flag); }
HRESULT GPUtilities::put_OptionFlag6(VARIANT_BOOL flag) { options_.optionFlag6 = flag; return S_OK; }
HRESULT GPUtilities::get_OptionFlag7(VARIANT_BOOL* flag) { return Answer(options_.optionFlag7, flag); }
HRESULT GPUtilities::put_OptionFlag7(VARIANT_BOOL flag) { options_.optionFlag7 = flag; return S_OK; }
HRESULT GPUtilities::get_OptionFlag8(VARIANT_BOOL* flag) { return Answer(Bool(options_.optionFlag8), flag); }
// This flag is reduced to a bool, so any nonzero value sets it: putting 1 reads back as
// VARIANT_TRUE.
HRESULT GPUtilities::put_OptionFlag8(VARIANT_BOOL flag) { options_.optionFlag8 = flag != 0; return S_OK; }
HRESULT GPUtilities::get_ScriptAnalysisFlag(VARIANT_BOOL* flag) { return Answer(options_.scriptAnalysis, flag); }
HRESULT GPUtilities::put_ScriptAnalysisFlag(VARIANT_BOOL flag) { options_.scriptAnalysis = flag; return S_OK; }
HRESULT GPUtilities::get_ToolAnalysisFlag(VARIANT_BOOL* flag) { return Answer(options_.toolAnalysis, flag); }
HRESULT GPUtilities::put_ToolAnalysisFlag(VARIANT_BOOL flag) { options_.toolAnalysis = flag; return S_OK; }
HRESULT GPUtilities::get_EditSessionFlag(VARIANT_BOOL* flag) { return Answer(options_.editSession, flag); }

// Every write drops the pending edit, whether the flag is being set or cleared and even if its
// value does not change.
HRESULT GPUtilities::put_EditSessionFlag(VARIANT_BOOL flag)
{
    options_.editSession = flag;
    options_.pendingEdit = false;
    return S_OK;
}

HRESULT GPUtilities::get_IntegerOption(LONG* option) { return Answer(options_.integerOption, option); }

HRESULT GPUtilities::put_IntegerOption(LONG option)
{
    // Negative values select 8: -1 is stored as 8, while 0 and 12 are stored unchanged.
    options_.integerOption = option < 0 ? 8 : option;
    return S_OK;
}

// Only VARIANT_TRUE itself sets these two.
HRESULT GPUtilities::put_DataLayerOption(VARIANT_BOOL option)
{
    // The comparison is exact, so a caller passing 1 for true turns the option off.
    options_.dataLayerOption = option == VARIANT_TRUE;
    return S_OK;
}

// There is no comparison with VARIANT_TRUE here, so 1 does not count as false the way it does in
// put_ThreadCapsuleFlagB.
HRESULT GPUtilities::put_ThreadCapsuleFlagA(VARIANT_BOOL flag)
{
    options_.threadCapsuleA = flag;
    return S_OK;
}

HRESULT GPUtilities::put_ThreadCapsuleFlagB(VARIANT_BOOL flag)
{
    options_.threadCapsuleB = flag == VARIANT_TRUE;
    return S_OK;
}

HRESULT GPUtilities::get_CachingEnabled(VARIANT_BOOL* enabled) { return Answer(Bool(settings_.cachingEnabled), enabled); }

HRESULT GPUtilities::get_RunGPOnlyInMainThread(VARIANT_BOOL* flag)
{
    return Answer(settings_.runOnlyInMainThread, flag);
}

// Sets A and C together and leaves B alone. C is also written by the setters of B and C, so
// whichever of the three ran last decides it.
HRESULT GPUtilities::put_DataElementOptions(VARIANT_BOOL option)
{
    options_.dataElementOptionA = option;
    options_.dataElementOptionC = option;
    return S_OK;
}

// Option A does not hold while the data element utilities keep a fallback
// workspace of their own.
HRESULT GPUtilities::get_DataElementOptionA(VARIANT_BOOL* option)
{
    RETURN_IF_NULL_OUT(option);
    // This goes through DataElementUtilities, so merely reading the option can bring the utilities
    // into being and mark them as used, even when the option is off.
    ComPtr<IDEUtilitiesImpl> internal = DataElementUtilitiesImpl();
    *option = options_.dataElementOptionA;
    VARIANT_BOOL hasFallback = VARIANT_FALSE;
    // The fallback can only turn the answer off, never on. If the utilities are missing or the
    // query fails, the stored value stands; the stored option itself is not changed.
    if (*option != VARIANT_FALSE && internal && SUCCEEDED(internal->HasFallbackWorkspaceA(&hasFallback)) &&
        hasFallback == VARIANT_TRUE)
        *option = VARIANT_FALSE;
    return S_OK;
}

// Carries C along with B but does not touch A.
HRESULT GPUtilities::put_DataElementOptionB(VARIANT_BOOL option)
{
    options_.dataElementOptionB = option;
    options_.dataElementOptionC = option;
    return S_OK;
}

HRESULT GPUtilities::get_DataElementOptionB(VARIANT_BOOL* option) { return Answer(options_.dataElementOptionB, option); }

HRESULT GPUtilities::put_DataElementOptionC(VARIANT_BOOL option)
{
    options_.dataElementOptionC = option;
    return S_OK;
}

HRESULT GPUtilities::put_ContextPath(BSTR path) { return KeepText(options_.contextPath, path); }
HRESULT GPUtilities::get_ContextPath(BSTR* path) { return HandOutText(options_.contextPath, path); }
HRESULT GPUtilities::put_ContextName(BSTR name) { return KeepText(options_.contextName, name); }
HRESULT GPUtilities::get_ContextName(BSTR* name) { return HandOutText(options_.contextName, name); }

// Outside the host the flag is VARIANT_FALSE and the result S_FALSE; get_IsHostSide reports the
// same fact with S_OK either way.
HRESULT GPUtilities::get_IsRunningInHostApplication(VARIANT_BOOL* running)
{
    RETURN_IF_NULL_OUT(running);
    *running = VARIANT_FALSE;
    RETURN_HR_IF(S_FALSE, !facts_.hostSide);
    *running = VARIANT_TRUE;
    return S_OK;
}

HRESULT GPUtilities::get_IsHostSide(VARIANT_BOOL* hostSide) { return Answer(Bool(facts_.hostSide), hostSide); }

// The sink's interface is not checked here. An object without IGPMessages is accepted, but
// get_MessageSink then hands out null and WriteDebugMessage writes nothing.
HRESULT GPUtilities::putref_MessageSink(IUnknown* sink)
{
    Keep(options_.messageSink, sink);
    return S_OK;
}

HRESULT GPUtilities::get_MessageSink(IUnknown** sink) { return HandOut(options_.messageSink, IGPMessages::iid, sink); }

HRESULT GPUtilities::putref_EnvironmentManager(IUnknown* environments)
{
    Keep(options_.environmentManager, environments);
    return S_OK;
}

HRESULT GPUtilities::get_EnvironmentManager(IUnknown** environments)
{
    return HandOut(options_.environmentManager, IGPEnvironmentManager::iid, environments);
}

HRESULT GPUtilities::WriteDebugMessage(BSTR text)
{
    auto sink = options_.messageSink.query<IGPMessages>();
    // SysStringLen gives 0 for a null BSTR, so this one test covers both null and empty text.
    if (!sink || SysStringLen(text) == 0)
        return S_OK;
    (void)Boundary([&] {
        // The length is passed explicitly because a BSTR may contain zero characters, at which a
        // plain pointer copy would stop. The text "step 1" becomes "DEBUG: step 1".
        BString line(L"DEBUG: " + std::wstring(text, SysStringLen(text)));
        return sink->AddMessage(line.get());
    });
    // A sink that fails must not fail the caller, so the outcome of AddMessage is dropped.
    return S_OK;
}

// Replaces the cache rather than extending it: the old entries go before the new list is read. If
// an element cannot be read, the error is returned and the entries stored so far remain.
HRESULT GPUtilities::AddToRecordCache(IStringArray* texts)
{
    RETURN_HR_IF_NULL(E_POINTER, texts);
    return Boundary([&]() -> HRESULT {
        state_.recordCache.clear();
        LONG count = 0;
        RETURN_IF_FAILED(texts->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            BString text;
            RETURN_IF_FAILED(texts->get_Element(i, text.put()));
            // Texts with the same folded form share one entry. InRecordCache has to fold its text
            // with the same function, or lookups would miss.
            state_.recordCache[FoldedText(text.view())] = true;
        }
        return S_OK;
    });
}

HRESULT GPUtilities::ClearRecordCache()
{
    state_.recordCache.clear();
    return S_OK;
}

// Folding can throw, for instance when memory runs out; that is answered as not cached instead of
// letting the exception reach the caller.
bool GPUtilities::InRecordCache(std::wstring_view text) const
{
    try {
        return state_.recordCache.count(FoldedText(text)) != 0;
    } catch (...) {
        return false;
    }
}

// The identifier always changes, but the repository is replaced only while appRepositorySet is
// false. The object cache is emptied in both cases, so nothing cached under the previous setting
// is found afterwards.
HRESULT GPUtilities::SetRepository(IUnknown* repository, LONG id)
{
    state_.repositoryId = id;
    if (!state_.appRepositorySet)
        state_.currentRepository = ComPtr<IUnknown>(repository);
    state_.objectCache.clear();
    return S_OK;
}

namespace {

// The identifier set on the object, else the host project's when one is open.
LONG RepositoryIdentifier(LONG set)
{
    // Zero is a valid identifier; only negative values mean that none was set.
    if (set >= 0)
        return set;
    ComPtr<IVirtualCIMRepository> project;
    // Only S_OK together with a non-null project counts as open. Another success code such as
    // S_FALSE leads to -1.
    return docmodel::GetHostProject(project.put()) == S_OK && project ? kMainCIMThreadID : -1;
}

} // namespace

// The repository set on the object wins over the host project's. The index is worked out
// separately and is written even when no repository is found: with identifier 5 set and neither
// repository present, the caller gets index 5, a null pointer and S_FALSE.
HRESULT GPUtilities::GetRepository(IUnknown** repository, LONG* index)
{
    RETURN_HR_IF(E_POINTER, !repository || !index);
    *repository = nullptr;
    *index = RepositoryIdentifier(state_.repositoryId);
    if (state_.currentRepository)
        return QueryTo<IUnknown>(state_.currentRepository.get(), repository);
    ComPtr<IVirtualCIMRepository> project;
    if (docmodel::GetHostProject(project.put()) == S_OK && project)
        return QueryTo<IUnknown>(project, repository);
    return S_FALSE;
}

// The path comes from the host project, not from the repository held in state_. With neither an
// identifier nor an open project the result is E_FAIL with an empty string; with an identifier but
// no project, the empty string comes back without that error.
HRESULT GPUtilities::GetAppRepositoryPath(BSTR* path)
{
    CLEAR_OUT_OR_RETURN(path);
    if (RepositoryIdentifier(state_.repositoryId) < 0) {
        CopyToBstr(L"", path);
        return E_FAIL;
    }
    ComPtr<IVirtualCIMRepository> project;
    // The result can be ignored because the query below decides whether there is a project to ask
    // for its path.
    docmodel::GetHostProject(project.put());
    if (auto opened = project.query<ICIMProjectRepository>())
        return opened->get_Path(path);
    return CopyToBstr(L"", path);
}

HRESULT GPUtilities::NotifyServiceOfAppRepository()
{
    // Tests the stored identifier itself, without falling back to the host project as
    // GetRepository does, so an open project alone does not cause a notification.
    RETURN_HR_IF(S_FALSE, state_.repositoryId < 0);
    BString path;
    // The path must be tested as well as the result, since GetAppRepositoryPath can succeed with
    // an empty string when an identifier is set but no project is open.
    if (FAILED(static_cast<IGPUtilitiesImpl*>(this)->GetAppRepositoryPath(path.put())) || path.view().empty())
        return S_FALSE;
    FindFrameworkService(kProjectService);
    auto service = services_.framework[kProjectService].query<IGPProjectService>();
    RETURN_HR_IF(S_FALSE, !service);
    return service->NotifyAppRepository(state_.repositoryId, path.get(), 0, VARIANT_TRUE);
}

HRESULT GPUtilities::get_LayerDataTypeCache(IUnknown** cache)
{
    return HandOut(options_.layerDataTypeCache, IID_LayerDataTypeCache, cache);
}

// Lets go of the result arrays only; the objects held in services_ stay. Off the host side nothing
// is released and the result is S_FALSE.
HRESULT GPUtilities::ReleaseCachedServices()
{
    RETURN_HR_IF(S_FALSE, !facts_.hostSide);
    for (auto& array : options_.resultArrays)
        array = nullptr;
    return S_OK;
}

// Runs the full search and keeps only whether its list of definitions has entries. The names are
// received because the search hands them out too, and are then dropped.
HRESULT GPUtilities::HasMatchingCIMDefs(IUnknown* value, VARIANT_BOOL* hasMatches)
{
    RETURN_HR_IF(E_POINTER, !value || !hasMatches);
    *hasMatches = VARIANT_FALSE;
    ComPtr<IArray> definitions;
    ComPtr<IStringArray> names;
    RETURN_IF_FAILED(static_cast<IGPUtilitiesImpl*>(this)->FindMatchingCIMDefs(value, VARIANT_TRUE, definitions.put(),
                                                                                names.put()));
    LONG count = 0;
    // A missing list or a failed count is treated as no match and still returns S_OK; only a
    // failure of the search itself reaches the caller.
    if (definitions && SUCCEEDED(definitions->get_Count(&count)) && count > 0)
        *hasMatches = VARIANT_TRUE;
    return S_OK;
}

// The casts to IGPUtilitiesImpl and IUnknown select the other overload; a plain call with the
// IDataset pointer would come back to this method without end. That overload's result is dropped,
// so callers get S_OK even if it failed.
HRESULT GPUtilities::UnregisterMapMember(IDataset* member)
{
    (void)static_cast<IGPUtilitiesImpl*>(this)->UnregisterMapMember(static_cast<IUnknown*>(member));
    return S_OK;
}

HRESULT GPUtilities::UnregisterMapMemberAlt(IDataset* member) { return UnregisterMapMember(member); }

// Fixes the file version and the last argument of the longer form and, unlike UnregisterMapMember,
// returns its result.
HRESULT GPUtilities::SaveMapLayersToLayerFile(BSTR path, IDataset* member)
{
    return static_cast<IGPUtilitiesImpl*>(this)->SaveMapLayersToLayerFileEx(path, member, kavoTerrixVersionVyn370,
                                                                            VARIANT_TRUE);
}

} // namespace kavo
