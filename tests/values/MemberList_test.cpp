// The member walks on a record of one member of each codec: every cut-off
// point of its stream form under both Keep rules, the XML children absent,
// unreadable or present under each XmlAbsent rule, a member that only later
// stream versions hold, and the comparison rules; the flag kind, which
// holds a boolean as -1 or 0 in every form; the list of texts with a
// member that a source without its face leaves as it is; a list of values
// named in XML through the platform's converter, and members written only
// while a flag is on or off.
#include "values/MemberList.h"

#include "geometry/Geometry.h"
#include "oxbase/OxCreateInstance.h"
#include "platform/TestStreams.h"
#include "server/Unknown.h"
#include "toolrunner/EnumNameConverter.h"
#include "veltraxis/GeometryValueInterfaces.h"
#include "veltraxis/IGPDataDomains.h"
#include "veltraxis/IGPRandomNumberGenerator.h"
#include "veltraxis/ValueInterfaces.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kavo {
namespace {

using teststreams::Bytes;

// Lives at namespace scope, so it has static storage and the constant expression in
// Record::Members() can refer to it.
constexpr CLSID kEnvelopeClasses[] = {CLSID_Envelope};

// The tests on this record write, read and compare it but never walk a source object. The getters
// in its list come from unrelated interfaces and serve here for the types they carry.
struct Record {
    double number = 0;
    LONG count = 0;
    String text;
    Variant variant;
    ComPtr<IEnvelope> box;
    double later = 0;

    // The order of the entries is the order in the stream and the order in which XML children are
    // read. The tests also pick entries by index and list expected results in this order, so a
    // member put in between shifts them. From(2) concerns the stream alone: XML holds Later
    // whatever the stream version.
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

// The codec is not written in the list but follows from the type of the field. These checks pin
// that choice at compile time, and with it the defaults for an object: copied by cloning and
// compared by IsEqual.
static_assert(std::get<0>(Record::Members()).codec == Codec::Number);
static_assert(std::get<2>(Record::Members()).codec == Codec::Text);
static_assert(std::get<3>(Record::Members()).codec == Codec::Variant);
static_assert(std::get<4>(Record::Members()).codec == Codec::Object);
static_assert(std::get<4>(Record::Members()).copy == CopyRule::Clone);
static_assert(std::get<4>(Record::Members()).compare == CompareRule::ByIsEqual);

// The box is a square from 0,0 to size,size, so its XMax alone tells its size. If the class cannot
// be created, the failure is recorded and null is returned instead of crashing.
ComPtr<IEnvelope> NewBox(double size)
{
    ComPtr<IEnvelope> box;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, box));
    if (box)
        box->PutCoords(0, 0, size, size);
    return box;
}

// Gives -1 for a record without a box. The boxes put into records here have sizes 3 and -5, so -1
// cannot be mistaken for one of them.
double BoxSize(const Record& record)
{
    double size = -1;
    if (record.box)
        record.box->get_XMax(&size);
    return size;
}

// Each value differs from the one Sentinel() gives the same member, so a single look at a member
// tells whether a read replaced it.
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
    // The order is that of Members(), which lets the tests compare the result with a vector built
    // while walking the list. A false says only that the value is not the one from Filled(); tests
    // that need the old value itself compare it directly.
    return {r.number == 2.5, r.count == 7, r.text.view() == L"seven", r.variant == Variant::FromI4(42),
            BoxSize(r) == 3, r.later == 9};
}

// The version only chooses which members are written. The walk adds no version number of its own:
// the bytes are the members' forms one after another, as the size check in the cut-off test
// confirms.
Bytes Saved(const Record& record, SHORT version)
{
    auto stream = teststreams::NewStream();
    EXPECT_EQ(S_OK, members::WriteStream(stream.get(), record, Record::Members(), version, TRUE));
    return teststreams::AllBytes(stream.get());
}

// Reads the stream form cut at each length from nothing to the whole. Keep::Whole must leave the
// record untouched unless everything was read, while Keep::EachRead keeps the members that ended
// before the cut.
TEST(MemberListTest, AStreamCutOffAnywhereKeepsWholeOrEachReadMember)
{
    const Record filled = Filled();
    const Bytes whole = Saved(filled, 2);
    // Where each member's form ends: the form of the list cut after it.
    std::vector<std::size_t> ends;
    {
        Bytes upTo;
        // Writes each member to a stream of its own and notes the running total. Number takes 8
        // bytes and Count 4, so the first two ends are 8 and 12. The version is not looked at
        // here, so Later is counted too, which fits the version 2 form above.
        members::ForEach(Record::Members(), [&](const auto& entry) {
            auto stream = teststreams::NewStream();
            members::WriteOne(stream.get(), filled.*entry.field, entry.object, TRUE);
            const Bytes one = teststreams::AllBytes(stream.get());
            upTo.insert(upTo.end(), one.begin(), one.end());
            ends.push_back(upTo.size());
            return S_OK;
        });
    }
    // The ends mean something only if the single forms add up to the form of the whole list, so a
    // mismatch stops the test here.
    ASSERT_EQ(whole.size(), ends.back());

    // The last round, with cut equal to the size, is the one complete read and the only one that
    // may succeed. The first reads an empty stream.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        for (const Keep keep : {Keep::Whole, Keep::EachRead}) {
            SCOPED_TRACE(::testing::Message() << "cut at " << cut << (keep == Keep::Whole ? ", whole" : ", each"));
            Record record = Sentinel();
            auto stream = teststreams::StreamOn(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
            const HRESULT hr = members::ReadStream(stream.get(), record, Record::Members(), 2, keep);
            // A complete read takes all members under both rules. For a cut at 11 bytes, EachRead
            // expects Number alone, since it ends at 8 and Count would end at 12; Whole expects
            // nothing.
            const bool complete = cut == whole.size();
            EXPECT_EQ(complete ? S_OK : E_FAIL, hr);
            std::vector<bool> expected;
            for (const std::size_t end : ends)
                expected.push_back(complete || (keep == Keep::EachRead && end <= cut));
            EXPECT_EQ(expected, Taken(record));
        }
    }
}

