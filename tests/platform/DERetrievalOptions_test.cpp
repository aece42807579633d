/*
 * Creates the retrieval options object, checks that a flag starts out false, and then changes one
 * flag and the level to see that the other flags stay as they were.
 */
#include "elemfound/DERetrievalOptions.h"

#include "oxbase/OxCreateInstance.h"

#include <gtest/gtest.h>

namespace {

TEST(DERetrievalOptionsTest, IsCreatableAndKeepsEachSettingApart)
{
    ComPtr<IDEBrowseOptions> options;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DERetrievalOptions, options));
    // Starts as true so that the false default must really be written by the getter.
    VARIANT_BOOL extended = VARIANT_TRUE;
    EXPECT_EQ(S_OK, options->get_RetrieveExtendedProperties(&extended));
    EXPECT_EQ(VARIANT_FALSE, extended);

    EXPECT_EQ(S_OK, options->put_RetrieveExtendedProperties(1)); // any non-zero is true
    EXPECT_EQ(S_OK, options->put_ExpandLevel(2));
    EXPECT_EQ(S_OK, options->get_RetrieveExtendedProperties(&extended));
    // The 1 put in comes back as VARIANT_TRUE, which is -1, so the setter or getter brings it to
    // the standard form.
    EXPECT_EQ(VARIANT_TRUE, extended);
    VARIANT_BOOL others[3] = {VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE};
    EXPECT_EQ(S_OK, options->get_RetrieveFullProperties(&others[0]));
    EXPECT_EQ(S_OK, options->get_RetrieveMetadata(&others[1]));
    EXPECT_EQ(S_OK, options->get_RetrieveChildProperties(&others[2]));
    for (VARIANT_BOOL other : others)
        EXPECT_EQ(VARIANT_FALSE, other);
    LONG level = 0;
    EXPECT_EQ(S_OK, options->get_ExpandLevel(&level));
    EXPECT_EQ(2, level);
    EXPECT_EQ(E_POINTER, options->get_ExpandLevel(nullptr));
}

} // namespace
