/*
 * Fills the rows from their descriptions and releases them from the last back; count_ says how
 * many are complete, which lets a failed constructor and the destructor share ReleaseRows.
 */
#include "server/CoclassTable.h"

#include <new>

namespace kavo {

CoclassTable::CoclassTable(std::span<const CoclassDescription> rows)
    : rows_(new CoclassRow[rows.size() + 1]{})
{
    try {
        for (const CoclassDescription& row : rows) {
            rows_[count_] = {row.clsid,
                             row.name,
                             row.makeFactory(),
                             {row.categories[0], row.categories[1], row.categories[2],
                              row.categories[3], row.categories[4]},
                             row.singleton,
                             row.extendedErrors,
                             row.threadingModel,
                             row.categoryEntry};
            // Raised only once the row is stored: if the third factory throws, count_ is 2 and
            // exactly two factories are released.
            ++count_;
        }
    } catch (...) {
        ReleaseRows();
        throw;
    }
}

CoclassTable::~CoclassTable() { ReleaseRows(); }

void CoclassTable::ReleaseRows() noexcept
{
    while (count_ > 0) {
        CoclassRow& row = rows_[--count_];
        if (row.factory)
            row.factory->Release();
        row = CoclassRow{};
    }
}

} // namespace kavo
