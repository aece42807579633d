/*
 * Turns a VARIANT into text and compares two texts without case.
 */
#include "values/TextValue.h"

#include "oxbase/Variant.h"
#include "values/ChangeVariantType.h"

namespace kavo {

HRESULT StringFromVariant(const VARIANT& value, String& text)
{
    Variant converted;
    // A failed conversion returns before text is touched.
    RETURN_FAIL_IF_FAILED(ChangeVariantType(converted.put(), &value, VT_BSTR));
    return Boundary([&] {
        text = String::FromBSTR(converted.get().bstrVal);
        return S_OK;
    });
}

bool SameText(BSTR a, BSTR b)
{
    // Two null texts are not the same either.
    return a && b && String(BstrView(a)).EqualsNoCase(BstrView(b));
}

} // namespace kavo
