// The field info's stream and XML forms, and those of its property object.
#include "elemfound/XmlSerialize.h"
#include "fields/FieldInfoFixture.h"
#include "fields/GPFieldInfo.h"
#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace fieldinfo_test;
using kavo::testing::Equal;
using kavo::testing::LoadFrom;
using kavo::testing::SaveFor;
using kavo::testing::XmlOf;
using teststreams::Bytes;

// One hidden RATIO entry with every member a caller may set.
ComPtr<IGPFieldInfo> FullEntry()
{
    auto info = FieldInfoOf({{5, L"f", L"g", VARIANT_FALSE, 1}});
    // The setters address position 0, so the entry has to exist first. Each value differs from its
    // start value (no alias, 0, empty text, -1 and -1, no error), so a member lost on the way
    // cannot pass for a kept one.
    EXPECT_EQ(S_OK, info.query<IGPFieldInfo3>()->put_FieldAlias(0, BString(L"al").get()));
    EXPECT_EQ(S_OK, info.query<IGPFieldInfo2>()->put_ExtraValue(0, 7));
    EXPECT_EQ(S_OK, info.query<IGPFieldInfo2>()->put_ExtraText(0, BString(L"x").get()));
    EXPECT_EQ(S_OK, info.query<IGPFieldInfo2>()->SetRange(0, 2, 3));
    EXPECT_EQ(S_OK, info->put_HasError(0, VARIANT_TRUE));
    return info;
}

// Spells out by hand the stream that FullEntry must give, so that the writer is not checked
// against itself. Version 1 ends after the visible flag; version 2 goes on with the extras. The
// load test damages copies of the same bytes. A change to FullEntry needs the same change here.
Bytes ExpectedBytes(std::int16_t version)
{
    Bytes bytes;
    AppendShort(bytes, version);
    AppendShort(bytes, 1);  // the base's version
    AppendShort(bytes, 0);  // not empty
    AppendLong(bytes, 1);   // one entry
    AppendLong(bytes, 5);
    AppendText(bytes, u"f");
    AppendText(bytes, u"g");
    AppendLong(bytes, 1);
    AppendShort(bytes, 0);  // hidden
    // The order is alias, extra value, extra text, then both ends of the range. Nothing in the
    // bytes names a member, so a reader depends on this order.
    if (version == 2) {
        AppendText(bytes, u"al");
        AppendLong(bytes, 7);
        AppendText(bytes, u"x");
        AppendLong(bytes, 2);
        AppendLong(bytes, 3);
    }
    return bytes;
}

// The members that version 1 leaves out, gathered so that one comparison covers them. The
// defaulted equality takes in any field added here.
struct ExtraMembers {
    std::wstring alias;
    LONG extraValue = 0;
    std::wstring extraText;
    LONG first = 0;
    LONG second = 0;
    friend bool operator==(const ExtraMembers&, const ExtraMembers&) = default;
};

// Reads position 0 only, so the field info must hold at least one entry. An alias that was never
// set comes back as a null string and ends up here as empty text, so this form does not tell the
// two apart.
ExtraMembers ExtrasOf(IGPFieldInfo* info)
{
    ExtraMembers extras;
    BString alias;
    BString text;
    auto more = QueryAs<IGPFieldInfo2>(info);
    EXPECT_EQ(S_OK, QueryAs<IGPFieldInfo3>(info)->get_FieldAlias(0, alias.put()));
    EXPECT_EQ(S_OK, more->get_ExtraValue(0, &extras.extraValue));
    EXPECT_EQ(S_OK, more->get_ExtraText(0, text.put()));
    EXPECT_EQ(S_OK, more->GetRange(0, &extras.first, &extras.second));
    extras.alias = alias.str();
    extras.extraText = text.str();
    return extras;
}

// The range starts at -1 and -1, so an unset range differs from one set to 0.
const ExtraMembers kStartExtras{L"", 0, L"", -1, -1};
// Repeats the values FullEntry sets; the two must change together.
const ExtraMembers kSetExtras{L"al", 7, L"x", 2, 3};

struct VersionCase {
    kavoTerrixVersion document;
    std::int16_t streamVersion;
};

class FieldInfoStreamTest : public FieldInfoTest, public ::testing::WithParamInterface<VersionCase> {};

