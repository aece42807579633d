// The key-value type's name object and the persisted forms of the list: the
// name's declarations, opening, stream and XML forms, and the list's stream
// and XML round trips through it.
#include "tables/KeyValueClasses.h"

#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "values/GPLong.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Shortens the making of BString arguments. The temporary frees its text at the end of the full
// expression, so the pointer from get() can be passed to a call but not kept.
BString B(const wchar_t* text) { return BString(text); }

// Gets a type's name object by creating the type and asking it for its full name, the way back
// from what IName::Open does.
ComPtr<IGPDataTypeName> NameOf(REFCLSID type)
{
    ComPtr<IName> name;
    EXPECT_EQ(S_OK, Create<IGPDataType>(type)->get_FullName(name.put()));
    return QueryAs<IGPDataTypeName>(name.get());
}

// One key of a key-value type in comparable form. The type is held by its name, since two openings
// need not give the same type object, and the defaulted operator compares all three members so
// that whole vectors can be checked at once.
struct Declaration {
    std::wstring key;
    std::wstring type;
    bool required;
    bool operator==(const Declaration&) const = default;
};

// Reads the declarations by position, from 0 to count - 1, so the vectors compared in the tests
// depend on the order of the keys too.
std::vector<Declaration> DeclarationsOf(IUnknown* opened)
{
    std::vector<Declaration> declarations;
    auto positions = QueryAs<IGPKeyValueTypeIndex>(opened);
    EXPECT_TRUE(positions);
    LONG count = 0;
    EXPECT_EQ(S_OK, positions->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        BString key;
        ComPtr<IGPDataType> type;
        VARIANT_BOOL required = VARIANT_FALSE;
        EXPECT_EQ(S_OK, positions->get_Key(i, key.put()));
        EXPECT_EQ(S_OK, positions->get_KeyDataType(i, type.put()));
        EXPECT_EQ(S_OK, positions->get_KeyRequired(i, &required));
        // Only VARIANT_TRUE, which is -1, counts as required; a flag of 1 would come out as false
        // here.
        declarations.push_back({key.str(), TextOf(type.get(), &IGPDataType::get_Name), required == VARIANT_TRUE});
    }
    return declarations;
}

// Checks a name by what it opens into. A declaration lost in the name and one dropped while
// opening look the same in the result.
std::vector<Declaration> Opened(IGPKeyValueTypeName* name)
{
    ComPtr<IUnknown> opened;
    EXPECT_EQ(S_OK, QueryAs<IName>(name)->Open(opened.put()));
    return DeclarationsOf(opened.get());
}

class KeyValueTypeNameTest : public KeyValueTest {
protected:
    ComPtr<IGPKeyValueTypeName> NamedLongAndString()
    {
        auto name = Create<IGPKeyValueTypeName>(CLSID_GPKeyValueTypeName);
        // The flag is passed as 1, not VARIANT_TRUE, yet expected_ has the key as required.
        // DeclarationsOf accepts only VARIANT_TRUE, so the 1 has to be converted on the way into
        // the opened type.
        EXPECT_EQ(S_OK, name->AddKey(B(L"a").get(), NameOf(CLSID_GPLongType).get(), 1));
        EXPECT_EQ(S_OK, name->AddKey(B(L"b").get(), NameOf(CLSID_GPStringType).get(), VARIANT_FALSE));
        return name;
    }
    // Mirrors the keys, order and flags of NamedLongAndString, so the two have to change together.
    const std::vector<Declaration> expected_{{L"a", L"GPLong", true}, {L"b", L"GPString", false}};
};

