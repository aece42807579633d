// Lists the fields of tables whose field names and types come from the
// bytes through the query-table, key, route identifier and measure field
// domains, and their choices. Every offered field must be one of the
// table's, of a type the class takes, named "<table>.<field>" exactly when
// the class qualifies names and the field's name holds no point (else by
// its own name), in the table's order; every choice must be an offered
// name. No exception may escape.
//
// Bytes: the first says whether there are two tables and which field is a
// feature class's shape; then per field a type byte, a length byte and
// that many name characters (one byte each), up to eight fields a table.
#include "DomainFuzzing.h"

#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "tables/GPMultiValue.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPMultiValue.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct FieldSpec {
    std::wstring name;
    LONG type;
};

struct TableSpec {
    std::wstring name;
    std::vector<FieldSpec> fields;
    bool featureClass = false;
    std::wstring shape;
};

// What each class takes, written out from its rule.
struct ClassRule {
    const kavo::ClassIdentity* identity;
    std::set<LONG> types;
    bool leavesOutShape;
    bool qualified;
    bool ofMembers;
};

std::set<LONG> AllTypesBut(std::set<LONG> left)
{
    std::set<LONG> types;
    for (LONG type = 0; type <= 16; ++type)
        if (!left.count(type))
            types.insert(type);
    return types;
}

const ClassRule kRules[] = {
    {&kavo::GPQueryTableFieldsDomain::Identity, AllTypesBut({}), false, true, true},
    {&kavo::GPQueryTableIDsDomain::Identity, AllTypesBut({5, 7, 8, 9}), true, true, true},
    {&kavo::GPRouteIDFieldsDomain::Identity, {0, 1, 2, 3, 4, 10}, true, false, false},
    {&kavo::GPMeasureFieldsDomain::Identity, {0, 1, 2, 3}, true, false, false},
};

ComPtr<IGPValue> TableElement(const TableSpec& spec)
{
    ComPtr<IFieldsEdit> fields;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_Fields, fields) == S_OK);
    for (const FieldSpec& field : spec.fields) {
        ComPtr<IFieldEdit> made;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_Field, made) == S_OK);
        VALUE_FUZZ_CHECK(made->put_Name(BString(field.name).get()) == S_OK);
        VALUE_FUZZ_CHECK(made->put_Type(field.type) == S_OK);
        VALUE_FUZZ_CHECK(fields->AddField(made.query<IField>().get()) == S_OK);
    }
    ComPtr<IDataElement> element;
    VALUE_FUZZ_CHECK(OxCreateInstance(spec.featureClass ? CLSID_DEFeatureClass : CLSID_DETable, element) == S_OK);
    VALUE_FUZZ_CHECK(element->put_CatalogPath(BString(L"memory\\" + spec.name).get()) == S_OK);
    VALUE_FUZZ_CHECK(element.query<IDETable>()->putref_Fields(fields.query<IFields>().get()) == S_OK);
    if (spec.featureClass)
        VALUE_FUZZ_CHECK(element.query<IDEFeatureClass>()->put_ShapeFieldName(BString(spec.shape).get()) == S_OK);
    return element.query<IGPValue>();
}

std::vector<std::wstring> Expected(const ClassRule& rule, const std::vector<TableSpec>& tables)
{
    std::vector<std::wstring> names;
    for (const TableSpec& table : tables)
        for (const FieldSpec& field : table.fields) {
            if (!rule.types.count(field.type))
                continue;
            if (rule.leavesOutShape && table.featureClass && !table.shape.empty() && field.name == table.shape)
                continue;
            const bool qualify = rule.qualified && field.name.find(L'.') == std::wstring::npos;
            names.push_back(qualify ? table.name + L"." + field.name : field.name);
        }
    return names;
}

std::vector<std::wstring> Offered(IGPFieldDomain* domain, IGPValue* value, const ClassRule& rule)
{
    ComPtr<IArray> fields;
    VALUE_FUZZ_CHECK(domain->GetValidFields(value, fields.put()) == S_OK);
    std::vector<std::wstring> names;
    LONG count = 0;
    if (fields)
        VALUE_FUZZ_CHECK(fields->get_Count(&count) == S_OK && count > 0);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        VALUE_FUZZ_CHECK(fields->get_Element(i, element.put()) == S_OK);
        auto field = QueryAs<IField>(element.get());
        VALUE_FUZZ_CHECK(static_cast<bool>(field));
        BString name;
        LONG type = -1;
        VALUE_FUZZ_CHECK(field->get_Name(name.put()) == S_OK && field->get_Type(&type) == S_OK);
        VALUE_FUZZ_CHECK(rule.types.count(type) == 1);
        names.push_back(name.str());
    }
    return names;
}

