// The query-table, key, route identifier and measure field domains over
// tables GDAL wrote (a GeoPackage, a file geodatabase that keeps its shape
// lengths, a CSV table with its types): the fields each offers, their
// names, the choices, and what the field-domain face keeps (nothing).
#include "domains/GPFieldListDomains.h"

#include "domains/DomainChecks.h"
#include "domains/GPCodedValueDomain.h"
#include "domains/RouteData.h"
#include "elemfound/IDETable.h"
#include "oxbase/ArrayObject.h"
#include "storefound/IField.h"
#include "support/ScopedClassList.h"
#include "support/ValueClasses.h"
#include "tables/GPMultiValue.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPMultiValue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
using Names = std::vector<std::wstring>;

// Choices come back through IGPCodedValueDomain, so GPCodedValueDomain stands in this table beside
// the four domains under test. The fixture hands the table to its ScopedClassList.
const ListedClass kClasses[] = {
    Listed<GPUtilities>(false),        Listed<GPCodedValueDomain>(),    Listed<GPQueryTableFieldsDomain>(),
    Listed<GPQueryTableIDsDomain>(),   Listed<GPRouteIDFieldsDomain>(), Listed<GPMeasureFieldsDomain>(),
};

// Builds the kind of value the two query-table domains read: a multivalue whose members keep the
// order given here, which is also the order of the tables in the expected names. An empty braced
// list gives a multivalue without members, one of the cases that must offer nothing.
ComPtr<IGPValue> ListOf(std::initializer_list<ComPtr<IGPValue>> members)
{
    auto list = New<GPMultiValue, IGPMultiValue>();
    for (const auto& member : members)
        EXPECT_EQ(S_OK, list->AddValue(member.get()));
    return QueryAs<IGPValue>(list.get());
}

// The names of the offered fields (alias names must match), or "<none>"
// when no array is handed out.
Names Offered(IGPFieldDomain* domain, IGPValue* value, HRESULT expected = S_OK)
{
    // The status and the array are checked apart, because having nothing to offer is still a
    // success: the call returns S_OK and leaves this pointer null. The names below are read only
    // when an array came back.
    ComPtr<IArray> fields;
    EXPECT_EQ(expected, domain->GetValidFields(value, fields.put()));
    if (!fields)
        return {L"<none>"};
    Names names;
    LONG count = 0;
    EXPECT_EQ(S_OK, fields->get_Count(&count));
    // This pins the one form that "no fields" may take. If a domain handed out an empty array, a
    // caller testing the pointer alone would take it for a list.
    EXPECT_GT(count, 0) << "an empty array is not handed out";
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        EXPECT_EQ(S_OK, fields->get_Element(i, element.put()));
        auto field = QueryAs<IField>(element.get());
        BString name, alias;
        EXPECT_EQ(S_OK, field->get_Name(name.put()));
        EXPECT_EQ(S_OK, field->get_AliasName(alias.put()));
        // Only names with a point are held against their alias. A qualified name such as "A.fid"
        // has to show the same text in both places, while a plain name such as "rid" may have an
        // alias of its own and is left alone.
        if (name.view().find(L'.') != std::wstring_view::npos) {
            EXPECT_EQ(name.view(), alias.view());
        }
        names.push_back(name.str());
    }
    return names;
}

// T appears in no parameter, so each call has to name the domain class. The result is held by the
// shared IGPFieldDomain interface, which lets one loop or table mix the four classes.
template <class T>
ComPtr<IGPFieldDomain> Make()
{
    return New<T, IGPFieldDomain>();
}

// Members are built in the order written and torn down in reverse, so classes_ is gone before
// values_ is.
class FieldListDomains : public ::testing::Test {
    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};
};

