// What the layer tests ask of a type: whether it takes another type or a
// value, by the message its validation gives.
#pragma once

#include "elemfound/GPDataType.h"
#include "toolrunner/GPMessage.h"

#include <gtest/gtest.h>

namespace kavo::testing {

inline bool SaysValid(IGPMessage* message)
{
    VARIANT_BOOL error = VARIANT_TRUE;
    return message && SUCCEEDED(message->IsError(&error)) && !error;
}

inline bool ValidType(IGPDataType* type, IGPDataType* other)
{
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_OK, type->ValidateDataType(other, message.put()));
    return SaysValid(message.get());
}

inline bool ValidValue(IGPDataType* type, IGPValue* value)
{
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_OK, type->ValidateValue(value, nullptr, message.put()));
    return SaysValid(message.get());
}

} // namespace kavo::testing
