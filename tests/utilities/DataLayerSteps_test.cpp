// The data layer steps with nothing to act on: the clean-up succeeds in any
// mode, and the refresh of the layers of outputs clears the data layer
// option.
#include "support/UtilitiesObjectFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace kavo;
using namespace kavo::testing;

TEST_F(UtilitiesObjectTest, RefreshingTheLayersOfOutputsClearsTheDataLayerOption)
{
    auto object = Object();
    for (LONG mode : {-10, 0, 1})
        EXPECT_EQ(S_OK, object->CleanUpDataLayers(mode));
    ASSERT_EQ(S_OK, object->put_DataLayerOption(VARIANT_TRUE));
    ASSERT_TRUE(object->Options().dataLayerOption);
    EXPECT_EQ(S_OK, object->RefreshLayersOfOutputs(nullptr, 0, nullptr, nullptr));
    EXPECT_FALSE(object->Options().dataLayerOption);
}

} // namespace
