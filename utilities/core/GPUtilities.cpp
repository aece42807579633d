/*
 * Turns paths into data elements, finds the data element behind a value, and looks up maps,
 * layouts and reports by name in the host's open project. The project lookups all run through one
 * template, which finds the item by kind and name, creates a value of the given class and copies
 * the item's facts into it; the shorter forms only fill in unused arguments or absorb an out
 * pointer. The code here reads no member of the object and asks for the host project again on each
 * call. Callers must check the pointer as well as the status, because some "nothing found" answers
 * are S_OK and others S_FALSE.
 */
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "docmodel/ProjectRepository.h"
#include "domains/WildcardPattern.h"
#include "elemfound/DETableBase.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "elemfound/RasterElements.h"
#include "elemfound/IGPVariable.h"
#include "elemfound/TableElement.h"
#include "netanalysis/NetworkDataset.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "elemfound/GPLayer.h"
#include "toolrunner/IGPParameter.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/IGPValueTable.h"
#include "utilities/core/UtilitiesHelpers.h"
#include "tables/GPReport.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/IGPMap.h"

#include <filesystem>
#include <system_error>

namespace kavo {

HRESULT GPUtilities::AddTableViewToDocument(BSTR, IUnknown*, IGPTableView** tableView)
{
    CLEAR_OUT_OR_RETURN(tableView);
    return S_FALSE;
}


HRESULT GPUtilities::MakeLocalDataElement(BSTR path, IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    // SysStringLen gives 0 for a null BSTR, so null and empty paths are refused alike, after the
    // out has been cleared.
    RETURN_HR_IF(E_INVALIDARG, SysStringLen(path) == 0);
    return Boundary([&] {
        // Through the system's bytes: the path's own wide conversions follow
        // the locale and refuse names beyond ASCII in the C locale.
        std::error_code failed;
        // The error_code overload reports failure through failed instead of throwing. A relative
        // path is taken from the current directory, and the file need not exist at this point.
        const std::filesystem::path absolute = std::filesystem::absolute(
            platform::SystemFromWide(std::wstring_view(path, SysStringLen(path))), failed);
        RETURN_HR_IF(E_INVALIDARG, failed);
        const std::wstring native = platform::WideFromSystem(absolute.native());
        // A network folder is a network dataset; anything else a table, or
        // else a raster.
        if (netanalysis::IsNetworkFolder(native))
            return netanalysis::OpenNetworkFolder(native, element);
        const HRESULT table = CreateTableElement(native.c_str(), element);
        if (SUCCEEDED(table))
            return table;
        // The raster gets its own pointer, so element is written only on success. Its failure
        // status is dropped, since the caller is told why the table did not open.
        ComPtr<IDataElement> raster;
        if (SUCCEEDED(elemfound::CreateRasterElement(native, raster.put()))) {
            *element = raster.detach();
            return S_OK;
        }
        return table;
    });
}

HRESULT GPUtilities::MakeFileTypeElement(BSTR path, IGPDataType* type, IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    // Only a file data type: other types make their values of paths through
    // MakeDataElement itself.
    RETURN_HR_IF(E_NOINTERFACE, !QueryAs<IDEFileType>(type));
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> made;
        RETURN_IF_FAILED(type->CreateValue(path, made.put()));
        // The type may make a value that is no data element; it is released here and the out stays
        // null.
        RETURN_HR_IF(E_NOINTERFACE, !QueryAs<IDataElement>(made.get()));
        return QueryTo<IDataElement>(made, element);
    });
}

HRESULT GPUtilities::GetReportDataSource(IUnknown* value, IUnknown** table)
{
    CLEAR_OUT_OR_RETURN(table);
    if (auto element = QueryAs<IDataElement>(value))
        return QueryTo<IUnknown>(element, table);
    // A layer is settled in this branch: if its element is missing or cannot be read, the answer
    // is none with S_OK, and the table view test below is not tried.
    if (auto layer = QueryAs<IGPLayer>(value)) {
        ComPtr<IDataElement> element;
        if (SUCCEEDED(layer->get_DataElement(element.put())) && element)
            return QueryTo<IUnknown>(element, table);
        return S_OK;
    }
    if (auto view = QueryAs<IGPTableView>(value)) {
        ComPtr<IDETable> element;
        if (SUCCEEDED(view->get_DETable(element.put())) && element)
            return QueryTo<IUnknown>(element, table);
    }
    return S_OK;
}

HRESULT GPUtilities::GetMapMemberAndDatasetFromPath(BSTR path, IDataset** member, IGPValue** layerValue)
{
    // The layer value's out is required here; member is passed on unchecked and uncleared.
    CLEAR_OUT_OR_RETURN(layerValue);
    return GetMapMemberFromPathEx(path, IDataset::iid, member, layerValue);
}

} // namespace kavo

