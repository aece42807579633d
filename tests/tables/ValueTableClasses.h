// The classes the value table tests create by class identifier, over the
// list tests' classes: the value table, its type, the name object and its
// column record; XML readers find them by their type names. Helpers build
// columns and tables of the scalar value types.
#pragma once

#include "elemfound/GPName.h"
#include "tables/GPValueTable.h"
#include "tables/GPValueTableTypeName.h"
#include "tables/ListTestClasses.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace kavo::testing {

class ScopedValueTableClasses {
public:
    ScopedValueTableClasses()
    {
        for (const auto& [name, clsid] : kXmlTypes)
            EXPECT_EQ(S_OK, RegisterXmlType(name, *clsid));
    }
    ~ScopedValueTableClasses()
    {
        for (const auto& [name, clsid] : kXmlTypes)
            RevokeXmlType(name);
    }
    ScopedValueTableClasses(const ScopedValueTableClasses&) = delete;
    ScopedValueTableClasses& operator=(const ScopedValueTableClasses&) = delete;

private:
    struct XmlType {
        const wchar_t* name;
        const CLSID* clsid;
    };
    static constexpr XmlType kXmlTypes[] = {
        {L"GPValueTable", &CLSID_GPValueTable},
        {L"GPValueTableTypeName", &CLSID_GPValueTableTypeName},
        {L"GPValueTableTypeNameProperty", &CLSID_GPValueTableTypeNameProperty},
    };

    ScopedListClasses lists_;
    ScopedClass table_{CLSID_GPValueTable, ScopedClass::Plain<GPValueTable>()};
    ScopedClass type_{CLSID_GPValueTableType, ScopedClass::Plain<GPValueTableType>()};
    ScopedClass name_{CLSID_GPValueTableTypeName, ScopedClass::Plain<GPValueTableTypeName>()};
    ScopedClass property_{CLSID_GPValueTableTypeNameProperty, ScopedClass::Plain<GPValueTableTypeNameProperty>()};
};

// A value table type with one column per type class, named "c0", "c1", ...
// with width 0 and no control.
inline ComPtr<IGPValueTableType> TypeOfColumns(std::initializer_list<CLSID> columns)
{
    auto type = Create<IGPValueTableType>(CLSID_GPValueTableType);
    int i = 0;
    for (const CLSID& column : columns) {
        BString name(L"c" + std::to_wstring(i++));
        EXPECT_EQ(S_OK, type->AddDataType(Create<IGPDataType>(column).get(), name.get(), 0, nullptr));
    }
    return type;
}

// A new value of the type, read from the text.
inline ComPtr<IGPValueTable> TableOf(IGPValueTableType* type, const wchar_t* text)
{
    auto dataType = QueryAs<IGPDataType>(type);
    ComPtr<IGPValue> value;
    BString input(text);
    EXPECT_EQ(S_OK, dataType->CreateValue(input.get(), value.put()));
    return QueryAs<IGPValueTable>(value.get());
}

// The cell texts of a table, record by record; "(null)" for a null cell.
inline std::vector<std::vector<std::wstring>> CellsOf(IGPValueTable* table)
{
    std::vector<std::vector<std::wstring>> cells;
    LONG rows = 0;
    LONG columns = 0;
    EXPECT_EQ(S_OK, table->get_RecordCount(&rows));
    EXPECT_EQ(S_OK, table->get_DataTypeCount(&columns));
    for (LONG row = 0; row < rows; ++row) {
        auto& record = cells.emplace_back();
        for (LONG column = 0; column < columns; ++column) {
            ComPtr<IGPValue> cell;
            EXPECT_EQ(S_OK, table->GetValue(row, column, cell.put()));
            BString text;
            if (cell) {
                EXPECT_EQ(S_OK, cell->GetAsText(text.put()));
            }
            record.push_back(cell ? text.str() : L"(null)");
        }
    }
    return cells;
}

// The name object of a data type (IGPDataType::get_FullName), as a column's
// type name.
inline ComPtr<IGPDataTypeName> TypeNameOf(REFCLSID typeClass)
{
    ComPtr<IName> name;
    EXPECT_EQ(S_OK, Create<IGPDataType>(typeClass)->get_FullName(name.put()));
    return QueryAs<IGPDataTypeName>(name.get());
}

} // namespace kavo::testing
