/*
 * Sorts paths by memory keyword, turns them into names and describes such names as data elements.
 * CanParse and Parse both go by MemoryKeywordOf, so Parse goes on only with paths that CanParse
 * accepts. Parse then asks the utilities object for the workspace and returns the workspace's full
 * name for a bare keyword, else looks below it for a table first and a raster second.
 * GetDataElements starts from a name, not a path: a workspace name is opened and handed to the
 * element builder, a dataset name goes through DatasetElement.
 */
#include "dataelements/parsers/GpVirtualPathParser.h"

#include "com/bstr.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "storefound/RasterWorkspace.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"

#include <cstdint>
#include <cwctype>
#include <limits>
#include <string>

namespace kavo {
namespace {

// The platform's element of a raster made by a function chain; this
// platform does not build it yet, so its creation fails.
constexpr CLSID kDERasterFunctionDataset = MakeGuid("{8295BB68-F200-4CA6-803F-979952D732BD}");

struct KeywordRow {
    MemoryKeyword keyword;
    std::wstring_view text;
};

// No text here is the beginning of another, so at most one row can match a path and the order of
// the rows does not change the result. None has no row; it is what a path without a match gets.
constexpr KeywordRow kKeywords[] = {
    {MemoryKeyword::InMemory, L"in_memory"},
    {MemoryKeyword::Memory, L"memory"},
    {MemoryKeyword::ArrowTable, L"arrow_table"},
};

struct ElementClassRow {
    LONG datasetType;
    const CLSID* elementClass;
};

// A dataset type without a row has no element class, and DatasetElement then ends with E_FAIL.
constexpr ElementClassRow kElementClasses[] = {
    {5, &CLSID_DEFeatureClass},
    {10, &CLSID_DETable},
    {12, &kDERasterFunctionDataset},
    {13, &CLSID_DERasterDataset},
};

// The thread's memory workspace of a keyword, from the thread's utilities
// object.
HRESULT MemoryWorkspace(MemoryKeyword keyword, ComPtr<IWorkspace>& workspace)
{
    // Cleared first because the test at the end goes by the pointer alone: the getters' results
    // are dropped, and a workspace left over from the caller would pass for success.
    workspace.reset();
    ComPtr<IUnknown> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities)
        return E_FAIL;
    if (keyword == MemoryKeyword::InMemory) {
        auto face = utilities.query<IGPUtilities4>();
        if (face)
            (void)face->GetInMemoryWorkspace(workspace.put());
    } else if (auto face = utilities.query<IGPUtilitiesImpl>()) {
        if (keyword == MemoryKeyword::Memory)
            (void)face->GetMemoryWorkspace(workspace.put());
        else
            (void)face->GetArrowTableWorkspace(workspace.put());
    }
    return workspace ? S_OK : E_FAIL;
}

// The full name of what answers IDataset.
HRESULT FullNameOf(IUnknown* object, IName** name)
{
    const auto dataset = QueryAs<IDataset>(object);
    if (!dataset)
        return E_FAIL;
    return dataset->get_FullName(name);
}

// The band number of a band text after its "Band_": leading blanks and one
// sign, then digits up to the first other character; no digits give 0. A
// number that does not fit 32 bits is refused.
bool ReadBandNumber(std::wstring_view text, LONG& number) noexcept
{
    std::size_t at = 0;
    while (at < text.size() && std::iswspace(static_cast<wint_t>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-'))
        negative = text[at++] == L'-';
    // 64 bits hold the digits while they are checked. One more than the largest LONG is let
    // through in the loop, since 2147483648 is valid after a minus sign; the check after the sign
    // refuses it without one. Stopping inside the loop keeps the next multiplication from
    // overflowing, however long the text is.
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        value = value * 10 + (text[at] - L'0');
        if (value > std::int64_t{std::numeric_limits<LONG>::max()} + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<LONG>::max() || value < std::numeric_limits<LONG>::min())
        return false;
    number = static_cast<LONG>(value);
    return true;
}

// The last component is a band when the parent has a path of its own, else it is the raster. For
// "memory\dem" the parent is just "memory", so "dem" is opened; for "memory\dem\Band_2" the parent
// still has "memory" above it, so "dem" is opened and its band returned. Only the last two
// components are read; whatever stands before them plays no part.
HRESULT ParseRaster(IRasterWorkspace* rasters, const std::wstring& path, IName** name)
{
    const GPCatalogPath catalog(path);
    const std::wstring last = catalog.GetFile();
    if (last.empty())
        return E_FAIL;
    const GPCatalogPath parent(catalog.GetPath(false));
    const bool namesBand = !parent.GetPath(false).empty();
    const std::wstring rasterName = namesBand ? parent.GetFile() : last;

    ComPtr<IUnknown> raster;
    RETURN_IF_FAILED(rasters->OpenRasterDataset(BString(rasterName).get(), raster.put()));
    if (!namesBand)
        return FullNameOf(raster.get(), name);

    constexpr std::wstring_view kBandPrefix = L"Band_";
    if (!StartsWithNoCase(last, kBandPrefix))
        return E_FAIL;
    LONG number = 0;
    // The smallest LONG is refused because the step down to a zero-based index below would
    // overflow.
    if (!ReadBandNumber(std::wstring_view(last).substr(kBandPrefix.size()), number) ||
        number == std::numeric_limits<LONG>::min())
        return E_FAIL;
    const auto bands = raster.query<IRasterBandCollection>();
    if (!bands)
        return E_FAIL;
    // "Band_1" asks for item 0. The result of Item is not looked at; a null band is what counts as
    // failure.
    ComPtr<IUnknown> band;
    (void)bands->Item(number - 1, band.put());
    if (!band)
        return E_FAIL;
    return FullNameOf(band.get(), name);
}

// The table the path's last component names: S_OK with the table's name,
// S_FALSE when no such table opens, E_FAIL for an empty last component.
HRESULT ParseTable(IFeatureWorkspace* tables, const std::wstring& path, IName** name)
{
    const std::wstring last = GPCatalogPath(path).GetFile();
    if (last.empty())
        return E_FAIL;
    ComPtr<ITable> table;
    // A failed open is S_FALSE rather than an error because ParseBelowWorkspace reads it as leave
    // to try the rasters.
    if (FAILED(tables->OpenTable(BString(last).get(), table.put())) || !table)
        return S_FALSE;
    return FullNameOf(table.get(), name);
}

// What a path below a memory workspace names: a table of the last
// component, else (not for the arrow tables) a raster of it or one band of
// a raster.
HRESULT ParseBelowWorkspace(IWorkspace* workspace, bool withRasters, const std::wstring& path, IName** name)
{
    // The table goes first, so it wins over a raster of the same name. An answer other than
    // S_FALSE is final, errors included. For a band path the table looked for is the band's
    // component, such as "Band_2".
    if (auto tables = QueryAs<IFeatureWorkspace>(workspace)) {
        const HRESULT hr = ParseTable(tables.get(), path, name);
        if (hr != S_FALSE)
            return hr;
    }
    if (auto rasters = QueryAs<IRasterWorkspace>(workspace); rasters && withRasters)
        return ParseRaster(rasters.get(), path, name);
    return E_FAIL;
}

const CLSID* ElementClassOf(LONG datasetType) noexcept
{
    for (const ElementClassRow& row : kElementClasses)
        if (row.datasetType == datasetType)
            return row.elementClass;
    return nullptr;
}

// Describes a dataset in one of two ways. When full properties are asked for and the dataset opens
// and gives its workspace, the type and the contents come from the open dataset; otherwise both
// come from the name. Either way a workspace has to be reached, or no element is made.
HRESULT DatasetElement(IDatasetName* datasetName, IDEBrowseOptions* options, IDataElementBuilder* builder,
                       IDataElement** element)
{
    VARIANT_BOOL full = VARIANT_FALSE;
    // Null options end here with E_POINTER, so the later steps use them unchecked.
    RETURN_IF_FAILED(options ? options->get_RetrieveFullProperties(&full) : E_POINTER);

    ComPtr<IUnknown> opened;
    ComPtr<IWorkspace> workspace;
    if (full != VARIANT_FALSE) {
        if (auto nameFace = QueryAs<IName>(datasetName))
            (void)nameFace->Open(opened.put());
        if (auto dataset = opened.query<IDataset>())
            (void)dataset->get_Workspace(workspace.put());
    }
    if (!workspace) {
        // Described from the name alone: its workspace must still open.
        ComPtr<IWorkspaceName> workspaceName;
        RETURN_IF_FAILED(datasetName->get_WorkspaceName(workspaceName.put()));
        auto workspaceNameFace = workspaceName.query<IName>();
        RETURN_HR_IF(E_FAIL, !workspaceNameFace);
        ComPtr<IUnknown> openedWorkspace;
        RETURN_IF_FAILED(workspaceNameFace->Open(openedWorkspace.put()));
        workspace = openedWorkspace.query<IWorkspace>();
        // An object that opened without giving a workspace is dropped, so that the dataset query
        // below yields null and the name is used throughout. The options are the caller's own
        // object, and its full properties flag is still off when the call returns.
        opened.reset();
        RETURN_IF_FAILED(options->put_RetrieveFullProperties(VARIANT_FALSE));
    }
    RETURN_HR_IF(E_FAIL, !workspace);

    const auto dataset = opened.query<IDataset>();
    LONG datasetType = 0;
    RETURN_IF_FAILED(dataset ? dataset->get_Type(&datasetType) : datasetName->get_Type(&datasetType));
    const CLSID* elementClass = ElementClassOf(datasetType);
    RETURN_HR_IF(E_FAIL, !elementClass);
    ComPtr<IDataElement> made;
    RETURN_IF_FAILED(OxCreateInstance(*elementClass, made));
    RETURN_HR_IF(E_FAIL, !made);
    if (dataset) {
        RETURN_IF_FAILED(builder->FillDataElement(dataset.get(), options, made.get()));
    } else {
        RETURN_IF_FAILED(builder->FillDataElementFromName(datasetName, options, made.get()));
    }
    *element = made.detach();
    return S_OK;
}

} // namespace

MemoryKeyword MemoryKeywordOf(std::wstring_view path) noexcept
{
    for (const KeywordRow& row : kKeywords) {
        if (EqualsNoCase(path, row.text))
            return row.keyword;
        // The separator test keeps longer words out: "Memory/roads" belongs to Memory,
        // "memory_old" to none. The size check has to come first, as it makes the index just
        // behind the keyword valid.
        if (path.size() > row.text.size() && StartsWithNoCase(path, row.text) &&
            (path[row.text.size()] == L'/' || path[row.text.size()] == L'\\'))
            return row.keyword;
    }
    return MemoryKeyword::None;
}

HRESULT GpVirtualPathParser::CanParse(BSTR path, VARIANT_BOOL* accepted)
{
    // The keyword alone decides; a table or raster that does not exist shows up only in Parse.
    RETURN_IF_NULL_OUT(accepted);
    *accepted = MemoryKeywordOf(BstrView(path)) != MemoryKeyword::None ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GpVirtualPathParser::Parse(BSTR path, IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        const std::wstring text(BstrView(path));
        const MemoryKeyword keyword = MemoryKeywordOf(text);
        if (keyword == MemoryKeyword::None)
            return E_FAIL;
        ComPtr<IWorkspace> workspace;
        RETURN_IF_FAILED(MemoryWorkspace(keyword, workspace));
        // Only the bare keyword names the workspace. "memory\" with its trailing separator does
        // not equal it and goes on to the lookup below the workspace.
        for (const KeywordRow& row : kKeywords)
            if (row.keyword == keyword && EqualsNoCase(text, row.text))
                return FullNameOf(workspace.get(), name);
        return ParseBelowWorkspace(workspace.get(), keyword != MemoryKeyword::ArrowTable, text, name);
    });
}

HRESULT GpVirtualPathParser::GetDataElements(IUnknown* name, IDEBrowseOptions* options, IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    return Boundary([&]() -> HRESULT {
        ComPtr<IDataElementBuilder> builder;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_DataElementBuilder, builder));
        RETURN_HR_IF(E_FAIL, !builder || !name);
        ComPtr<IUnknown> held(name);
        // The workspace name is tested first, so an object that answers both interfaces is
        // described as a workspace.
        if (held.query<IWorkspaceName>()) {
            const auto nameFace = held.query<IName>();
            RETURN_HR_IF(E_FAIL, !nameFace);
            ComPtr<IUnknown> opened;
            RETURN_IF_FAILED(nameFace->Open(opened.put()));
            const auto workspace = opened.query<IWorkspace>();
            return builder->CreateDataElement(workspace.get(), options, element);
        }
        if (auto datasetName = held.query<IDatasetName>())
            return DatasetElement(datasetName.get(), options, builder.get(), element);
        return E_FAIL;
    });
}

} // namespace kavo
