// Rasters of the memory workspaces on GDAL's MEM driver: the calling
// thread's datasets by kind, workspace and name; a raster object answering
// the dataset face and its band collection, and a band answering the
// dataset face.
#include "StorefoundObjects.h"
#include "WhereClause.h"
#include "com/PlatformObject.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "storefound/MemoryRasters.h"
#include "storefound/RasterWorkspace.h"
#include "storefound/StorefoundTypes.h"

#include <gdal.h>

#include <cwctype>
#include <limits>
#include <map>
#include <string>

namespace storefound {
namespace {

// The calling thread's memory rasters, keyed by the kind's number, the
// folded workspace name and the folded raster name.
std::map<std::wstring, DatasetRef>& MemoryRasters()
{
    // Each thread has its own map, so a raster created on one thread is not found from another,
    // and a thread's entries go when it ends.
    thread_local std::map<std::wstring, DatasetRef> rasters;
    return rasters;
}

// The closing newline lets the key serve as a prefix for one workspace: without it, the key of "a"
// would also match the rasters of "ab". The kind's number in front keeps equal names in two kinds
// apart.
std::wstring WorkspaceKey(WorkspaceKind kind, std::wstring_view workspace)
{
    return std::to_wstring(static_cast<int>(kind)) + L":" + kavo::FoldedText(workspace) + L"\n";
}

// The name is folded as well, so "Dem" and "dem" are one raster within a workspace.
std::wstring RasterKey(WorkspaceKind kind, std::wstring_view workspace, std::wstring_view name)
{
    return WorkspaceKey(kind, workspace) + kavo::FoldedText(name);
}

HRESULT FullNameIn(IWorkspace* workspace, LONG type, const std::wstring& name, IName** fullName)
{
    CLEAR_OUT_OR_RETURN(fullName);
    RETURN_HR_IF(E_UNEXPECTED, !workspace);
    // The workspace is asked for its own name through its dataset face, and that name becomes the
    // parent of the new dataset name.
    ComPtr<IDataset> workspaceDataset = QueryAs<IDataset>(workspace);
    RETURN_HR_IF(E_UNEXPECTED, !workspaceDataset);
    ComPtr<IName> workspaceName;
    RETURN_IF_FAILED(workspaceDataset->get_FullName(workspaceName.put()));
    ComPtr<IWorkspaceName> workspaceNameFace = workspaceName.query<IWorkspaceName>();
    ComPtr<IDatasetName> made;
    RETURN_IF_FAILED(MakeDatasetName(type, name, workspaceNameFace.get(), made.put()));
    return QueryTo<IName>(made, fullName);
}

// What a raster and its bands answer alike: a dataset of a name and type
// in a workspace, which they hold, and whose cells they keep alive.
template <LONG Type, class... Faces>
class MemoryDataset : public platform::PlatformObject<IDataset, Faces...> {
public:
    // IDataset
    HRESULT get_Name(BSTR* name) override { return BString(name_).copy_to(name); }
    HRESULT get_FullName(IName** name) override
    {
        // The full name is built anew on each call and is not kept by the dataset.
        return kavo::Boundary([&] { return FullNameIn(workspace_.get(), Type, name_, name); });
    }
    HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = Type;
        return S_OK;
    }
    HRESULT get_Workspace(IWorkspace** workspace) override { return workspace_.copy_to(workspace); }
    // A band keeps this answer, while MemoryRaster replaces it with a real removal.
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

protected:
    ~MemoryDataset() override = default;
    std::wstring name_;
    ComPtr<IWorkspace> workspace_;
    DatasetRef dataset_;
};

// A band is named by its raster and "Band_" with its number.
class MemoryBand final : public MemoryDataset<kavoDTRasterBand> {
public:
    // Has to follow construction at once, since a new band has no name, workspace or dataset until
    // then.
    void Init(std::wstring name, ComPtr<IWorkspace> workspace, DatasetRef dataset)
    {
        name_ = std::move(name);
        workspace_ = std::move(workspace);
        dataset_ = std::move(dataset);
    }

private:
    ~MemoryBand() override = default;
};

class MemoryRaster final : public MemoryDataset<kavoDTRasterDataset, IRasterBandCollection> {
public:
    // The kind and the workspace's name are kept beside the workspace pointer because Delete needs
    // them to rebuild the map key.
    void Init(WorkspaceKind kind, std::wstring workspaceName, std::wstring name, ComPtr<IWorkspace> workspace,
              DatasetRef dataset)
    {
        kind_ = kind;
        workspaceName_ = std::move(workspaceName);
        name_ = std::move(name);
        workspace_ = std::move(workspace);
        dataset_ = std::move(dataset);
    }

