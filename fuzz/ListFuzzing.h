// What the list and framework fuzz targets share: the classes they create
// by class identifier, installed once as the platform's for the whole run,
// with the XML type names that readers look up.
#pragma once

#include "ValueFuzzing.h"

#include "com/activation.h"
#include "elemfound/XmlSerialize.h"
#include "framework/GPDataTypeFactory.h"
#include "framework/GPEnvironment.h"
#include "framework/GPParameter.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "tables/GPGraphDataTable.h"
#include "tables/GPKeyValue.h"
#include "tables/GPKeyValueTypeName.h"
#include "tables/GPMultiValue.h"
#include "tables/GPMultiValueTypeName.h"
#include "tables/GPSubtypeTable.h"
#include "tables/GPTableView.h"
#include "tables/GPValueTable.h"
#include "tables/GPValueTableTypeName.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPParseString.h"

namespace listfuzzing {

template <class T>
IClassFactory* Plain()
{
    return new kavo::ClassFactory<T>();
}

inline void InstallClasses()
{
    static const bool installed = [] {
        struct Row {
            const CLSID* clsid;
            IClassFactory* factory;
            const wchar_t* xmlType;
        };
        const Row rows[] = {
            {&kavo::CLSID_GPString, Plain<kavo::GPString>(), L"GPString"},
            {&kavo::CLSID_GPStringType, Plain<kavo::GPStringType>(), nullptr},
            {&kavo::CLSID_GPLong, Plain<kavo::GPLong>(), L"GPLong"},
            {&kavo::CLSID_GPLongType, Plain<kavo::GPLongType>(), nullptr},
            {&CLSID_GPParseString, Plain<kavo::GPParseString>(), nullptr},
            {&kavo::CLSID_GPMultiValue, Plain<kavo::GPMultiValue>(), L"GPMultiValue"},
            {&kavo::CLSID_GPMultiValueType, Plain<kavo::GPMultiValueType>(), nullptr},
            {&kavo::CLSID_GPMultiValueTypeName, Plain<kavo::GPMultiValueTypeName>(), L"GPMultiValueTypeName"},
            {&kavo::CLSID_GPDouble, Plain<kavo::GPDouble>(), L"GPDouble"},
            {&kavo::CLSID_GPDoubleType, Plain<kavo::GPDoubleType>(), nullptr},
            {&kavo::CLSID_GPValueTable, Plain<kavo::GPValueTable>(), L"GPValueTable"},
            {&kavo::CLSID_GPValueTableType, Plain<kavo::GPValueTableType>(), nullptr},
            {&CLSID_GPValueTableTypeName, Plain<kavo::GPValueTableTypeName>(), L"GPValueTableTypeName"},
            {&CLSID_GPValueTableTypeNameProperty, Plain<kavo::GPValueTableTypeNameProperty>(),
             L"GPValueTableTypeNameProperty"},
            {&kavo::CLSID_GPTableView, Plain<kavo::GPTableView>(), L"GPTableView"},
            {&kavo::CLSID_GPTableViewType, Plain<kavo::GPTableViewType>(), nullptr},
            {&kavo::CLSID_GPSubtypeTable, Plain<kavo::GPSubtypeTable>(), L"GPSubtypeTable"},
            {&kavo::CLSID_GPSubtypeTableType, Plain<kavo::GPSubtypeTableType>(), nullptr},
            {&kavo::CLSID_GPBoolean, Plain<kavo::GPBoolean>(), L"GPBoolean"},
            {&kavo::CLSID_GPBooleanType, Plain<kavo::GPBooleanType>(), nullptr},
            {&kavo::CLSID_GPKeyValue, Plain<kavo::GPKeyValue>(), L"GPKeyValue"},
            {&kavo::CLSID_GPKeyValueType, Plain<kavo::GPKeyValueType>(), nullptr},
            {&kavo::CLSID_GPKeyValuePair, Plain<kavo::GPKeyValuePair>(), L"GPKeyValuePair"},
            {&kavo::CLSID_GPKeyValueTypeName, Plain<kavo::GPKeyValueTypeName>(), L"GPKeyValueTypeName"},
            {&kavo::CLSID_GPKeyValueTypeNamePair, Plain<kavo::GPKeyValueTypeNamePair>(), L"GPKeyValueTypeNamePair"},
            {&CLSID_GPGraphDataTableTypeName, Plain<kavo::GPGraphDataTableTypeName>(), L"GPGraphDataTableTypeName"},
            {&CLSID_GPGraphDataTableType, Plain<kavo::GPGraphDataTableType>(), nullptr},
            {&kavo::CLSID_GPEnvironment, Plain<kavo::GPEnvironment>(), L"GPEnvironment"},
            {&kavo::CLSID_GPParameter, Plain<kavo::GPParameter>(), L"GPParameter"},
            {&CLSID_GPUtilities, new kavo::SingletonClassFactory<kavo::GPUtilities>(), nullptr},
            {&CLSID_GPDataTypeFactory, new kavo::SingletonClassFactory<kavo::GPDataTypeFactory>(), nullptr},
        };
        for (const Row& row : rows) {
            CoRegisterPlatformClass(*row.clsid, row.factory);
            row.factory->Release();
            if (row.xmlType)
                RegisterXmlType(row.xmlType, *row.clsid);
        }
        return true;
    }();
    (void)installed;
}

// The class of the values a data type makes (GUID_NULL for a type that
// makes none).
inline CLSID ValueClassOf(IGPDataType* type)
{
    CLSID clsid{};
    ComPtr<IGPValue> made;
    if (type && SUCCEEDED(type->CreateValue(nullptr, made.put())) && made)
        VALUE_FUZZ_CHECK(QueryAs<IPersist>(made.get())->GetClassID(&clsid) == S_OK);
    return clsid;
}

// A member is of the class its type makes, or is missing.
inline void CheckMemberClass(IGPValue* member, const CLSID& expected);

// Every cell of a value table is of its column's value class, every member
// of a multivalue of its member type's and every value of a key-value list
// of its key's, down through the members that are lists themselves: a
// reading of text that makes members of the wrong types is seen. Stored
// forms are not held to it, since the lists take values of any class.
inline void CheckMemberClasses(IUnknown* object)
{
    if (auto table = QueryAs<IGPValueTable>(object)) {
        LONG columns = 0;
        LONG rows = 0;
        VALUE_FUZZ_CHECK(table->get_DataTypeCount(&columns) == S_OK && table->get_RecordCount(&rows) == S_OK);
        for (LONG column = 0; column < columns; ++column) {
            ComPtr<IGPDataType> type;
            VALUE_FUZZ_CHECK(table->get_DataType(column, type.put()) == S_OK);
            const CLSID expected = ValueClassOf(type.get());
            for (LONG row = 0; row < rows; ++row) {
                ComPtr<IGPValue> cell;
                VALUE_FUZZ_CHECK(table->GetValue(row, column, cell.put()) == S_OK);
                CheckMemberClass(cell.get(), expected);
            }
        }
    } else if (auto list = QueryAs<IGPMultiValue>(object)) {
        ComPtr<IGPDataType> type;
        VALUE_FUZZ_CHECK(list->get_MemberDataType(type.put()) == S_OK);
        const CLSID expected = ValueClassOf(type.get());
        LONG count = 0;
        VALUE_FUZZ_CHECK(list->get_Count(&count) == S_OK);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPValue> member;
            VALUE_FUZZ_CHECK(list->get_Value(i, member.put()) == S_OK);
            CheckMemberClass(member.get(), expected);
        }
    } else if (auto keys = QueryAs<IGPKeyValueIndex>(object)) {
        LONG count = 0;
        VALUE_FUZZ_CHECK(keys->get_Count(&count) == S_OK);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPDataType> type;
            ComPtr<IGPValue> value;
            VALUE_FUZZ_CHECK(keys->get_KeyDataType(i, type.put()) == S_OK);
            VALUE_FUZZ_CHECK(keys->GetValueAt(i, value.put()) == S_OK);
            CheckMemberClass(value.get(), ValueClassOf(type.get()));
        }
    }
}

inline void CheckMemberClass(IGPValue* member, const CLSID& expected)
{
    if (!member || expected == CLSID{})
        return;
    CLSID clsid{};
    VALUE_FUZZ_CHECK(QueryAs<IPersist>(member)->GetClassID(&clsid) == S_OK);
    VALUE_FUZZ_CHECK(clsid == expected);
    CheckMemberClasses(member);
}

} // namespace listfuzzing
