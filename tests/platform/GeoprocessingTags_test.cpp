// Tag texts: where a tag starts, where its value ends, and how the position
// moves from one value of a tag to the next.
#include "toolrunner/GeoprocessingTags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using GeoprocessingUtil::FindTagValue;
using GeoprocessingUtil::FindTagValues;

TEST(GeoprocessingTagsTest, AValueRunsToTheNextTagASemicolonOrTheEnd)
{
    const struct {
        const wchar_t* text;
        const wchar_t* tag;
        const wchar_t* value;
    } cases[] = {
        {L"series=line data=roads.csv x=POP y=AREA", L"x", L"POP"},
        {L"series=line data=roads.csv x=POP y=AREA", L"y", L"AREA"},
        {L"name=New York x=1", L"name", L"New York"},  // a blank not before "word=" stays
        {L"x=a=b y=c", L"x", L"a=b"},
        {L"x=a  ;y=b", L"x", L"a  "},                   // as written, up to the ";"
        {L"myx=1 x=2", L"x", L"2"},                     // a tag starts a word
        {L"a;x=1", L"x", L""},                          // ... after a blank, not a ";"
        {L"x=", L"x", L""},
        {L"x=1 y=2", L"z", L""},
        {L"x=1 y=2", L"", L""},
        {L"", L"x", L""},
        {L"X=1", L"x", L""},                            // names as written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text) + L" / " + c.tag));
        std::size_t position = 0;
        EXPECT_EQ(c.value, FindTagValue(position, c.text, c.tag));
    }
}

TEST(GeoprocessingTagsTest, ThePositionMovesPastEachValue)
{
    const std::wstring text = L"series=line data=a.csv; series=SPM@Series x=1; series=; x=2";
    std::size_t position = 0;
    std::vector<std::wstring> values;
    for (std::wstring value = FindTagValue(position, text, L"series"); !value.empty();
         value = FindTagValue(position, text, L"series"))
        values.push_back(value);
    EXPECT_EQ((std::vector<std::wstring>{L"line", L"SPM@Series"}), values);
    // The empty third value ends the walk where it stands.
    EXPECT_EQ(text.rfind(L';'), position);
    position = text.size() + 5;
    EXPECT_EQ(L"", FindTagValue(position, text, L"series"));
    EXPECT_EQ(text.size(), position);
}

TEST(GeoprocessingTagsTest, ValuesAreFoundPerNameFromTheStart)
{
    const std::vector<std::wstring> names{L"data", L"y", L"x", L"series"};
    EXPECT_EQ((std::vector<std::wstring>{L"t.csv", L"", L"a", L"line"}),
              FindTagValues(L"series=line data=t.csv x=a", names));
    EXPECT_TRUE(FindTagValues(L"x=1", {}).empty());
}

} // namespace