// The version given to the read must be the one the bytes were written with. Were Later read at
// version 1, the stream would run out and the read would fail.
TEST(MemberListTest, AMemberFromALaterVersionIsNeitherWrittenNorReadBefore)
{
    const Record filled = Filled();
    const Bytes v1 = Saved(filled, 1);
    // The two forms differ by exactly one double, so version 1 leaves Later out and puts no filler
    // in its place.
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
        // All six members, the late one included, come back from the XML that the walk itself
        // wrote.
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
    // The walk stops at the first failure. In the first case Number is missing, so Text and Box
    // are never reached and keep "before" and -5 in spite of their Empties rule. The second case
    // gets past them and shows the rule at work: an empty text and no box, while Variant is kept.
    const Case cases[] = {
        // Absent: Number fails at once, Text and Box are emptied, Variant kept.
        {L"<R/>", E_FAIL, -1, -1, L"before", true, -5},
        {L"<R><Number>1</Number><Count>2</Count><Later>3</Later></R>", S_OK, 1, 2, L"", true, -1},
        // Unreadable: E_FAIL there, what came before kept.
        {L"<R><Number>1</Number><Count>two</Count></R>", E_FAIL, 1, -1, L"before", true, -5},
        {L"<R><Number>x</Number></R>", E_FAIL, -1, -1, L"before", true, -5},
    };
    for (const Case& c : cases) {
        // c refers into the array itself, so the pointer difference is the index of the case.
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        ComPtr<IXMLSerializeData> data;
        ASSERT_EQ(S_OK, CreateXmlReader(c.xml, data.put()));
        Record record = Sentinel();
        // XML reading takes no Keep rule. Members are stored as they are read, so with "two" as
        // Count the record already holds Number 1 when E_FAIL comes back.
        EXPECT_EQ(c.status, members::ReadXml(data.get(), record, Record::Members()));
        EXPECT_EQ(c.number, record.number);
        EXPECT_EQ(c.count, record.count);
        EXPECT_EQ(std::wstring_view(c.text), record.text.view());
        EXPECT_EQ(c.variantKept, record.variant == Variant::FromI4(-1));
        EXPECT_EQ(c.boxSize, BoxSize(record));
    }
}

// Checks the rules one value at a time with SameOne, where Held carries the other side's value in
// the form that its getter would hand out.
TEST(MemberListTest, ComparisonRules)
{
    const auto text = MemberOf(L"T", &Record::text, &IGPString::get_Value);
    members::Held<BSTR> upper;
    upper.value = BString(L"SEVEN");
    const String seven(L"seven");
    EXPECT_FALSE(members::SameOne(text, seven, upper));
    // ComparedBy gives back a changed entry and leaves text as it is, so the rules can be tried
    // one after another on the same entry. Skip calls any two values the same, even these two that
    // differ in case.
    EXPECT_TRUE(members::SameOne(text.ComparedBy(CompareRule::NoCase), seven, upper));
    EXPECT_TRUE(members::SameOne(text.ComparedBy(CompareRule::Skip), seven, upper));

    const auto box = std::get<4>(Record::Members());
    members::Held<IEnvelope*> none;
    members::Held<IEnvelope*> same;
    same.value = NewBox(3);
    // Two missing objects are the same and a missing one never equals a present one, so null must
    // be settled before IsEqual is asked.
    EXPECT_TRUE(members::SameOne(box, ComPtr<IEnvelope>(), none));
    EXPECT_FALSE(members::SameOne(box, NewBox(3), none));
    // Two separate boxes of size 3 are equal here because the entry compares by IsEqual. The Exact
    // rule below turns the same pair into a difference.
    EXPECT_TRUE(members::SameOne(box, NewBox(3), same));
    EXPECT_FALSE(members::SameOne(box, NewBox(4), same));
    // Exact for an object is the same object.
    EXPECT_FALSE(members::SameOne(box.ComparedBy(CompareRule::Exact), NewBox(3), same));
    EXPECT_TRUE(members::SameOne(box.ComparedBy(CompareRule::Exact), same.value, same));

    const auto number = std::get<0>(Record::Members());
    members::Held<double> nan;
    nan.value = std::numeric_limits<double>::quiet_NaN();
    // Numbers compare as doubles do, and NaN is not equal to itself. A record holding NaN is
    // therefore different even from an exact copy.
    EXPECT_FALSE(members::SameOne(number, nan.value, nan));
}