// The type numbers noted in the table explain the lists. Route identifiers take name (4), rid (1),
// mfrom (3) and dist.m (3), but leave out fid (6), geom (7) and when (5). Measures take the same
// fields without the text field name, so they keep rid, mfrom and dist.m.
TEST_F(FieldListDomains, EachClassTakesItsTypesAndLeavesOutShapeAreaAndLength)
{
    struct ListCase {
        const char* label;
        ComPtr<IGPFieldDomain> domain;
        const wchar_t* table;
        Names expected;
    };
    const ListCase cases[] = {
        // fid 6, geom 7, name 4, rid 1, mfrom 3, when 5, dist.m 3.
        {"RouteIdsOfRoutes", Make<GPRouteIDFieldsDomain>(), L"r.gpkg/routes", {L"name", L"rid", L"mfrom", L"dist.m"}},
        {"MeasuresOfRoutes", Make<GPMeasureFieldsDomain>(), L"r.gpkg/routes", {L"rid", L"mfrom", L"dist.m"}},
        // The geodatabase's own shape length goes with the shape.
        {"RouteIdsOfGdbRoutes", Make<GPRouteIDFieldsDomain>(), L"r.gdb/groutes", {L"name", L"rid"}},
        {"MeasuresOfGdbRoutes", Make<GPMeasureFieldsDomain>(), L"r.gdb/groutes", {L"rid"}},
        {"RouteIdsOfEvents", Make<GPRouteIDFieldsDomain>(), L"r.gpkg/events", {L"name", L"rid", L"meas"}},
        {"MeasuresOfTextTable", Make<GPMeasureFieldsDomain>(), L"t.csv", {L"n"}},
        {"MeasuresOfABareLayer", Make<GPMeasureFieldsDomain>(), L"r.gpkg/bare", {L"<none>"}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Offered gets no status here, so S_OK is required in each row, also for the bare layer
        // that yields no array.
        EXPECT_EQ(c.expected, Offered(c.domain.get(), RouteElement(c.table).get()));
    }
    // The stored length names of the elements themselves.
    for (const auto& [table, length] : {std::pair{L"r.gdb/groutes", L"Shape_Length"}, std::pair{L"r.gpkg/routes", L""}}) {
        // The geodatabase element knows its length field by name, which is what lets a listing
        // drop Shape_Length although its type alone would fit. The GeoPackage element has an empty
        // name there, so nothing is dropped from it on that account.
        auto stored = QueryAs<IDEGdbFeatureClass>(RouteElement(table).get());
        ASSERT_TRUE(stored);
        BString area, kept;
        EXPECT_EQ(S_OK, stored->get_AreaFieldName(area.put()));
        EXPECT_EQ(S_OK, stored->get_LengthFieldName(kept.put()));
        EXPECT_EQ(L"", area.view());
        // The pair holds plain wide pointers, but the other side is a view, so the two are
        // compared by their characters and not by address.
        EXPECT_EQ(length, kept.view());
    }
    // A value with no table behind it.
    EXPECT_EQ(Names{L"<none>"}, Offered(Make<GPMeasureFieldsDomain>().get(), StringValue(L"x").get()));
}

// Both query-table domains walk a list of tables member by member and put the table's name and a
// point before each field name. They differ in the types they take: the field domain keeps shapes
// and dates, the key domain does not.
TEST_F(FieldListDomains, QueryTablesQualifyTheFieldsOfEveryMember)
{
    const auto a = RouteElement(L"a.gpkg/A");
    const auto b = RouteElement(L"a.gpkg/B");
    auto all = Make<GPQueryTableFieldsDomain>();
    auto keys = Make<GPQueryTableIDsDomain>();
    // Fields stay grouped by member. A gives fid and x, then B gives fid and y, and the prefix is
    // what keeps the two fid fields apart.
    EXPECT_EQ((Names{L"A.fid", L"A.x", L"B.fid", L"B.y"}), Offered(all.get(), ListOf({a, b}).get()));

    // A field named with a point keeps its name; the key domain leaves out
    // the shape and the date; the full one keeps the shape.
    const auto routes = RouteElement(L"r.gpkg/routes");
    // With type 7 and type 5 both taken, the whole table is listed. Only dist.m comes without the
    // "routes." prefix, because its name has a point already.
    EXPECT_EQ((Names{L"routes.fid", L"routes.geom", L"routes.name", L"routes.rid", L"routes.mfrom", L"routes.when",
                     L"dist.m"}),
              Offered(all.get(), ListOf({routes}).get()));
    // Compared with the list above, routes.geom and routes.when are gone while the object id
    // routes.fid stays.
    EXPECT_EQ((Names{L"routes.fid", L"routes.name", L"routes.rid", L"routes.mfrom", L"dist.m"}),
              Offered(keys.get(), ListOf({routes}).get()));
    // A file table is named by its file, extension and all; the
    // geodatabase's shape length is left out.
    EXPECT_EQ((Names{L"t.csv.OID", L"t.csv.x", L"t.csv.n"}), Offered(keys.get(), ListOf({RouteElement(L"t.csv")}).get()));
    // SHAPE itself is offered here, so the missing Shape_Length shows that the length field is
    // dropped by its stored name and not along with the shape.
    EXPECT_EQ((Names{L"groutes.OBJECTID", L"groutes.SHAPE", L"groutes.name", L"groutes.rid"}),
              Offered(all.get(), ListOf({RouteElement(L"r.gdb/groutes")}).get()));

    // A member without a table ends the listing with nothing handed out,
    // wherever it stands; so does a value that is no list.
    EXPECT_EQ(Names{L"<none>"}, Offered(all.get(), ListOf({a, StringValue(L"x")}).get()));
    // The order of these two cases matters. In the first, the fields of A come before the bad
    // member and must still not be handed out as a partial list; in the second, the walk ends
    // before it reaches A.
    EXPECT_EQ(Names{L"<none>"}, Offered(all.get(), ListOf({StringValue(L"x"), a}).get()));
    // An empty list has no member that could fail, yet it too ends in S_OK with a null array.
    EXPECT_EQ(Names{L"<none>"}, Offered(all.get(), ListOf({}).get()));
    // The table element by itself is refused although ListOf({a}) would be read: these domains
    // want the list even for a single table.
    EXPECT_EQ(Names{L"<none>"}, Offered(all.get(), a.get()));
    ComPtr<IArray> fields;
    // A null value is a caller's error and returns E_POINTER, unlike a value of the wrong kind,
    // which returns S_OK with no array.
    EXPECT_EQ(E_POINTER, all->GetValidFields(nullptr, fields.put()));
    EXPECT_EQ(E_POINTER, all->GetValidFields(a.get(), nullptr));
}

// Qualifying a field means renaming it, so the domain has to rename a copy. If it renamed the
// field it got from the table, the element's own fid would become "events.fid" and each later
// listing would start from the changed name.
TEST_F(FieldListDomains, TheOfferedFieldsAreCopies)
{
    const auto events = RouteElement(L"r.gpkg/events");
    ComPtr<IArray> offered;
    ASSERT_EQ(S_OK, Make<GPQueryTableFieldsDomain>()->GetValidFields(ListOf({events}).get(), offered.put()));
    ComPtr<IUnknown> first;
    // Element 0 of the listing and field 0 of the table stand for the same field, because listings
    // follow the table's order. That makes the identity check below a comparison of a field with
    // its own copy.
    ASSERT_EQ(S_OK, offered->get_Element(0, first.put()));
    ComPtr<IFields> own;
    ASSERT_EQ(S_OK, QueryAs<IDETable>(events.get())->get_Fields(own.put()));
    ComPtr<IField> original;
    ASSERT_EQ(S_OK, own->get_Field(0, original.put()));
    EXPECT_FALSE(IsSameObject(original.get(), first.get()));
    BString name;
    EXPECT_EQ(S_OK, original->get_Name(name.put()));
    EXPECT_EQ(L"fid", name.view()) << "the table's own field keeps its name";
}

// Choices of the first dependency's fields, as names; "<none>" without a
// list.
Names ChoicesOf(IUnknown* domain, IArray* dependencies, HRESULT expected)
{
    ComPtr<IGPCodedValueDomain> choices;
    // The choices are asked of the same object through its IGPChoiceList interface. The middle
    // argument is null in each call of these tests.
    EXPECT_EQ(expected, QueryAs<IGPChoiceList>(domain)->GetChoices(dependencies, nullptr, choices.put()));
    if (!choices)
        return {L"<none>"};
    Names names;
    LONG count = 0;
    EXPECT_EQ(S_OK, choices->get_CodeCount(&count));
    for (LONG i = 0; i < count; ++i) {
        BString name;
        EXPECT_EQ(S_OK, choices->get_Name(i, name.put()));
        names.push_back(name.str());
    }
    return names;
}

// Packs values into an array in the order given. Position counts, since only the first value
// decides which fields are offered as choices.
ComPtr<IArray> Dependencies(std::initializer_list<ComPtr<IGPValue>> values)
{
    ComPtr<IArray> array;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, array));
    for (const auto& value : values)
        EXPECT_EQ(S_OK, array->Add(value.get()));
    return array;
}

