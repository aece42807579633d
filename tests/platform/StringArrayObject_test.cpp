// The foundation library's list of texts and its XML form.
#include "oxbase/StringArrayObject.h"

#include "com/com.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the list out by count and index so that tests can compare whole lists at once. A failed
// call is recorded but does not stop the loop.
std::vector<std::wstring> TextsOf(IStringArray* array)
{
    std::vector<std::wstring> texts;
    LONG count = 0;
    EXPECT_EQ(S_OK, array->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        BString text;
        EXPECT_EQ(S_OK, array->get_Element(i, text.put()));
        texts.push_back(text.str());
    }
    return texts;
}

TEST(StringArrayObjectTest, KeepsTextsInOrderAndChecksIndexes)
{
    ComPtr<IStringArray> array;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_StringArrayObject, array));
    ASSERT_EQ(S_OK, array->Add(BString(L"txt").get()));
    // A null text is accepted and reads back as an empty one, keeping its place in the order.
    // Texts differing only in case stay separate entries.
    ASSERT_EQ(S_OK, array->Add(nullptr));
    ASSERT_EQ(S_OK, array->Add(BString(L"TXT").get()));
    EXPECT_EQ((std::vector<std::wstring>{L"txt", L"", L"TXT"}), TextsOf(array.get()));

    BString text;
    // Three texts make 0 to 2 the valid indexes, so 3 is the first one past the end.
    EXPECT_EQ(E_INVALIDARG, array->get_Element(3, text.put()));
    EXPECT_EQ(E_INVALIDARG, array->get_Element(-1, text.put()));
    EXPECT_EQ(E_POINTER, array->get_Element(0, nullptr));
    EXPECT_EQ(E_POINTER, array->get_Count(nullptr));
}

TEST(StringArrayObjectTest, TravelsThroughXmlAsAnArrayOfString)
{
    ComPtr<IStringArray> array;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_StringArrayObject, array));
    // The less-than sign must survive XML escaping, and the empty text must not be dropped on the
    // way.
    for (const wchar_t* text : {L"lyrx", L"a < b", L""})
        ASSERT_EQ(S_OK, array->Add(BString(text).get()));
    BString xml;
    ASSERT_EQ(S_OK, XmlSerializeObject(array.get(), L"TypeArray", xml.put()));
    // The name passed to the writer was TypeArray, so finding ArrayOfString shows that the type
    // name is written as well.
    EXPECT_NE(std::wstring::npos, xml.view().find(L"ArrayOfString")) << xml.str();

    ComPtr<IStringArray> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.get(), L"ArrayOfString", IStringArray::iid, read.put_void()));
    EXPECT_EQ(TextsOf(array.get()), TextsOf(read.get()));
}

} // namespace
