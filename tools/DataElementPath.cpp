/*
 * Builds a data element for a path by opening it and letting the element builder describe what was
 * opened. A workspace alone has its element created by the builder, while a table needs an element
 * of the right class made first and then filled.
 */
#include "DataElementPath.h"
#include "TableCommand.h"

#include "com/activation.h"
#include "com/errors.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"


namespace host {

HRESULT ElementAtPath(const std::wstring& path, ComPtr<IGPValue>& element)
{
    // Cleared first, so an early failure does not leave the caller with an older element.
    element.reset();
    ComPtr<IWorkspace> workspace;
    ComPtr<ITable> table;
    RETURN_IF_FAILED(OpenAtPath(path, workspace, table));
    ComPtr<IDataElementBuilder> builder;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DataElementBuilder, builder));
    ComPtr<IDEBrowseOptions> options;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DERetrievalOptions, options));
    RETURN_IF_FAILED(options->put_ExpandLevel(1));
    ComPtr<IDataElement> made;
    if (!table) {
        RETURN_IF_FAILED(builder->CreateDataElement(workspace.get(), options.get(), made.put()));
    } else {
        // A table that also offers IFeatureClass gets the feature class element.
        RETURN_IF_FAILED(OxCreateInstance(table.query<IFeatureClass>() ? CLSID_DEFeatureClass : CLSID_DETable, made));
        RETURN_IF_FAILED(builder->FillDataElement(table.query<IDataset>().get(), options.get(), made.get()));
    }
    element = made.query<IGPValue>();
    return element ? S_OK : E_NOINTERFACE;
}

} // namespace host
