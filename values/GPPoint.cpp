/*
 * Sets both coordinates at once, either from two numbers or from a text read through a tokenizer.
 */
#include "values/GPPoint.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "values/NumberTokens.h"
#include "values/ValueFrame.h"

namespace kavo {

HRESULT GPPoint::PutCoords(double x, double y)
{
    x_ = x;
    y_ = y;
    SetModified();
    return S_OK;
}

HRESULT GPPoint::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    // Comes before parsing, so a text without two leading numbers leaves the value emptied.
    Empty();
    ComPtr<IGPParseString2> tokenizer;
    RETURN_IF_FAILED(NewTokenizer(tokenizer));
    double xy[2] = {};
    if (FAILED(SetNumberText(tokenizer.get(), text)) || FAILED(ReadNumbers(tokenizer.get(), xy)))
        return SetMessageError(*message, kMessageNotAPoint);
    return PutCoords(xy[0], xy[1]);
}

} // namespace kavo
