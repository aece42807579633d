// The schemas' own state, stored forms and copies, the safe child path join
// and the report value.
#include "fields/GPContainerSchema.h"
#include "fields/GPFeatureSchema.h"
#include "fields/GPTableSchema.h"
#include "tables/GPReport.h"

#include "elemfound/DataElement.h"
#include "geometry/Geometry.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/IField.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "elemfound/XmlSerialize.h"

#include <gtest/gtest.h>

namespace kavo::testing {
namespace {

// Objects are created by class id, set through their interfaces, and then read back directly or
// after a trip through a stream, a clone or XML. The fixture's members install the classes before
// its constructor registers two names for XML reading, so Make is for tests that run inside the
// fixture. Make and FieldsNamed report failures with EXPECT, which records them and lets the test
// go on, while setup steps in the tests mostly use ASSERT and stop there. The path join test
// stands apart: it works on plain strings and uses neither the fixture nor any class.
template <class I>
ComPtr<I> Make(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, object));
    return object;
}

// The schema and report classes, the value classes and the utilities
// double, installed for a test; XML readers find the classes by name.
class SchemaTest : public ::testing::Test {
protected:
    // The members below are constructed before this body runs, so the classes are already
    // installed when their XML names are registered.
    SchemaTest()
    {
        for (const auto& [name, clsid] : kXmlTypes)
            EXPECT_EQ(S_OK, RegisterXmlType(name, *clsid));
    }
    // The names are revoked in the body, before the members are destroyed, so no registered name
    // outlives the class it points to.
    ~SchemaTest() override
    {
        for (const auto& [name, clsid] : kXmlTypes)
            RevokeXmlType(name);
    }

    // Pairs an XML type name with its class. The class id is held by address and dereferenced when
    // it is registered.
    struct XmlType {
        const wchar_t* name;
        const CLSID* clsid;
    };
    // The constructor and destructor both walk this list, so a type added here is registered and
    // revoked together. The feature and container schemas are absent because no test here reads
    // them from XML.
    static constexpr XmlType kXmlTypes[] = {
        {L"GPTableSchema", &CLSID_GPTableSchema},
        {L"GPReport", &CLSID_GPReport},
    };

    // Members are built in this order and destroyed in reverse, so the value classes and the
    // utilities double are in place before the schema and report classes and go away after them.
    ScopedValueClasses values_;
    ScopedUtilitiesDoubles utilities_;
    ScopedClass feature_{CLSID_GPFeatureSchema, ScopedClass::Plain<GPFeatureSchema>()};
    ScopedClass table_{CLSID_GPTableSchema, ScopedClass::Plain<GPTableSchema>()};
    ScopedClass container_{CLSID_GPContainerSchema, ScopedClass::Plain<GPContainerSchema>()};
    ScopedClass report_{CLSID_GPReport, ScopedClass::Plain<GPReport>()};
    ScopedClass reportType_{CLSID_GPReportType, ScopedClass::Plain<GPReportType>()};
};

// Builds a field set in the order of the names. The fields all get the same type number, so two
// sets made here can differ in their names and order alone. An empty list gives a set with no
// fields.
ComPtr<IFields> FieldsNamed(std::initializer_list<const wchar_t*> names)
{
    auto fields = Make<IFieldsEdit>(CLSID_Fields);
    for (const wchar_t* name : names) {
        auto field = Make<IFieldEdit>(CLSID_Field);
        BString text(name);
        EXPECT_EQ(S_OK, field->put_Name(text.get()));
        EXPECT_EQ(S_OK, field->put_Type(4));
        EXPECT_EQ(S_OK, fields->AddField(field.query<IField>().get()));
    }
    return fields.query<IFields>();
}

// Each setter is followed by a read of the matching rule, which the test itself never sets:
// geometry type 4 gives rule 3, feature type 11 gives rule 1, and an extent gives rule 4.
TEST_F(SchemaTest, FeatureSchemaSettingAValueSetsItsRule)
{
    auto schema = Make<IGPFeatureSchema>(CLSID_GPFeatureSchema);
    LONG rule = 0;
    ASSERT_EQ(S_OK, schema->put_GeometryType(4));
    ASSERT_EQ(S_OK, schema->get_GeometryTypeRule(&rule));
    EXPECT_EQ(3, rule);
    ASSERT_EQ(S_OK, schema->put_FeatureType(11));
    ASSERT_EQ(S_OK, schema->get_FeatureTypeRule(&rule));
    EXPECT_EQ(1, rule);
    auto envelope = Make<IEnvelope>(CLSID_Envelope);
    ASSERT_EQ(S_OK, schema->putref_Extent(envelope.get()));
    ASSERT_EQ(S_OK, schema->get_ExtentRule(&rule));
    EXPECT_EQ(4, rule);
    // Starts as true so that the false expected below must have been written by the getter.
    VARIANT_BOOL flag = VARIANT_TRUE;
    ASSERT_EQ(S_OK, schema.query<IGPSchema>()->get_CloneDependency(&flag));
    EXPECT_EQ(VARIANT_FALSE, flag);
    EXPECT_EQ(E_POINTER, schema->get_Extent(nullptr));
}

