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

#include <filesystem>

namespace host {
namespace {

// The factory of a workspace path: geodatabases by their extension, any
// other folder as a folder of shapefiles; none for a file.
const CLSID* WorkspaceFactoryOf(const std::filesystem::path& path)
{
    const std::wstring extension = path.extension().wstring();
    if (extension == L".gdb")
        return &CLSID_FileGDBWorkspaceFactory;
    if (extension == L".gpkg")
        return &CLSID_SqlWorkspaceFactory;
    std::error_code error;
    return std::filesystem::is_directory(path, error) ? &CLSID_ShapefileWorkspaceFactory : nullptr;
}

} // namespace

HRESULT ElementAtPath(const std::wstring& path, ComPtr<IGPValue>& element)
{
    element.reset();
    ComPtr<IDataElementBuilder> builder;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DataElementBuilder, builder));
    ComPtr<IDEBrowseOptions> options;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DERetrievalOptions, options));
    RETURN_IF_FAILED(options->put_ExpandLevel(1));
    ComPtr<IDataElement> made;
    if (const CLSID* factoryClass = WorkspaceFactoryOf(std::filesystem::path(path))) {
        ComPtr<IWorkspaceFactory> factory;
        RETURN_IF_FAILED(OxCreateInstance(*factoryClass, factory));
        ComPtr<IWorkspace> workspace;
        RETURN_IF_FAILED(factory->OpenFromFile(BString(path).get(), 0, workspace.put()));
        RETURN_IF_FAILED(builder->CreateDataElement(workspace.get(), options.get(), made.put()));
    } else {
        ComPtr<ITable> table;
        RETURN_IF_FAILED(OpenTableAtPath(path, table));
        RETURN_IF_FAILED(OxCreateInstance(table.query<IFeatureClass>() ? CLSID_DEFeatureClass : CLSID_DETable, made));
        RETURN_IF_FAILED(builder->FillDataElement(table.query<IDataset>().get(), options.get(), made.get()));
    }
    element = made.query<IGPValue>();
    return element ? S_OK : E_NOINTERFACE;
}

} // namespace host
