// The value table type's name object: its columns (widths, read-only flags,
// indexes), its stream forms of versions 1 to 3, its XML form with its
// column records, and the type it opens into.
#include "tables/ValueTableClasses.h"

#include "oxbase/ObjectStream.h"
#include "oxbase/StreamHelpers.h"
#include "support/ValueProbes.h"
#include "values/GPLong.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Supplies a two-column name and a way to flatten a name's columns into plain records, so that a
// test can compare all columns with one expectation.
class ValueTableTypeNameTest : public ::testing::Test {
protected:
    // The GUID is set through IGPClassInfo and the result is handed back as IUID, the interface
    // the column calls take, so both must be answered by the same object.
    static ComPtr<IUID> Control(const GUID& guid)
    {
        auto uid = Create<IGPClassInfo>(CLSID_UID);
        EXPECT_EQ(S_OK, uid->SetGUID(&guid, 0));
        return QueryAs<IUID>(uid.get());
    }
    // A name of a string column "s" (width 0) and a long column "n" (width
    // -5) with a control.
    static ComPtr<IGPValueTableTypeName> TwoColumns()
    {
        auto name = Create<IGPValueTableTypeName>(CLSID_GPValueTableTypeName);
        EXPECT_EQ(S_OK, name->AddDataType(TypeNameOf(CLSID_GPStringType).get(), BString(L"s").get(), 0, nullptr));
        // The negative width is given so that tests can tell a width kept as it is from the width
        // 0 of the first column, which is replaced.
        EXPECT_EQ(S_OK, name->AddDataType(TypeNameOf(CLSID_GPLongType).get(), BString(L"n").get(), -5,
                                          Control(MakeGuid("{11111111-2222-3333-4444-555555555555}")).get()));
        return name;
    }
    // The defaulted comparison covers all five members, so vectors of these records compare column
    // by column and in order.
    struct Column {
        std::wstring typeName;
        std::wstring displayName;
        LONG width;
        bool readOnly;
        bool hasControl;
        bool operator==(const Column&) const = default;
    };
    // Reads the columns back through the index getters. Only the presence of a control is
    // recorded, so a test that cares about its identifier has to read that separately.
    static std::vector<Column> ColumnsOf(IGPValueTableTypeName* name)
    {
        std::vector<Column> columns;
        LONG count = 0;
        EXPECT_EQ(S_OK, name->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPDataTypeName> typeName;
            BString displayName;
            LONG width = 0;
            VARIANT_BOOL readOnly = VARIANT_FALSE;
            ComPtr<IUID> control;
            EXPECT_EQ(S_OK, name->get_DataTypeName(i, typeName.put()));
            EXPECT_EQ(S_OK, name->get_DisplayName(i, displayName.put()));
            EXPECT_EQ(S_OK, name->get_Width(i, &width));
            EXPECT_EQ(S_OK, name->get_ReadOnly(i, &readOnly));
            EXPECT_EQ(S_OK, name->get_ControlCLSID(i, control.put()));
            auto gpName = QueryAs<IGPName>(typeName.get());
            // A type name that does not offer IGPName is recorded as (none), which avoids a call
            // through a null pointer.
            columns.push_back({gpName ? TextOf(gpName.get(), &IGPName::get_Name) : L"(none)", displayName.str(),
                               width, readOnly != VARIANT_FALSE, control != nullptr});
        }
        return columns;
    }

    // Built before each test body and destroyed after it, so what it sets up lasts for the whole
    // test.
    ScopedValueTableClasses classes_;
};