// Older-line documents at the first three positions get nothing; newer ones
// the form, which loads back into an equal schema.
TEST_F(SchemaTest, SchemasStreamByDocumentVersion)
{
    for (const CLSID* clsid : {&CLSID_GPFeatureSchema, &CLSID_GPTableSchema, &CLSID_GPContainerSchema}) {
        auto schema = Make<IGPSchema>(*clsid);
        // One flag is set so that the stored form differs from that of a fresh schema and the
        // loaded copy has something to prove.
        ASSERT_EQ(S_OK, schema->put_CloneDependency(VARIANT_TRUE));
        teststreams::Bytes bytes;
        ASSERT_EQ(S_OK, SaveFor(0, schema.get(), bytes));
        // The save succeeds but writes nothing, so a caller can't tell from the result code that
        // the schema was left out. IsSupportedAtVersion gives that answer.
        EXPECT_TRUE(bytes.empty());
        VARIANT_BOOL supported = VARIANT_TRUE;
        ASSERT_EQ(S_OK, schema.query<IDocumentVersionSupport>()->IsSupportedAtVersion(0, &supported));
        EXPECT_EQ(VARIANT_FALSE, supported);

        ASSERT_EQ(S_OK, SaveFor(370, schema.get(), bytes));
        // The head is read as 16-bit little-endian values. VARIANT_TRUE is -1 and is stored as FF
        // FF, so the third value is the clone flag set above, and the zero after it is a flag left
        // unset.
        const teststreams::Bytes head{1, 0, 1, 0, 0xFF, 0xFF, 0, 0};
        ASSERT_GE(bytes.size(), head.size());
        EXPECT_EQ(head, teststreams::Bytes(bytes.begin(), bytes.begin() + head.size()));
        auto loaded = Make<IGPSchema>(*clsid);
        EXPECT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
        EXPECT_TRUE(Equal(loaded.get(), schema.get()));

        auto newer = bytes;
        // Raising the leading 1 to 2 must make the load fail rather than read a form it doesn't
        // know.
        newer[0] = 2;
        EXPECT_EQ(E_FAIL, LoadFrom(Make<IGPSchema>(*clsid).get(), newer));
        // Dropping a single byte from the end is enough to fail the load, so a truncated stream
        // isn't accepted with defaults in place of what is missing.
        bytes.resize(bytes.size() - 1);
        EXPECT_EQ(E_FAIL, LoadFrom(Make<IGPSchema>(*clsid).get(), bytes));
    }
}

