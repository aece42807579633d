// The member walks on a record of one member of each codec: every cut-off
// point of its stream form under both Keep rules, the XML children absent,
// unreadable or present under each XmlAbsent rule, a member that only later
// stream versions hold, and the comparison rules; and the flag kind, which
// holds a boolean as -1 or 0 in every form.
#include "values/MemberList.h"

#include "geometry/Geometry.h"
#include "oxbase/OxCreateInstance.h"
#include "platform/TestStreams.h"
#include "veltraxis/GeometryValueInterfaces.h"
#include "veltraxis/IGPRandomNumberGenerator.h"
#include "veltraxis/ValueInterfaces.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kavo {
namespace {

using teststreams::Bytes;

constexpr CLSID kEnvelopeClasses[] = {CLSID_Envelope};

struct Record {
    double number = 0;
    LONG count = 0;
    String text;
    Variant variant;
    ComPtr<IEnvelope> box;
    double later = 0;

    static constexpr auto Members()
    {
        return std::tuple{
            MemberOf(L"Number", &Record::number, &IGPPoint::get_X),
            MemberOf(L"Count", &Record::count, &IGPRandomNumberGenerator::get_Seed),
            MemberOf(L"Text", &Record::text, &IGPString::get_Value).WhenAbsent(XmlAbsent::Empties),
            MemberOf(L"Variant", &Record::variant, &IGPVariant::get_Value).WhenAbsent(XmlAbsent::Keeps),
            MemberOf(L"Box", &Record::box, &IGPEnvelope::get_Envelope)
                .Objects({.accepted = kEnvelopeClasses, .xmlType = L"Envelope"})
                .WhenAbsent(XmlAbsent::Empties),
            MemberOf(L"Later", &Record::later, &IGPPoint::get_Y).From(2),
        };
    }
};

static_assert(std::get<0>(Record::Members()).codec == Codec::Number);
static_assert(std::get<2>(Record::Members()).codec == Codec::Text);
static_assert(std::get<3>(Record::Members()).codec == Codec::Variant);
static_assert(std::get<4>(Record::Members()).codec == Codec::Object);
static_assert(std::get<4>(Record::Members()).copy == CopyRule::Clone);
static_assert(std::get<4>(Record::Members()).compare == CompareRule::ByIsEqual);

ComPtr<IEnvelope> NewBox(double size)
{
    ComPtr<IEnvelope> box;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, box));
    if (box)
        box->PutCoords(0, 0, size, size);
    return box;
}

double BoxSize(const Record& record)
{
    double size = -1;
    if (record.box)
        record.box->get_XMax(&size);
    return size;
}

Record Filled()
{
    Record record;
    record.number = 2.5;
    record.count = 7;
    record.text = L"seven";
    record.variant = Variant::FromI4(42);
    record.box = NewBox(3);
    record.later = 9;
    return record;
}

// What a record starts from before a read, so that a kept member shows.
Record Sentinel()
{
    Record record;
    record.number = -1;
    record.count = -1;
    record.text = L"before";
    record.variant = Variant::FromI4(-1);
    record.box = NewBox(-5);
    record.later = -1;
    return record;
}

// Which members hold what Filled() wrote (true) or what Sentinel() held.
std::vector<bool> Taken(const Record& r)
{
    return {r.number == 2.5, r.count == 7, r.text.view() == L"seven", r.variant == Variant::FromI4(42),
            BoxSize(r) == 3, r.later == 9};
}

Bytes Saved(const Record& record, SHORT version)
{
    auto stream = teststreams::NewStream();
    EXPECT_EQ(S_OK, members::WriteStream(stream.get(), record, Record::Members(), version, TRUE));
    return teststreams::AllBytes(stream.get());
}

