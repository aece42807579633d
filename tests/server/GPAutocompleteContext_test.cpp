/*
 * Checks a flag that belongs to one thread: a guard object sets it when made and puts the earlier
 * value back when it goes out of scope. Nested blocks fix the order in which guards end, so each
 * check after a closing brace shows what the guard just destroyed has restored.
 */
#include "server/GPAutocompleteContext.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Reads the flag on a fresh thread that has made no guard. The join both ends the thread and
// orders its write to the local before the return.
bool ActiveOnANewThread()
{
    // Starts as true, so only a real read of false can make the callers' EXPECT_FALSE pass.
    bool active = true;
    std::thread([&] { active = GPAutocompleteContext::IsActive(); }).join();
    return active;
}

} // namespace

TEST(GPAutocompleteContext, IsOffUntilAGuardSetsIt)
{
    EXPECT_FALSE(GPAutocompleteContext::IsActive());
    EXPECT_FALSE(ActiveOnANewThread());
}

TEST(GPAutocompleteContext, AGuardSetsTheFlagOfItsThreadOnly)
{
    {
        GPAutocompleteContext guard(true);
        EXPECT_TRUE(GPAutocompleteContext::IsActive());
        EXPECT_FALSE(ActiveOnANewThread());
    }
    EXPECT_FALSE(GPAutocompleteContext::IsActive());
}

TEST(GPAutocompleteContext, NestedGuardsRestoreWhatWasCurrentWhenTheyWereMade)
{
    {
        GPAutocompleteContext outer(true);
        EXPECT_TRUE(GPAutocompleteContext::IsActive());
        {
            GPAutocompleteContext inner(false);
            EXPECT_FALSE(GPAutocompleteContext::IsActive());
            {
                GPAutocompleteContext innermost(true);
                EXPECT_TRUE(GPAutocompleteContext::IsActive());
            }
            EXPECT_FALSE(GPAutocompleteContext::IsActive());
        }
        EXPECT_TRUE(GPAutocompleteContext::IsActive());
    }
    EXPECT_FALSE(GPAutocompleteContext::IsActive());

    {
        GPAutocompleteContext off(false);
        EXPECT_FALSE(GPAutocompleteContext::IsActive());
    }
    EXPECT_FALSE(GPAutocompleteContext::IsActive());
}

TEST(GPAutocompleteContext, AssignmentChangesWhatTheTargetRestores)
{
    {
        GPAutocompleteContext outer(true); // saved false
        {
            GPAutocompleteContext inner(true); // saved true
            inner = outer;                     // now restores false
            // Assignment copies the value to restore and leaves the current flag alone.
            EXPECT_TRUE(GPAutocompleteContext::IsActive());
        }
        // Without the assignment this would be true, the value inner saved when it was made.
        EXPECT_FALSE(GPAutocompleteContext::IsActive());
    }
    EXPECT_FALSE(GPAutocompleteContext::IsActive());
}

TEST(GPAutocompleteContext, GuardsOnTwoThreadsDoNotMeet)
{
    GPAutocompleteContext guard(true);
    // Both results start opposite to what is expected, so a thread body that did not run would
    // fail the test.
    bool seenInside = false;
    bool afterInner = true;
    std::thread([&] {
        {
            GPAutocompleteContext own(true);
            seenInside = GPAutocompleteContext::IsActive();
        }
        afterInner = GPAutocompleteContext::IsActive();
    }).join();
    EXPECT_TRUE(seenInside);
    EXPECT_FALSE(afterInner);
    EXPECT_TRUE(GPAutocompleteContext::IsActive());
}