    // The workspace no longer finds the raster; holders keep its cells.
    HRESULT Delete() override
    {
        return kavo::Boundary([&]() -> HRESULT {
            // S_FALSE is a success code: it tells that the calling thread's map had no such entry,
            // for instance after an earlier Delete or DropMemoryRasters.
            RETURN_HR_IF(S_FALSE, MemoryRasters().erase(RasterKey(kind_, workspaceName_, name_)) == 0);
            return S_OK;
        });
    }

    // IRasterBandCollection: the band at a 0-based index.
    HRESULT Item(LONG index, IUnknown** band) override
    {
        CLEAR_OUT_OR_RETURN(band);
        RETURN_HR_IF(E_UNEXPECTED, !dataset_ || !dataset_->handle());
        // The band count is asked of GDAL on each call, so the upper bound follows the dataset
        // itself.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || index >= GDALGetRasterCount(dataset_->handle()));
        return kavo::Boundary([&] {
            ComPtr<MemoryBand> made = ComPtr<MemoryBand>::attach(new MemoryBand);
            // Indexes start at 0 and band names at 1, so index 0 of "dem" is named "dem\Band_1".
            // The band gets its own hold on the workspace and the dataset and does not need the
            // raster object to stay.
            made->Init(name_ + L"\\Band_" + std::to_wstring(index + 1), workspace_, dataset_);
            *band = static_cast<IDataset*>(made.detach());
            return S_OK;
        });
    }

private:
    ~MemoryRaster() override = default;
    WorkspaceKind kind_ = WorkspaceKind::InMemory;
    std::wstring workspaceName_;
};

} // namespace

HRESULT CreateMemoryRaster(WorkspaceKind kind, std::wstring_view workspace, std::wstring_view name, LONG width,
                           LONG height, LONG bands)
{
    // Slashes are refused in a raster's name; a backslash is also what parts a raster from its
    // band in names such as "dem\Band_1".
    RETURN_HR_IF(E_INVALIDARG, !IsMemoryKind(kind) || workspace.empty() || name.empty() || !IsPlainName(name) ||
                                   name.find_first_of(L"\\/") != std::wstring_view::npos);
    // The cast stands on the first factor, so the product is worked out in 64 bits: 100000 by
    // 100000 with one band is 10,000,000,000, more than a 32-bit LONG holds.
    RETURN_HR_IF(E_INVALIDARG, width < 1 || height < 1 || bands < 1 ||
                                   static_cast<long long>(width) * height * bands > kMaxMemoryRasterCells);
    // Has to come before GDALGetDriverByName, which finds only drivers that are registered.
    EnsureGdal();
    return kavo::Boundary([&]() -> HRESULT {
        // The raster's workspace exists from now on, as the factory makes it.
        DatasetRef vectors;
        if (FAILED(FindMemoryDataset(kind, workspace, vectors)))
            RETURN_IF_FAILED(CreateMemoryDataset(kind, workspace, vectors));
        auto& rasters = MemoryRasters();
        const std::wstring key = RasterKey(kind, workspace, name);
        // Checked before GDAL creates anything, so a name already in use leaves the existing
        // raster as it is and costs no new dataset.
        RETURN_HR_IF(STOREFOUND_E_ALREADY_EXISTS, rasters.count(key) != 0);
        GDALDriverH driver = GDALGetDriverByName("MEM");
        RETURN_HR_IF(E_UNEXPECTED, !driver);
        // Cells are single bytes, so the limit on cells checked above is also the limit on bytes
        // of cell data.
        GDALDatasetH created = GDALCreate(driver, "", width, height, bands, GDT_Byte, nullptr);
        RETURN_HR_IF(E_FAIL, !created);
        DatasetRef dataset;
        RETURN_IF_FAILED(AdoptDataset(created, dataset));
        rasters.emplace(key, std::move(dataset));
        return S_OK;
    });
}

