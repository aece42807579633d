/*
 * Implements the map value's own members on top of the project item base, and the steps that the
 * map and layout data types share. A text becomes a value in MakeValue, which falls through from
 * one source to the next until one yields an object. Validation asks AcceptsType or AcceptsValue
 * first, and the data type template turns to JudgedElsewhere only after a refusal. These shared
 * functions keep no state: what differs between the two types comes in as an argument.
 */
#include "layers/GPMap.h"

#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPCatalogPath.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPMessage.h"
#include "values/GPString.h"
#include "values/XmlMembers.h"
#include "veltraxis/ValueInterfaces.h"

namespace kavo {
namespace {

constexpr wchar_t kMapTypeElement[] = L"MapType";
constexpr wchar_t kItemFilter[] = L"kavo_browseDialogFilters_composite_maps_import";

// A null object answers nothing, and a query that succeeds but yields a null pointer also counts
// as no. The reference gained by the query is dropped on return.
bool Answers(IUnknown* object, REFIID iid)
{
    ComPtr<IUnknown> answer;
    return object && SUCCEEDED(object->QueryInterface(iid, answer.put_void())) && answer;
}

} // namespace

// --- GPMap ----------------------------------------------------------------------------------

void GPMap::ResetMembers() noexcept
{
    ProjectItemValue::ResetMembers();
    definitionCode_ = 0;
    mapType_ = 0;
}

void GPMap::TakeUncopied(IUnknown* item) noexcept
{
    kavoCIMMapViewingMode mode = kavoCIMMapViewingModeMap;
    // An item that is no map, or whose mode cannot be read, leaves the current viewing mode as it
    // was.
    if (auto map = QueryAs<IGPMap>(item); map && SUCCEEDED(map->get_ViewingMode(&mode)))
        viewingMode_ = mode;
}

HRESULT GPMap::Describe(BSTR name, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    if (EqualsNoCase(BstrView(name), L"Type"))
        return DescribeString(mapType_ == kavoCIMMapTypeBasemap ? L"Basemap" : L"Map", value);
    return ProjectItemValue::Describe(name, value);
}

HRESULT GPMap::get_MapType(kavoCIMMapType* type)
{
    RETURN_IF_NULL_OUT(type);
    *type = static_cast<kavoCIMMapType>(mapType_);
    return S_OK;
}

HRESULT GPMap::get_ViewingMode(kavoCIMMapViewingMode* mode)
{
    RETURN_IF_NULL_OUT(mode);
    *mode = static_cast<kavoCIMMapViewingMode>(viewingMode_);
    return S_OK;
}

HRESULT GPMap::put_ViewingMode(kavoCIMMapViewingMode mode)
{
    viewingMode_ = mode;
    return S_OK;
}

// The type is written as its own word, so that a scene reads back as a
// scene.
HRESULT GPMap::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(ProjectItemValue::Serialize(data));
    // A value that does not write its members ends with the base's part, so no map type element
    // follows.
    if (!WritesMembers())
        return S_OK;
    return Boundary([&] { return XmlWriteString(data, kMapTypeElement, String(docmodel::MapTypeWord(mapType_))); });
}

HRESULT GPMap::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(ProjectItemValue::Deserialize(data));
    return Boundary([&]() -> HRESULT {
        String word;
        // The word goes into a local first, so a failed read returns before the map type is
        // assigned here.
        RETURN_IF_FAILED(XmlReadString(data, kMapTypeElement, word));
        mapType_ = docmodel::MapTypeOfWord(word.view());
        return S_OK;
    });
}

// --- The data types -------------------------------------------------------------------------