// Both fields have the same type and differ only by AsFlag(), so any difference between them in a
// test comes from the codec.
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
    // Besides the two proper values 0 and -1, the list has three others that count as true: 1,
    // 0x7FFF and -2. They tell a test for "not zero" from one that looks at a single bit or at the
    // sign.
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
        // The bytes are taken apart low byte first, the order in the stream. For a held 1 the flag
        // gives FF FF, from -1, and the plain boolean gives 01 00.
        const auto low = static_cast<unsigned char>(canonical & 0xFF);
        const auto high = static_cast<unsigned char>((canonical >> 8) & 0xFF);
        const auto rawLow = static_cast<unsigned char>(held & 0xFF);
        const auto rawHigh = static_cast<unsigned char>((held >> 8) & 0xFF);
        EXPECT_EQ((Bytes{low, high, rawLow, rawHigh}), written);
        Switches read;
        // Both members are fed the raw bytes, so the flag meets values that its own writer would
        // not produce. From 01 00 the flag becomes -1 and the plain boolean stays 1.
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
        // Our side is already -1 or 0. For a held 1 the flag turns theirs into -1 first and finds
        // them equal, whereas the plain boolean compares -1 with 1 and does not. The plain one
        // agrees only when held is 0 or -1.
        EXPECT_TRUE(members::SameOne(flag, canonical, theirs));
        EXPECT_EQ(held == canonical, members::SameOne(plain, canonical, theirs));
    }
}

// --- A list of texts, and a member a source may lack the face of -----------

struct INamesFace : IUnknown {
    static constexpr IID iid = MakeGuid("{6C0F2B8E-55A1-5D3B-9E0A-3F1B7C2D4E51}");
    virtual HRESULT get_Total(LONG* total) = 0;
    virtual HRESULT get_NameCount(LONG* count) = 0;
    virtual HRESULT get_Name(LONG index, BSTR* name) = 0;

protected:
    // Protected and not virtual, so nobody can delete an object through the face; its life is
    // ended through the reference count.
    ~INamesFace() = default;
};

// Apart from INamesFace so that a source can offer the names and lack this one, which is the case
// WithoutFace() is for.
struct IRasterFace : IUnknown {
    static constexpr IID iid = MakeGuid("{0B7D4E19-A2C6-5F80-8D3E-6A9C1E2F7B04}");
    virtual HRESULT get_Raster(VARIANT_BOOL* raster) = 0;

protected:
    ~IRasterFace() = default;
};

// Texts with the stream form of the domains' name lists: a count, then the
// texts; a cut-off read keeps the texts read before the cut.
class Names {
public:
    Names() = default;
    Names(std::initializer_list<const wchar_t*> texts)
    {
        for (const wchar_t* text : texts)
            texts_.emplace_back(text);
    }
    // The count goes first because the texts have no end mark: the reader learns from it alone how
    // many to expect.
    HRESULT Write(IStream* stream) const
    {
        RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(texts_.size())));
        for (const String& text : texts_)
            RETURN_IF_FAILED(text.Write(stream));
        return S_OK;
    }
    // The order matters. The old texts are cleared only after the count was read, so a stream that
    // ends inside the count leaves the list alone. After that each text is added as soon as it is
    // whole, and a failure returns with the earlier ones in place.
    HRESULT Read(IStream* stream)
    {
        LONG count = 0;
        RETURN_IF_FAILED(OxStreamReadCount(stream, count, 0));
        Clear();
        for (LONG i = 0; i < count; ++i) {
            String text;
            RETURN_FAIL_IF_FAILED(text.Read(stream));
            texts_.push_back(std::move(text));
        }
        return S_OK;
    }
    HRESULT Append(std::wstring_view text)
    {
        texts_.emplace_back(text);
        return S_OK;
    }
    void Clear() { texts_.clear(); }
    // Plain pointers serve as iterators. For an empty list both ends are equal, so a loop over it
    // does nothing.
    const String* begin() const { return texts_.data(); }
    const String* end() const { return texts_.data() + texts_.size(); }
    // Copies the texts into standard strings, which a single EXPECT_EQ can compare and print.
    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> texts;
        for (const String& text : texts_)
            texts.emplace_back(text.view());
        return texts;
    }

private:
    std::vector<String> texts_;
};

// Mixes a number, a list and a flag whose getter sits on another face than the first two. The list
// has no XML name here, and tests that want it in XML build an entry of their own with InXml().
struct Listed {
    LONG total = 0;
    Names names;
    VARIANT_BOOL raster = VARIANT_FALSE;

