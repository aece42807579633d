// The flags, sinks and small properties of the utilities object, and the
// calls it only passes on to another of its faces.
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "recordwork/FenwaCore.h"
#include "server/ClassFactory.h"
#include "storefound/ITable.h"
#include "support/UtilitiesObjectFixture.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/GPMessage.h"

#include <gtest/gtest.h>

namespace {

using namespace kavo;
using namespace kavo::testing;

using Getter = HRESULT (GPUtilities::*)(VARIANT_BOOL*);
using Setter = HRESULT (GPUtilities::*)(VARIANT_BOOL);

// Each flag's default, and what reads back after each value is set: a
// VARIANT_BOOL is kept as given; option flag 8 keeps whether it is nonzero.
TEST_F(UtilitiesObjectTest, FlagsStartAtTheirDefaultsAndKeepWhatIsSet)
{
    // Each row pairs a property's getter and setter as member pointers, so one loop can put every
    // flag through the same checks. A new flag needs only a row with its default and its way of
    // keeping values.
    struct Row {
        const char* name;
        Getter get;
        Setter put;
        VARIANT_BOOL initial;
        // True where the getter reports only whether the value was nonzero, false where the exact
        // value given comes back.
        bool asNonzero;
    };
    const Row rows[] = {
        {"OptionFlag1", &GPUtilities::get_OptionFlag1, &GPUtilities::put_OptionFlag1, VARIANT_FALSE, false},
        {"OptionFlag2", &GPUtilities::get_OptionFlag2, &GPUtilities::put_OptionFlag2, VARIANT_FALSE, false},
        {"OptionFlag3", &GPUtilities::get_OptionFlag3, &GPUtilities::put_OptionFlag3, VARIANT_TRUE, false},
        {"OptionFlag4", &GPUtilities::get_OptionFlag4, &GPUtilities::put_OptionFlag4, VARIANT_FALSE, false},
        {"OptionFlag5", &GPUtilities::get_OptionFlag5, &GPUtilities::put_OptionFlag5, VARIANT_FALSE, false},
        {"OptionFlag6", &GPUtilities::get_OptionFlag6, &GPUtilities::put_OptionFlag6, VARIANT_TRUE, false},
        {"OptionFlag7", &GPUtilities::get_OptionFlag7, &GPUtilities::put_OptionFlag7, VARIANT_TRUE, false},
        {"OptionFlag8", &GPUtilities::get_OptionFlag8, &GPUtilities::put_OptionFlag8, VARIANT_TRUE, true},
        {"ScriptAnalysisFlag", &GPUtilities::get_ScriptAnalysisFlag, &GPUtilities::put_ScriptAnalysisFlag,
         VARIANT_TRUE, false},
        {"ToolAnalysisFlag", &GPUtilities::get_ToolAnalysisFlag, &GPUtilities::put_ToolAnalysisFlag, VARIANT_TRUE,
         false},
        {"EditSessionFlag", &GPUtilities::get_EditSessionFlag, &GPUtilities::put_EditSessionFlag, VARIANT_FALSE,
         false},
        {"DataElementOptionB", &GPUtilities::get_DataElementOptionB, &GPUtilities::put_DataElementOptionB,
         VARIANT_FALSE, false},
    };
    auto object = Object();
    for (const Row& row : rows) {
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a getter that returned S_OK
        // without writing its out would fail the check of the default.
        VARIANT_BOOL value = 7;
        EXPECT_EQ(S_OK, (object.get()->*row.get)(&value)) << row.name;
        EXPECT_EQ(row.initial, value) << row.name;
        EXPECT_EQ(E_POINTER, (object.get()->*row.get)(nullptr)) << row.name;
        // 1 and 2 are nonzero without being VARIANT_TRUE, which is what tells the two ways of
        // keeping a value apart.
        for (VARIANT_BOOL given : {VARIANT_BOOL(1), VARIANT_FALSE, VARIANT_TRUE, VARIANT_BOOL(2)}) {
            EXPECT_EQ(S_OK, (object.get()->*row.put)(given)) << row.name;
            EXPECT_EQ(S_OK, (object.get()->*row.get)(&value));
            // Given 2, an ordinary flag reads back 2, while a row with asNonzero set reads back
            // VARIANT_TRUE, which is -1. Given 0, both read VARIANT_FALSE.
            EXPECT_EQ(row.asNonzero ? (given ? VARIANT_TRUE : VARIANT_FALSE) : given, value) << row.name << given;
        }
    }
}

// These options don't fit the flag table: two are set by a strict comparison, one keeps its
// number, and the integer option replaces negative values. The first three are read through
// Options() to see the stored field itself.
TEST_F(UtilitiesObjectTest, ByteFlagsAndTheIntegerOptionKeepTheirRules)
{
    auto object = Object();
    // Only VARIANT_TRUE itself sets the data layer option and capsule flag B.
    EXPECT_EQ(S_OK, object->put_DataLayerOption(1));
    EXPECT_EQ(S_OK, object->put_ThreadCapsuleFlagB(1));
    EXPECT_FALSE(object->Options().dataLayerOption);
    EXPECT_FALSE(object->Options().threadCapsuleB);
    // VARIANT_TRUE is -1, so the 1 passed above counted as false even though it is nonzero.
    EXPECT_EQ(S_OK, object->put_DataLayerOption(VARIANT_TRUE));
    EXPECT_EQ(S_OK, object->put_ThreadCapsuleFlagB(VARIANT_TRUE));
    EXPECT_TRUE(object->Options().dataLayerOption);
    EXPECT_TRUE(object->Options().threadCapsuleB);
    // Unlike flag B, flag A keeps the number it is given, so 3 stays 3 and is not reduced to true
    // or false.
    EXPECT_EQ(S_OK, object->put_ThreadCapsuleFlagA(3));
    EXPECT_EQ(3, object->Options().threadCapsuleA);

    struct Row {
        LONG given;
        LONG read;
    };
    // A negative value is stored as 8: both -5 and -1 read back as 8. Zero is not negative and
    // stays 0, and 12 is kept as given.
    for (const Row& row : {Row{-5, 8}, Row{0, 0}, Row{12, 12}, Row{-1, 8}}) {
        EXPECT_EQ(S_OK, object->put_IntegerOption(row.given));
        // -100 is none of the expected results, so the getter has to write its out to pass.
        LONG read = -100;
        EXPECT_EQ(S_OK, object->get_IntegerOption(&read));
        EXPECT_EQ(row.read, read) << row.given;
    }
    EXPECT_EQ(E_POINTER, object->get_IntegerOption(nullptr));
}

// Option A is an answer worked out from two things: the option set through put_DataElementOptions
// and the fallback reported by the recorded data element calls. It reads true only when the first
// is on and the second is absent.
TEST_F(UtilitiesObjectTest, OptionANeedsTheDataElementUtilitiesWithoutAFallback)
{
    auto object = Object();
    VARIANT_BOOL option = VARIANT_TRUE;
    EXPECT_EQ(S_OK, object->get_DataElementOptionA(&option));
    EXPECT_EQ(VARIANT_FALSE, option);
    EXPECT_EQ(S_OK, object->put_DataElementOptions(VARIANT_TRUE));
    EXPECT_EQ(S_OK, object->get_DataElementOptionA(&option));
    EXPECT_EQ(VARIANT_TRUE, option);
    // The option stays set here; only the fallback changes, and that alone turns the answer to
    // false.
    RecordedDataElementCalls().hasFallback = VARIANT_TRUE;
    EXPECT_EQ(S_OK, object->get_DataElementOptionA(&option));
    EXPECT_EQ(VARIANT_FALSE, option);
    EXPECT_EQ(E_POINTER, object->get_DataElementOptionA(nullptr));
}

TEST_F(UtilitiesObjectTest, HostSideAnswersFollowTheFramework)
{
    // The object is made while the setting is false, and the setting is switched before anything
    // is asked. The false answers below therefore show that the object keeps what held when it was
    // made.
    FenwaCore::SetRunningInVynForTests(false);
    auto guest = Object();
    FenwaCore::SetRunningInVynForTests(true);
    VARIANT_BOOL running = VARIANT_TRUE;
    // The status carries the answer too: S_FALSE goes with a false value here, whereas
    // get_IsHostSide returns S_OK even when its value is false.
    EXPECT_EQ(S_FALSE, guest->get_IsRunningInHostApplication(&running));
    EXPECT_EQ(VARIANT_FALSE, running);
    EXPECT_EQ(S_OK, guest->get_IsHostSide(&running));
    EXPECT_EQ(VARIANT_FALSE, running);
    EXPECT_EQ(S_FALSE, guest->ReleaseCachedServices());

    // A fresh factory, the release of the thread's utilities and the dropped guest pointer come
    // before the next Object() call, so that it yields an object made under the true setting
    // instead of the guest again.
    utilities_.emplace(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>());
    ReleaseThreadUtilities();
    guest = nullptr;
    auto host = Object();
    EXPECT_EQ(S_OK, host->get_IsRunningInHostApplication(&running));
    EXPECT_EQ(VARIANT_TRUE, running);
    EXPECT_EQ(S_OK, host->ReleaseCachedServices());
    EXPECT_EQ(E_POINTER, host->get_IsRunningInHostApplication(nullptr));
}

TEST_F(UtilitiesObjectTest, ContextPathAndNameAreCopies)
{
    auto object = Object();
    BString path(L"CIMPATH=map/roads.json");
    EXPECT_EQ(S_OK, object->put_ContextPath(path.get()));
    // The name comes from a temporary that is destroyed at the end of this statement, so a kept
    // pointer would dangle by the time the name is read back.
    EXPECT_EQ(S_OK, object->put_ContextName(BString(L"Roads").get()));
    path = BString(L"changed");
    BString read;
    EXPECT_EQ(S_OK, object->get_ContextPath(read.put()));
    EXPECT_EQ(L"CIMPATH=map/roads.json", read.str());
    EXPECT_EQ(S_OK, object->get_ContextName(read.put()));
    EXPECT_EQ(L"Roads", read.str());
}

// The message sink receives the debug lines; the sinks are handed out as
// their identities.
TEST_F(UtilitiesObjectTest, SinksAreKeptOnceAndHandedOutAsTheirFaces)
{
    auto object = Object();
    ComPtr<IGPMessages> sink;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageListObject, sink));
    // With no sink set the call still succeeds and the line is lost, so "before" is missing from
    // the count below.
    EXPECT_EQ(S_OK, object->WriteDebugMessage(BString(L"before").get()));

    EXPECT_EQ(S_OK, object->putref_MessageSink(sink.get()));
    // Release returns the count that remains, so an AddRef and Release pair reads the current
    // reference count without changing it.
    sink->AddRef();
    const ULONG held = sink->Release();
    EXPECT_EQ(S_OK, object->putref_MessageSink(sink.get()));
    sink->AddRef();
    // Setting the same sink again must leave the count as it was; a reference taken and not given
    // back would make it held + 1.
    EXPECT_EQ(held, sink->Release());

    // Empty and null texts succeed but add no message. Of the three calls made with the sink in
    // place, only "step 2" arrives, so the count is 1.
    EXPECT_EQ(S_OK, object->WriteDebugMessage(BString(L"").get()));
    EXPECT_EQ(S_OK, object->WriteDebugMessage(nullptr));
    EXPECT_EQ(S_OK, object->WriteDebugMessage(BString(L"step 2").get()));
    LONG count = 0;
    sink->get_Count(&count);
    ASSERT_EQ(1, count);
    ComPtr<IGPMessage> line;
    ASSERT_EQ(S_OK, sink->GetMessage(0, line.put()));
    BString text;
    line->get_Description(text.put());
    EXPECT_EQ(L"DEBUG: step 2", text.str());

    ComPtr<IUnknown> handed;
    EXPECT_EQ(S_OK, object->get_MessageSink(handed.put()));
    EXPECT_EQ(static_cast<IUnknown*>(sink.get()), handed.get());
    // A sink that is not a message list is kept and handed out as nothing.
    EXPECT_EQ(S_OK, object->putref_EnvironmentManager(sink.get()));
    EXPECT_EQ(S_OK, object->get_EnvironmentManager(handed.put()));
    EXPECT_FALSE(handed);
    EXPECT_EQ(S_OK, object->putref_MessageSink(nullptr));
    EXPECT_EQ(S_OK, object->get_MessageSink(handed.put()));
    EXPECT_FALSE(handed);
    EXPECT_EQ(E_POINTER, object->get_MessageSink(nullptr));
}