// The bytes of one field: its type, its name's length, its name.
void AddField(fuzztarget::Bytes& bytes, std::uint8_t type, std::string_view name)
{
    bytes.push_back(type);
    bytes.push_back(static_cast<std::uint8_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
}

} // namespace

// One table of every field type; two tables, one with a name holding a
// point; a feature class whose second field is its shape.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    Bytes all{0};
    for (std::uint8_t type = 0; type <= 16; ++type)
        AddField(all, type, std::string("f") + static_cast<char>('a' + type));
    seeds.Add(all);
    Bytes two{1};
    AddField(two, 1, "rid");
    AddField(two, 3, "m.from");
    two.push_back(0xFF);
    AddField(two, 4, "x");
    AddField(two, 10, "GlobalID");
    seeds.Add(two);
    Bytes shaped{2 | (1 << 2)};
    AddField(shaped, 6, "OBJECTID");
    AddField(shaped, 7, "Shape");
    AddField(shaped, 3, "Shape_Length");
    seeds.Add(shaped);
    seeds.Words(Text::Characters, {L".", L"Shape", L"OBJECTID", L"\xFF"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace domainfuzzing;
    if (size < 1)
        return 0;
    InstallClasses();
    valuefuzzing::InstallClasses();
    try {
        std::vector<TableSpec> tables(data[0] & 1 ? 2 : 1);
        tables[0].name = L"t1";
        if (tables.size() == 2)
            tables[1].name = L"t2.csv";
        std::size_t at = 1;
        for (TableSpec& table : tables) {
            while (table.fields.size() < 8 && at + 1 < size && data[at] != 0xFF) {
                const LONG type = data[at] % 17;
                const std::size_t length = std::min<std::size_t>(data[at + 1] % 10, size - at - 2);
                std::wstring name;
                for (std::size_t i = 0; i < length; ++i)
                    name += static_cast<wchar_t>(data[at + 2 + i]);
                at += 2 + length;
                // A field needs a name.
                if (!name.empty())
                    table.fields.push_back({name, type});
            }
            ++at;
        }
        // The first byte's other bits: a feature class and its shape field.
        if (data[0] & 2) {
            tables[0].featureClass = true;
            if (!tables[0].fields.empty())
                tables[0].shape = tables[0].fields[(data[0] >> 2) % tables[0].fields.size()].name;
        }

        std::vector<ComPtr<IGPValue>> elements;
        for (const TableSpec& table : tables)
            elements.push_back(TableElement(table));
        auto* list = new kavo::GPMultiValue(nullptr);
        auto members = QueryAs<IGPMultiValue>(list->NonDelegatingUnknown());
        list->Release();
        for (const auto& element : elements)
            VALUE_FUZZ_CHECK(members->AddValue(element.get()) == S_OK);

        const auto listValue = QueryAs<IGPValue>(members.get());
        for (const ClassRule& rule : kRules) {
            ComPtr<IGPFieldDomain> domain;
            VALUE_FUZZ_CHECK(OxCreateInstance(*rule.identity->clsid, domain) == S_OK);
            IGPValue* value = rule.ofMembers ? listValue.get() : elements[0].get();
            const std::vector<TableSpec> listed =
                rule.ofMembers ? tables : std::vector<TableSpec>{tables[0]};
            const std::vector<std::wstring> offered = Offered(domain.get(), value, rule);
            VALUE_FUZZ_CHECK(offered == Expected(rule, listed));

            ComPtr<IArray> dependencies;
            VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_ArrayObject, dependencies) == S_OK);
            VALUE_FUZZ_CHECK(dependencies->Add(value) == S_OK);
            ComPtr<IGPCodedValueDomain> choices;
            const HRESULT chosen =
                QueryAs<IGPChoiceList>(domain.get())->GetChoices(dependencies.get(), nullptr, choices.put());
            VALUE_FUZZ_CHECK(chosen == S_OK);
            VALUE_FUZZ_CHECK(offered.empty() == !choices);
            LONG count = 0;
            if (choices)
                VALUE_FUZZ_CHECK(choices->get_CodeCount(&count) == S_OK);
            for (LONG i = 0; i < count; ++i) {
                BString name;
                VALUE_FUZZ_CHECK(choices->get_Name(i, name.put()) == S_OK);
                VALUE_FUZZ_CHECK(std::find(offered.begin(), offered.end(), name.str()) != offered.end());
            }
        }
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