TEST_F(ValueTableTypeNameTest, WidthZeroBecomesTwentyAndIndexesAreChecked)
{
    auto name = TwoColumns();
    // The first column was added with width 0 and reads back as 20, while -5 stays -5. The default
    // applies to zero and not to every width that is not positive.
    EXPECT_EQ((std::vector<Column>{{L"GPString", L"s", 20, false, false}, {L"GPLong", L"n", -5, false, true}}),
              ColumnsOf(name.get()));
    // Any value other than zero counts as true: 7 goes in and VARIANT_TRUE, which is -1, comes
    // out.
    EXPECT_EQ(S_OK, name->put_ReadOnly(1, 7));
    VARIANT_BOOL readOnly = VARIANT_FALSE;
    EXPECT_EQ(S_OK, name->get_ReadOnly(1, &readOnly));
    EXPECT_EQ(VARIANT_TRUE, readOnly);
    // The width and the text start with values that no failed call should leave behind, so the
    // loop can see them being cleared.
    LONG width = 99;
    BString text(L"x");
    ComPtr<IGPDataTypeName> typeName;
    ComPtr<IUID> control;
    // With two columns the valid indexes are 0 and 1, so these are the nearest ones outside on
    // either side.
    for (LONG index : {-1, 2}) {
        EXPECT_EQ(E_INVALIDARG, name->put_ReadOnly(index, VARIANT_TRUE));
        readOnly = 5;
        EXPECT_EQ(E_INVALIDARG, name->get_ReadOnly(index, &readOnly));
        // The read-only getter leaves its out value alone on a bad index, so 5 is still there. The
        // width getter below writes 0 and the display name getter writes null. Callers cannot
        // count on one common behaviour.
        EXPECT_EQ(5, readOnly);
        EXPECT_EQ(E_INVALIDARG, name->get_Width(index, &width));
        EXPECT_EQ(0, width);
        EXPECT_EQ(E_INVALIDARG, name->get_DisplayName(index, text.put()));
        EXPECT_EQ(nullptr, text.get());
        EXPECT_EQ(E_INVALIDARG, name->get_DataTypeName(index, typeName.put()));
        EXPECT_EQ(E_INVALIDARG, name->get_ControlCLSID(index, control.put()));
        EXPECT_EQ(E_INVALIDARG, name->RemoveDataType(index));
    }
    // The index is valid here, so the error comes from the null out pointer.
    EXPECT_EQ(E_POINTER, name->get_Width(0, nullptr));
    EXPECT_EQ(S_OK, name->RemoveDataType(0));
    // Removing column 0 moves the long column down to index 0. The read-only flag set at index 1
    // and the control move with it.
    EXPECT_EQ((std::vector<Column>{{L"GPLong", L"n", -5, true, true}}), ColumnsOf(name.get()));
}

TEST_F(ValueTableTypeNameTest, NamesTheValueTableTypeAndIgnoresItsSetters)
{
    auto name = QueryAs<IGPName>(TwoColumns().get());
    EXPECT_EQ(L"GPValueTable", TextOf(name.get(), &IGPName::get_Name));
    EXPECT_EQ(L"Value Table", TextOf(name.get(), &IGPName::get_DisplayName));
    EXPECT_EQ(L"Data Type", TextOf(name.get(), &IGPName::get_Category));
    // S_FALSE tells the caller that the new name was ignored, and the next check shows the old one
    // still in place. A test with FAILED would not notice this.
    EXPECT_EQ(S_FALSE, name->put_Name(BString(L"Other").get()));
    EXPECT_EQ(L"GPValueTable", TextOf(name.get(), &IGPName::get_Name));
    EXPECT_EQ(L"", TextOf(QueryAs<IName>(name.get()).get(), &IName::get_NameString));
}

TEST_F(ValueTableTypeNameTest, StreamKeepsColumnsButNotReadOnlyFlags)
{
    auto name = TwoColumns();
    EXPECT_EQ(S_OK, name->put_ReadOnly(0, VARIANT_TRUE));
    const auto bytes = SavedBytes(name.get());
    ULARGE_INTEGER size{};
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(name.get())->GetSizeMax(&size));
    // The size answered must be exact and not just an upper bound, because it is compared with the
    // bytes really written.
    EXPECT_EQ(bytes.size(), size.QuadPart);
    auto loaded = Create<IGPValueTableTypeName>(CLSID_GPValueTableTypeName);
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    // The first column was made read-only before saving and comes back writable. The widths, the
    // names and the presence of the control come back as they were.
    EXPECT_EQ((std::vector<Column>{{L"GPString", L"s", 20, false, false}, {L"GPLong", L"n", -5, false, true}}),
              ColumnsOf(loaded.get()));
    // S_FALSE from IsDirty means there are no unsaved changes, so loading from a stream has to
    // leave the object unmarked.
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(loaded.get())->IsDirty());
    ComPtr<IUID> control;
    EXPECT_EQ(S_OK, loaded->get_ControlCLSID(1, control.put()));
    Variant text;
    EXPECT_EQ(S_OK, control->get_Value(text.put()));
    // ColumnsOf recorded just that a control exists. Here its identifier is compared in the braced
    // text form.
    EXPECT_EQ(std::wstring(L"{11111111-2222-3333-4444-555555555555}"), text.get().bstrVal);
}