TEST(MemberListTest, AStreamCutOffAnywhereKeepsWholeOrEachReadMember)
{
    const Record filled = Filled();
    const Bytes whole = Saved(filled, 2);
    // Where each member's form ends: the form of the list cut after it.
    std::vector<std::size_t> ends;
    {
        Bytes upTo;
        members::ForEach(Record::Members(), [&](const auto& entry) {
            auto stream = teststreams::NewStream();
            members::WriteOne(stream.get(), filled.*entry.field, entry.object, TRUE);
            const Bytes one = teststreams::AllBytes(stream.get());
            upTo.insert(upTo.end(), one.begin(), one.end());
            ends.push_back(upTo.size());
            return S_OK;
        });
    }
    ASSERT_EQ(whole.size(), ends.back());

    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        for (const Keep keep : {Keep::Whole, Keep::EachRead}) {
            SCOPED_TRACE(::testing::Message() << "cut at " << cut << (keep == Keep::Whole ? ", whole" : ", each"));
            Record record = Sentinel();
            auto stream = teststreams::StreamOn(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
            const HRESULT hr = members::ReadStream(stream.get(), record, Record::Members(), 2, keep);
            const bool complete = cut == whole.size();
            EXPECT_EQ(complete ? S_OK : E_FAIL, hr);
            std::vector<bool> expected;
            for (const std::size_t end : ends)
                expected.push_back(complete || (keep == Keep::EachRead && end <= cut));
            EXPECT_EQ(expected, Taken(record));
        }
    }
}

TEST(MemberListTest, AMemberFromALaterVersionIsNeitherWrittenNorReadBefore)
{
    const Record filled = Filled();
    const Bytes v1 = Saved(filled, 1);
    EXPECT_EQ(Saved(filled, 2).size(), v1.size() + sizeof(double));
    Record record = Sentinel();
    auto stream = teststreams::StreamOn(v1);
    EXPECT_EQ(S_OK, members::ReadStream(stream.get(), record, Record::Members(), 1));
    EXPECT_EQ((std::vector<bool>{true, true, true, true, true, false}), Taken(record));
    EXPECT_EQ(-1, record.later);
}