TEST_F(KeyValueTypeNameTest, DeclaresAndOpensIntoTheType)
{
    auto name = NamedLongAndString();
    // A key already declared gives E_FAIL, while an empty key or a missing type name is an
    // argument error.
    EXPECT_EQ(E_FAIL, name->AddKey(B(L"a").get(), NameOf(CLSID_GPLongType).get(), VARIANT_FALSE));
    EXPECT_EQ(E_INVALIDARG, name->AddKey(B(L"").get(), NameOf(CLSID_GPLongType).get(), VARIANT_FALSE));
    EXPECT_EQ(E_INVALIDARG, name->AddKey(B(L"c").get(), nullptr, VARIANT_FALSE));
    // S_FALSE from IsDirty means unchanged, and the name reports that even after two keys were
    // added. A caller cannot rely on it to learn whether saving is needed.
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(name.get())->IsDirty());

    // A declaration whose type name does not open is left out.
    auto unknown = NameOf(CLSID_GPLongType);
    // Renaming the long type's name object makes a type name that can be declared but not opened.
    // AddKey below still accepts it, so the problem shows only on opening.
    ASSERT_EQ(S_OK, QueryAs<IGPName>(unknown.get())->put_Name(B(L"NoSuchType").get()));
    auto three = Create<IGPKeyValueTypeName>(CLSID_GPKeyValueTypeName);
    ASSERT_EQ(S_OK, three->AddKey(B(L"a").get(), NameOf(CLSID_GPLongType).get(), VARIANT_FALSE));
    ASSERT_EQ(S_OK, three->AddKey(B(L"b").get(), unknown.get(), VARIANT_FALSE));
    ASSERT_EQ(S_OK, three->AddKey(B(L"c").get(), NameOf(CLSID_GPStringType).get(), VARIANT_FALSE));
    // The positions close up: c was declared third and is found at index 1. Nothing but the
    // shorter list tells that b was dropped.
    EXPECT_EQ((std::vector<Declaration>{{L"a", L"GPLong", false}, {L"c", L"GPString", false}}),
              Opened(three.get()));

    // The type's name object holds the type's declarations.
    ComPtr<IUnknown> type;
    ASSERT_EQ(S_OK, QueryAs<IName>(name.get())->Open(type.put()));
    ComPtr<IName> again;
    ASSERT_EQ(S_OK, QueryAs<IGPDataType>(type.get())->get_FullName(again.put()));
    EXPECT_EQ(expected_, Opened(QueryAs<IGPKeyValueTypeName>(again.get()).get()));
}

TEST_F(KeyValueTypeNameTest, FixedNameTexts)
{
    auto name = QueryAs<IGPName>(Create<IGPKeyValueTypeName>(CLSID_GPKeyValueTypeName).get());
    EXPECT_EQ(L"GPKeyValue", TextOf(name.get(), &IGPName::get_Name));
    EXPECT_EQ(L"Key Value", TextOf(name.get(), &IGPName::get_DisplayName));
    EXPECT_EQ(L"Data Type", TextOf(name.get(), &IGPName::get_Category));
    // The setters change nothing and answer S_FALSE, which is a success code, so a caller that
    // tests only for failure will not notice.
    EXPECT_EQ(S_FALSE, name->put_Name(B(L"x").get()));
    EXPECT_EQ(S_FALSE, name->put_Category(B(L"x").get()));
    EXPECT_EQ(L"GPKeyValue", TextOf(name.get(), &IGPName::get_Name));
    EXPECT_EQ(L"", TextOf(QueryAs<IName>(name.get()).get(), &IName::get_NameString));
    ComPtr<IUnknown> factory;
    ASSERT_EQ(S_OK, name->get_Factory(factory.put()));
    EXPECT_TRUE(factory);
}

TEST_F(KeyValueTypeNameTest, StreamAndXmlFormsKeepTheDeclarations)
{
    auto name = NamedLongAndString();
    const auto bytes = SavedBytes(name.get());
    ULARGE_INTEGER size{};
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(name.get())->GetSizeMax(&size));
    // GetSizeMax gives the exact size here, not just an upper bound.
    EXPECT_EQ(bytes.size(), size.QuadPart);
    auto loaded = Create<IGPKeyValueTypeName>(CLSID_GPKeyValueTypeName);
    // The key "old" has to vanish on loading: the stream replaces the declarations and does not
    // add to them.
    ASSERT_EQ(S_OK, loaded->AddKey(B(L"old").get(), NameOf(CLSID_GPLongType).get(), VARIANT_FALSE));
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    EXPECT_EQ(expected_, Opened(loaded.get()));
    auto newer = bytes;
    newer[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), newer));
    auto cut = bytes;
    // A stream that is short by its last byte fails as a whole and is not taken as far as it goes.
    cut.resize(cut.size() - 1);
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), cut));

    const std::wstring xml = XmlOf(name.get(), L"Name");
    ComPtr<IUnknown> read;
    // Unlike the stream, which loads into an existing object, this reader creates the object from
    // the type name it is given.
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"GPKeyValueTypeName", IUnknown::iid, read.put_void()));
    EXPECT_EQ(expected_, Opened(QueryAs<IGPKeyValueTypeName>(read.get()).get()));
}

