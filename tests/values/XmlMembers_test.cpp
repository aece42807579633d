/*
 * Checks that children sharing a name are counted among themselves in document order, while the
 * index reported for one is its position among all children.
 */
#include "values/XmlMembers.h"

#include "com/com.h"
#include "elemfound/XmlSerialize.h"

#include <gtest/gtest.h>

namespace kavo {
namespace {

TEST(XmlMembersTest, ChildrenOfOneNameAreTakenInDocumentOrder)
{
    ComPtr<IXMLSerializeData> data;
    ASSERT_EQ(S_OK, CreateXmlReader(L"<E><F>one</F><T>x</T><F>two</F><F><G/></F></E>", data.put()));
    String text;
    EXPECT_EQ(S_OK, XmlReadStringAt(data.get(), L"F", 0, text));
    EXPECT_EQ(L"one", text);
    EXPECT_EQ(S_OK, XmlReadStringAt(data.get(), L"F", 1, text));
    EXPECT_EQ(L"two", text);
    LONG index = -1;
    // Occurrence 2 is the third F. With T standing between the first two, its index among all
    // children is 3.
    EXPECT_EQ(S_OK, XmlFindElementAt(data.get(), L"F", 2, index));
    EXPECT_EQ(3, index);
    // One past the last is absent, and empties the text.
    EXPECT_EQ(S_FALSE, XmlReadStringAt(data.get(), L"F", 3, text));
    EXPECT_EQ(L"", text);
    EXPECT_EQ(S_FALSE, XmlFindElementAt(data.get(), L"T", 1, index));
    EXPECT_EQ(-1, index);
    EXPECT_EQ(E_POINTER, XmlReadStringAt(nullptr, L"F", 0, text));
}

} // namespace
} // namespace kavo
