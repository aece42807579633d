// The run's timestamp: one text from UpdateTimestamp until ClearTimestamp,
// whatever the clock says meanwhile, and the current local time otherwise.
#include "oxbase/BString.h"
#include "support/UtilitiesObjectFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The test thread sets this before it starts a worker and reads it again after the join, so a
// plain variable is enough.
std::time_t g_now = 0;
std::time_t TestClock() { return g_now; }

// Stamps are in local time, so the fixture fixes the zone to UTC; otherwise the expected texts
// would depend on the machine.
class TimestampTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        const char* zone = std::getenv("TZ");
        savedZone_ = zone ? zone : "";
        // Tells an unset TZ from an empty one, so that TearDown restores the right one of the two.
        hadZone_ = zone != nullptr;
        setenv("TZ", "UTC", 1);
        GPUtilities::SetTimestampClockForTests(TestClock);
    }
    void TearDown() override
    {
        GPUtilities::SetTimestampClockForTests(nullptr);
        if (hadZone_)
            setenv("TZ", savedZone_.c_str(), 1);
        else
            unsetenv("TZ");
        // Makes the C library read the restored zone again.
        tzset();
        UtilitiesObjectTest::TearDown();
    }
    static std::wstring Read(GPUtilities* object)
    {
        BString text;
        EXPECT_EQ(S_OK, object->GetTimestampString(text.put()));
        return text.str();
    }

    std::string savedZone_;
    bool hadZone_ = false;
};

TEST_F(TimestampTest, AnUpdatedStampStaysUntilClearedThroughResetsAndTheClock)
{
    auto object = Object();
    g_now = 1767225599; // 2025-12-31 23:59:59 UTC
    EXPECT_EQ(L"20251231235959", Read(object.get()));
    EXPECT_EQ(S_OK, object->UpdateTimestamp());
    // 61 seconds after 23:59:59 is 00:01:00 on the next day. That text appears below once the
    // stamp is cleared; until then the old one must stay.
    g_now += 61;
    EXPECT_EQ(L"20251231235959", Read(object.get()));
    for (LONG level : {0, 1, 2, 10})
        EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(level));
    EXPECT_EQ(L"20251231235959", Read(object.get()));
    EXPECT_EQ(S_OK, object->ClearTimestamp());
    EXPECT_EQ(L"20260101000100", Read(object.get()));
    g_now = 0;
    EXPECT_EQ(L"19700101000000", Read(object.get()));
    EXPECT_EQ(E_POINTER, object->GetTimestampString(nullptr));
    EXPECT_EQ(S_OK, object->put_TimestampFlag(VARIANT_TRUE));
}

// The worker's object has no stamp and follows the clock, which now stands one hour later, at
// 00:59:59.
TEST_F(TimestampTest, AStampIsThatObjectsOwn)
{
    auto object = Object();
    g_now = 1767225599;
    EXPECT_EQ(S_OK, object->UpdateTimestamp());
    g_now += 3600;
    std::wstring other;
    std::thread([&] {
        other = Read(Object().get());
        // Drops the worker's own object before its thread ends.
        ReleaseThreadUtilities();
    }).join();
    EXPECT_EQ(L"20260101005959", other);
    EXPECT_EQ(L"20251231235959", Read(object.get()));
}

} // namespace