    static constexpr auto Members()
    {
        return std::tuple{MemberOf(L"Total", &Listed::total, &INamesFace::get_Total),
                          TextsOf(&Listed::names, &INamesFace::get_NameCount, &INamesFace::get_Name),
                          MemberOf(L"Raster", &Listed::raster, &IRasterFace::get_Raster)
                              .AsFlag()
                              .WithoutFace(FaceAbsent::Keeps)};
    }
};

static_assert(std::get<2>(Listed::Members()).faceAbsent == FaceAbsent::Keeps);
// A member refuses a source without its face unless told otherwise; Raster is the one that asks
// for Keeps.
static_assert(std::get<0>(Listed::Members()).faceAbsent == FaceAbsent::Refuses);

// Another object's members; failAt makes that name's getter fail.
struct ListedState {
    // The tests fill this struct with braces, as in {5, aB, VARIANT_FALSE, 2}, so the order of the
    // fields is part of how they read.
    LONG total = 0;
    std::vector<std::wstring> names;
    VARIANT_BOOL raster = VARIANT_FALSE;
    LONG failAt = -1;

    // The failing index is tested before the list is touched. An index out of range throws from
    // at() instead of reading past the end, so a walk that asks for too many names is noticed.
    HRESULT Name(LONG index, BSTR* name) const
    {
        if (index == failAt)
            return E_UNEXPECTED;
        return CopyToBstr(names.at(static_cast<std::size_t>(index)).c_str(), name);
    }
};

// A source with the first face only. Asked for IRasterFace it has no answer, which is how the
// tests reach the FaceAbsent rules.
class NamesOnly : public Unknown, public INamesFace {
    KAVO_INTERFACES(NamesOnly, INamesFace)

public:
    explicit NamesOnly(ListedState state) : Unknown(nullptr), state_(std::move(state)) {}
    HRESULT get_Total(LONG* total) override
    {
        *total = state_.total;
        return S_OK;
    }
    HRESULT get_NameCount(LONG* count) override
    {
        *count = static_cast<LONG>(state_.names.size());
        return S_OK;
    }
    HRESULT get_Name(LONG index, BSTR* name) override { return state_.Name(index, name); }

protected:
    ListedState state_;
};

// Inherits the getters for the total and the names and adds the raster. It lists both faces, so a
// query for either finds it.
class BothFaces final : public NamesOnly, public IRasterFace {
    KAVO_INTERFACES(BothFaces, INamesFace, IRasterFace)

public:
    using NamesOnly::NamesOnly;
    HRESULT get_Raster(VARIANT_BOOL* raster) override
    {
        *raster = state_.raster;
        return S_OK;
    }
};

// The cast to INamesFace comes first because BothFaces reaches IUnknown through more than one
// base, and a direct conversion would be ambiguous. attach() takes over the reference of the new
// object without adding another.
ComPtr<IUnknown> SourceOf(bool raster, ListedState state)
{
    if (raster)
        return ComPtr<IUnknown>::attach(static_cast<INamesFace*>(new BothFaces(std::move(state))));
    return ComPtr<IUnknown>::attach(static_cast<INamesFace*>(new NamesOnly(std::move(state))));
}

// A record with something in all three members, each different from what the tests read or copy
// over it. The raster is on since the values read are off, so a flag that was kept shows.
Listed UsedListed()
{
    Listed record;
    record.total = -1;
    record.names = {L"before"};
    record.raster = VARIANT_TRUE;
    return record;
}

