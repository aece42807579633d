// Stored member counts that cannot be: a negative count and one far beyond
// what the stream holds fail the load of every class with a stored list,
// and the object keeps what it held.
#include "tables/KeyValueClasses.h"

#include "oxbase/ObjectStream.h"
#include "storefound/IRecordSet.h"
#include "storefound/RecordSetJSON.h"
#include "support/DomainClasses.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPCompositeDomain.h"
#include "veltraxis/IGPDataDomains.h"
#include "veltraxis/IGPFileDomain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace kavo::testing {
namespace {

// Adds the domain classes to those of the key-value fixture; as a member they are installed after
// the base's and removed before them.
class StoredCountTest : public KeyValueTest {
protected:
    ScopedDomainClasses domains_;
};

// The bytes of the object's persisted form (class identifier first).
std::size_t PersistedSize(IUnknown* object)
{
    auto stream = teststreams::NewStream();
    EXPECT_EQ(S_OK, SaveObject(stream.get(), object));
    return teststreams::AllBytes(stream.get()).size();
}

// Goes from the value to its data type and on to the type's name object. That object has a stored
// list of its own, so it serves as a case, and its persisted size helps to find the count in a
// key-value list.
ComPtr<IUnknown> FullNameOf(IUnknown* value)
{
    ComPtr<IGPDataType> type;
    EXPECT_EQ(S_OK, QueryAs<IGPValue>(value)->get_DataType(type.put()));
    ComPtr<IName> name;
    EXPECT_EQ(S_OK, type->get_FullName(name.put()));
    return name.query<IUnknown>();
}

ComPtr<IUnknown> RecordsOf(const wchar_t* json)
{
    auto converter = Create<IRecordSetJSONConverter>(CLSID_RecordSetJSONConverter);
    ComPtr<IRecordSet> records;
    EXPECT_EQ(S_OK, converter->ReadRecordSet(BString(json).get(), records.put()));
    return records.query<IUnknown>();
}

// Each case saves an object with two members, overwrites the four count bytes in a copy, and loads
// the copy back into the same object. Saving once more shows whether the failed load left a trace.
TEST_F(StoredCountTest, CountsThatCannotBeFailTheLoadAndChangeNothing)
{
    struct Case {
        const char* what;
        std::function<ComPtr<IUnknown>()> make; // an object holding two members
        // Where the count starts in the object's saved bytes. It is a fixed 2 where only two bytes
        // come before it. Where the type is stored first, an empty object of the same type is
        // saved instead: its count is the last four bytes, so its size less 4 is the offset.
        std::function<std::size_t(IUnknown*)> countAt;
        // The type lists read a count past the end as far as the stream
        // goes and keep what they read: only a negative count leaves them
        // unchanged.
        bool keepsWhatItReads = false;
    };
    // Two records, so that the row count is 2 as in the other cases; the single field keeps the
    // column count different from it.
    constexpr wchar_t kRecords[] = LR"({"fields":[{"name":"n","type":"Integer"}],"records":[{"n":1},{"n":2}]})";
    const Case cases[] = {
        {"key-value list",
         [] {
             auto list = ListOf({{L"a", CLSID_GPLongType}, {L"b", CLSID_GPStringType}});
             EXPECT_EQ(S_OK, list->SetValue(BString(L"a").get(), ValueOf(CLSID_GPLongType, L"7").get()));
             return list.query<IUnknown>();
         },
         // The version, the value base's part and the type's name object.
         [](IUnknown* list) { return 6 + PersistedSize(FullNameOf(list).get()); }},
        {"key-value type name",
         [] { return FullNameOf(ListOf({{L"a", CLSID_GPLongType}, {L"b", CLSID_GPStringType}}).get()); },
         [](IUnknown*) -> std::size_t { return 2; }},
        {"value table",
         [] { return TableOf(TypeOfColumns({CLSID_GPLongType}).get(), L"1;2").query<IUnknown>(); },
         [](IUnknown*) { return SavedBytes(TableOf(TypeOfColumns({CLSID_GPLongType}).get(), L"").get()).size() - 4; }},
        {"value table type name",
         [] { return FullNameOf(TableOf(TypeOfColumns({CLSID_GPLongType, CLSID_GPStringType}).get(), L"").get()); },
         [](IUnknown*) -> std::size_t { return 2; }},
        {"multivalue", [] { return MultiValueOf(CLSID_GPLongType, {L"1", L"2"}).query<IUnknown>(); },
         [](IUnknown*) { return SavedBytes(MultiValueOf(CLSID_GPLongType, {}).get()).size() - 4; }},
        {"composite domain",
         [] {
             auto domain = Create<IGPCompositeDomain>(CLSID_GPCompositeDomain);
             for (int i = 0; i < 2; ++i)
                 EXPECT_EQ(S_OK, domain->AddDomain(Create<IGPDomain>(CLSID_GPCodedValueDomain).get()));
             return domain.query<IUnknown>();
         },
         [](IUnknown*) -> std::size_t { return 2; }},
        {"coded-value domain",
         [] {
             auto domain = Create<IGPCodedValueDomain>(CLSID_GPCodedValueDomain);
             EXPECT_EQ(S_OK, domain->AddStringCode(BString(L"a").get(), BString(L"Alpha").get()));
             EXPECT_EQ(S_OK, domain->AddStringCode(BString(L"b").get(), BString(L"Beta").get()));
             return domain.query<IUnknown>();
         },
         [](IUnknown*) -> std::size_t { return 2; }},
        // The type lists behind the feature class and file domains.
        {"feature class domain",
         [] {
             auto domain = Create<IGPFeatureClassDomain>(CLSID_GPFeatureClassDomain);
             EXPECT_EQ(S_OK, domain->AddGeometryType(1));
             EXPECT_EQ(S_OK, domain->AddGeometryType(3));
             return domain.query<IUnknown>();
         },
         [](IUnknown*) -> std::size_t { return 2; }, true},
        {"file domain",
         [] {
             auto domain = Create<IGPFileDomain>(CLSID_GPFileDomain);
             EXPECT_EQ(S_OK, domain->AddExtension(BString(L"txt").get()));
             EXPECT_EQ(S_OK, domain->AddExtension(BString(L"csv").get()));
             return domain.query<IUnknown>();
         },
         [](IUnknown*) -> std::size_t { return 2; }, true},
        // The row count, then the column count, after the fields.
        {"record set", [&] { return RecordsOf(kRecords); },
         [](IUnknown*) {
             // A set with the same field and no records ends with the two four-byte counts, so the
             // row count starts 8 bytes before its end: a form of 100 bytes would put it at 92.
             return SavedBytes(RecordsOf(LR"({"fields":[{"name":"n","type":"Integer"}]})").get()).size() - 8;
         }},
    };
    for (const Case& c : cases) {
        const ComPtr<IUnknown> object = c.make();
        ASSERT_TRUE(object) << c.what;
        const auto stored = SavedBytes(object.get());
        const std::size_t at = c.countAt(object.get());
        // Keeps the slice below and the later overwriting inside the buffer.
        ASSERT_LE(at + 4, stored.size()) << c.what;
        // Checks that the offset really points at the count, a little-endian 2. If a class's
        // stored layout changes, this fails and tells a wrong offset apart from a wrong load.
        EXPECT_EQ((teststreams::Bytes{2, 0, 0, 0}), teststreams::Bytes(stored.begin() + at, stored.begin() + at + 4))
            << c.what;
        // As a signed 32-bit number the first claim is -1 and the second is 2147483647, the
        // largest positive count.
        for (const std::uint32_t claim : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
            // The type lists would change on this claim, so the comparison after the load could
            // not hold; they are tried with the negative count only.
            if (c.keepsWhatItReads && claim == 0x7FFFFFFFu)
                continue;
            // A fresh copy for each claim, so that stored stays the reference for the comparison
            // and for the last load.
            auto bytes = stored;
            // Lowest byte first, as the stream stores it: 0x7FFFFFFF becomes FF FF FF 7F.
            for (std::size_t k = 0; k < 4; ++k)
                bytes[at + k] = static_cast<unsigned char>(claim >> (8 * k));
            EXPECT_EQ(E_FAIL, LoadFrom(object.get(), bytes)) << c.what << " " << claim;
            EXPECT_EQ(stored, SavedBytes(object.get())) << c.what << " " << claim;
        }
        // The untouched bytes must still load into the same object, which shows that the failures
        // came from the count alone and that the object can still be loaded after them.
        EXPECT_EQ(S_OK, LoadFrom(object.get(), stored)) << c.what;
    }
}

} // namespace
} // namespace kavo::testing