TEST_F(KeyValueTypeNameTest, XmlPairsWithoutAFlagOrATypeName)
{
    auto name = NamedLongAndString();
    std::wstring xml = XmlOf(name.get(), L"Name");
    const std::wstring required = L"<Required>true</Required>";
    // Without a match, find returns npos and the erase below would throw, so the test stops here
    // and prints the XML.
    ASSERT_NE(std::wstring::npos, xml.find(required)) << xml;
    // Only a is required, so this removes its flag and leaves b's in place. A missing flag reads
    // as false, which is why a changes from true to false below.
    xml.erase(xml.find(required), required.size());
    ComPtr<IUnknown> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"GPKeyValueTypeName", IUnknown::iid, read.put_void()));
    EXPECT_EQ((std::vector<Declaration>{{L"a", L"GPLong", false}, {L"b", L"GPString", false}}),
              Opened(QueryAs<IGPKeyValueTypeName>(read.get()).get()));

    // A pair without its type name cannot be read.
    const std::size_t start = xml.find(L"<DataTypeName");
    const std::size_t end = xml.find(L"</DataTypeName>", start) + std::wstring_view(L"</DataTypeName>").size();
    xml.erase(start, end - start);
    // The whole read fails, unlike a type name that is present but does not open, which costs only
    // its own declaration.
    EXPECT_EQ(E_FAIL, XmlDeserializeObject(xml.c_str(), L"GPKeyValueTypeName", IUnknown::iid, read.put_void()));
}

TEST_F(KeyValueTest, PairsCheckTheirArguments)
{
    auto pair = Create<IGPKeyValuePair>(CLSID_GPKeyValuePair);
    auto namePair = Create<IGPKeyValueTypeNamePair>(CLSID_GPKeyValueTypeNamePair);
    BString key;
    ASSERT_EQ(S_OK, pair->get_Key(key.put()));
    EXPECT_FALSE(key.get()); // no key set
    EXPECT_EQ(E_INVALIDARG, pair->put_Key(B(L"").get()));
    EXPECT_EQ(E_INVALIDARG, namePair->put_Key(nullptr));
    // The getters differ on a null out pointer: get_Value gives E_INVALIDARG, while get_Key and
    // get_Required give E_POINTER.
    EXPECT_EQ(E_INVALIDARG, pair->get_Value(nullptr));
    EXPECT_EQ(E_INVALIDARG, namePair->get_Value(nullptr));
    EXPECT_EQ(E_POINTER, pair->get_Key(nullptr));
    EXPECT_EQ(E_POINTER, namePair->get_Required(nullptr));
    // The flag is kept as given.
    ASSERT_EQ(S_OK, namePair->put_Required(1));
    VARIANT_BOOL required = 0;
    ASSERT_EQ(S_OK, namePair->get_Required(&required));
    // The pair returns 1 and does not turn it into VARIANT_TRUE, so code that compares the flag
    // with VARIANT_TRUE would take this key as not required.
    EXPECT_EQ(1, required);
}

TEST_F(KeyValueTest, ListStreamAndXmlRoundTrips)
{
    // b is given no value, so both round trips also cover a key that is declared but unset.
    auto list = ListOf({{L"a", CLSID_GPLongType, true}, {L"b", CLSID_GPStringType}, {L"c", CLSID_GPStringType}});
    ASSERT_EQ(S_OK, list->SetValue(B(L"a").get(), ValueOf(CLSID_GPLongType, L"5").get()));
    ASSERT_EQ(S_OK, list->SetValue(B(L"c").get(), ValueOf(CLSID_GPStringType, L"x y").get()));

    auto loaded = Create<IGPKeyValue>(CLSID_GPKeyValue);
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(list.get())));
    EXPECT_TRUE(Equal(list.get(), loaded.get()));
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(loaded.get())->IsDirty());
    ComPtr<IGPDataType> type;
    // The loaded list was created without any keys, so the three declarations found here can only
    // come from the stream.
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(loaded.get())->get_DataType(type.put()));
    EXPECT_EQ((std::vector<Declaration>{{L"a", L"GPLong", true}, {L"b", L"GPString", false}, {L"c", L"GPString", false}}),
              DeclarationsOf(type.get()));

    const std::wstring xml = XmlOf(list.get(), L"Value");
    ComPtr<IUnknown> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"GPKeyValue", IUnknown::iid, read.put_void()));
    EXPECT_TRUE(Equal(list.get(), read.get())) << xml;

    // A type the XML form does not hold cannot be read.
    const std::size_t start = xml.find(L"<Type");
    const std::size_t end = xml.find(L"</Type>", start) + std::wstring_view(L"</Type>").size();
    std::wstring untyped = xml;
    untyped.erase(start, end - start);
    // The values are still in the XML, but without the type the list is not read at all.
    EXPECT_EQ(E_FAIL, XmlDeserializeObject(untyped.c_str(), L"GPKeyValue", IUnknown::iid, read.put_void()));

    auto newer = SavedBytes(list.get());
    newer[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), newer));
}

} // namespace