// Older documents up to their fifth version get version 1, which drops the
// alias, the extras and the range; the rest version 2. The has-error flag
// is never stored.
TEST_P(FieldInfoStreamTest, WritesTheVersionOfTheDocumentAndReadsItBack)
{
    const VersionCase& c = GetParam();
    auto info = FullEntry();
    Bytes bytes;
    ASSERT_EQ(S_OK, SaveFor(c.document, info.get(), bytes));
    EXPECT_EQ(ExpectedBytes(c.streamVersion), bytes);
    // S_FALSE means no unsaved changes. The setters have changed the entry since it was created,
    // so the save has to reset the mark.
    EXPECT_EQ(S_FALSE, info.query<IPersistStream>()->IsDirty());

    auto loaded = NewFieldInfo();
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    EXPECT_EQ(EntriesOf(info.get()), EntriesOf(loaded.get()));
    EXPECT_EQ(c.streamVersion == 2 ? kSetExtras : kStartExtras, ExtrasOf(loaded.get()));
    // Starts as true so that a getter that leaves it alone fails the check below. The source's
    // flag is true as well, so false shows that it did not travel.
    VARIANT_BOOL hasError = VARIANT_TRUE;
    ASSERT_EQ(S_OK, loaded->get_HasError(0, &hasError));
    EXPECT_EQ(VARIANT_FALSE, hasError);
    EXPECT_EQ(S_FALSE, loaded.query<IPersistStream>()->IsDirty());
}

// Desktop4 and Desktop5 stand on either side of the switch from stream version 1 to 2.
INSTANTIATE_TEST_SUITE_P(Documents, FieldInfoStreamTest,
                         ::testing::Values(VersionCase{kavoTerrixVersionDesktop0, 1},
                                           VersionCase{kavoTerrixVersionDesktop4, 1},
                                           VersionCase{kavoTerrixVersionDesktop5, 2},
                                           VersionCase{kavoTerrixVersionVyn100, 2},
                                           VersionCase{kavoTerrixVersionCurrent, 2}));

TEST_F(FieldInfoTest, LoadRefusesNewerVersionsAndShortStreams)
{
    Bytes newer = ExpectedBytes(2);
    // The version comes first with its low byte in front, so this turns 2 into 3, one more than
    // the writer gives in the cases above.
    newer[0] = 3;
    auto info = FieldInfoOf({{0, L"keep", L"keep", VARIANT_TRUE, 0}});
    EXPECT_EQ(E_FAIL, LoadFrom(info.get(), newer));

    Bytes cut = ExpectedBytes(2);
    // The stream ends in the four-byte second end of the range; without its last two bytes
    // everything reads until that final member.
    cut.resize(cut.size() - 2);
    EXPECT_EQ(E_FAIL, LoadFrom(info.get(), cut));

    // A valid start (version 2, base version 1, not empty) followed by a count of -1, which must
    // be refused and not serve as a number of entries to read.
    Bytes negative;
    AppendShort(negative, 2);
    AppendShort(negative, 1);
    AppendShort(negative, 0);
    AppendLong(negative, -1);
    EXPECT_EQ(E_FAIL, LoadFrom(info.get(), negative));
    EXPECT_EQ(E_POINTER, info.query<IPersistStream>()->Load(nullptr));
}

TEST_F(FieldInfoTest, TheXmlFormCarriesEveryStoredMember)
{
    auto info = FullEntry();
    const std::wstring xml = XmlOf(info.get(), L"Value");
    // Looks for pieces, not the whole text, so the order of the elements stays open. The closing
    // quote in the type names keeps GPFieldInfo from matching inside GPFieldInfoProperty. The
    // Alias element carries the entry's new name, g; the field alias, al, has an element of its
    // own.
    for (const wchar_t* part : {L"typens:GPFieldInfo\"", L"<IsEmpty>false</IsEmpty>",
                                L"typens:ArrayOfGPFieldInfoProperty\"", L"typens:GPFieldInfoProperty\"",
                                L"<Index>5</Index>", L"<Name>f</Name>", L"<Alias>g</Alias>",
                                L"<SplitRule>1</SplitRule>", L"<Visible>false</Visible>", L"<HasError>true</HasError>",
                                L"<FieldAlias>al</FieldAlias>", L"<ExtraValue>7</ExtraValue>",
                                L"<ExtraText>x</ExtraText>", L"<RangeFirst>2</RangeFirst>",
                                L"<RangeSecond>3</RangeSecond>"})
        EXPECT_NE(std::wstring::npos, xml.find(part)) << std::string(xml.begin(), xml.end());

    ComPtr<IGPFieldInfo> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"GPFieldInfo", IGPFieldInfo::iid, read.put_void()));
    EXPECT_EQ(EntriesOf(info.get()), EntriesOf(read.get()));
    EXPECT_EQ(kSetExtras, ExtrasOf(read.get()));
    // The text says HasError true, yet reading does not take it over: the flag keeps its start
    // value of false.
    VARIANT_BOOL hasError = VARIANT_TRUE;
    ASSERT_EQ(S_OK, read->get_HasError(0, &hasError));
    EXPECT_EQ(VARIANT_FALSE, hasError);
}

