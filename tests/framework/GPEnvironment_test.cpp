// The environment: its fields and getters, forwarding to a linked base and
// the copy on write of every setter, the stream form of every version, the
// XML form and the copy and comparison.
#include "tables/ListTestClasses.h"

#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/UID.h"
#include "server/EnumBSTR.h"
#include "support/ValueProbes.h"
#include "values/GPLong.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Not null, so it can be told from the GUID_NULL that ControlOf gives when there is no control.
constexpr GUID kControl = MakeGuid("{11111111-2222-3333-4444-555555555555}");

// The GUID is set through IGPClassInfo, while the environment takes an IUID, so the same object is
// created as one and returned as the other.
ComPtr<IUID> Uid(const GUID& guid)
{
    auto info = Create<IGPClassInfo>(CLSID_UID);
    EXPECT_EQ(S_OK, info->SetGUID(&guid, 0));
    return info.query<IUID>();
}

// Leaves the getter's result unchecked because S_FALSE with no object is a normal answer for an
// environment without a control. In that case the query finds nothing and GUID_NULL is returned.
GUID ControlOf(IGPEnvironment* environment)
{
    ComPtr<IUID> uid;
    environment->get_ControlCLSID(uid.put());
    GUID guid = GUID_NULL;
    if (auto info = QueryAs<IGPClassInfo>(uid.get()))
        info->GetGUID(&guid, nullptr);
    return guid;
}

// Drains the enumerator in order, one text per call, until Next answers something other than S_OK.
// A null enumerator gives an empty list, so "none" and "no enumerator" look the same to the tests.
std::vector<std::wstring> Dependencies(IGPEnvironment* environment)
{
    ComPtr<IEnumBSTR> texts;
    EXPECT_EQ(S_OK, environment->get_ParameterDependencies(texts.put()));
    std::vector<std::wstring> out;
    for (BString text; texts && texts->Next(text.put()) == S_OK;)
        out.push_back(text.str());
    return out;
}

// The answer is -1 where no order was set, so 0 is not the mark for "none".
LONG OrderOf(IGPEnvironment* environment)
{
    LONG order = 0;
    EXPECT_EQ(S_OK, environment->get_DisplayOrder(&order));
    return order;
}

class EnvironmentTest : public ::testing::Test {
protected:
    // Each call makes a new object, which lets the tests tell a stored value from a copy by
    // comparing pointers.
    static ComPtr<IGPValue> Long(LONGLONG number)
    {
        auto value = Create<IGPLong>(CLSID_GPLong);
        EXPECT_EQ(S_OK, value->put_Int64Value(number));
        return value.query<IGPValue>();
    }

    // An environment with every field set.
    static ComPtr<IGPEnvironment> Full(const wchar_t* name)
    {
        // The name goes into both Name and DisplayName. The other values are fixed, so two
        // environments built here differ in nothing but their names; the tests lean on the order
        // 3, the control kControl and the dependencies "in" and "out".
        auto environment = Create<IGPEnvironment>(CLSID_GPEnvironment);
        BString text(name);
        BString category(L"General");
        BString file(L"meta.xml");
        EXPECT_EQ(S_OK, environment->put_Name(text.get()));
        EXPECT_EQ(S_OK, environment->put_DisplayName(text.get()));
        EXPECT_EQ(S_OK, environment->put_Category(category.get()));
        EXPECT_EQ(S_OK, environment->putref_Value(Long(7).get()));
        EXPECT_EQ(S_OK, environment->putref_DataType(Create<IGPDataType>(CLSID_GPLongType).get()));
        EXPECT_EQ(S_OK, environment->put_DisplayOrder(3));
        EXPECT_EQ(S_OK, environment->put_ControlCLSID(Uid(kControl).get()));
        BString first(L"in"), second(L"out");
        EXPECT_EQ(S_OK, environment->AddDependency(first.get()));
        EXPECT_EQ(S_OK, environment->AddDependency(second.get()));
        EXPECT_EQ(S_OK, environment->put_MetadataFile(file.get()));
        // Altered belongs to a second interface, so it needs a query of its own.
        EXPECT_EQ(S_OK, QueryAs<IGPEnvironmentImpl2>(environment.get())->put_Altered(VARIANT_TRUE));
        return environment;
    }

    // Expects success, so tests of refused links call putref_LinkedEnvironment directly instead.
    static void Link(IGPEnvironment* environment, IGPEnvironment* base)
    {
        EXPECT_EQ(S_OK, QueryAs<IGPEnvironmentImpl>(environment)->putref_LinkedEnvironment(base));
    }

