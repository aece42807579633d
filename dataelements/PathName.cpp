// The one name object of a catalog path for a data type: the names search
// with relative paths tried against the current workspace, the application
// repository's folder and the fallback workspaces; the name behind a data
// element; and the small value checks beside them.
#include "dataelements/DEUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "gridfound/RasterPaths.h"
#include "gridfound/StaticFunctions.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "storefound/INames.h"
#include "toolrunner/ParseCatalogPath.h"

#include <string>

namespace kavo {
namespace {

bool ContainsNoCase(std::wstring_view text, std::wstring_view part)
{
    return FoldedText(text).find(FoldedText(part)) != std::wstring::npos;
}

} // namespace

HRESULT DEUtilities::GetNameFromPath(BSTR path, IGPDataType* type, IName** name)
{
    lastNamePath_.clear();
    const std::wstring_view text = BstrView(path);
    if (text.empty())
        return S_FALSE;
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        const ComPtr<IGPDataType> heldType(type);
        const std::wstring resolved = ResolveCatalogPath(std::wstring(text));

        // A knowledge graph address is opened through its own factory, which
        // this platform does not have: it names nothing, and nothing else is
        // tried for it.
        if (StartsWithNoCase(text, L"http:") || StartsWithNoCase(text, L"https:"))
            if (ContainsNoCase(text, L"/KnowledgeGraphServer") || ContainsNoCase(text, L"\\KnowledgeGraphServer"))
                return E_FAIL;

        ComPtr<IName> found;
        BString in(text);
        HRESULT status = GetNameFromPathForType(in.get(), nullptr, type, found.put());
        if (!found) {
            ComPtr<IName> workspace;
            if (SUCCEEDED(GetWorkspaceName(in.get(), workspace.put())) && workspace)
                return status;
        }
        // Relative paths: the current workspace, the application
        // repository's folder, then the fallback workspaces.
        std::wstring repositoryFolder;
        if (!found)
            if (IGPUtilitiesImpl* link = UtilitiesLink()) {
                BString repository;
                if (SUCCEEDED(link->GetAppRepositoryPath(repository.put())) && !repository.empty())
                    repositoryFolder = GPCatalogPath(repository.view()).GetPath(false);
            }
        for (const std::wstring* base :
             {&currentWorkspace_, &repositoryFolder, &fallbackWorkspaceA_, &fallbackWorkspaceB_, &fallbackWorkspaceC_}) {
            if (found)
                break;
            if (base->empty())
                continue;
            status = GetNameFromPathForType(BString(*base + L"\\" + std::wstring(text)).get(), nullptr, type,
                                            found.put());
        }
        if (!found && !RasterUtil::IsCloudStorage(resolved.c_str())) {
            const std::wstring store = RasterUtil::GetRasterStoreDataPath(text);
            if (!store.empty() && !EqualsNoCase(store, text))
                status = GetNameFromPathForType(BString(store).get(), nullptr, type, found.put());
        }
        if (!found)
            return status;

        // A shapefile folder's dataset keeps the extension of its data in
        // the path recorded for it.
        std::wstring working(text);
        if (const auto dataset = found.query<IDatasetName>()) {
            ComPtr<IWorkspaceName> workspaceName;
            ComPtr<IWorkspaceFactory> factory;
            LONG workspaceType = -1, datasetType = -1;
            if (SUCCEEDED(dataset->get_WorkspaceName(workspaceName.put())) && workspaceName &&
                SUCCEEDED(workspaceName->get_Type(&workspaceType)) && workspaceType == 0 &&
                SUCCEEDED(workspaceName->get_WorkspaceFactory(factory.put())) && factory &&
                FactoryHasClass(factory.get(), CLSID_ShapefileWorkspaceFactory) &&
                SUCCEEDED(dataset->get_Type(&datasetType)))
                working = WithShapefileExtension(working, datasetType);
        }
        lastNamePath_ = working;
        *name = found.detach();
        return SUCCEEDED(status) ? status : S_OK;
    });
}