namespace projectitemtype {
namespace {

// A map document element for an item of the project file that the text's
// parent path names ("P.vmnd\Map1"), when the file holds an item of that
// name. Only a local file with the project extension is opened.
HRESULT FromProjectFile(const ProjectItemTypeKind& kind, BSTR text, ComPtr<IGPValue>& value)
{
    const GPCatalogPath path(BstrView(text));
    const std::wstring project = path.GetPath(false);
    const std::wstring name = path.GetFile();
    // For "P.vmnd\Map1" the project is "P.vmnd" and the name "Map1"; both must fit before a
    // repository is created. S_FALSE with no value means that this source has nothing to offer.
    if (name.empty() || !projectitem::PathNamesFileOf(project, {&kProjectFileExtension, 1}))
        return S_FALSE;
    ComPtr<ICIMProjectRepository> repository;
    if (FAILED(OxCreateInstance(CLSID_CIMRepository, repository)) || !repository)
        return S_FALSE;
    if (FAILED(repository->OpenProject(BString(project).get(), 0)))
        return S_FALSE;
    auto items = repository.query<IVirtualCIMRepository>();
    ComPtr<IEnumCIMProjectItem> list;
    if (!items || FAILED(items->GetItems(kind.itemKind, list.put())) || !list)
        return S_FALSE;
    // Failures from here on keep their code, but CreateValue passes the status on only when a
    // value was made; otherwise it falls back to the base's value.
    RETURN_IF_FAILED(list->Reset());
    for (;;) {
        ComPtr<ICIMProjectItem> item;
        // The end of the list, a failed step and a null item all end the search.
        if (list->Next(item.put()) != S_OK || !item)
            return S_FALSE;
        BString itemName;
        // An item whose name cannot be read is passed over, and the first match wins, whatever its
        // case.
        if (FAILED(item->get_Name(itemName.put())) || !EqualsNoCase(itemName.view(), name))
            continue;
        ComPtr<IDataElement> element;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_DEMapDocument, element));
        // The element gets the full text as its path, not just the project's, and the name as
        // spelled in the text rather than in the project.
        RETURN_IF_FAILED(element->put_CatalogPath(text));
        RETURN_IF_FAILED(element->put_Name(BString(name).get()));
        return element.query(value);
    }
}

} // namespace

HRESULT MakeValue(const ProjectItemTypeKind& kind, IGPDataType* type, BSTR text, ComPtr<IGPValue>& value)
{
    // Cleared first because CreateValue tells success by whether a value is present, not by the
    // status.
    value.reset();
    return Boundary([&]() -> HRESULT {
        // An item found here settles the outcome: the later sources are not tried, even if it
        // cannot be handed out as IGPValue.
        if (auto item = projectitem::Find(kind.find, text))
            return item.query(value);
        if (auto utilities = projectitem::Utilities()) {
            ComPtr<IDataElement> element;
            if (SUCCEEDED(utilities->MakeDataElement(text, type, nullptr, element.put())) && element)
                return element.query(value);
        }
        return FromProjectFile(kind, text, value);
    });
}

bool AcceptsType(IGPDataType* other, REFIID own)
{
    return Answers(other, own) || Answers(other, IDEFileType::iid);
}

bool AcceptsValue(const ProjectItemTypeKind& kind, IGPValue* unpacked)
{
    return Answers(unpacked, kind.valueInterface) ||
           projectitem::IsFileOf(unpacked, kind.fileExtensions, kProjectFileExtension);
}

namespace {

ComPtr<IGPDataType> NoneType()
{
    ComPtr<IGPDataType> type;
    if (FAILED(OxCreateInstance(CLSID_DENoneType, type)))
        return {};
    return type;
}

} // namespace

bool JudgedElsewhere(IGPDataType* other, IGPMessage** message, HRESULT& status)
{
    auto judge = NoneType();
    if (!judge)
        return false;
    // The judge's status is final even when it is a failure, unlike in the overload for values.
    status = judge->ValidateDataType(other, message);
    return true;
}

bool JudgedElsewhere(IGPValue* value, IGPDomain* domain, IGPMessage** message, HRESULT& status)
{
    auto judge = NoneType();
    if (!judge)
        return false;
    ComPtr<IGPMessage> verdict;
    (void)judge->ValidateValue(value, domain, verdict.put());
    // Starts as true so that only an explicit "no error" lets the message through; the status of
    // ValidateValue itself is ignored.
    VARIANT_BOOL error = VARIANT_TRUE;
    if (!verdict || FAILED(verdict->IsError(&error)) || error != VARIANT_FALSE)
        return false;
    status = verdict.query_to<IGPMessage>(message);
    return true;
}

HRESULT Filters(IArray** filters)
{
    CLEAR_OUT_OR_RETURN(filters);
    return Boundary([&]() -> HRESULT {
        // The caller's pointer is set only after the filter has been added, so a step that fails
        // earlier releases the partial list here.
        ComPtr<IArray> list;
        ComPtr<IGPString> filter;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, list));
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPString, filter));
        RETURN_IF_FAILED(filter->put_Value(BString(kItemFilter).get()));
        RETURN_IF_FAILED(list->Add(filter.get()));
        *filters = list.detach();
        return S_OK;
    });
}

} // namespace projectitemtype
} // namespace kavo