    // Asks for the link itself. The ordinary getters cannot tell, as they answer with the base's
    // state while linked and with the same state once it has been taken over.
    static bool Linked(IGPEnvironment* environment)
    {
        ComPtr<IGPEnvironment> base;
        EXPECT_EQ(S_OK, QueryAs<IGPEnvironmentImpl>(environment)->get_LinkedEnvironment(base.put()));
        return static_cast<bool>(base);
    }

    // Registers the classes for as long as the test runs; Create finds the environments, values
    // and types through their CLSIDs.
    ScopedListClasses classes_;
};

TEST_F(EnvironmentTest, NewEnvironmentHasNoOrderNoControlAndHandsOutCopies)
{
    auto environment = Create<IGPEnvironment>(CLSID_GPEnvironment);
    EXPECT_EQ(-1, OrderOf(environment.get()));
    ComPtr<IUID> uid;
    // No control is reported as S_FALSE with a null object, not as a failure.
    EXPECT_EQ(S_FALSE, environment->get_ControlCLSID(uid.put()));
    EXPECT_FALSE(uid);

    ASSERT_EQ(S_OK, environment->putref_Value(Long(5).get()));
    ComPtr<IGPValue> first, second;
    ASSERT_EQ(S_OK, environment->get_Value(first.put()));
    ASSERT_EQ(S_OK, environment->get_Value(second.put()));
    // Two reads give two objects with equal contents, so a caller that changes what it was handed
    // does not touch the environment.
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(Equal(first.get(), second.get()));
    // No data type was put; the answer comes from the stored GPLong value.
    ComPtr<IGPDataType> type;
    ASSERT_EQ(S_OK, environment->get_DataType(type.put()));
    EXPECT_EQ(L"GPLong", TextOf(type.get(), &IGPDataType::get_Name));

    // An empty text is accepted with S_OK but not kept, while a repeated one is kept twice: three
    // calls leave two entries.
    BString empty(L""), twice(L"x");
    EXPECT_EQ(S_OK, environment->AddDependency(empty.get()));
    EXPECT_EQ(S_OK, environment->AddDependency(twice.get()));
    EXPECT_EQ(S_OK, environment->AddDependency(twice.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"x", L"x"}), Dependencies(environment.get()));
}

// A reader is handed the stored value itself, through every link, where
// get_Value hands out a copy.
TEST_F(EnvironmentTest, ReadersSeeTheStoredValueItselfThroughLinks)
{
    auto base = Create<IGPEnvironment>(CLSID_GPEnvironment);
    auto linked = Create<IGPEnvironment>(CLSID_GPEnvironment);
    // Keeps hold of the original object so that its address can be compared with what the reader
    // hands out.
    const auto stored = Long(5);
    ASSERT_EQ(S_OK, base->putref_Value(stored.get()));
    Link(linked.get(), base.get());
    ComPtr<IGPValue> read;
    ASSERT_EQ(S_OK, ReadEnvironmentValue(linked.get(), read.put()));
    EXPECT_EQ(stored.get(), read.get());

    // Setting a value on the linked environment ends the link, so from here the reader must find
    // this object and no longer the base's.
    const auto own = Long(6);
    ASSERT_EQ(S_OK, linked->putref_Value(own.get()));
    ASSERT_EQ(S_OK, ReadEnvironmentValue(linked.get(), read.put()));
    EXPECT_EQ(own.get(), read.get());

    auto empty = Create<IGPEnvironment>(CLSID_GPEnvironment);
    // The pointer still held the previous value, so finding it null shows that the reader clears
    // it and that having no value counts as success.
    ASSERT_EQ(S_OK, ReadEnvironmentValue(empty.get(), read.put()));
    EXPECT_FALSE(read);
    EXPECT_EQ(E_POINTER, ReadEnvironmentValue(nullptr, read.put()));
}