HRESULT DEUtilities::GetNameOfDataElement(IDataElement* element, IName** name)
{
    RETURN_HR_IF(E_FAIL, !element || !name);
    *name = nullptr;
    const auto impl = QueryAs<IDataElementImpl>(element);
    RETURN_HR_IF_NULL(E_FAIL, impl);
    return Boundary([&]() -> HRESULT {
        BString path;
        element->get_CatalogPath(path.put());
        if (ContainsNoCase(path.view(), L".dbconn"))
            return S_FALSE;
        ComPtr<IName> full;
        if (SUCCEEDED(impl->get_FullName(full.put())) && full)
            return full.copy_to(name);

        ComPtr<IName> parent;
        RETURN_HR_IF(E_FAIL, FAILED(impl->get_FullParentName(parent.put())) || !parent);
        auto workspaceName = parent.query<IWorkspaceName>();
        if (const auto parentDataset = parent.query<IDatasetName>()) {
            workspaceName.reset();
            parentDataset->get_WorkspaceName(workspaceName.put());
        }
        const auto workspaceAsName = workspaceName.query<IName>();
        RETURN_HR_IF_NULL(E_FAIL, workspaceAsName);

        GeoprocessingUtil::CatalogPathParts parts;
        if (GeoprocessingUtil::ParseCatalogPath(path.view(), parts) != 0)
            return S_FALSE;
        ComPtr<IUnknown> opened;
        workspaceAsName->Open(opened.put());
        const auto workspace = opened.query<IWorkspace>();
        if (!workspace)
            return S_FALSE;
        std::wstring table = parts.datasetName;
        ComPtr<IWorkspaceFactory> factory;
        if (SUCCEEDED(workspaceName->get_WorkspaceFactory(factory.put())) && factory &&
            FactoryHasClass(factory.get(), CLSID_ShapefileWorkspaceFactory)) {
            const std::wstring extension = GPCatalogPath(table).GetExtension(false);
            if (EqualsNoCase(extension, L"shp") || EqualsNoCase(extension, L"dbf") || EqualsNoCase(extension, L"nd"))
                table = GPCatalogPath(table).GetBaseName();
        }
        ComPtr<IArray> candidates;
        if (FAILED(ResolveTablePath(workspace.get(), 1, BString(parts.third).get(), BString(table).get(),
                                    candidates.put())) ||
            !candidates)
            return S_FALSE;
        ComPtr<IGPDataType> type;
        if (const auto value = QueryAs<IGPValue>(element))
            value->get_DataType(type.put());
        LONG count = 0;
        candidates->get_Count(&count);
        for (LONG index = 0; index < count; ++index) {
            ComPtr<IUnknown> item;
            candidates->get_Element(index, item.put());
            const auto candidate = item.query<IName>();
            VARIANT_BOOL accepted = VARIANT_FALSE;
            if (!candidate || FAILED(DataTypeAcceptsName(candidate.get(), type.get(), &accepted)) ||
                accepted != VARIANT_TRUE)
                continue;
            impl->putref_FullName(candidate.get());
            return candidate.copy_to(name);
        }
        return S_FALSE;
    });
}

HRESULT DEUtilities::GetServerConnectionName(IDataElement* element, IName** name)
{
    RETURN_HR_IF(E_POINTER, !element || !name);
    *name = nullptr;
    return Boundary([&]() -> HRESULT {
        ComPtr<IName> found;
        if (SUCCEEDED(GetNameOfDataElement(element, found.put())) && found)
            return found.copy_to(name);
        // Service elements and server connections are not kept on this
        // platform: the element's own path is the last way to a name.
        BString path;
        if (SUCCEEDED(element->get_CatalogPath(path.put())) && !path.empty()) {
            ComPtr<IGPDataType> type;
            if (const auto value = QueryAs<IGPValue>(element))
                value->get_DataType(type.put());
            const HRESULT status = GetNameFromPath(path.get(), type.get(), found.put());
            if (status >= 0 && found)
                return found.copy_to(name);
        }
        return E_FAIL;
    });
}

HRESULT DEUtilities::GetDataElementOfGPValue(IDataElement* element, IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    // The typeless element of a path gives no object: nothing is handed out.
    return element ? S_OK : S_FALSE;
}

HRESULT DEUtilities::CheckDataElementPair(IGPValue* first, IGPValue* second)
{
    RETURN_HR_IF(E_POINTER, !first || !second);
    BString a, b;
    first->GetAsText(a.put());
    second->GetAsText(b.put());
    return S_OK;
}

} // namespace kavo
