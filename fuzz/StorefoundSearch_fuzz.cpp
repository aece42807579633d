// Feeds any where clause and sub-fields to a search of an in-memory table:
// the first byte says where the bytes split into the clause and the list.
// The filter and the search must answer S_OK or E_INVALIDARG, and a cursor
// that was made must run to its end with every row's values readable.
#include "StorefoundFuzzing.h"

#include "dataelements/DEUtilities.h"

#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "storefound/IField.h"
#include "storefound/IQueryFilter.h"
#include "storefound/ITable.h"
#include "storefound/INames.h"
#include "storefound/IWorkspace.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using fuzztarget::Bytes;
using fuzztarget::Text;
using storefuzzing::Make;

void AddField(IFieldsEdit* fields, const wchar_t* name, LONG type)
{
    ComPtr<IFieldEdit> field = Make<IFieldEdit>(CLSID_Field);
    field->put_Name(BString(name).get());
    field->put_Type(type);
    STORE_FUZZ_CHECK(fields->AddField(field.query<IField>().get()) == S_OK);
}

// The thread's in-memory table "people", made on first use and kept by the
// in-memory workspace itself.
ComPtr<ITable> People()
{
    ComPtr<IWorkspace> workspace = storefuzzing::InMemoryWorkspace(L"fuzzing");
    ComPtr<IFeatureWorkspace> features = workspace.query<IFeatureWorkspace>();
    ComPtr<ITable> table;
    if (SUCCEEDED(features->OpenTable(BString(L"people").get(), table.put())))
        return table;
    ComPtr<IFieldsEdit> fields = Make<IFieldsEdit>(CLSID_Fields);
    AddField(fields.get(), L"name", 4);
    AddField(fields.get(), L"age", 1);
    AddField(fields.get(), L"born", 5);
    STORE_FUZZ_CHECK(features->CreateTable(BString(L"people").get(), fields.query<IFields>().get(), table.put()) == S_OK);
    const wchar_t* names[] = {L"Ann", L"Bob", L"O'Neil", L""};
    for (LONG i = 0; i < 4; ++i) {
        ComPtr<IRow> row;
        STORE_FUZZ_CHECK(table->CreateRow(row.put()) == S_OK);
        row->put_Value(1, Variant::FromString(names[i]).get());
        row->put_Value(2, Variant::FromI4(20 + 10 * i).get());
        row->put_Value(3, Variant::FromDate(40000.5 + i).get());
        STORE_FUZZ_CHECK(row->Store() == S_OK);
    }
    return table;
}

std::wstring Text(const std::uint8_t* data, std::size_t size)
{
    std::wstring text;
    for (std::size_t i = 0; i < size; ++i)
        text += static_cast<wchar_t>(data[i]);
    return text;
}

} // namespace

// Clauses and sub-field lists over the table: comparisons of each field's
// type, quotes doubled, patterns, lists, ranges, nulls and a clause that
// names no field.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    struct Search {
        const wchar_t* clause;
        const wchar_t* subFields;
    };
    for (const Search& search : {Search{L"age > 20", L"name, age"}, Search{L"name = 'O''Neil'", L"*"},
                                 Search{L"born < date '2009-07-01'", L""},
                                 Search{L"name LIKE 'A%' OR age IN (20, 30)", L"OBJECTID,born"},
                                 Search{L"NOT (age BETWEEN 21 AND 29) AND name IS NOT NULL", L"age"},
                                 Search{L"", L"name"}, Search{L"height = 3", L"nothing"}}) {
        Bytes input = BytesOf(Text::Characters, search.clause);
        input.insert(input.begin(), static_cast<std::uint8_t>(input.size()));
        const Bytes list = BytesOf(Text::Characters, search.subFields);
        input.insert(input.end(), list.begin(), list.end());
        seeds.Add(input);
    }
    seeds.Words(Text::Characters, {L"name", L"age", L"born", L"OBJECTID", L"AND", L"OR", L"NOT", L"LIKE", L"IN",
                                   L"BETWEEN", L"IS NULL", L"date '", L"''", L"<>", L">=", L"(", L",", L"ESCAPE",
                                   L"UPPER(", L"CAST("});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t split = std::min<std::size_t>(data[0], size - 1);
    try {
        ComPtr<ITable> table = People();
        ComPtr<IQueryFilter> filter = Make<IQueryFilter>(CLSID_QueryFilter);
        const std::wstring clause = Text(data + 1, split);
        const HRESULT where = filter->put_WhereClause(BString(clause).get());
        STORE_FUZZ_CHECK(where == S_OK || where == E_INVALIDARG);
        // A raster catalog's clause of one plain comparison always passes.
        STORE_FUZZ_CHECK(!kavo::DEUtilities::IsSingleComparison(clause) || where == S_OK);
        const HRESULT subFields = filter->put_SubFields(BString(Text(data + 1 + split, size - 1 - split)).get());
        STORE_FUZZ_CHECK(subFields == S_OK || subFields == E_INVALIDARG);
        ComPtr<ICursor> cursor;
        const HRESULT searched = table->Search(filter.get(), data[0] % 2 ? VARIANT_TRUE : VARIANT_FALSE, cursor.put());
        STORE_FUZZ_CHECK(searched == S_OK || searched == E_INVALIDARG);
        LONG count = -1;
        const HRESULT counted = table->RowCount(filter.get(), &count);
        STORE_FUZZ_CHECK(counted == searched);
        if (FAILED(searched))
            return 0;
        ComPtr<IRow> row;
        LONG rows = 0;
        while (cursor->NextRow(row.put()) == S_OK) {
            for (LONG i = 0; i < 4; ++i) {
                Variant value;
                STORE_FUZZ_CHECK(row->get_Value(i, value.put()) == S_OK);
            }
            ++rows;
        }
        STORE_FUZZ_CHECK(rows == count && rows <= 4);
    } catch (...) {
        STORE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