// Every setter takes the base's whole state over before it stores, and the
// link is gone afterwards.
TEST_F(EnvironmentTest, EverySetterTakesOverTheBaseFirst)
{
    BString text(L"changed");
    // The order of this list matters: the checks below skip a field by its index, so an entry
    // added in the middle shifts 0, 6, 7, 8 and 9. The last entry sets the link to null, which
    // also has to keep the base's state.
    const std::function<void(IGPEnvironment*)> setters[] = {
        [&](IGPEnvironment* e) { e->put_Name(text.get()); },
        [&](IGPEnvironment* e) { e->put_DisplayName(text.get()); },
        [&](IGPEnvironment* e) { e->put_Category(text.get()); },
        [&](IGPEnvironment* e) { e->putref_Value(Long(9).get()); },
        [&](IGPEnvironment* e) { e->putref_Domain(nullptr); },
        [&](IGPEnvironment* e) { e->putref_DataType(Create<IGPDataType>(CLSID_GPStringType).get()); },
        [&](IGPEnvironment* e) { e->put_DisplayOrder(8); },
        [&](IGPEnvironment* e) { e->put_ControlCLSID(nullptr); },
        [&](IGPEnvironment* e) { e->put_ParameterDependencies(nullptr); },
        [&](IGPEnvironment* e) { e->AddDependency(text.get()); },
        [&](IGPEnvironment* e) { e->put_MetadataFile(text.get()); },
        [&](IGPEnvironment* e) { QueryAs<IGPEnvironmentImpl>(e)->putref_LinkedEnvironment(nullptr); },
    };
    for (std::size_t i = 0; i < std::size(setters); ++i) {
        auto base = Full(L"base");
        auto environment = Create<IGPEnvironment>(CLSID_GPEnvironment);
        Link(environment.get(), base.get());
        // Proves the link is live first; otherwise the later checks could pass without anything
        // having been taken over.
        EXPECT_EQ(L"base", TextOf(environment.get(), &IGPEnvironment::get_Name));
        setters[i](environment.get());
        EXPECT_FALSE(Linked(environment.get())) << "setter " << i;

        // What the setter did not change is the base's.
        BString other(L"other");
        // Changes the base after the setter ran. An environment that still forwarded would now
        // answer "other" and 99 instead of "base" and 3.
        ASSERT_EQ(S_OK, base->put_Name(other.get()));
        ASSERT_EQ(S_OK, base->put_DisplayOrder(99));
        // Entry 0 is put_Name, which sets the name to "changed", so the base's name is no longer
        // expected there.
        if (i != 0) {
            EXPECT_EQ(L"base", TextOf(environment.get(), &IGPEnvironment::get_Name)) << "setter " << i;
        }
        // Entry 6 stores the order 8 itself.
        if (i != 6) {
            EXPECT_EQ(3, OrderOf(environment.get())) << "setter " << i;
        }
        // Entry 7 clears the control.
        if (i != 7) {
            EXPECT_EQ(kControl, ControlOf(environment.get())) << "setter " << i;
        }
        // Entry 8 clears the dependencies and entry 9 adds a third, so neither leaves exactly "in"
        // and "out".
        if (i != 8 && i != 9) {
            EXPECT_EQ((std::vector<std::wstring>{L"in", L"out"}), Dependencies(environment.get())) << "setter " << i;
        }
    }
}

TEST_F(EnvironmentTest, LinksThatLeadBackAreRefused)
{
    auto a = Create<IGPEnvironment>(CLSID_GPEnvironment);
    auto b = Create<IGPEnvironment>(CLSID_GPEnvironment);
    // With b forwarding to a, a link from a to b would make each getter go round forever. Linking
    // a to itself is the shortest such loop.
    Link(b.get(), a.get());
    EXPECT_EQ(E_INVALIDARG, QueryAs<IGPEnvironmentImpl>(a.get())->putref_LinkedEnvironment(b.get()));
    EXPECT_EQ(E_INVALIDARG, QueryAs<IGPEnvironmentImpl>(a.get())->putref_LinkedEnvironment(a.get()));
    // A refused link must leave the environment as it was, without a half-made connection.
    EXPECT_FALSE(Linked(a.get()));
}

TEST_F(EnvironmentTest, StreamRoundTripsAndTheCopyIsEqual)
{
    auto environment = Full(L"cellSize");
    auto loaded = Create<IGPEnvironment>(CLSID_GPEnvironment);
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(environment.get())));
    EXPECT_TRUE(Equal(environment.get(), loaded.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"in", L"out"}), Dependencies(loaded.get()));
    // A loaded environment matches its stored form and so counts as unchanged, even though loading
    // filled its fields.
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(loaded.get())->IsDirty());

    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(environment.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(environment.get(), copy.get()));

    // Dependencies and letter case of the names do not count.
    auto other = Full(L"CELLSIZE");
    // Two differences, the case of the names and the missing dependencies, still compare equal.
    // Changing the order from 3 to 4 is then enough to break it.
    ASSERT_EQ(S_OK, other->put_ParameterDependencies(nullptr));
    EXPECT_TRUE(Equal(environment.get(), other.get()));
    ASSERT_EQ(S_OK, other->put_DisplayOrder(4));
    EXPECT_FALSE(Equal(environment.get(), other.get()));
}

