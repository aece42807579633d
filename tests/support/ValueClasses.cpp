#include "support/ValueClasses.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "elemfound/XmlSerialize.h"
#include "server/ClassFactory.h"
#include "values/GPBoolean.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/GPParseString.h"
#include "values/GPString.h"
#include "values/GPStringHidden.h"

#include <gtest/gtest.h>

namespace kavo::testing {
namespace {

struct ValueClass {
    const CLSID* clsid;
    const wchar_t* xmlType; // null for data types, which are stored by name
    IClassFactory* (*makeFactory)();
};

template <class T>
IClassFactory* MakeFactory()
{
    return new ClassFactory<T>;
}

const ValueClass kClasses[] = {
    {&CLSID_GPBoolean, L"GPBoolean", &MakeFactory<GPBoolean>},
    {&CLSID_GPBooleanType, nullptr, &MakeFactory<GPBooleanType>},
    {&CLSID_GPString, L"GPString", &MakeFactory<GPString>},
    {&CLSID_GPStringType, nullptr, &MakeFactory<GPStringType>},
    {&CLSID_GPStringHidden, L"GPStringHidden", &MakeFactory<GPStringHidden>},
    {&CLSID_GPStringHiddenType, nullptr, &MakeFactory<GPStringHiddenType>},
    {&CLSID_GPDouble, L"GPDouble", &MakeFactory<GPDouble>},
    {&CLSID_GPDoubleType, nullptr, &MakeFactory<GPDoubleType>},
    {&CLSID_GPLong, L"GPLong", &MakeFactory<GPLong>},
    {&CLSID_GPLongType, nullptr, &MakeFactory<GPLongType>},
    {&CLSID_GPParseString, nullptr, &MakeFactory<GPParseString>},
};

} // namespace

ScopedValueClasses::ScopedValueClasses()
{
    for (const auto& entry : kClasses) {
        auto factory = ComPtr<IClassFactory>::attach(entry.makeFactory());
        EXPECT_EQ(S_OK, CoRegisterPlatformClass(*entry.clsid, factory.get()));
        if (entry.xmlType) {
            EXPECT_EQ(S_OK, RegisterXmlType(entry.xmlType, *entry.clsid));
        }
    }
}

ScopedValueClasses::~ScopedValueClasses()
{
    for (const auto& entry : kClasses) {
        CoRevokePlatformClass(*entry.clsid);
        if (entry.xmlType)
            RevokeXmlType(entry.xmlType);
    }
}

} // namespace kavo::testing