TEST(MemberListTest, XmlChildrenAbsentUnreadableOrPresent)
{
    ComPtr<IXMLSerializeData> written;
    ASSERT_EQ(S_OK, CreateXmlWriter(L"R", written.put()));
    ASSERT_EQ(S_OK, members::WriteXml(written.get(), Filled(), Record::Members()));
    BString full;
    ASSERT_EQ(S_OK, XmlDataToText(written.get(), full.put()));
    {
        ComPtr<IXMLSerializeData> data;
        ASSERT_EQ(S_OK, CreateXmlReader(full.get(), data.put()));
        Record record = Sentinel();
        EXPECT_EQ(S_OK, members::ReadXml(data.get(), record, Record::Members()));
        EXPECT_EQ(std::vector<bool>(6, true), Taken(record));
    }

    struct Case {
        const wchar_t* xml;
        HRESULT status;
        // Number, Count, Text ("" when emptied), Variant kept, Box size
        double number;
        LONG count;
        const wchar_t* text;
        bool variantKept;
        double boxSize;
    };
    const Case cases[] = {
        // Absent: Number fails at once, Text and Box are emptied, Variant kept.
        {L"<R/>", E_FAIL, -1, -1, L"before", true, -5},
        {L"<R><Number>1</Number><Count>2</Count><Later>3</Later></R>", S_OK, 1, 2, L"", true, -1},
        // Unreadable: E_FAIL there, what came before kept.
        {L"<R><Number>1</Number><Count>two</Count></R>", E_FAIL, 1, -1, L"before", true, -5},
        {L"<R><Number>x</Number></R>", E_FAIL, -1, -1, L"before", true, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        ComPtr<IXMLSerializeData> data;
        ASSERT_EQ(S_OK, CreateXmlReader(c.xml, data.put()));
        Record record = Sentinel();
        EXPECT_EQ(c.status, members::ReadXml(data.get(), record, Record::Members()));
        EXPECT_EQ(c.number, record.number);
        EXPECT_EQ(c.count, record.count);
        EXPECT_EQ(std::wstring_view(c.text), record.text.view());
        EXPECT_EQ(c.variantKept, record.variant == Variant::FromI4(-1));
        EXPECT_EQ(c.boxSize, BoxSize(record));
    }
}

TEST(MemberListTest, ComparisonRules)
{
    const auto text = MemberOf(L"T", &Record::text, &IGPString::get_Value);
    members::Held<BSTR> upper;
    upper.value = BString(L"SEVEN");
    const String seven(L"seven");
    EXPECT_FALSE(members::SameOne(text, seven, upper));
    EXPECT_TRUE(members::SameOne(text.ComparedBy(CompareRule::NoCase), seven, upper));
    EXPECT_TRUE(members::SameOne(text.ComparedBy(CompareRule::Skip), seven, upper));

    const auto box = std::get<4>(Record::Members());
    members::Held<IEnvelope*> none;
    members::Held<IEnvelope*> same;
    same.value = NewBox(3);
    EXPECT_TRUE(members::SameOne(box, ComPtr<IEnvelope>(), none));
    EXPECT_FALSE(members::SameOne(box, NewBox(3), none));
    EXPECT_TRUE(members::SameOne(box, NewBox(3), same));
    EXPECT_FALSE(members::SameOne(box, NewBox(4), same));
    // Exact for an object is the same object.
    EXPECT_FALSE(members::SameOne(box.ComparedBy(CompareRule::Exact), NewBox(3), same));
    EXPECT_TRUE(members::SameOne(box.ComparedBy(CompareRule::Exact), same.value, same));

    const auto number = std::get<0>(Record::Members());
    members::Held<double> nan;
    nan.value = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(members::SameOne(number, nan.value, nan));
}

struct Switches {
    VARIANT_BOOL flag = VARIANT_FALSE;
    VARIANT_BOOL plain = VARIANT_FALSE;

    static constexpr auto Members()
    {
        return std::tuple{MemberOf(L"Flag", &Switches::flag, &IGPBoolean::get_Value).AsFlag(),
                          MemberOf(L"Plain", &Switches::plain, &IGPBoolean::get_Value)};
    }
};

static_assert(std::get<0>(Switches::Members()).codec == Codec::Flag);
static_assert(std::get<1>(Switches::Members()).codec == Codec::Number);

TEST(MemberListTest, AFlagIsMinusOneOrZeroInEveryFormAPlainBooleanAsItIs)
{
    const auto flag = std::get<0>(Switches::Members());
    const auto plain = std::get<1>(Switches::Members());
    for (const VARIANT_BOOL held : {VARIANT_BOOL{0}, VARIANT_BOOL{-1}, VARIANT_BOOL{1}, VARIANT_BOOL{0x7FFF},
                                    VARIANT_BOOL{-2}}) {
        SCOPED_TRACE(::testing::Message() << "held " << held);
        const VARIANT_BOOL canonical = held ? VARIANT_TRUE : VARIANT_FALSE;

        // Stream: written as 16 bits, -1 or 0 for the flag; read back from
        // the raw 16 bits, the flag settles on -1 or 0.
        const Switches record{held, held};
        auto out = teststreams::NewStream();
        EXPECT_EQ(S_OK, members::WriteStream(out.get(), record, Switches::Members(), 1, TRUE));
        const Bytes written = teststreams::AllBytes(out.get());
        const auto low = static_cast<unsigned char>(canonical & 0xFF);
        const auto high = static_cast<unsigned char>((canonical >> 8) & 0xFF);
        const auto rawLow = static_cast<unsigned char>(held & 0xFF);
        const auto rawHigh = static_cast<unsigned char>((held >> 8) & 0xFF);
        EXPECT_EQ((Bytes{low, high, rawLow, rawHigh}), written);
        Switches read;
        auto stream = teststreams::StreamOn(Bytes{rawLow, rawHigh, rawLow, rawHigh});
        EXPECT_EQ(S_OK, members::ReadStream(stream.get(), read, Switches::Members(), 1));
        EXPECT_EQ(canonical, read.flag);
        EXPECT_EQ(held, read.plain);

        // Copy and comparison: the flag takes and compares the other's
        // value as -1 or 0.
        members::Held<VARIANT_BOOL> theirs;
        theirs.value = held;
        VARIANT_BOOL taken = VARIANT_FALSE;
        EXPECT_EQ(S_OK, members::TakeOne(flag, taken, theirs));
        EXPECT_EQ(canonical, taken);
        EXPECT_TRUE(members::SameOne(flag, canonical, theirs));
        EXPECT_EQ(held == canonical, members::SameOne(plain, canonical, theirs));
    }
}

} // namespace
} // namespace kavo
