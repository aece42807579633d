// The text form of a key-value list: a JSON object with one member per key
// that holds a value, in declaration order. Longs and doubles are written as
// JSON numbers, booleans and nested lists bare, multivalues as arrays,
// value tables as arrays of row arrays, anything else as a JSON string.
// Reading parses each member's value with the data type declared for its
// key through the utilities object; a text that is no JSON object reads
// only when it is empty, blank or "#".
#pragma once

#include "com/com_ptr.h"
#include "oxbase/JSONReader.h"
#include "oxbase/JSONWriter.h"
#include "veltraxis/IGPKeyValue.h"
#include "veltraxis/IGPUtilities.h"

#include <string>

struct IGPMessage;

namespace kavo::keyvalue {

// The list's JSON text; S_OK and a null text when no key is set. A double
// that is no finite number gives E_INVALIDARG.
HRESULT WriteText(IGPKeyValueIndex* list, BSTR* text);

// One member (an array element when name is null).
HRESULT WriteMember(IJSONWriter* writer, BSTR name, IGPValue* value);

// Reads the text into the list, whose values are clear. Problems are put on
// the message too: error 888 for a text or member that cannot be read, and
// "All required keys are not set" (code E_FAIL) when a required key holds
// no value afterwards. What was read before a failure stays.
HRESULT ReadText(IGPKeyValue* list, IGPUtilities4* utilities, IJSONReader* reader, BSTR text,
                 IGPMessage* message);

// The value that comes next on the reader, made for the data type; null
// for a JSON null.
HRESULT ReadValue(IGPUtilities4* utilities, IJSONReader* reader, IGPDataType* type, ComPtr<IGPValue>& value);

// The next name under which a list read marks its start:
// "SetAsText_readValue" and the process-wide counter, which every thread
// advances in one step and which starts again at 0 once it passes the
// largest 32-bit value.
std::wstring NextMarkName();
// Sets the counter, so that tests reach its wrap.
void SetMarkCounterForTests(LONG value) noexcept;

} // namespace kavo::keyvalue