// Copies and both stored forms, read into new and used environments, of an
// environment with every field, one with a value and no data type, and a
// linked one: each equals its source both ways, and saves the source's
// bytes.
TEST_F(EnvironmentTest, CopiesAndStoredFormsHoldWhatTheGettersAnswer)
{
    auto full = Full(L"cellSize");
    auto typeless = Create<IGPEnvironment>(CLSID_GPEnvironment);
    // Holds a value and nothing else, so stored forms have to carry the absence of the other
    // fields too.
    ASSERT_EQ(S_OK, typeless->putref_Value(Long(5).get()));
    auto linked = Create<IGPEnvironment>(CLSID_GPEnvironment);
    auto base = Full(L"extent");
    Link(linked.get(), base.get());
    struct Case {
        const char* label;
        IGPEnvironment* source;
    };
    for (const Case& c : {Case{"every field", full.get()}, Case{"a value without a data type", typeless.get()},
                          Case{"linked", linked.get()}}) {
        SCOPED_TRACE(c.label);
        const teststreams::Bytes bytes = SavedBytes(c.source);
        ComPtr<IClone> copy;
        ASSERT_EQ(S_OK, QueryAs<IClone>(c.source)->Clone(copy.put()));
        // Collects five readings: 0 is the copy, 1 and 2 come from stream and XML into new
        // environments, 3 and 4 into used ones. These are the numbers printed on failure.
        std::vector<ComPtr<IUnknown>> readings{copy.query<IUnknown>()};
        // The used target starts with a different name, an order, a control and dependencies.
        // Anything a load forgets to reset shows up, most clearly for the source that has just a
        // value.
        for (bool used : {false, true}) {
            auto loaded = used ? Full(L"other") : Create<IGPEnvironment>(CLSID_GPEnvironment);
            ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
            auto read = used ? Full(L"other") : Create<IGPEnvironment>(CLSID_GPEnvironment);
            ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(c.source, L"Environment").c_str(), read.get()));
            readings.push_back(loaded.query<IUnknown>());
            readings.push_back(read.query<IUnknown>());
        }
        for (std::size_t i = 0; i < readings.size(); ++i) {
            // Equality is asked both ways because each side runs its own comparison, and one could
            // overlook a field the other has.
            EXPECT_TRUE(Equal(c.source, readings[i].get())) << "reading " << i;
            EXPECT_TRUE(Equal(readings[i].get(), c.source)) << "reading " << i;
            // Stricter than Equal, which passes over dependencies and letter case: the saved bytes
            // must match exactly.
            EXPECT_EQ(bytes, SavedBytes(readings[i].get())) << "reading " << i;
            EXPECT_EQ(Dependencies(c.source), Dependencies(QueryAs<IGPEnvironment>(readings[i].get()).get()));
        }
    }
    // A linked environment stores its base's state.
    EXPECT_EQ(SavedBytes(base.get()), SavedBytes(linked.get()));
    EXPECT_EQ(XmlOf(base.get(), L"Environment"), XmlOf(linked.get(), L"Environment"));
}

