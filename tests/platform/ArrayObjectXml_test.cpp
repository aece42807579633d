// The object array's XML item type and its XML form.
#include "oxbase/ArrayObject.h"

#include "com/com_ptr.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/XmlArrayItemType.h"
#include "server/Unknown.h"
#include "support/ScopedClass.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kavo::testing::ScopedClass;

constexpr CLSID kItemClass = MakeGuid("{0C3D7E21-9B4A-4F7E-8E61-2A5D9C4B7F10}");
constexpr wchar_t kItemType[] = L"ArrayItemProbe";
// Differs from the namespace in which ArrayItemProbe names its own type, so finding it in the
// output shows that the array wrote its declared item namespace.
constexpr wchar_t kOtherNamespace[] = L"urn:probe:items";

// Both item classes offer this interface, so TextAt can read an element without knowing its class.
struct IArrayItemProbe : IUnknown {
    static constexpr IID iid = MakeGuid("{7A1E4C90-3D2B-4B8F-A5C6-91E0F2D3B4A7}");
    virtual std::wstring& Text() = 0;

protected:
    // Protected and not virtual, so nobody can delete an item through this interface; its life is
    // governed by its reference count.
    ~IArrayItemProbe() = default;
};

// An item with one text; it names its own XML type unless told not to, so
// that the array's item type has to stand in for it.
class ArrayItemProbe final : public kavo::Unknown, public IXMLSerialize, public IArrayItemProbe {
    KAVO_INTERFACES(ArrayItemProbe, IXMLSerialize, IArrayItemProbe)

public:
    explicit ArrayItemProbe(IUnknown* outer) : Unknown(outer) {}

    std::wstring& Text() override { return text_; }

    // Writes the type in the kavo namespace whatever the array declares, then the text as a single
    // Text element. This own type is what lets an item be read back from an array that was told no
    // item type.
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_FAILED(data->SetTypeName(BString(kItemType).get()));
        RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
        return data->AddText(BString(L"Text").get(), BString(text_).get());
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        LONG index = -1;
        // The comparison is with S_OK rather than a test for failure, so a success code that means
        // "not found" is also turned into E_FAIL. The unreadable item further down depends on
        // this.
        RETURN_HR_IF(E_FAIL, data->FindElement(BString(L"Text").get(), &index) != S_OK);
        BString text;
        RETURN_IF_FAILED(data->ReadText(index, text.put()));
        // Assigned only after the read succeeded, so a failed read leaves the previous text in
        // place.
        text_ = text.str();
        return S_OK;
    }

private:
    ~ArrayItemProbe() override = default;
    std::wstring text_;
};

// An item that has no XML form.
class PlainItem final : public kavo::Unknown, public IArrayItemProbe {
    KAVO_INTERFACES(PlainItem, IArrayItemProbe)

public:
    PlainItem() : Unknown(nullptr) {}
    std::wstring& Text() override { return text_; }

private:
    ~PlainItem() override = default;
    std::wstring text_;
};

// Reading an item goes from type name to class id to a new object. The constructor registers the
// first step and itemClass_ provides the second, so each test needs both in place.
class ArrayObjectXmlTest : public ::testing::Test {
protected:
    ArrayObjectXmlTest() { RegisterXmlType(kItemType, kItemClass); }
    ~ArrayObjectXmlTest() override { RevokeXmlType(kItemType); }

    // Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
    // function that returns one. A failed creation therefore hands back whatever pointer resulted.
    static ComPtr<IArray> NewArray()
    {
        ComPtr<IArray> array;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, array));
        return array;
    }
    // A failed ASSERT leaves only this helper; the calling test carries on.
    static void DeclareItems(IArray* array, const wchar_t* name, const wchar_t* ns)
    {
        auto itemType = QueryAs<IXMLArrayItemType>(array);
        ASSERT_TRUE(itemType);
        ASSERT_EQ(S_OK, itemType->put_ItemTypeName(BString(name).get()));
        ASSERT_EQ(S_OK, itemType->put_ItemTypeNamespace(BString(ns).get()));
    }
    // attach takes over the reference the new object starts with instead of adding one. The query
    // gives the caller a reference of its own, and the local one is released on return.
    static ComPtr<IUnknown> Item(const wchar_t* text)
    {
        auto item = ComPtr<ArrayItemProbe>::attach(new ArrayItemProbe(nullptr));
        item->Text() = text;
        return item.query<IUnknown>();
    }
    static std::wstring TextAt(IArray* array, LONG index)
    {
        ComPtr<IUnknown> element;
        EXPECT_EQ(S_OK, array->get_Element(index, element.put()));
        auto probe = QueryAs<IArrayItemProbe>(element.get());
        return probe ? probe->Text() : L"<none>";
    }
    static std::wstring XmlOf(IArray* array)
    {
        BString xml;
        EXPECT_EQ(S_OK, XmlSerializeObject(array, L"Items", xml.put()));
        return xml.str();
    }

    // As a member it is built before the constructor's body and destroyed after the destructor's
    // body, so the class is available for as long as the type name points to it.
    ScopedClass itemClass_{kItemClass, ScopedClass::Plain<ArrayItemProbe>()};
};