// A list is read by its own Read() straight into the record, so Keep::Whole cannot protect it as
// it does the other members. What a cut leaves in the list is the same under both rules.
TEST(MemberListTest, TextListStreamCutOffKeepsWhatItsOwnReadKeeps)
{
    Listed filled;
    filled.total = 5;
    filled.names = {L"a", L"bc"};
    auto out = teststreams::NewStream();
    ASSERT_EQ(S_OK, members::WriteStream(out.get(), filled, Listed::Members(), 1, TRUE));
    const Bytes whole = teststreams::AllBytes(out.get());
    // Total 4, the names' count 4, "a" 4 + 2, "bc" 4 + 4, the flag 2.
    ASSERT_EQ(24u, whole.size());
    const std::vector<std::wstring> before{L"before"};
    struct Cut {
        std::size_t at;
        std::vector<std::wstring> names;
    };
    // The list is emptied once its count is read and keeps each whole text.
    const Cut cuts[] = {{0, before},       {4, before},         {7, before}, {8, {}},
                        {14, {L"a"}},      {17, {L"a"}},        {22, {L"a", L"bc"}}, {23, {L"a", L"bc"}}};
    // The members end at 4, 8, 14, 22 and 24, counting the two texts apart. So 7 falls inside the
    // count, 8 just after it, 17 inside the length of "bc", and 23 halfway through the flag.
    for (const Cut& cut : cuts) {
        for (const Keep keep : {Keep::Whole, Keep::EachRead}) {
            SCOPED_TRACE(::testing::Message() << "cut at " << cut.at << (keep == Keep::Whole ? ", whole" : ", each"));
            Listed record = UsedListed();
            auto stream = teststreams::StreamOn(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut.at)));
            EXPECT_EQ(E_FAIL, members::ReadStream(stream.get(), record, Listed::Members(), 1, keep));
            EXPECT_EQ(cut.names, record.names.Texts());
            // The total is whole from byte 4 on, but only EachRead stores it then. Under Whole it
            // stays -1, even where the list next to it has already changed.
            EXPECT_EQ(keep == Keep::EachRead && cut.at >= 4 ? 5 : -1, record.total);
            // The largest cut is 23 and the flag ends at 24, so it is never read whole and keeps
            // its old value under both rules.
            EXPECT_EQ(VARIANT_TRUE, record.raster);
        }
    }
    Listed record = UsedListed();
    auto stream = teststreams::StreamOn(whole);
    EXPECT_EQ(S_OK, members::ReadStream(stream.get(), record, Listed::Members(), 1));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"bc"}), record.names.Texts());
    EXPECT_EQ(VARIANT_FALSE, record.raster);

    // Without an element the XML walks pass the list by, both ways.
    ComPtr<IXMLSerializeData> written;
    ASSERT_EQ(S_OK, CreateXmlWriter(L"R", written.put()));
    ASSERT_EQ(S_OK, members::WriteXml(written.get(), filled, Listed::Members()));
    BString xml;
    ASSERT_EQ(S_OK, XmlDataToText(written.get(), xml.put()));
    EXPECT_EQ(std::wstring::npos, xml.view().find(L"bc"));
    ComPtr<IXMLSerializeData> data;
    ASSERT_EQ(S_OK, CreateXmlReader(xml.get(), data.put()));
    // Starts from a used record so that passing the list by can be told from emptying it: the
    // names must still be "before", while the total is taken as 5.
    Listed read = UsedListed();
    EXPECT_EQ(S_OK, members::ReadXml(data.get(), read, Listed::Members()));
    EXPECT_EQ(before, read.names.Texts());
    EXPECT_EQ(5, read.total);
}

std::wstring XmlOfNames(const Names& names)
{
    // A walk takes any tuple of entries for the record, not just the one from Members(). This
    // tuple has the list alone, so the total and the raster stay out of the XML.
    constexpr auto entry = std::tuple{
        TextsOf(&Listed::names, &INamesFace::get_NameCount, &INamesFace::get_Name).InXml(L"Names")};
    Listed record;
    record.names = names;
    ComPtr<IXMLSerializeData> written;
    EXPECT_EQ(S_OK, CreateXmlWriter(L"R", written.put()));
    EXPECT_EQ(S_OK, members::WriteXml(written.get(), record, entry));
    BString xml;
    EXPECT_EQ(S_OK, XmlDataToText(written.get(), xml.put()));
    return xml.str();
}

// An object child that is no string array.
std::wstring XmlOfBox()
{
    ComPtr<IXMLSerializeData> written;
    EXPECT_EQ(S_OK, CreateXmlWriter(L"R", written.put()));
    // Uses the same child name as the list does, so the reader finds the child and must turn it
    // down for what it holds.
    EXPECT_EQ(S_OK, XmlWriteObject(written.get(), L"Names", NewBox(1).get()));
    BString xml;
    EXPECT_EQ(S_OK, XmlDataToText(written.get(), xml.put()));
    return xml.str();
}