TEST_F(ValueTableTypeNameTest, OlderStreamsSkipTheDomainOrHaveNoControls)
{
    // version, count, then per column: type name, [domain,] display name,
    // width [, control].
    const auto older = [](SHORT version, LONG width) {
        // Writes a stream with a single column by hand. The two versions differ in one place, and
        // no control follows the width in either.
        auto stream = teststreams::NewStream();
        EXPECT_EQ(S_OK, OxStreamWrite(stream.get(), version));
        EXPECT_EQ(S_OK, OxStreamWrite(stream.get(), LONG{1}));
        EXPECT_EQ(S_OK, SaveObject(stream.get(), TypeNameOf(CLSID_GPLongType).get()));
        // Version 1 has a domain between the type name and the display name, written here as a
        // null object. The reader must consume it, or the display name would be read from the
        // wrong place.
        if (version == 1) {
            EXPECT_EQ(S_OK, SaveObject(stream.get(), nullptr));
        }
        EXPECT_EQ(S_OK, OxStreamWriteText(stream.get(), L"old"));
        EXPECT_EQ(S_OK, OxStreamWrite(stream.get(), width));
        return teststreams::AllBytes(stream.get());
    };
    for (SHORT version : {SHORT{1}, SHORT{2}}) {
        auto loaded = Create<IGPValueTableTypeName>(CLSID_GPValueTableTypeName);
        ASSERT_EQ(S_OK, LoadFrom(loaded.get(), older(version, 0)));
        // The width is written as 0 and read as 20, so the default applies to older streams as
        // well.
        EXPECT_EQ((std::vector<Column>{{L"GPLong", L"old", 20, false, false}}), ColumnsOf(loaded.get()));
    }
    auto bytes = older(2, 3);
    // The version is written first with its low byte in front, so this turns version 2 into 4 and
    // leaves the rest readable. The failure is therefore due to the version number.
    bytes[0] = 4;
    auto loaded = Create<IGPValueTableTypeName>(CLSID_GPValueTableTypeName);
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), bytes));
    // A stream cut short keeps the columns read so far.
    auto cut = SavedBytes(TwoColumns().get());
    // The stream ends with the control of the second column, so taking four bytes away damages
    // that column and leaves the first one whole.
    cut.resize(cut.size() - 4);
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), cut));
    // After the failed load one column is there, so a caller cannot take a failed load to mean an
    // empty or unchanged name.
    EXPECT_EQ(1u, ColumnsOf(loaded.get()).size());
}

TEST_F(ValueTableTypeNameTest, XmlCarriesTheColumnRecords)
{
    auto name = TwoColumns();
    const std::wstring xml = XmlOf(name.get(), L"Name");
    EXPECT_NE(std::wstring::npos, xml.find(L"<GPValueTableTypeNamePropertiesArray"));
    // The closing quote ends the type attribute, so a longer type name that starts the same way
    // does not match.
    EXPECT_NE(std::wstring::npos, xml.find(L"typens:GPValueTableTypeNameProperty\""));
    EXPECT_NE(std::wstring::npos, xml.find(L"<Width>-5</Width>"));
    ComPtr<IGPValueTableTypeName> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"GPValueTableTypeName", IGPValueTableTypeName::iid,
                                         read.put_void()));
    EXPECT_EQ(ColumnsOf(name.get()), ColumnsOf(read.get()));
    // S_OK from IsDirty means there are unsaved changes. Reading from XML marks the object as
    // changed, unlike loading from a stream.
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(read.get())->IsDirty());
}

TEST_F(ValueTableTypeNameTest, XmlWithoutTheArrayOrATypeName)
{
    // The prefix leaves the root element open, so each case appends its own content and the
    // closing tag.
    const wchar_t* prefix = L"<Name xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                            L"xmlns:xs='http://www.w3.org/2001/XMLSchema' "
                            L"xmlns:typens='http://www.kavo.com/schemas/Terrix/3.7' "
                            L"xsi:type='typens:GPValueTableTypeName'>";
    // The name starts with two columns, so the empty result below shows that XML without the array
    // clears what was there instead of leaving it.
    auto name = TwoColumns();
    ASSERT_EQ(S_OK, XmlDeserializeInto((std::wstring(prefix) + L"</Name>").c_str(), name.get()));
    EXPECT_TRUE(ColumnsOf(name.get()).empty());
    const std::wstring withoutTypeName =
        std::wstring(prefix) +
        L"<GPValueTableTypeNamePropertiesArray xsi:type='typens:ArrayOfGPValueTableTypeNameProperty'>"
        L"<GPValueTableTypeNameProperty xsi:type='typens:GPValueTableTypeNameProperty'>"
        L"<Width xsi:type='xs:double'>4</Width><DisplayName>x</DisplayName>"
        L"</GPValueTableTypeNameProperty></GPValueTableTypeNamePropertiesArray></Name>";
    // The record has a width and a display name but no type name, and a column cannot be made
    // without one, so the whole read fails.
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(withoutTypeName.c_str(), name.get()));
}