HRESULT OpenMemoryRaster(WorkspaceKind kind, std::wstring_view workspaceName, std::wstring_view name,
                         IWorkspace* workspace, IUnknown** raster)
{
    CLEAR_OUT_OR_RETURN(raster);
    return kavo::Boundary([&]() -> HRESULT {
        auto& rasters = MemoryRasters();
        // Searches the calling thread's map only, so a raster made on another thread is reported
        // as not found.
        const auto found = rasters.find(RasterKey(kind, workspaceName, name));
        RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), found == rasters.end());
        ComPtr<MemoryRaster> made = ComPtr<MemoryRaster>::attach(new MemoryRaster);
        // The dataset reference is copied out of the map entry, not moved, so the entry stays and
        // the same raster can be opened again.
        made->Init(kind, std::wstring(workspaceName), std::wstring(name), ComPtr<IWorkspace>(workspace),
                   found->second);
        *raster = static_cast<IDataset*>(made.detach());
        return S_OK;
    });
}

// Only the map entries go; raster and band objects that are already open hold their own dataset
// references.
void DropMemoryRasters(WorkspaceKind kind, std::wstring_view workspaceName) noexcept
{
    (void)kavo::Boundary([&] {
        auto& rasters = MemoryRasters();
        const std::wstring prefix = WorkspaceKey(kind, workspaceName);
        // The map is ordered, so the workspace's keys lie side by side: lower_bound finds the
        // first, and the loop ends at the first key without the prefix. erase returns the next
        // position, which is why the loop has no step of its own.
        for (auto at = rasters.lower_bound(prefix); at != rasters.end() && at->first.starts_with(prefix);)
            at = rasters.erase(at);
        return S_OK;
    });
}

// Splits the name into raster and band number: "dem\Band_2" opens the raster "dem" and then asks
// its collection for index 1.
HRESULT OpenRasterBand(IRasterWorkspace* rasters, std::wstring_view bandName, IUnknown** band)
{
    CLEAR_OUT_OR_RETURN(band);
    RETURN_HR_IF(E_UNEXPECTED, !rasters);
    return kavo::Boundary([&]() -> HRESULT {
        constexpr std::wstring_view kBand = L"\\Band_";
        // The last match is used, so an earlier "\Band_" stays part of the raster's name.
        const std::size_t cut = bandName.rfind(kBand);
        RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), cut == std::wstring_view::npos);
        const std::wstring_view digits = bandName.substr(cut + kBand.size());
        LONG number = 0;
        // Nine digits at most keep the number within a 32-bit LONG: 999,999,999 fits, while ten
        // digits might not.
        RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), digits.empty() || digits.size() > 9);
        for (const wchar_t digit : digits) {
            RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), digit < L'0' || digit > L'9');
            number = number * 10 + (digit - L'0');
        }
        ComPtr<IUnknown> raster;
        RETURN_IF_FAILED(rasters->OpenRasterDataset(BString(bandName.substr(0, cut)).get(), raster.put()));
        ComPtr<IRasterBandCollection> collection = raster.query<IRasterBandCollection>();
        RETURN_HR_IF(E_NOINTERFACE, !collection);
        // "Band_0" passes the digit checks and becomes index -1, which MemoryRaster::Item refuses
        // with E_INVALIDARG.
        return collection->Item(number - 1, band);
    });
}

} // namespace storefound