// The list is cleared before the child is looked at, so the old text is gone even where the read
// ends in E_FAIL.
TEST(MemberListTest, TextListXmlIsAStringArrayReadIntoAnEmptiedList)
{
    constexpr auto entry = std::tuple{
        TextsOf(&Listed::names, &INamesFace::get_NameCount, &INamesFace::get_Name).InXml(L"Names")};
    // An empty list writes no child at all. Since an absent child reads as an empty list, the two
    // sides still agree.
    EXPECT_EQ(std::wstring::npos, XmlOfNames({}).find(L"Names"));
    struct Case {
        const char* what;
        std::wstring xml;
        HRESULT status;
        std::vector<std::wstring> names;
    };
    // The first case repeats "x" and mixes upper and lower case, both of which must survive, and
    // its "&" has to pass through the escaping of XML and back.
    const Case cases[] = {
        {"written", XmlOfNames({L"x", L"Y & z", L"x"}), S_OK, {L"x", L"Y & z", L"x"}},
        {"absent", L"<R/>", S_OK, {}},
        {"not a string array", XmlOfBox(), E_FAIL, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IXMLSerializeData> data;
        ASSERT_EQ(S_OK, CreateXmlReader(c.xml.c_str(), data.put()));
        Listed record = UsedListed();
        EXPECT_EQ(c.status, members::ReadXml(data.get(), record, entry));
        EXPECT_EQ(c.names, record.names.Texts());
    }
}

// A copy asks the source for all values first and changes the record only when it has them. That
// is why the cases that fail expect the total, the names and the raster all as they were.
TEST(MemberListTest, TextListCopyAndASourceWithoutAFace)
{
    const std::vector<std::wstring> before{L"before"};
    // Two equal names around another one, in mixed case: a copy must keep order, case and repeats,
    // though the comparison of lists ignores the first two.
    const std::vector<std::wstring> aB{L"A", L"b", L"A"};
    struct Case {
        const char* what;
        ComPtr<IUnknown> source;
        HRESULT status;
        LONG total;
        std::vector<std::wstring> names;
        VARIANT_BOOL raster;
    };
    const Case cases[] = {
        {"both faces", SourceOf(true, {5, aB, VARIANT_FALSE}), S_OK, 5, aB, VARIANT_FALSE},
        {"an empty list", SourceOf(true, {5, {}, VARIANT_FALSE}), S_OK, 5, {}, VARIANT_FALSE},
        // The flag is kept when the source lacks its face.
        {"names only", SourceOf(false, {5, aB, VARIANT_FALSE}), S_OK, 5, aB, VARIANT_TRUE},
        // A failing getter is the answer and nothing is taken.
        {"a failing name", SourceOf(true, {5, aB, VARIANT_FALSE, 2}), E_UNEXPECTED, -1, before, VARIANT_TRUE},
        // Without the names' face the source is refused.
        {"neither face", NewBox(1).query<IUnknown>(), E_INVALIDARG, -1, before, VARIANT_TRUE},
    };
    // In the case of the failing name, index 2 is the last of three, so the total and two names
    // were already fetched when the getter fails. The record must still show -1 and "before".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listed record = UsedListed();
        EXPECT_EQ(c.status, members::CopyFrom(c.source.get(), record, Listed::Members()));
        EXPECT_EQ(c.total, record.total);
        EXPECT_EQ(c.names, record.names.Texts());
        EXPECT_EQ(c.raster, record.raster);
    }
}