TEST_F(FieldListDomains, ChoicesAreTheOfferedFieldsOfTheFirstDependency)
{
    const auto routes = RouteElement(L"r.gpkg/routes");
    auto ids = Make<GPRouteIDFieldsDomain>();
    // The events table stands second and has a field meas that fits by type. It is missing from
    // the expected names, so the second dependency is not read.
    EXPECT_EQ((Names{L"name", L"rid", L"mfrom", L"dist.m"}),
              ChoicesOf(ids.get(), Dependencies({routes, RouteElement(L"r.gpkg/events")}).get(), S_OK));
    // The first dependency may itself be a list of tables. The choices then carry the same
    // qualified names that GetValidFields gives for that list.
    EXPECT_EQ((Names{L"A.fid", L"A.x", L"B.fid", L"B.y"}),
              ChoicesOf(Make<GPQueryTableFieldsDomain>().get(),
                        Dependencies({ListOf({RouteElement(L"a.gpkg/A"), RouteElement(L"a.gpkg/B")})}).get(), S_OK));
    // No dependencies, none at all, a table of shape and object id only.
    EXPECT_EQ(Names{L"<none>"}, ChoicesOf(ids.get(), Dependencies({}).get(), S_FALSE));
    // S_FALSE marks that there was no dependency to read, be it an empty array or a null one. The
    // bare layer below was read but has no fitting field, so it answers S_OK, again without a
    // list.
    EXPECT_EQ(Names{L"<none>"}, ChoicesOf(ids.get(), nullptr, S_FALSE));
    EXPECT_EQ(Names{L"<none>"},
              ChoicesOf(Make<GPMeasureFieldsDomain>().get(), Dependencies({RouteElement(L"r.gpkg/bare")}).get(), S_OK));
    EXPECT_EQ(E_POINTER, QueryAs<IGPChoiceList>(ids.get())->GetChoices(Dependencies({routes}).get(), nullptr, nullptr));
}