namespace kavo {
namespace {

// The item of a kind and name (letter case aside) in the host's project;
// none when there is no project or no such item.
ComPtr<ICIMProjectItem> HostProjectItem(LONG kind, BSTR name)
{
    ComPtr<IVirtualCIMRepository> project;
    ComPtr<IEnumCIMProjectItem> items;
    if (FAILED(docmodel::GetHostProject(project.put())) || !project ||
        FAILED(project->GetItems(kind, items.put())) || !items)
        return {};
    // The first match in the enumerator's order wins. The item pointer is declared inside the
    // loop, so each pass starts with a null one and releases the one before.
    for (;;) {
        ComPtr<ICIMProjectItem> item;
        if (items->Next(item.put()) != S_OK || !item)
            return {};
        BString itemName;
        // An item whose name cannot be read is skipped and the search goes on.
        if (SUCCEEDED(item->get_Name(itemName.put())) && EqualsNoCase(itemName.view(), BstrView(name)))
            return item;
    }
}

// A new value of the class, filled through Face with the item's name, path
// and the main document-model thread; fill adds what the kind has more.
template <class Face, class Fill>
HRESULT NewProjectItemValue(REFCLSID valueClass, LONG kind, BSTR name, Face** value, Fill fill)
{
    CLEAR_OUT_OR_RETURN(value);
    if (SysStringLen(name) == 0)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        auto item = HostProjectItem(kind, name);
        if (!item)
            return S_FALSE;
        ComPtr<Face> made;
        RETURN_IF_FAILED(OxCreateInstance(valueClass, made));
        BString itemName;
        BString path;
        // The value takes the project's spelling, not the caller's: asking for "city map" when the
        // item is "City Map" gives a value named "City Map".
        RETURN_IF_FAILED(item->get_Name(itemName.put()));
        RETURN_IF_FAILED(item->get_Path(path.put()));
        RETURN_IF_FAILED(made->put_NameString(itemName.get()));
        RETURN_IF_FAILED(made->put_Path(path.get()));
        RETURN_IF_FAILED(made->put_CIMThreadID(kMainCIMThreadID));
        // This runs before the value is handed out, so a failure here releases the half-filled
        // value and leaves the caller's pointer null.
        RETURN_IF_FAILED(fill(item.get(), made.get()));
        *value = made.detach();
        return S_OK;
    });
}

} // namespace

HRESULT GPUtilities::GetMapCIMDefEx(BSTR name, LONG, BSTR, IUnknown** object, IGPMap** map)
{
    // Both outs are tested before either is written, so a call with one null pointer changes
    // nothing.
    RETURN_HR_IF(E_POINTER, !object || !map);
    // The first out stays null: callers take the item from the value.
    *object = nullptr;
    return NewProjectItemValue(CLSID_GPMap, kCIMItemKindMap, name, map, [](ICIMProjectItem* item, IGPMap* made) {
        // These starting values never reach the map: a getter that fails ends the lambda before
        // the first put.
        LONG code = -1;
        LONG type = 0;
        LONG mode = 0;
        RETURN_IF_FAILED(item->get_DefinitionCode(&code));
        RETURN_IF_FAILED(item->get_MapType(&type));
        RETURN_IF_FAILED(item->get_ViewingMode(&mode));
        RETURN_IF_FAILED(made->put_DefinitionCode(code));
        RETURN_IF_FAILED(made->put_MapType(static_cast<kavoCIMMapType>(type)));
        return made->put_ViewingMode(static_cast<kavoCIMMapViewingMode>(mode));
    });
}

HRESULT GPUtilities::GetMapCIMDef(BSTR name, IUnknown** object, IGPMap** map)
{
    // The -1 and null only fill the index and path parameters, which the longer form leaves
    // unnamed and unread.
    return GetMapCIMDefEx(name, -1, nullptr, object, map);
}

HRESULT GPUtilities::GetMapCIMDefByName(BSTR name, IUnknown*, IGPMap** map)
{
    CLEAR_OUT_OR_RETURN(map);
    // A local pointer takes the object out, because the form called below refuses a null one with
    // E_POINTER.
    ComPtr<IUnknown> object;
    return GetMapCIMDef(name, object.put(), map);
}

HRESULT GPUtilities::GetLayoutCIMDefEx(BSTR name, IUnknown** object, IGPLayout** layout)
{
    RETURN_HR_IF(E_POINTER, !object || !layout);
    *object = nullptr;
    return NewProjectItemValue(CLSID_GPLayout, kCIMItemKindLayout, name, layout,
                               [](ICIMProjectItem*, IGPLayout*) { return S_OK; });
}

HRESULT GPUtilities::GetLayoutCIMDef(BSTR name, IUnknown*, IGPLayout** layout)
{
    CLEAR_OUT_OR_RETURN(layout);
    ComPtr<IUnknown> object;
    return GetLayoutCIMDefEx(name, object.put(), layout);
}

HRESULT GPUtilities::GetReportCIMDef(BSTR name, IUnknown*, IGPReport** report)
{
    // A report needs nothing beyond name, path and thread, so the fill step just succeeds; the
    // template itself clears the out.
    return NewProjectItemValue(CLSID_GPReport, kCIMItemKindReport, name, report,
                            [](ICIMProjectItem*, IGPReport*) { return S_OK; });
}

} // namespace kavo