// The second of three columns names a type that does not exist. Opening still succeeds and gives a
// type with the two others, and what belongs to the last column has to move with it.
TEST_F(ValueTableTypeNameTest, OpenPassesOverAColumnThatDoesNotOpen)
{
    auto name = Create<IGPValueTableTypeName>(CLSID_GPValueTableTypeName);
    auto unknown = Create<IGPName>(CLSID_GPDataTypeName);
    // Setting an unknown name succeeds. The name is looked up when the type is opened, so that is
    // where the column drops out.
    EXPECT_EQ(S_OK, unknown->put_Name(BString(L"GPNoSuchType").get()));
    EXPECT_EQ(S_OK, name->AddDataType(TypeNameOf(CLSID_GPStringType).get(), BString(L"a").get(), 5, nullptr));
    EXPECT_EQ(S_OK, name->AddDataType(QueryAs<IGPDataTypeName>(unknown.get()).get(), BString(L"b").get(), 6, nullptr));
    EXPECT_EQ(S_OK, name->AddDataType(TypeNameOf(CLSID_GPLongType).get(), BString(L"c").get(), 7, nullptr));
    // The flag is set at index 2 of the name and must appear at index 1 of the opened type,
    // because the middle column is gone. Copying flags by the name's index would put it in the
    // wrong place.
    EXPECT_EQ(S_OK, name->put_ReadOnly(2, VARIANT_TRUE));
    ComPtr<IUnknown> opened;
    ASSERT_EQ(S_OK, QueryAs<IName>(name.get())->Open(opened.put()));
    auto type = QueryAs<IGPValueTableType>(opened.get());
    ASSERT_TRUE(type);
    LONG count = 0;
    EXPECT_EQ(S_OK, type->get_Count(&count));
    ASSERT_EQ(2, count);
    BString display;
    EXPECT_EQ(S_OK, type->get_DisplayName(1, display.put()));
    EXPECT_EQ(L"c", display.str());
    // Both start as the opposite of what is expected, so a getter that writes nothing is caught.
    VARIANT_BOOL readOnly[2] = {VARIANT_TRUE, VARIANT_FALSE};
    EXPECT_EQ(S_OK, type->get_ReadOnly(0, &readOnly[0]));
    EXPECT_EQ(S_OK, type->get_ReadOnly(1, &readOnly[1]));
    EXPECT_EQ(VARIANT_FALSE, readOnly[0]);
    EXPECT_EQ(VARIANT_TRUE, readOnly[1]);
}

// A column type name whose XML form cannot be written.
class UnwritableName final : public platform::PlatformObject<IGPDataTypeName, IXMLSerialize> {
public:
    // Fails with a fixed code whatever the writer is, so the failure in the test below comes from
    // the column and not from the writer.
    HRESULT Serialize(IXMLSerializeData*) override { return E_ACCESSDENIED; }
    HRESULT Deserialize(IXMLSerializeData*) override { return E_NOTIMPL; }
};

TEST_F(ValueTableTypeNameTest, AFailedXmlWriteIsPassedOn)
{
    auto name = Create<IGPValueTableTypeName>(CLSID_GPValueTableTypeName);
    auto unwritable = ComPtr<IGPDataTypeName>::attach(new UnwritableName());
    EXPECT_EQ(S_OK, name->AddDataType(unwritable.get(), BString(L"x").get(), 1, nullptr));
    ComPtr<IXMLSerializeData> data;
    ASSERT_EQ(S_OK, CreateXmlWriter(L"Name", data.put()));
    // Any failure code is accepted. What matters is that the column's failure is not turned into a
    // success, which would leave the caller with incomplete XML.
    EXPECT_TRUE(FAILED(QueryAs<IXMLSerialize>(name.get())->Serialize(data.get())));
}

} // namespace
