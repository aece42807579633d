#include "toolrunner/GPValueResolver.h"

#include "com/com_ptr.h"
#include "elemfound/GPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "recordwork/FenwaCore.h"

#include <gtest/gtest.h>

namespace {

TEST(GPValueResolverTest, AValueWithoutVariablesStandsForItself)
{
    ComPtr<IGPValueExpressionHelper> resolver;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPValueResolver, resolver));
    IGPValue* resolved = reinterpret_cast<IGPValue*>(0x1);
    EXPECT_EQ(S_OK, resolver->ResolveValue(nullptr, nullptr, &resolved));
    EXPECT_EQ(nullptr, resolved);
    EXPECT_EQ(E_POINTER, resolver->ResolveValue(nullptr, nullptr, nullptr));
}

TEST(FenwaCoreTest, RunsAsTheNewerLineUnlessTold)
{
    EXPECT_TRUE(FenwaCore::IsRunningInVyn());
    FenwaCore::SetRunningInVynForTests(false);
    EXPECT_FALSE(FenwaCore::IsRunningInVyn());
    FenwaCore::SetRunningInVynForTests(true);
}

} // namespace
