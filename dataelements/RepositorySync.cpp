#include "dataelements/RepositorySync.h"

namespace RepositorySync {
namespace {

// Empties the item however the run ends.
struct ItemReset {
    WorkItem& item;
    ~ItemReset() { item = nullptr; }
};

} // namespace

HRESULT ExecuteMain(WorkItem item)
{
    ItemReset reset{item};
    return InternalExecuteMain(item, true);
}

HRESULT ExecuteAll(WorkItem item)
{
    ItemReset reset{item};
    return InternalExecuteAll(item, true);
}

} // namespace RepositorySync