// The members follow the base part in their stored order; null objects
// are a null class identifier.
TEST_F(SchemaTest, SchemaStreamMembersInOrder)
{
    auto feature = Make<IGPFeatureSchema>(CLSID_GPFeatureSchema);
    ASSERT_EQ(S_OK, feature->put_FeatureTypeRule(2));
    // Setting the geometry type also sets its rule to 3, which is why the expected bytes hold a 3
    // before the 4.
    ASSERT_EQ(S_OK, feature->put_GeometryType(4));
    ASSERT_EQ(S_OK, feature->put_FieldsRule(5));
    ASSERT_EQ(S_OK, feature->put_ExtentRule(1));
    const teststreams::Bytes zeros(16, 0);
    // Eight base bytes come first, then 32-bit values: feature type rule 2, feature type 1 (not
    // set by this test), geometry rule 3, geometry type 4 and fields rule 5. The null fields,
    // extent rule 1 and the null extent follow, which makes 28 + 16 + 4 + 16 = 64 bytes.
    teststreams::Bytes expected{1, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
    expected.insert(expected.end(), zeros.begin(), zeros.end());
    expected.insert(expected.end(), {1, 0, 0, 0});
    expected.insert(expected.end(), zeros.begin(), zeros.end());
    teststreams::Bytes bytes;
    ASSERT_EQ(S_OK, SaveFor(370, feature.get(), bytes));
    EXPECT_EQ(expected, bytes);

    auto container = Make<IGPContainerSchema>(CLSID_GPContainerSchema);
    // The buffer still holds the feature schema's bytes, so the exact match below also requires
    // SaveFor to replace its contents rather than append. The container adds one 32-bit value to
    // the eight base bytes.
    ASSERT_EQ(S_OK, SaveFor(3, container.get(), bytes));
    EXPECT_EQ((teststreams::Bytes{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), bytes);
}

TEST_F(SchemaTest, FeatureSchemaCopiesKeepRulesFieldsAndAnOwnExtent)
{
    auto schema = Make<IGPFeatureSchema>(CLSID_GPFeatureSchema);
    auto envelope = Make<IEnvelope>(CLSID_Envelope);
    ASSERT_EQ(S_OK, envelope->PutCoords(0, 0, 10, 10));
    ASSERT_EQ(S_OK, schema->putref_Extent(envelope.get()));
    ASSERT_EQ(S_OK, schema->putref_AdditionalFields(FieldsNamed({L"A", L"B"}).get()));
    ASSERT_EQ(S_OK, schema->put_GeometryType(3));

    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, schema.query<IClone>()->Clone(copy.put()));
    EXPECT_TRUE(Equal(copy.get(), schema.get()));
    ComPtr<IEnvelope> copied;
    ASSERT_EQ(S_OK, copy.query<IGPFeatureSchema>()->get_Extent(copied.put()));
    // A clone that shared the envelope would pass the equality check above, so identity is tested
    // separately.
    EXPECT_FALSE(IsSameObject(copied.get(), envelope.get()));

    teststreams::Bytes bytes;
    ASSERT_EQ(S_OK, SaveFor(370, schema.get(), bytes));
    auto loaded = Make<IGPFeatureSchema>(CLSID_GPFeatureSchema);
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    EXPECT_TRUE(Equal(loaded.get(), schema.get()));

    // The schema still refers to the caller's envelope, so this edit reaches it but not the clone,
    // and the two stop being equal. It has to come after the equality checks above.
    ASSERT_EQ(S_OK, envelope->PutCoords(0, 0, 1, 1));
    EXPECT_FALSE(Equal(copy.get(), schema.get()));
    // Assign takes a source of the same class; a table schema is turned down with an error.
    EXPECT_EQ(E_INVALIDARG, schema.query<IClone>()->Assign(Make<IClone>(CLSID_GPTableSchema).get()));
}

// The XML form is the base part alone: flags come back, rules do not.
TEST_F(SchemaTest, SchemasXmlKeepsOnlyTheFlags)
{
    auto schema = Make<IGPTableSchema>(CLSID_GPTableSchema);
    ASSERT_EQ(S_OK, schema->put_FieldsRule(3));
    ASSERT_EQ(S_OK, schema.query<IGPSchema>()->put_GenerateOutputCatalogPath(VARIANT_TRUE));
    const auto xml = XmlOf(schema.get(), L"Schema");
    EXPECT_NE(std::wstring::npos, xml.find(L"GPTableSchema"));
    EXPECT_NE(std::wstring::npos, xml.find(L"<GenerateOutputCatalogPath>true</GenerateOutputCatalogPath>"));
    auto read = Make<IGPTableSchema>(CLSID_GPTableSchema);
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    VARIANT_BOOL generate = VARIANT_FALSE;
    // Starts at 0 so that the -1 expected below shows the fresh schema's own rule, neither the 3
    // that was set before writing nor this starting value.
    LONG rule = 0;
    ASSERT_EQ(S_OK, read.query<IGPSchema>()->get_GenerateOutputCatalogPath(&generate));
    ASSERT_EQ(S_OK, read->get_FieldsRule(&rule));
    EXPECT_EQ(VARIANT_TRUE, generate);
    EXPECT_EQ(-1, rule);
}

// Parent steps are judged by where they lead: "a/../../b" goes down one level and up two, so it
// ends outside the base. The dots in "a..b" are part of a name and pass. Absolute children and an
// empty child are refused too.
TEST(FileSystemPath, JoinBelowRefusesPathsThatLeave)
{
    struct Case {
        const wchar_t* base;
        const wchar_t* child;
        const wchar_t* joined; // null: refused
    };
    const Case cases[] = {
        {L"C:\\out\\data.gdb", L"roads", L"C:\\out\\data.gdb\\roads"},
        {L"/tmp/out", L"sub/roads.shp", L"/tmp/out/sub/roads.shp"},
        {L"/tmp/out/", L"a..b", L"/tmp/out/a..b"},
        {L"/tmp/out", L"../escape", nullptr},
        {L"/tmp/out", L"a/../../b", nullptr},
        {L"/tmp/out", L"/etc/passwd", nullptr},
        {L"C:\\out", L"D:\\x", nullptr},
        {L"C:\\out", L"", nullptr},
    };
    for (const Case& c : cases) {
        // A refused join must leave the caller's string as it was, which this marker makes
        // visible.
        std::wstring joined = L"untouched";
        const bool ok = FileSystemPath(c.base).JoinBelow(c.child, joined);
        EXPECT_EQ(c.joined != nullptr, ok) << c.child;
        EXPECT_EQ(c.joined ? c.joined : L"untouched", joined) << c.child;
    }
}

// Text that matches no known report is not an error: the call answers S_FALSE with code -1 and
// keeps the text as the name. The value still counts as empty, and its thread id is -1.
TEST_F(SchemaTest, ReportAnUnknownNameIsKeptAsTheName)
{
    auto report = Make<IGPValue>(CLSID_GPReport);
    LONG code = 0;
    EXPECT_EQ(S_FALSE, SetText(report.get(), L"Quarterly", code));
    EXPECT_EQ(-1, code);
    EXPECT_EQ(L"Quarterly", TextOf(report.get()));
    EXPECT_TRUE(IsEmptyValue(report.get()));
    LONG thread = 0;
    ASSERT_EQ(S_OK, report.query<IGPReport>()->get_CIMThreadID(&thread));
    EXPECT_EQ(-1, thread);
}

TEST_F(SchemaTest, ReportDescribeEqualityAndXml)
{
    auto report = Make<IGPReport>(CLSID_GPReport);
    BString name(L"Sales"), path(L"/project/reports/sales");
    ASSERT_EQ(S_OK, report->put_NameString(name.get()));
    ASSERT_EQ(S_OK, report->put_Path(path.get()));
    ASSERT_EQ(S_OK, report->put_CIMThreadID(4));

    Variant described;
    BString asked(L"path");
    ASSERT_EQ(S_OK, report.query<IGPDescribe>()->Describe(asked.get(), described.put()));
    EXPECT_EQ(path.view(), BstrView(described.get().bstrVal));

    auto other = Make<IGPReport>(CLSID_GPReport);
    // The names differ in case alone, so the equality below requires a comparison that ignores
    // case.
    BString upper(L"SALES");
    ASSERT_EQ(S_OK, other->put_NameString(upper.get()));
    ASSERT_EQ(S_OK, other->put_Path(path.get()));
    EXPECT_TRUE(Equal(report.get(), other.get())); // the thread id is not compared

    // The path survives the XML form, so a resolved report stays resolved.
    const auto xml = XmlOf(report.get(), L"Report");
    auto read = Make<IGPValue>(CLSID_GPReport);
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    // Compare the unknown name in the test above, where a report with just a name counts as empty.
    EXPECT_FALSE(IsEmptyValue(read.get()));
    EXPECT_TRUE(Equal(read.get(), report.get()));

    teststreams::Bytes bytes;
    ASSERT_EQ(S_OK, SaveFor(0, report.get(), bytes));
    EXPECT_TRUE(bytes.empty());
    VARIANT_BOOL supported = VARIANT_TRUE;
    // Versions 100 and 101 pin both sides of the boundary: the report is first supported at 101.
    ASSERT_EQ(S_OK, report.query<IDocumentVersionSupport>()->IsSupportedAtVersion(100, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
    ASSERT_EQ(S_OK, report.query<IDocumentVersionSupport>()->IsSupportedAtVersion(101, &supported));
    EXPECT_EQ(VARIANT_TRUE, supported);
}

// A report file passes by its extension, not by ".rptx" anywhere in the path.
TEST_F(SchemaTest, ReportTypeFileElementsPassByTheirExtension)
{
    auto type = Make<IGPDataType>(CLSID_GPReportType);
    struct Case {
        const wchar_t* path;
        bool valid;
    };
    // The first case also shows that the extension is matched without regard to case. In the last
    // one ".rptx" sits in a folder name, so a plain text search would wrongly accept it.
    for (const Case& c : {Case{L"/data/summary.RPTX", true}, Case{L"/data/summary.txt", false},
                          Case{L"/data/x.rptx.d/summary.txt", false}}) {
        auto file = Make<IDataElement>(CLSID_DEFile);
        BString path(c.path);
        ASSERT_EQ(S_OK, file->put_CatalogPath(path.get()));
        ComPtr<IGPMessage> message;
        // The call succeeds for a bad file as well. The verdict is in the message, which must be
        // handed out for a valid file too, since it is queried next.
        ASSERT_EQ(S_OK, type->ValidateValue(file.query<IGPValue>().get(), nullptr, message.put()));
        VARIANT_BOOL error = VARIANT_TRUE;
        ASSERT_EQ(S_OK, message->IsError(&error));
        EXPECT_EQ(!c.valid, error != VARIANT_FALSE) << c.path;
    }
}

} // namespace
} // namespace kavo::testing
