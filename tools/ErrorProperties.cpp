/*
 * Reads how a pairwise weights table's parsing went from two named entries of its error property
 * set.
 */
#include "ErrorProperties.h"

#include "com/com_ptr.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "veltraxis/IGPPairwiseWeightsTable.h"

namespace host {

bool ReadErrorProperties(IGPValue* value, int& state, std::wstring& argument)
{
    auto table = QueryAs<IGPPairwiseWeightsTable>(value);
    ComPtr<IPropertySet> properties;
    if (!table || FAILED(table->GetErrorProperties(properties.put())) || !properties)
        return false;
    Variant code;
    Variant text;
    // iVal is valid only for VT_I2, so another type makes the read fail, with state and argument
    // left untouched. An ErrorArgs1 that is not a string merely gives an empty argument.
    if (FAILED(properties->GetProperty(BString(L"ErrorState").get(), code.put())) ||
        FAILED(properties->GetProperty(BString(L"ErrorArgs1").get(), text.put())) || code.get().vt != VT_I2)
        return false;
    state = code.get().iVal;
    argument = text.get().vt == VT_BSTR ? std::wstring(BstrView(text.get().bstrVal)) : std::wstring();
    return true;
}

} // namespace host