TEST_F(ArrayObjectXmlTest, TheItemTypeIsHeldAsGivenAndRefusesNamesThatCannotBeTypes)
{
    auto array = NewArray();
    auto itemType = QueryAs<IXMLArrayItemType>(array.get());
    ASSERT_TRUE(itemType);
    BString name;
    BString ns;
    ASSERT_EQ(S_OK, itemType->get_ItemTypeName(name.put()));
    ASSERT_EQ(S_OK, itemType->get_ItemTypeNamespace(ns.put()));
    // An array told nothing reports success with empty texts, not an error.
    EXPECT_TRUE(name.empty());
    EXPECT_TRUE(ns.empty());

    DeclareItems(array.get(), kItemType, kOtherNamespace);
    ASSERT_EQ(S_OK, itemType->get_ItemTypeName(name.put()));
    ASSERT_EQ(S_OK, itemType->get_ItemTypeNamespace(ns.put()));
    EXPECT_EQ(kItemType, name.view());
    EXPECT_EQ(kOtherNamespace, ns.view());

    // A blank, a prefix colon, a slash and angle brackets cannot stand in an unprefixed XML type
    // name. The namespace has its own property, so a prefix has no place here.
    for (const wchar_t* bad : {L"two words", L"typens:Item", L"Item/x", L"<Item>"})
        EXPECT_EQ(E_INVALIDARG, itemType->put_ItemTypeName(BString(bad).get())) << bad;
    // A refused name must leave the earlier one in force.
    ASSERT_EQ(S_OK, itemType->get_ItemTypeName(name.put()));
    EXPECT_EQ(kItemType, name.view());

    EXPECT_EQ(E_POINTER, itemType->get_ItemTypeName(nullptr));
    EXPECT_EQ(E_POINTER, itemType->get_ItemTypeNamespace(nullptr));
    auto serializable = QueryAs<IXMLSerialize>(array.get());
    ASSERT_TRUE(serializable);
    EXPECT_EQ(E_POINTER, serializable->Serialize(nullptr));
    EXPECT_EQ(E_POINTER, serializable->Deserialize(nullptr));
}

TEST_F(ArrayObjectXmlTest, ItemsTravelInOrderWithEmptyEntriesKept)
{
    auto array = NewArray();
    DeclareItems(array.get(), kItemType, kOtherNamespace);
    ASSERT_EQ(S_OK, array->Add(Item(L"first").get()));
    ASSERT_EQ(S_OK, array->Add(nullptr));
    ASSERT_EQ(S_OK, array->Add(Item(L"third").get()));

    const std::wstring xml = XmlOf(array.get());
    // The array's type is "ArrayOf" followed by the item type. The colon and the closing quote pin
    // both ends, so a longer type name would not match.
    EXPECT_NE(std::wstring::npos, xml.find(L":ArrayOfArrayItemProbe\"")) << xml;
    EXPECT_NE(std::wstring::npos, xml.find(kOtherNamespace)) << xml;
    // Item elements are named after the item type, not after the "Items" root. The trailing blank
    // means that attributes follow the name.
    EXPECT_NE(std::wstring::npos, xml.find(L"<ArrayItemProbe ")) << xml;

    auto read = NewArray();
    // Reading replaces the contents: with this entry kept, the count below would be 4 instead of
    // 3.
    ASSERT_EQ(S_OK, read->Add(Item(L"old").get()));
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    LONG count = 0;
    ASSERT_EQ(S_OK, read->get_Count(&count));
    ASSERT_EQ(3, count);
    EXPECT_EQ(L"first", TextAt(read.get(), 0));
    // The empty entry keeps its place between its neighbours instead of being dropped.
    EXPECT_EQ(L"<none>", TextAt(read.get(), 1));
    EXPECT_EQ(L"third", TextAt(read.get(), 2));

    // The array read back knows its items' type and writes the same form.
    BString name;
    BString ns;
    auto itemType = QueryAs<IXMLArrayItemType>(read.get());
    ASSERT_EQ(S_OK, itemType->get_ItemTypeName(name.put()));
    ASSERT_EQ(S_OK, itemType->get_ItemTypeNamespace(ns.put()));
    EXPECT_EQ(kItemType, name.view());
    EXPECT_EQ(kOtherNamespace, ns.view());
    EXPECT_EQ(xml, XmlOf(read.get()));
}