// Two entries: the first has the six older members, the second just a name, so that its other
// members have to come from defaults.
constexpr wchar_t kOldForm[] =
    L"<Value xsi:type=\"typens:GPFieldInfo\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    L"xmlns:typens=\"http://www.kavo.com/schemas/Terrix/3.7\">"
    L"<IsEmpty>false</IsEmpty>"
    L"<FieldProperties xsi:type=\"typens:ArrayOfGPFieldInfoProperty\">"
    L"<GPFieldInfoProperty xsi:type=\"typens:GPFieldInfoProperty\">"
    L"<Index>2</Index><Name>a</Name><Alias>b</Alias><SplitRule>1</SplitRule>"
    L"<Visible>false</Visible><HasError>true</HasError></GPFieldInfoProperty>"
    L"<GPFieldInfoProperty xsi:type=\"typens:GPFieldInfoProperty\"><Name>c</Name></GPFieldInfoProperty>"
    L"</FieldProperties></Value>";

// The form without the members after the six reads with their start
// values; absent elements read as Index 0, Visible -1, SplitRule 0.
TEST_F(FieldInfoTest, TheOlderXmlFormReadsWithStartValues)
{
    ComPtr<IGPFieldInfo> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(kOldForm, L"GPFieldInfo", IGPFieldInfo::iid, read.put_void()));
    EXPECT_EQ((std::vector<Entry>{{2, L"a", L"b", VARIANT_FALSE, 1}, {0, L"c", L"", VARIANT_TRUE, 0}}),
              EntriesOf(read.get()));
    EXPECT_EQ(kStartExtras, ExtrasOf(read.get()));
}

TEST_F(FieldInfoTest, XmlWithoutPropertiesOrMarkedEmptyReadsEmpty)
{
    for (const wchar_t* xml :
         {L"<Value xsi:type=\"typens:GPFieldInfo\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
          L"xmlns:typens=\"http://www.kavo.com/schemas/Terrix/3.7\"><IsEmpty>false</IsEmpty></Value>",
          L"<Value xsi:type=\"typens:GPFieldInfo\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
          L"xmlns:typens=\"http://www.kavo.com/schemas/Terrix/3.7\"><IsEmpty>true</IsEmpty></Value>"}) {
        // The value holds an entry beforehand, so an empty result shows that reading replaced the
        // old content. In the first text the missing FieldProperties element decides, although
        // IsEmpty is false.
        auto info = FieldInfoOf({{0, L"old", L"old", VARIANT_TRUE, 0}});
        ASSERT_EQ(S_OK, XmlDeserializeInto(xml, info.get()));
        EXPECT_TRUE(EntriesOf(info.get()).empty());
    }
    // An empty field info writes no properties and reads back empty.
    auto empty = NewFieldInfo();
    const std::wstring xml = XmlOf(empty.get(), L"Value");
    EXPECT_EQ(std::wstring::npos, xml.find(L"FieldProperties"));
    auto again = FieldInfoOf({{0, L"old", L"old", VARIANT_TRUE, 0}});
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), again.get()));
    EXPECT_TRUE(Equal(empty.get(), again.get()));
}

// A field info built entry by entry is no longer empty, so that its XML
// keeps the entries.
TEST_F(FieldInfoTest, EntriesAddedOneByOneReachTheXmlForm)
{
    auto info = FieldInfoOf({{1, L"a", L"b", VARIANT_TRUE, 0}});
    ComPtr<IGPFieldInfo> read;
    // The temporary string from XmlOf lives until the end of the whole statement, so its c_str
    // stays valid while the reader runs.
    ASSERT_EQ(S_OK, XmlDeserializeObject(XmlOf(info.get(), L"Value").c_str(), L"GPFieldInfo", IGPFieldInfo::iid,
                                         read.put_void()));
    EXPECT_EQ(EntriesOf(info.get()), EntriesOf(read.get()));
}

TEST_F(FieldInfoTest, APropertyThatCannotBeReadKeepsItsMembers)
{
    ComPtr<IGPFieldInfoProperty> property;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_GPFieldInfoProperty, nullptr, CLSCTX_INPROC_SERVER,
                                     IGPFieldInfoProperty::iid, property.put_void()));
    ASSERT_EQ(S_OK, property->put_FieldName(BString(L"kept").get()));
    // Name comes first and is valid, SplitRule is no number. A reader that stored each member as
    // it went would already have replaced the name when it fails, so the values may be taken over
    // only after all have been read.
    const wchar_t* bad = L"<P><Name>other</Name><SplitRule>many</SplitRule></P>";
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(bad, property.get()));
    BString name;
    ASSERT_EQ(S_OK, property->get_FieldName(name.put()));
    EXPECT_EQ(L"kept", name.str());
    EXPECT_EQ(E_POINTER, property->get_Index(nullptr));
    EXPECT_EQ(E_POINTER, property->get_FieldName(nullptr));
}

} // namespace
