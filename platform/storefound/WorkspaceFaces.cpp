/*
 * Keeps one table for the process from interface id to the maker of that workspace face, filled by
 * RegisterWorkspaceFace and read by the workspace's QueryInterface when the object itself lacks
 * the interface.
 */
#include "storefound/WorkspaceFaces.h"

#include <mutex>
#include <utility>
#include <vector>

namespace storefound {
namespace {

struct FaceMakers {
    std::mutex lock;
    std::vector<std::pair<IID, WorkspaceFaceMaker>> makers;
};

FaceMakers& Makers()
{
    // Built on first use, so that a registration during static initialization finds it ready.
    static FaceMakers makers;
    return makers;
}

} // namespace

HRESULT RegisterWorkspaceFace(REFIID iid, WorkspaceFaceMaker maker)
{
    FaceMakers& all = Makers();
    const std::lock_guard guard(all.lock);
    for (auto& entry : all.makers)
        if (entry.first == iid) {
            // A later registration of the same iid replaces the earlier maker.
            entry.second = maker;
            return S_OK;
        }
    all.makers.emplace_back(iid, maker);
    return S_OK;
}

WorkspaceFaceMaker FindWorkspaceFace(REFIID iid) noexcept
{
    FaceMakers& all = Makers();
    const std::lock_guard guard(all.lock);
    for (const auto& entry : all.makers)
        if (entry.first == iid)
            return entry.second;
    return nullptr;
}

} // namespace storefound