// Without a cache the out is still cleared.
TEST_F(UtilitiesObjectTest, LayerDataTypeCacheOutIsClearedWithoutACache)
{
    auto object = Object();
    // The out starts at a made-up nonzero address, so a null afterwards can only have been written
    // by the getter. It is a raw pointer because a ComPtr would try to release that address.
    IUnknown* cache = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(S_OK, object->get_LayerDataTypeCache(&cache));
    EXPECT_EQ(nullptr, cache);
    EXPECT_EQ(E_POINTER, object->get_LayerDataTypeCache(nullptr));
}

// SetRepository stores the id and empties the object cache in every case;
// the repository changes unless an application repository is set.
TEST_F(UtilitiesObjectTest, SetRepositoryKeepsTheAppRepository)
{
    auto object = Object();
    // This is a reference into the object, so the test can set up fields directly and see what
    // each call changes in them.
    UtilitiesState& state = object->State();
    ComPtr<IGPMessages> repository;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageListObject, repository));
    state.objectCache[L"x"] = ComPtr<IUnknown>(repository.get());
    EXPECT_EQ(S_OK, object->SetRepository(repository.get(), 4));
    EXPECT_EQ(4, state.repositoryId);
    EXPECT_EQ(static_cast<IUnknown*>(repository.get()), state.currentRepository.get());
    EXPECT_TRUE(state.objectCache.empty());

    state.appRepositorySet = true;
    state.objectCache[L"x"] = ComPtr<IUnknown>(repository.get());
    // With the application repository flag set, passing null does not clear the current
    // repository: the id goes from 4 to 5 and the cache is emptied, but the earlier pointer stays.
    EXPECT_EQ(S_OK, object->SetRepository(nullptr, 5));
    EXPECT_EQ(5, state.repositoryId);
    EXPECT_EQ(static_cast<IUnknown*>(repository.get()), state.currentRepository.get());
    EXPECT_TRUE(state.objectCache.empty());
    // The flag is still set, so SetRepository(nullptr, ...) would leave the pointer in place; the
    // test has to clear it directly.
    state.currentRepository = nullptr;

    EXPECT_EQ(S_OK, object->SetRepository(nullptr, -1));
    EXPECT_EQ(S_FALSE, object->NotifyServiceOfAppRepository());
}

// The calls that pass on to another face: what the other answers (no open
// project holds a definition over the object), or S_OK
// whatever it answers.
TEST_F(UtilitiesObjectTest, PassOnCallsKeepTheirStatusRules)
{
    auto object = Object();
    // Starts true so that the false answer must come from the call.
    VARIANT_BOOL matches = VARIANT_TRUE;
    EXPECT_EQ(S_OK, object->HasMatchingCIMDefs(object.get()->NonDelegatingUnknown(), &matches));
    EXPECT_EQ(VARIANT_FALSE, matches);
    EXPECT_EQ(E_POINTER, object->HasMatchingCIMDefs(nullptr, &matches));
    // Both unregister calls are given null and still answer S_OK, while the save call after them
    // returns a failure to its caller.
    EXPECT_EQ(S_OK, object->UnregisterMapMember(static_cast<IDataset*>(nullptr)));
    EXPECT_EQ(S_OK, object->UnregisterMapMemberAlt(nullptr));
    EXPECT_EQ(E_NOTIMPL, object->SaveMapLayersToLayerFile(nullptr, nullptr));
}

} // namespace