// Lists are compared as counts of names without regard to case. {a, B, a} equals {b, A, A}, with
// two of a and one of b, but not {a, b, b}: the length and the set of names agree there, and only
// the counts tell them apart.
TEST(MemberListTest, TextListsCompareWithoutCaseAsOftenInAnyOrder)
{
    Listed mine;
    mine.total = 5;
    mine.names = {L"a", L"B", L"a"};
    mine.raster = VARIANT_TRUE;
    struct Case {
        const char* what;
        ComPtr<IUnknown> other;
        HRESULT status;
        bool same;
    };
    const Case cases[] = {
        {"same, another case and order", SourceOf(true, {5, {L"b", L"A", L"A"}, VARIANT_TRUE}), S_OK, true},
        {"not as often", SourceOf(true, {5, {L"a", L"b", L"b"}, VARIANT_TRUE}), S_OK, false},
        {"one fewer", SourceOf(true, {5, {L"a", L"b"}, VARIANT_TRUE}), S_OK, false},
        {"another flag", SourceOf(true, {5, {L"a", L"a", L"b"}, VARIANT_FALSE}), S_OK, false},
        // A source without the flag's face is not equal, though a copy keeps the flag.
        {"names only", SourceOf(false, {5, {L"a", L"a", L"b"}, VARIANT_TRUE}), S_OK, false},
        {"a failing name", SourceOf(true, {5, {L"a", L"a", L"b"}, VARIANT_TRUE, 1}), E_UNEXPECTED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as the opposite of what is expected, so the comparison has to write its answer.
        // This covers the failing getter too, where same must be set to false beside the error
        // status.
        bool same = !c.same;
        EXPECT_EQ(c.status, members::SameAs(c.other.get(), mine, Listed::Members(), same));
        EXPECT_EQ(c.same, same);
    }
}

// --- A list of values named in XML, and members written by a flag --------

// A list of values as the domains keep theirs; its stream form is not used
// here.
struct Codes {
    // ReadOnce asks that a value already in the list is not added again by a read; Kept takes it
    // as often as it comes.
    enum class Repeats { Kept, ReadOnce };
    std::vector<LONG> values;

    HRESULT Write(IStream*) const { return E_NOTIMPL; }
    HRESULT Read(IStream*, Repeats) { return E_NOTIMPL; }
    // Adds whatever it is given, repeats included. Under ReadOnce, dropping a repeat is therefore
    // the work of the walk that calls this.
    HRESULT Append(LONG value)
    {
        values.push_back(value);
        return S_OK;
    }
    void Clear() { values.clear(); }
    auto begin() const { return values.begin(); }
    auto end() const { return values.end(); }
};

// Workspace types 0 to 2 have names, 7 has none.
constexpr ValueNames kWorkspaceNames =
    NamesBy<CLSID_EnumNameConverter, &IEnumNameConverter::WorkspaceTypeName,
            &IEnumNameConverter::WorkspaceTypeFromName>();

// filter decides over itself and over wanted: both are written only while it is on. shown is
// written only while it is off. What is left out of the XML is then the default of filter and
// shown, so a record with the defaults writes none of the three.
struct Coded {
    Codes codes;
    VARIANT_BOOL filter = VARIANT_FALSE;
    VARIANT_BOOL wanted = VARIANT_FALSE;
    VARIANT_BOOL shown = VARIANT_TRUE;

    // The three parameters open up the rules of the list so that a test can vary them one at a
    // time; the flag entries do not depend on them. An entry's conditions name the field that
    // decides, which for Filter and Shown is the entry's own field.
    static constexpr auto Members(Unnamed unnamed = Unnamed::LeftOut, OtherArray other = OtherArray::Refused,
                                  Codes::Repeats repeats = Codes::Repeats::Kept)
    {
        return std::tuple{
            ListOf(&Coded::codes, &IGPWorkspaceDomain::get_WorkspaceTypeCount, &IGPWorkspaceDomain::get_WorkspaceType)
                .Reading(repeats)
                .InXml(L"Types", kWorkspaceNames, unnamed, other),
            MemberOf(L"Filter", &Coded::filter, &IGPBoolean::get_Value)
                .AsFlag()
                .XmlWhen(&Coded::filter)
                .WhenAbsent(XmlAbsent::Empties),
            MemberOf(L"Wanted", &Coded::wanted, &IGPBoolean::get_Value)
                .AsFlag()
                .XmlWhen(&Coded::filter)
                .WhenAbsent(XmlAbsent::Empties),
            MemberOf(L"Shown", &Coded::shown, &IGPBoolean::get_Value)
                .AsFlag()
                .XmlWhen(&Coded::shown, false)
                .WhenAbsent(XmlAbsent::Keeps),
        };
    }
};

// The XML a record writes, and the status of the write.
std::pair<HRESULT, std::wstring> XmlOfCoded(const Coded& record, Unnamed unnamed = Unnamed::LeftOut)
{
    ComPtr<IXMLSerializeData> written;
    EXPECT_EQ(S_OK, CreateXmlWriter(L"R", written.put()));
    // The status is returned, not expected to be S_OK, because a refused write is one of the
    // cases. The text is taken all the same, to show what such a write left in the XML.
    const HRESULT status = members::WriteXml(written.get(), record, Coded::Members(unnamed));
    BString xml;
    EXPECT_EQ(S_OK, XmlDataToText(written.get(), xml.put()));
    return {status, xml.str()};
}

// Writes the array directly and not through the walk, so it can hold texts that the walk would not
// write, such as an unknown name or one in capitals.
std::wstring XmlOfNameTexts(const std::vector<std::wstring_view>& names)
{
    ComPtr<IXMLSerializeData> written;
    EXPECT_EQ(S_OK, CreateXmlWriter(L"R", written.put()));
    EXPECT_EQ(S_OK, XmlWriteStringArray(written.get(), L"Types", names));
    BString xml;
    EXPECT_EQ(S_OK, XmlDataToText(written.get(), xml.put()));
    return xml.str();
}

TEST(MemberListTest, NamedListXmlWritesTheNamesAndLeavesOutOrRefusesAValueWithoutOne)
{
    struct Case {
        const char* what;
        std::vector<LONG> codes;
        Unnamed unnamed;
        HRESULT status;
        // Texts looked for anywhere in the XML. They show that a name is there but not where or
        // how often; order and repeats are left to the reading back at the end of the test.
        std::vector<const wchar_t*> found;
        std::vector<const wchar_t*> missing;
    };
    // In the last case 1 has a name and comes before 7, yet neither its name nor the Types child
    // may appear. All values must have their names before anything is written. An empty list
    // passes under Fails, since it has no value that could lack one.
    const Case cases[] = {
        {"named, in order, repeats kept", {2, 0, 2}, Unnamed::LeftOut, S_OK,
         {L"kavoWorkspaceTypeRemoteDatabase", L"kavoWorkspaceTypeFileSystem"}, {}},
        {"empty: no child", {}, Unnamed::Fails, S_OK, {}, {L"Types"}},
        {"without a name, left out", {7, 1}, Unnamed::LeftOut, S_OK, {L"kavoWorkspaceTypeLocalDatabase"}, {}},
        {"without a name, refused", {1, 7}, Unnamed::Fails, E_FAIL, {}, {L"Types", L"LocalDatabase"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Coded record;
        record.codes.values = c.codes;
        const auto [status, xml] = XmlOfCoded(record, c.unnamed);
        EXPECT_EQ(c.status, status);
        for (const wchar_t* text : c.found)
            EXPECT_NE(std::wstring::npos, xml.find(text)) << xml;
        for (const wchar_t* text : c.missing)
            EXPECT_EQ(std::wstring::npos, xml.find(text)) << xml;
    }

    // What was written reads back as it was, into a used record.
    Coded record;
    record.codes.values = {2, 0, 2};
    ComPtr<IXMLSerializeData> data;
    ASSERT_EQ(S_OK, CreateXmlReader(XmlOfCoded(record).second.c_str(), data.put()));
    Coded read;
    // Longer than the list read and with a value that is not in it, so anything left over from
    // before would show.
    read.codes.values = {1, 1, 1, 1};
    EXPECT_EQ(S_OK, members::ReadXml(data.get(), read, Coded::Members()));
    EXPECT_EQ((std::vector<LONG>{2, 0, 2}), read.codes.values);
}

TEST(MemberListTest, NamedListXmlReadsIntoAnEmptiedListByItsRules)
{
    // Read in order, the texts give 1, nothing, 0 and 1 again. The name in capitals still finds
    // its type, so names match without regard to case. Kept leaves {1, 0, 1} and ReadOnce {1, 0}.
    const std::wstring named = XmlOfNameTexts({L"kavoWorkspaceTypeLocalDatabase", L"no such type",
                                               L"KAVOWORKSPACETYPEFILESYSTEM", L"kavoWorkspaceTypeLocalDatabase"});
    struct Case {
        const char* what;
        std::wstring xml;
        OtherArray other;
        Codes::Repeats repeats;
        HRESULT status;
        std::vector<LONG> codes;
    };
    const Case cases[] = {
        {"names kept in order, one that names nothing passed over", named, OtherArray::Refused,
         Codes::Repeats::Kept, S_OK, {1, 0, 1}},
        {"a repeated name read once", named, OtherArray::Refused, Codes::Repeats::ReadOnce, S_OK, {1, 0}},
        {"absent", L"<R/>", OtherArray::Refused, Codes::Repeats::Kept, S_OK, {}},
        {"not a string array, refused", XmlOfBox(), OtherArray::Refused, Codes::Repeats::Kept, E_FAIL, {}},
        {"not a string array, passed", XmlOfBox(), OtherArray::Passed, Codes::Repeats::Kept, S_OK, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // XmlOfBox writes its object as "Names": name the child alike.
        std::wstring xml = c.xml;
        // Renames the opening and the closing tag alike. The loop ends because the text put in
        // does not contain the one searched for.
        for (std::size_t at = xml.find(L"Names"); at != std::wstring::npos; at = xml.find(L"Names"))
            xml.replace(at, 5, L"Types");
        ComPtr<IXMLSerializeData> data;
        ASSERT_EQ(S_OK, CreateXmlReader(xml.c_str(), data.put()));
        Coded record;
        // Old content that none of the cases expects, so the empty results show that the list was
        // cleared. That goes for the refused child and for the one passed over, which differ only
        // in the status.
        record.codes.values = {2, 2};
        // Takes the list's entry alone, so the status is that of the list and the flags have no
        // part in it.
        const auto list = std::tuple{std::get<0>(Coded::Members(Unnamed::LeftOut, c.other, c.repeats))};
        EXPECT_EQ(c.status, members::ReadXml(data.get(), record, list));
        EXPECT_EQ(c.codes, record.codes.values);
    }
}

TEST(MemberListTest, MembersWrittenOnlyWhileAFlagIsOnOrOff)
{
    struct Case {
        VARIANT_BOOL filter, wanted, shown;
        std::vector<const wchar_t*> found;
        std::vector<const wchar_t*> missing;
    };
    // The first case has Wanted on while Filter is off, which shows that its own value does not
    // get it written. In the second, Wanted is written although it is false, because Filter is on.
    const Case cases[] = {
        {VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE, {}, {L"Filter", L"Wanted", L"Shown"}},
        {VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE, {L"<Filter>true", L"<Wanted>false"}, {L"Shown"}},
        {VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, {L"<Shown>false"}, {L"Filter", L"Wanted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Coded record;
        record.filter = c.filter;
        record.wanted = c.wanted;
        record.shown = c.shown;
        const auto [status, xml] = XmlOfCoded(record);
        EXPECT_EQ(S_OK, status);
        for (const wchar_t* text : c.found)
            EXPECT_NE(std::wstring::npos, xml.find(text)) << xml;
        for (const wchar_t* text : c.missing)
            EXPECT_EQ(std::wstring::npos, xml.find(text)) << xml;

        // Read back into a record whose flags are all on: a member left out
        // is read by its XmlAbsent rule (Filter and Wanted emptied, Shown
        // kept), so the record reads back as written.
        ComPtr<IXMLSerializeData> data;
        ASSERT_EQ(S_OK, CreateXmlReader(xml.c_str(), data.put()));
        Coded read;
        read.filter = read.wanted = read.shown = VARIANT_TRUE;
        // The record written has no codes and so no Types child, and this one value must be gone
        // after the read.
        read.codes.values = {1};
        EXPECT_EQ(S_OK, members::ReadXml(data.get(), read, Coded::Members()));
        EXPECT_EQ(c.filter, read.filter);
        // With Filter off, Wanted was not written and comes back as off, even in the first case
        // where it was on. Its value passes through XML only together with Filter.
        EXPECT_EQ(c.filter ? c.wanted : VARIANT_FALSE, read.wanted);
        EXPECT_EQ(c.shown, read.shown);
        EXPECT_TRUE(read.codes.values.empty());
    }
}

} // namespace
} // namespace kavo
