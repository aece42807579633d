/*
 * Supplies the printing, reading and comparing that ScalarValue needs to act as a value of
 * doubles.
 */
#include "values/GPDouble.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "values/NumberText.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

#include <cmath>

namespace kavo {

HRESULT GPDoubleTraits::PrintText(double value, BSTR* text) { return DoubleToBstr(value, text); }

HRESULT GPDoubleTraits::ReadText(BSTR text, IGPMessage* message, double& value)
{
    if (TextToDouble(BstrView(text), value))
        return S_OK;
    // S_FALSE tells a text that is no number, with its message recorded, from a real failure.
    RETURN_IF_FAILED(SetNumberTextError(message, text, VT_R8, kMessageNotANumber));
    return S_FALSE;
}

// A NaN is unequal even to itself under ==, so without the first test a NaN value would differ
// from its own copy.
bool GPDoubleTraits::Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

} // namespace kavo
