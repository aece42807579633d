// Feeds arbitrary text to SetAsText of the values (boolean, string, hidden
// string, double, long, date, variant, enciphered string, data file, route
// measure event properties and the two distributed worker values). The first byte picks the class and whether the
// value starts empty or holding a value; the rest is the text. No exception
// may escape, the status must be one the class documents, and afterwards
// the value is the one it held before, empty, or one whose text reads back
// to it.
#include "ValueFuzzing.h"

#include <cstdint>

namespace {

using namespace valuefuzzing;

bool DocumentedStatus(Kind kind, HRESULT hr)
{
    if (hr == S_OK || hr == E_OUTOFMEMORY)
        return true;
    // The boolean refuses a text by its status; the enciphered string and
    // the worker values read none.
    return (kind == Kind::Boolean && hr == E_FAIL) || (kind == Kind::EncryptedString && hr == S_FALSE) ||
           (kind == Kind::WorkerArguments && hr == E_NOTIMPL);
}

// The numbered error the reader of the kind records for a text it cannot
// read (0: it records none).
LONG RefusalCode(Kind kind)
{
    switch (kind) {
    case Kind::Double:
        return kavo::kMessageNotANumber;
    case Kind::Long:
        return kavo::kMessageNotAWholeNumber;
    case Kind::Date:
        return kavo::kMessageNotADate;
    default:
        return 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const Kind kind = KindFromByte(data[0]);
    const bool startsEmpty = (data[0] / kKindCount) % 2 == 0;
    const std::wstring input = WideFromBytes(data + 1, size - 1);

    try {
        ComPtr<IGPValue> value = startsEmpty ? NewValue(kind) : NewStartingValue(kind);
        ComPtr<IGPValue> before = startsEmpty ? NewValue(kind) : NewStartingValue(kind);
        BString text(input);

        ComPtr<IGPMessage> message;
        const HRESULT hr = value->SetAsText(text.get(), message.put());
        VALUE_FUZZ_CHECK(DocumentedStatus(kind, hr));
        if (hr == E_OUTOFMEMORY)
            return 0;

        // The hidden and enciphered strings hand out no message; every other
        // reader does.
        VALUE_FUZZ_CHECK((kind == Kind::StringHidden || kind == Kind::EncryptedString) == !message);
        LONG code = 0;
        LONG type = 0;
        if (message) {
            VALUE_FUZZ_CHECK(message->get_ErrorCode(&code) == S_OK);
            VALUE_FUZZ_CHECK(message->get_Type(&type) == S_OK);
        }
        VALUE_FUZZ_CHECK(code == 0 || code == RefusalCode(kind));
        VALUE_FUZZ_CHECK(code == 0 || type == GPMessageTypeError);

        const bool refused = hr != S_OK || code != 0;
        if (refused) {
            VALUE_FUZZ_CHECK(SameValue(value.get(), before.get()));
            return 0;
        }
        if (IsWorker(kind)) {
            VALUE_FUZZ_CHECK(SameValue(value.get(), before.get()));
            return 0;
        }
        if (input.empty())
            VALUE_FUZZ_CHECK(IsEmptyValue(value.get()));
        VALUE_FUZZ_CHECK(IsEmptyValue(value.get()) || ReadsBack(kind, value.get()));
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
