// Whether the dataset a value names exists in its geodatabase, and its full
// catalog path there: the feature dataset that holds it is put in when the
// value's path leaves it out.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "storefound/IDatasetLookup.h"
#include "storefound/INames.h"
#include "storefound/IWorkspace.h"
#include "storefound/StorefoundTypes.h"
#include "toolrunner/GPValueResolver.h"
#include "toolrunner/ParseCatalogPath.h"

#include <string>
#include <string_view>

namespace kavo {
namespace {

// Kind 1: a local geodatabase; kind 2: a database or service connection.
bool InGeodatabase(std::wstring_view path)
{
    // Folding the path first lets the lowercase markers match in whatever case the path is
    // written. A marker counts anywhere in the text, so C:\Data\City.GDB\Roads passes because of
    // its parent.
    const std::wstring folded = FoldedText(path);
    for (std::wstring_view part : {L".mdb", L".gdb", L".geodatabase", L".zor", L".wex", L".dbconn"})
        if (folded.find(part) != std::wstring::npos)
            return true;
    return false;
}

std::wstring Joined(std::wstring path, std::wstring_view part)
{
    GPCatalogPath joined(path);
    joined.AppendFile(part);
    return joined.str();
}

} // namespace

// S_FALSE means the value gave no text. S_OK alone doesn't mean the dataset was found: a path
// outside a geodatabase, a workspace without lookup and an unknown name also return it, with
// exists false and path null, so callers must test exists.
HRESULT GPUtilities::GetDatasetNameOfPath(IGPValue* value, VARIANT_BOOL* exists, BSTR* path)
{
    RETURN_HR_IF(E_POINTER, !exists || !path);
    *exists = VARIANT_FALSE;
    *path = nullptr;
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        BString own;
        if (FAILED(UnpackGPValue(value, unpacked.put())) || !unpacked || FAILED(unpacked->GetAsText(own.put())) ||
            own.empty())
            return S_FALSE;
        std::wstring text(own.view());
        // Mapping is optional: if it fails or gives an empty text, the value's own text is used.
        // The unmapped text stays in own for the return below.
        if (auto service = QueryAs<IGPOutputService>(state_.outputService.get())) {
            BString mapped;
            if (SUCCEEDED(service->MapPathText(own.get(), nullptr, mapped.put())) && !mapped.empty())
                text.assign(mapped.view());
        }
        if (!InGeodatabase(text))
            return S_OK;

        const ComPtr<IWorkspace> workspace = WorkspaceOfPath(BString(text).get());
        auto lookup = QueryAs<IDatasetLookup>(workspace.get());
        if (!lookup)
            return S_OK;
        // Feature class is the fallback when the value reports no positive dataset type. The same
        // type is used in both lookups below.
        LONG type = kavoDTFeatureClass;
        if (auto dataset = QueryAs<IDEDataset4>(unpacked.get()))
            if (LONG told = 0; SUCCEEDED(dataset->get_DatasetType(&told)) && told > 0)
                type = told;
        const std::wstring name = GPCatalogPath(text).GetFile();
        ComPtr<IUnknown> found;
        if (FAILED(lookup->FindDatasetName(BString(L"").get(), BString(name).get(), type, found.put())) || !found)
            return S_OK;
        *exists = VARIANT_TRUE;

        GeoprocessingUtil::CatalogPathParts parts;
        (void)GeoprocessingUtil::ParseCatalogPath(text, parts);
        std::wstring result = text;
        bool matched = false;
        ComPtr<IEnumDatasetName> featureDatasets;
        // Asks each feature dataset in turn whether it holds the name, and stops at the first that
        // does.
        if (SUCCEEDED(workspace->get_DatasetNames(kavoDTFeatureDataset, featureDatasets.put())) && featureDatasets)
            for (ComPtr<IDatasetName> next; !matched && featureDatasets->Next(next.put()) == S_OK;) {
                BString container;
                ComPtr<IUnknown> inside;
                if (SUCCEEDED(next->get_Name(container.put())) &&
                    SUCCEEDED(lookup->FindDatasetName(container.get(), BString(name).get(), type, inside.put())) &&
                    inside) {
                    // For C:\d\a.gdb\Streets held by Roads, this gives C:\d\a.gdb\Roads\Streets.
                    result = Joined(Joined(parts.workspacePath, container.view()), parts.datasetName);
                    matched = true;
                }
            }
        // No feature dataset holds the name, yet the parsed path has a further part, so the path
        // is rebuilt from workspace and dataset name alone.
        if (!matched && !parts.fourth.empty())
            result = Joined(parts.workspacePath, parts.datasetName);

        // When nothing but case differs, the caller gets the value's text as it was before
        // mapping.
        if (EqualsNoCase(text, result))
            return own.copy_to(path);
        return BString(result).copy_to(path);
    });
}

} // namespace kavo