TEST_F(ArrayObjectXmlTest, ReadersCreateTheArrayForItsTypes)
{
    // Arrays of different item types share one class, so the type name alone has to lead to it.
    // ArrayOfObject is the form an array without an item type writes.
    for (const wchar_t* type : {L"ArrayOfGPCodedValueDomainProperty", L"ArrayOfGPDomain", L"ArrayOfObject"}) {
        CLSID clsid = GUID_NULL;
        EXPECT_EQ(S_OK, XmlTypeToClassID(type, &clsid)) << type;
        EXPECT_EQ(CLSID_ArrayObject, clsid) << type;
    }

    // An array told no item type writes a form that reads back by its type
    // alone.
    auto array = NewArray();
    ASSERT_EQ(S_OK, array->Add(Item(L"only").get()));
    const std::wstring xml = XmlOf(array.get());
    EXPECT_NE(std::wstring::npos, xml.find(L":ArrayOfObject\"")) << xml;
    ComPtr<IArray> read;
    // No array is passed in here, unlike with XmlDeserializeInto: the reader has to create it from
    // the type written in the XML.
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), nullptr, IArray::iid, read.put_void()));
    LONG count = 0;
    ASSERT_EQ(S_OK, read->get_Count(&count));
    ASSERT_EQ(1, count);
    EXPECT_EQ(L"only", TextAt(read.get(), 0));
}

TEST_F(ArrayObjectXmlTest, ItemsThatNameNoTypeTakeTheArraysItemType)
{
    // Neither item carries an xsi:type. ArrayOfArrayItemProbe without its "ArrayOf" gives
    // ArrayItemProbe, which serves for both, and the element called Other shows that the element
    // name does not decide.
    const wchar_t* xml = L"<Items xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
                         L" xmlns:typens='http://www.kavo.com/schemas/Terrix/3.7'"
                         L" xsi:type='typens:ArrayOfArrayItemProbe'>"
                         L"<ArrayItemProbe><Text>a</Text></ArrayItemProbe>"
                         L"<Other><Text>b</Text></Other>"
                         L"</Items>";
    auto read = NewArray();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml, read.get()));
    LONG count = 0;
    ASSERT_EQ(S_OK, read->get_Count(&count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(L"a", TextAt(read.get(), 0));
    EXPECT_EQ(L"b", TextAt(read.get(), 1));
}

TEST_F(ArrayObjectXmlTest, AFailingItemFailsTheWholeArray)
{
    // Writing: an item without an XML form is not dropped silently.
    auto array = NewArray();
    DeclareItems(array.get(), kItemType, c_xml_ns_kavo);
    // A good item goes first, so the failure comes from the second one and has to fail the call
    // even though part was written.
    ASSERT_EQ(S_OK, array->Add(Item(L"good").get()));
    auto plain = ComPtr<PlainItem>::attach(new PlainItem);
    ASSERT_EQ(S_OK, array->Add(plain.query<IUnknown>().get()));
    BString xml;
    EXPECT_EQ(E_NOINTERFACE, XmlSerializeObject(array.get(), L"Items", xml.put()));

    // Reading: an item of an unknown type, or one that cannot read itself,
    // fails the read and leaves the array as it was.
    const wchar_t* unknownType = L"<Items xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
                                 L" xmlns:typens='http://www.kavo.com/schemas/Terrix/3.7'"
                                 L" xsi:type='typens:ArrayOfArrayItemProbe'>"
                                 L"<ArrayItemProbe><Text>a</Text></ArrayItemProbe>"
                                 L"<Item xsi:type='typens:NoSuchType'/>"
                                 L"</Items>";
    // Here the type is known and the item is created, but its Deserialize finds no Text element
    // and returns E_FAIL.
    const wchar_t* unreadable = L"<Items xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
                                L" xmlns:typens='http://www.kavo.com/schemas/Terrix/3.7'"
                                L" xsi:type='typens:ArrayOfArrayItemProbe'>"
                                L"<ArrayItemProbe><Missing/></ArrayItemProbe>"
                                L"</Items>";
    for (const wchar_t* text : {unknownType, unreadable}) {
        auto read = NewArray();
        ASSERT_EQ(S_OK, read->Add(Item(L"kept").get()));
        // Only failure is asked for, not a certain code, because the two texts fail for different
        // reasons.
        EXPECT_TRUE(FAILED(XmlDeserializeInto(text, read.get()))) << text;
        LONG count = 0;
        ASSERT_EQ(S_OK, read->get_Count(&count));
        ASSERT_EQ(1, count);
        EXPECT_EQ(L"kept", TextAt(read.get(), 0));
    }
}

} // namespace
