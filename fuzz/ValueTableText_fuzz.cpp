// Feeds arbitrary text to SetAsText of a value table of a string, a long and
// a double column. No exception may escape; a text it refuses leaves the
// table as it was, every cell of a table it accepts is of its column's
// class, and the text written for the table reads again to the same cells.
#include "ListFuzzing.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace valuefuzzing;
using fuzztarget::Text;

ComPtr<IGPValueTable> NewTable()
{
    ComPtr<IGPValueTableType> columns;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPValueTableType, columns)) && columns);
    for (const CLSID* type : {&kavo::CLSID_GPStringType, &kavo::CLSID_GPLongType, &kavo::CLSID_GPDoubleType}) {
        ComPtr<IGPDataType> column;
        VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(*type, column)) && column);
        VALUE_FUZZ_CHECK(columns->AddDataType(column.get(), nullptr, 0, nullptr) == S_OK);
    }
    ComPtr<IGPValue> table;
    VALUE_FUZZ_CHECK(QueryAs<IGPDataType>(columns.get())->CreateValue(nullptr, table.put()) == S_OK);
    return QueryAs<IGPValueTable>(table.get());
}

std::vector<std::wstring> CellTexts(IGPValueTable* table)
{
    LONG rows = 0;
    VALUE_FUZZ_CHECK(table->get_RecordCount(&rows) == S_OK);
    std::vector<std::wstring> texts;
    for (LONG row = 0; row < rows; ++row)
        for (LONG column = 0; column < 3; ++column) {
            ComPtr<IGPValue> cell;
            VALUE_FUZZ_CHECK(table->GetValue(row, column, cell.put()) == S_OK && cell);
            BString text;
            VALUE_FUZZ_CHECK(cell->GetAsText(text.put()) == S_OK);
            texts.push_back(text.str());
        }
    return texts;
}

HRESULT Read(IGPValueTable* table, const std::wstring& text)
{
    ComPtr<IGPMessage> message;
    BString input(text);
    return QueryAs<IGPValue>(table)->SetAsText(input.get(), message.put());
}

} // namespace

// The texts the library writes for tables read from a few texts: quoted
// and empty cells, signs, exponents and the limits of a long.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    listfuzzing::InstallClasses();
    for (const wchar_t* text : {L"kept 1 2.5", L"'two words' -3 1e10; \"quoted\" 0 -0.5", L"# # #; a # 7",
                                L"x 2147483647 1.5; y -2147483648 -1e-300; z 0 0", L"''  5  .25"}) {
        auto table = NewTable();
        VALUE_FUZZ_CHECK(Read(table.get(), text) == S_OK);
        BString printed;
        VALUE_FUZZ_CHECK(QueryAs<IGPValue>(table.get())->GetAsText(printed.put()) == S_OK);
        seeds.Add(Text::Utf16, printed.view());
    }
    seeds.Words(Text::Utf16, {L";", L"'", L"\"", L"#", L"''", L"1e308", L"-2147483649", L"2147483648", L"NaN",
                              L"\u00e9", L"\\"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    listfuzzing::InstallClasses();
    try {
        auto table = NewTable();
        VALUE_FUZZ_CHECK(Read(table.get(), L"kept 1 2.5") == S_OK);
        const HRESULT hr = Read(table.get(), WideFromBytes(data, size));
        VALUE_FUZZ_CHECK(hr == S_OK || hr == S_FALSE);
        if (hr == S_FALSE) {
            VALUE_FUZZ_CHECK((CellTexts(table.get()) == std::vector<std::wstring>{L"kept", L"1", L"2.5"}));
            return 0;
        }
        listfuzzing::CheckMemberClasses(table.get());
        BString printed;
        VALUE_FUZZ_CHECK(QueryAs<IGPValue>(table.get())->GetAsText(printed.put()) == S_OK);
        auto again = NewTable();
        VALUE_FUZZ_CHECK(Read(again.get(), printed.str()) == S_OK);
        VALUE_FUZZ_CHECK(CellTexts(again.get()) == CellTexts(table.get()));
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
