/*
 * Writes a table view's XML under its own type name and turns text into a value for the table view
 * type, trying the open document before the path and the plain text.
 */
#include "tables/GPTableView.h"

#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "oxbase/OxCreateInstance.h"
#include "values/ValueFrame.h"
#include "veltraxis/IGPUtilities.h"

namespace kavo {

HRESULT GPTableView::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(SetXmlType(data, Identity.name));
    return GPTableViewBase::Serialize(data);
}

HRESULT GPTableViewType::CreateValue(BSTR text, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    ComPtr<IGPUtilities4> utilities;
    if (SUCCEEDED(OxCreateInstance(CLSID_GPUtilities, utilities)) && utilities) {
        ComPtr<IGPTableView> view;
        // Once a view is made, the search ends here: the result of the query is returned even if
        // it fails.
        if (SUCCEEDED(utilities->AddTableViewToDocument(text, nullptr, view.put())) && view)
            return QueryTo<IGPValue>(view, value);
        ComPtr<IDataElement> element;
        if (SUCCEEDED(utilities->MakeDataElement(text, this, nullptr, element.put())) && element)
            return QueryTo<IGPValue>(element, value);
    }
    return GPDataType::CreateValue(text, value);
}

} // namespace kavo
