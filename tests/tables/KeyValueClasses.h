// What the key-value tests share: the key-value classes with their XML
// types, over the value, list and value table classes; the utilities double,
// whose MakeDataElementFromValue makes a value with the data type's
// CreateValue and remembers each text it was given; and small builders of
// lists and values.
#pragma once

#include "support/ScopedClassList.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueProbes.h"
#include "tables/GPKeyValue.h"
#include "tables/GPKeyValueTypeName.h"
#include "tables/ValueTableClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavo::testing {

class ScopedKeyValueClasses {
public:
    ScopedKeyValueClasses();
    ScopedKeyValueClasses(const ScopedKeyValueClasses&) = delete;
    ScopedKeyValueClasses& operator=(const ScopedKeyValueClasses&) = delete;

private:
    ScopedClassList classes_;
};

// One declaration of a list under test.
struct Key {
    const wchar_t* key;
    CLSID type;
    bool required = false;
};

class KeyValueTest : public ::testing::Test {
protected:
    KeyValueTest();
    ~KeyValueTest() override;

    // A new list declaring the keys, without values.
    static ComPtr<IGPKeyValue> ListOf(std::initializer_list<Key> keys);
    // A new value of the type made from the text.
    static ComPtr<IGPValue> ValueOf(REFCLSID type, const wchar_t* text);
    // A multivalue of the member type holding the texts' values.
    static ComPtr<IGPValue> MultiValueOf(REFCLSID memberType, std::initializer_list<const wchar_t*> texts);
    // The value stored under the key as text; "(unset)" for none.
    static std::wstring TextAt(IGPKeyValue* list, const wchar_t* key);
    // SetAsText's status, with the message's error code and description.
    struct Read {
        HRESULT status;
        LONG code;
        std::wstring description;
    };
    static Read ReadText(IGPKeyValue* list, const wchar_t* text);

    // The texts MakeDataElementFromValue was given, in order.
    std::vector<std::wstring> made_;

private:
    ScopedValueTableClasses tables_;
    ScopedKeyValueClasses keyValues_;
    ScopedUtilitiesDoubles doubles_;
};

} // namespace kavo::testing
