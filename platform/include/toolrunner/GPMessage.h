// The texts of the geoprocessing platform's messages (elemfound/IGPMessage.h):
// numbered texts from the platform's table, and failure statuses.
#pragma once

#include "com/unknown.h"
#include "elemfound/IGPMessage.h"

#include <span>
#include <string>
#include <string_view>

// The text of a numbered message with its placeholders (%1, %2) filled from
// the arguments. A number without a text in the platform's table gives a
// generic text that shows the number and the arguments.
std::wstring FormatNumberedMessage(LONG code, std::span<const std::wstring_view> arguments);

// Makes the message an error that carries a failure status in place of a
// number, with the text that says what went wrong.
HRESULT SetMessageStatus(IGPMessage* message, HRESULT status, const wchar_t* description);
