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
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPMessage.h"
#include "utilities/core/GPUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kavo::testing {

// A new object of the class, asked for I.
template <class I>
ComPtr<I> Create(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, object));
    return object;
}

// What a value's text reader answered: its status, and the error code and
// description of the message it handed out.
struct TextReading {
    HRESULT status = E_FAIL;
    LONG code = -1;
    std::wstring description;
};

inline TextReading ReadText(IUnknown* value, const std::wstring& text)
{
    TextReading reading;
    auto asValue = QueryAs<IGPValue>(value);
    EXPECT_TRUE(asValue);
    if (!asValue)
        return reading;
    BString input(text);
    ComPtr<IGPMessage> message;
    reading.status = asValue->SetAsText(input.get(), message.put());
    BString description;
    if (message) {
        EXPECT_EQ(S_OK, message->get_ErrorCode(&reading.code));
        EXPECT_EQ(S_OK, message->get_Description(description.put()));
    }
    reading.description = description.view();
    return reading;
}

// A text of count one-character items, each followed by the separator.
inline std::wstring RepeatedItems(LONG count, std::wstring_view separator)
{
    std::wstring text;
    for (LONG i = 0; i < count; ++i) {
        text += L'a';
        text += separator;
    }
    return text;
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
