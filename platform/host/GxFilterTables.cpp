// The host's browse filters as platform classes: one constant row per
// filter, each a plain object naming what it shows.
#include "host/GxFilters.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "oxbase/BString.h"

#include <iterator>
#include <utility>

namespace {

// Turns a constant table into one class per row and registers a creation function for each class
// under the row's identifier. The row index is the link: it is the class's template argument, so
// an object carries no text of its own and reads it from the table when asked. Registration runs
// during static initialization, before any caller in this program's main code.
struct FilterRow {
    const CLSID* clsid;
    const wchar_t* name;
};

// Adding a row is enough to add a filter, since the index sequence takes its length from this
// table. Row 1, for example, becomes GxFilter<1>, registered under CLSID_GxFilterTables and named
// "Tables".
constexpr FilterRow kFilters[] = {
    {&CLSID_GxFilterFeatureClasses, L"Feature Classes"},
    {&CLSID_GxFilterTables, L"Tables"},
    {&CLSID_GxFilterRouteFeatureClasses, L"Route Feature Classes"},
    {&CLSID_GxFilterLayers, L"Layers"},
    {&CLSID_GxFilterLasDatasets, L"LAS Datasets"},
    {&CLSID_GxFilterTerrains, L"Terrains"},
    {&CLSID_GxFilterTins, L"TINs"},
    {&CLSID_GxFilterTopologies, L"Topologies"},
    {&CLSID_GxFilterRasterCatalogs, L"Raster Catalogs"},
    {&CLSID_GxFilterRasterDatasets, L"Raster Datasets"},
    {&CLSID_GxFilterNetworkDatasets, L"Network Datasets"},
    {&CLSID_GxFilterCadastralFabrics, L"Cadastral Fabrics"},
    {&CLSID_GxFilterParcelFabrics, L"Parcel Fabrics"},
    {&CLSID_GxFilterMosaicDatasets, L"Mosaic Datasets"},
};

template <size_t Row>
class GxFilter final : public platform::PlatformObject<IGxObjectFilter> {
public:
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(kFilters[Row].name, name); }
    // Rows hold no separate description, so this gives the same text as get_Name.
    HRESULT get_Description(BSTR* description) override { return CopyToBstr(kFilters[Row].name, description); }

private:
    ~GxFilter() override = default;
};

template <size_t... I>
bool RegisterFilters(std::index_sequence<I...>)
{
    // The fold runs in row order and stops at the first failure, leaving later rows unregistered
    // and earlier ones in place.
    return (SUCCEEDED(CoRegisterPlatformFunction(*kFilters[I].clsid,
                                                 &platform::CreatePlatformObject<GxFilter<I>>)) &&
            ...);
}

// Initializing this constant is what triggers the registration; the table is constexpr, so it is
// ready by then.
const bool g_registered = RegisterFilters(std::make_index_sequence<std::size(kFilters)>());

} // namespace
