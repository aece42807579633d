// The geoprocessing platform's message manager: the texts of numbered
// messages, messages filled in for callers, and the calling thread's list
// of messages added by code. It answers the utilities object's two message
// faces (veltraxis/IGPMessageManager.h), which pass their calls on to it.
#pragma once

#include "com/guid.h"
#include "com/types.h"

#include <string>
#include <vector>

inline constexpr CLSID CLSID_GPMessageManager = MakeGuid("{E1A80771-862A-494B-8AED-6D9125F5AFAC}");

namespace toolrunner {

// One message that AddMessageCode or a message request added to the
// calling thread's list.
struct AddedMessage {
    LONG type;
    LONG code;
    std::wstring text;
};

// The calling thread's added messages, oldest first, and an empty list
// afterwards.
std::vector<AddedMessage> TakeAddedMessages();

} // namespace toolrunner