TEST_F(FieldListDomains, AnyFieldPassesAndTheFaceKeepsNothing)
{
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, QueryAs<IDETable>(RouteElement(L"r.gpkg/routes").get())->get_Fields(fields.put()));
    ComPtr<IField> shape;
    // The table's fields run fid, geom, name and so on, so index 1 is the shape.
    ASSERT_EQ(S_OK, fields->get_Field(1, shape.put()));
    for (const auto& domain : {Make<GPQueryTableFieldsDomain>(), Make<GPQueryTableIDsDomain>(),
                               Make<GPRouteIDFieldsDomain>(), Make<GPMeasureFieldsDomain>()}) {
        // Even the shape field, which no listing offers.
        CheckOutcome outcome = CheckWith(domain.get(), QueryAs<IGPValue>(shape.get()).get());
        EXPECT_EQ(S_OK, outcome.hr);
        EXPECT_TRUE(outcome.handedOut);
        EXPECT_EQ(0, outcome.code);
        // "rid" is the name of a real field of the routes table, but the value is a string and not
        // a field. It is refused with S_FALSE and code 309: the check goes by the kind of value
        // and does not look names up.
        outcome = CheckWith(domain.get(), StringValue(L"rid").get());
        EXPECT_EQ(S_FALSE, outcome.hr);
        EXPECT_EQ(309, outcome.code);

        // These calls are accepted and forgotten. The removals at index 0 succeed as well,
        // although the counts below are 0, so a caller cannot learn from the status that nothing
        // was stored.
        EXPECT_EQ(S_OK, domain->AddType(3));
        EXPECT_EQ(S_OK, domain->AddKeyField(BString(L"rid").get()));
        EXPECT_EQ(S_OK, domain->AddExcludeField(BString(L"rid").get()));
        EXPECT_EQ(S_OK, domain->SetFilterIndex(VARIANT_TRUE, VARIANT_TRUE));
        EXPECT_EQ(S_OK, domain->RemoveType(3));
        EXPECT_EQ(S_OK, domain->RemoveKeyField(0));
        EXPECT_EQ(S_OK, domain->RemoveExcludeField(0));
        // Starting from -1 makes a getter that returns S_OK without writing its result fail the
        // comparison with 0.
        LONG count = -1;
        for (auto get : {&IGPFieldDomain::get_FieldTypeCount, &IGPFieldDomain::get_KeyFieldCount,
                         &IGPFieldDomain::get_ExcludeFieldCount}) {
            EXPECT_EQ(S_OK, (domain.get()->*get)(&count));
            EXPECT_EQ(0, count);
            EXPECT_EQ(E_POINTER, (domain.get()->*get)(nullptr));
        }
        VARIANT_BOOL flag = VARIANT_TRUE;
        EXPECT_EQ(S_OK, domain->get_FilterIndex(&flag));
        EXPECT_EQ(VARIANT_FALSE, flag);
        // The flag is set back to true because the call before has just cleared it. Otherwise a
        // second getter that writes nothing would pass.
        flag = VARIANT_TRUE;
        EXPECT_EQ(S_OK, domain->get_FilterIndexType(&flag));
        EXPECT_EQ(VARIANT_FALSE, flag);
        EXPECT_EQ(E_POINTER, domain->get_FilterIndex(nullptr));
        LONG type = 0;
        BString name;
        // With no entries held, index 0 is already out of range.
        EXPECT_EQ(E_INVALIDARG, domain->get_FieldType(0, &type));
        EXPECT_EQ(E_INVALIDARG, domain->get_KeyField(0, name.put()));
        EXPECT_EQ(E_INVALIDARG, domain->get_ExcludeField(0, name.put()));
        // Both arguments are bad here, the index and the pointer. E_POINTER shows that the pointer
        // is looked at before the index.
        EXPECT_EQ(E_POINTER, domain->get_FieldType(0, nullptr));
        EXPECT_EQ(E_POINTER, domain->get_KeyField(0, nullptr));
    }
}

} // namespace