// Streams of versions 0 to 8, written by hand: each version reads the items
// it has and gives the rest their defaults.
TEST_F(EnvironmentTest, StreamsOfEveryVersionRead)
{
    // Goes one past the newest readable version. Version 9 is written with the same items as 8, so
    // nothing but its number can cause the refusal.
    for (SHORT version = 0; version <= 9; ++version) {
        ComPtr<IStream> stream;
        ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
        ASSERT_EQ(S_OK, OxStreamWrite(stream.get(), version));
        ASSERT_EQ(S_OK, OxStreamWriteText(stream.get(), L"name"));
        ASSERT_EQ(S_OK, OxStreamWriteText(stream.get(), L"shown"));
        ASSERT_EQ(S_OK, SaveObject(stream.get(), Long(2).get()));
        ASSERT_EQ(S_OK, SaveObject(stream.get(), nullptr));
        // Versions 0 to 2 carry an extra text that no getter is expected to show. Version 2 has
        // both this and the category, in that order, so a reader that skipped it would take
        // "discarded" for the category.
        if (version <= 2) {
            ASSERT_EQ(S_OK, OxStreamWriteText(stream.get(), L"discarded"));
        }
        if (version >= 2) {
            ASSERT_EQ(S_OK, OxStreamWriteText(stream.get(), L"category"));
        }
        // The data type is stored as its name object, not as the type itself. Below version 4
        // nothing is written, and the type has to come from the value.
        if (version >= 4) {
            ComPtr<IName> name;
            ASSERT_EQ(S_OK, Create<IGPDataType>(CLSID_GPLongType)->get_FullName(name.put()));
            ASSERT_EQ(S_OK, SaveObject(stream.get(), name.get()));
        }
        if (version >= 5) {
            ASSERT_EQ(S_OK, OxStreamWrite(stream.get(), LONG{6}));
        }
        if (version >= 6) {
            // Version 6 brings the control and the dependencies together: the GUID, then the
            // count, then that many texts, here one.
            ASSERT_EQ(S_OK, OxStreamWrite(stream.get(), kControl));
            ASSERT_EQ(S_OK, OxStreamWrite(stream.get(), LONG{1}));
            ASSERT_EQ(S_OK, OxStreamWriteText(stream.get(), L"dep"));
        }
        if (version >= 7) {
            ASSERT_EQ(S_OK, OxStreamWriteText(stream.get(), L"file"));
        }
        if (version >= 8) {
            ASSERT_EQ(S_OK, OxStreamWrite(stream.get(), SHORT{0}));
        }
        auto environment = Create<IGPEnvironment>(CLSID_GPEnvironment);
        // Takes all the bytes written, so the position left by the writing does not matter.
        const HRESULT hr = LoadFrom(environment.get(), teststreams::AllBytes(stream.get()));
        if (version == 9) {
            // The version is refused as a whole, so there are no fields to check.
            EXPECT_EQ(E_FAIL, hr);
            continue;
        }
        ASSERT_EQ(S_OK, hr) << "version " << version;
        EXPECT_EQ(L"name", TextOf(environment.get(), &IGPEnvironment::get_Name));
        EXPECT_EQ(version >= 2 ? L"category" : L"", TextOf(environment.get(), &IGPEnvironment::get_Category));
        ComPtr<IGPDataType> type;
        ASSERT_EQ(S_OK, environment->get_DataType(type.put()));
        EXPECT_EQ(L"GPLong", TextOf(type.get(), &IGPDataType::get_Name)); // the value's, below version 4
        // Versions before 5 hold no order and must give -1, the same as a new environment, not 0.
        EXPECT_EQ(version >= 5 ? 6 : -1, OrderOf(environment.get()));
        EXPECT_EQ(version >= 6 ? kControl : GUID_NULL, ControlOf(environment.get()));
        EXPECT_EQ(version >= 6 ? std::vector<std::wstring>{L"dep"} : std::vector<std::wstring>{},
                  Dependencies(environment.get()));
        EXPECT_EQ(version >= 7 ? L"file" : L"", TextOf(environment.get(), &IGPEnvironment::get_MetadataFile));
        // Begins as false, so for versions below 8 the true expected has to come from the getter.
        // An old stream without the flag reads as altered; version 8 stores 0 and reads as not
        // altered.
        VARIANT_BOOL altered = VARIANT_FALSE;
        ASSERT_EQ(S_OK, QueryAs<IGPEnvironmentImpl2>(environment.get())->get_Altered(&altered));
        EXPECT_EQ(version >= 8 ? VARIANT_FALSE : VARIANT_TRUE, altered);
    }
}

TEST_F(EnvironmentTest, XmlRoundTripsAndAMissingOrderReadsAsNone)
{
    auto environment = Full(L"extent");
    const std::wstring xml = XmlOf(environment.get(), L"Environment");
    ComPtr<IGPEnvironment> read;
    // Creates the object from the type name alone, unlike the reads into an existing environment
    // elsewhere in these tests.
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"GPEnvironment", IGPEnvironment::iid, read.put_void()));
    EXPECT_TRUE(Equal(environment.get(), read.get()));
    // Checked separately because Equal does not look at dependencies.
    EXPECT_EQ((std::vector<std::wstring>{L"in", L"out"}), Dependencies(read.get()));

    auto bare = Create<IGPEnvironment>(CLSID_GPEnvironment);
    // Gives the target an order before reading XML that has none. The -1 expected afterwards shows
    // that a missing element resets the field instead of leaving the old 5 in place.
    ASSERT_EQ(S_OK, bare->put_DisplayOrder(5));
    ASSERT_EQ(S_OK, XmlDeserializeInto(L"<E xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'><Name>n</Name></E>",
                                       bare.get()));
    EXPECT_EQ(-1, OrderOf(bare.get()));
    EXPECT_EQ(L"n", TextOf(bare.get(), &IGPEnvironment::get_Name));
}

} // namespace
