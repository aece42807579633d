// The classes the list and framework tests create by class identifier,
// installed as the platform's for the life of a test: the value classes,
// the multivalue family, the parameter and environment, and the thread's
// utilities object and data type factory. XML readers find the classes by
// their type names.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/XmlSerialize.h"
#include "framework/GPDataTypeFactory.h"
#include "framework/GPEnvironment.h"
#include "framework/GPParameter.h"
#include "server/ClassFactory.h"
#include "support/ScopedClass.h"
#include "support/ValueClasses.h"
#include "tables/GPMultiValue.h"
#include "tables/GPMultiValueTypeName.h"
#include "oxbase/OxCreateInstance.h"
#include "utilities/core/GPUtilities.h"

#include <gtest/gtest.h>

namespace kavo::testing {

// A new object of the class, asked for I.
template <class I>
ComPtr<I> Create(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, object));
    return object;
}

class ScopedListClasses {
public:
    ScopedListClasses()
    {
        for (const auto& [name, clsid] : kXmlTypes)
            EXPECT_EQ(S_OK, RegisterXmlType(name, *clsid));
    }
    ~ScopedListClasses()
    {
        for (const auto& [name, clsid] : kXmlTypes)
            RevokeXmlType(name);
    }
    ScopedListClasses(const ScopedListClasses&) = delete;
    ScopedListClasses& operator=(const ScopedListClasses&) = delete;

private:
    struct XmlType {
        const wchar_t* name;
        const CLSID* clsid;
    };
    static constexpr XmlType kXmlTypes[] = {
        {L"GPMultiValue", &CLSID_GPMultiValue},
        {L"GPMultiValueTypeName", &CLSID_GPMultiValueTypeName},
        {L"GPEnvironment", &CLSID_GPEnvironment},
        {L"GPParameter", &CLSID_GPParameter},
    };

    ScopedValueClasses values_;
    ScopedClass multiValue_{CLSID_GPMultiValue, ScopedClass::Plain<GPMultiValue>()};
    ScopedClass multiValueType_{CLSID_GPMultiValueType, ScopedClass::Plain<GPMultiValueType>()};
    ScopedClass multiValueTypeName_{CLSID_GPMultiValueTypeName, ScopedClass::Plain<GPMultiValueTypeName>()};
    ScopedClass environment_{CLSID_GPEnvironment, ScopedClass::Plain<GPEnvironment>()};
    ScopedClass parameter_{CLSID_GPParameter, ScopedClass::Plain<GPParameter>()};
    // The factory holds the thread's utilities object, so it goes first.
    ScopedClass utilities_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
    ScopedClass factory_{CLSID_GPDataTypeFactory, new SingletonClassFactory<GPDataTypeFactory>()};
};

} // namespace kavo::testing
