/*
 * Builds the text of a pair of doubles, an empty text while the value is empty.
 */
#include "values/XYValue.h"

#include "oxbase/BString.h"
#include "values/NumberTokens.h"
#include "veltraxis/GeometryValueInterfaces.h"

namespace kavo {

template <class Kind>
HRESULT XYValue<Kind>::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    if (this->EmptyFlag())
        return CopyToBstr(L"", text);
    return Boundary([&] { return CopyToBstr(NumbersText({x_, y_}), text); });
}

// GetAsText is defined here, so another Kind needs its own line.
template class XYValue<IGPPoint>;
template class XYValue<IGPCellSizeXY>;

} // namespace kavo
