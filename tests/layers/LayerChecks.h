// What the layer tests ask of a type: whether it takes another type or a
// value, by the message its validation gives; and a composite layer's
// children by name.
#pragma once

#include "elemfound/GPDataType.h"
#include "elemfound/GPLayer.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The names of a composite layer's children, in order.
inline std::vector<std::wstring> ChildNames(IGPValue* value)
{
    std::vector<std::wstring> names;
    auto composite = QueryAs<IGPCompositeLayer>(value);
    LONG count = 0;
    composite->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPLayer> child;
        EXPECT_EQ(S_OK, composite->get_Layer(i, child.put()));
        names.push_back(TextOf(child.get(), &IGPLayer::get_NameString));
    }
    return names;
}

} // namespace kavo::testing
