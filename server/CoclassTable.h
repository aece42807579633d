// The table of creatable classes: one row per class with its identifier,
// registered name, factory, component categories, singleton flag and
// threading model, followed by an end row whose pointers are all null. The
// rows are described by records and the factories are made once when the
// table is built. The library's rows read each class's identity and factory
// from the class's maker (server/ClassMaker.h).
#pragma once

#include "com/unknown.h"
#include "server/ClassMaker.h"

#include <cstddef>
#include <memory>
#include <span>

namespace kavo {

inline constexpr int kMaxRowCategories = 5;

inline constexpr ULONG kThreadingApartment = 0;
inline constexpr ULONG kThreadingFree = 1;
inline constexpr ULONG kThreadingBoth = 2;

// A row of the built table.
struct CoclassRow {
    const CLSID* clsid;
    const wchar_t* name;
    IClassFactory* factory; // the row owns one reference
    const CATID* categories[kMaxRowCategories]; // filled from the first, rest null
    ULONG singleton;
    const CLSID* extendedErrors;
    ULONG threadingModel;
    ULONG categoryEntry; // the row registers a category, not a class
};

// The constant description of a row: everything but the factory, which
// makeFactory creates when the table is built.
struct CoclassDescription {
    const CLSID* clsid;
    const wchar_t* name;
    IClassFactory* (*makeFactory)();
    const CATID* categories[kMaxRowCategories];
    ULONG singleton;
    const CLSID* extendedErrors;
    ULONG threadingModel;
    ULONG categoryEntry;
};

// A row of the library's table: the class as its maker states it, in up to
// five categories, apartment-threaded.
template <class... Categories>
CoclassDescription ClassRow(const ClassMaker& maker, const Categories&... categories) noexcept
{
    static_assert(sizeof...(Categories) <= kMaxRowCategories);
    return {maker.identity->clsid,
            maker.identity->RegisteredName(),
            maker.makeFactory,
            {&categories...},
            maker.singleton,
            nullptr,
            kThreadingApartment,
            0};
}

// Rows of any identifier and name, for tables of other classes than the
// library's (tests): a class made by a plain factory, apartment-threaded, in
// up to five categories.
template <class T, class... Categories>
constexpr CoclassDescription ClassRow(const CLSID& clsid, const wchar_t* name,
                                      const Categories&... categories)
{
    static_assert(sizeof...(Categories) <= kMaxRowCategories);
    return {&clsid, name, &detail::MakePlainFactory<T>, {&categories...}, 0, nullptr,
            kThreadingApartment, 0};
}

// A class that keeps one object per thread.
template <class T, class... Categories>
constexpr CoclassDescription SingletonRow(const CLSID& clsid, const wchar_t* name,
                                          const Categories&... categories)
{
    static_assert(sizeof...(Categories) <= kMaxRowCategories);
    return {&clsid, name, &detail::MakeSingletonFactory<T>, {&categories...}, 1, nullptr,
            kThreadingApartment, 0};
}

class CoclassTable {
public:
    // Builds the rows in order, one factory each; std::bad_alloc when memory
    // runs out (the factories made so far are released again).
    explicit CoclassTable(std::span<const CoclassDescription> rows);
    CoclassTable(const CoclassTable&) = delete;
    CoclassTable& operator=(const CoclassTable&) = delete;
    // Destroys the rows from the last to the first, each releasing its
    // factory once.
    ~CoclassTable();

    // The first row; the rows end with the end row.
    const CoclassRow* Rows() const noexcept { return rows_.get(); }
    // The rows without the end row.
    std::span<const CoclassRow> Classes() const noexcept { return {rows_.get(), count_}; }
    std::size_t Count() const noexcept { return count_; }

private:
    void ReleaseRows() noexcept;

    std::unique_ptr<CoclassRow[]> rows_;
    std::size_t count_ = 0;
};

} // namespace kavo
