/*
 * Pins the word that GeoprocessingUtil::GetFieldType gives for each code from 0 to 16; the place
 * in the array is the code, so the order of the words matters.
 */
#include "toolrunner/FieldTypes.h"

#include "oxbase/BString.h"

#include <gtest/gtest.h>

namespace {

TEST(FieldTypesTest, EachCodeHasItsWordAndOthersNone)
{
    const wchar_t* const words[] = {L"Short", L"Long",    L"Float",      L"Double",   L"Text",     L"Date",
                                    L"OID",   L"Geometry", L"Blob",      L"Raster",   L"Guid",     L"GlobalID",
                                    L"Xml",   L"BigInteger", L"DateOnly", L"TimeOnly", L"TimestampOffset"};
    for (LONG code = 0; code < 17; ++code) {
        BString word;
        ASSERT_EQ(S_OK, GeoprocessingUtil::GetFieldType(code, word.put()));
        EXPECT_EQ(words[code], word.view());
    }
    // The nearest codes on either side of the range; a refusal leaves no string behind.
    for (const LONG code : {-1, 17}) {
        BString word;
        EXPECT_EQ(E_INVALIDARG, GeoprocessingUtil::GetFieldType(code, word.put()));
        EXPECT_FALSE(word.get());
    }
    EXPECT_EQ(E_POINTER, GeoprocessingUtil::GetFieldType(0, nullptr));
}

} // namespace
