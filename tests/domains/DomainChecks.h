// What the domain tests read from a check: its status and the handed-out
// message's type, number and text; and the values they check.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/GPValue.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/GPMessage.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "values/GPVariant.h"
#include "veltraxis/ValueInterfaces.h"

#include <gtest/gtest.h>

#include <string>

namespace kavo::testing {

struct CheckOutcome {
    HRESULT hr = E_UNEXPECTED;
    bool handedOut = false;
    LONG type = -1;
    LONG code = -1;
    std::wstring description;
    ComPtr<IGPMessage> message;
};

inline CheckOutcome CheckWith(IUnknown* domain, IGPValue* value)
{
    CheckOutcome outcome;
    outcome.hr = QueryAs<IGPDomain>(domain)->CheckValue(value, outcome.message.put());
    if (!outcome.message)
        return outcome;
    outcome.handedOut = true;
    outcome.message->get_Type(&outcome.type);
    outcome.message->get_ErrorCode(&outcome.code);
    BString text;
    outcome.message->get_Description(text.put());
    outcome.description = text.str();
    return outcome;
}

// Assign of target from source, both asked as copies.
inline HRESULT AssignFrom(IUnknown* target, IUnknown* source)
{
    return QueryAs<IClone>(target)->Assign(QueryAs<IClone>(source).get());
}

// The target reading the source's XML form.
inline HRESULT ReadXmlOf(IUnknown* source, IUnknown* target)
{
    return XmlDeserializeInto(XmlOf(source, L"Domain").c_str(), target);
}

// The number of messages a handed-out list holds, or -1 for a single one.
inline LONG ListCount(IGPMessage* message)
{
    auto list = QueryAs<IGPMessageList>(message);
    LONG count = -1;
    if (list) {
        EXPECT_EQ(S_OK, list->get_Count(&count));
    }
    return count;
}

inline ComPtr<IGPValue> DoubleValue(double number)
{
    ComPtr<IGPDouble> value;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPDouble, value));
    value->put_Value(number);
    return value.query<IGPValue>();
}

inline ComPtr<IGPValue> EmptyValue(REFCLSID valueClass)
{
    ComPtr<IGPValue> value;
    EXPECT_EQ(S_OK, OxCreateInstance(valueClass, value));
    return value;
}

inline ComPtr<IGPValue> LongValue(LONG number)
{
    ComPtr<IGPLong> value;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPLong, value));
    value->put_Int64Value(number);
    return value.query<IGPValue>();
}

inline ComPtr<IGPValue> StringValue(const wchar_t* text)
{
    ComPtr<IGPString> value;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPString, value));
    value->put_Value(BString(text).get());
    return value.query<IGPValue>();
}

} // namespace kavo::testing
