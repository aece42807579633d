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

} // namespace listfuzzing
