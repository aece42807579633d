// The foundation library's external sort: records of any length are
// gathered in memory up to a budget, each full run is sorted and spilled
// to a private temporary file, and the runs are merged when the records
// are read back. A sort that never fills its budget stays in memory.
#pragma once

#include "com/types.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// A record handed to the comparator: its length in bytes and its bytes.
struct SortElement {
    LONG length = 0;
    const BYTE* record = nullptr;
};

// Orders two records: negative, 0 or positive. It must be a strict weak
// ordering of the records it is given.
class SortFunction {
public:
    virtual ~SortFunction() = default;
    virtual int Compare(const SortElement& first, const SortElement& second) = 0;
};

class ExternalSort {
public:
    ExternalSort();
    ~ExternalSort();
    ExternalSort(const ExternalSort&) = delete;
    ExternalSort& operator=(const ExternalSort&) = delete;

    // The comparator (kept, not owned), the bytes of records a run holds in
    // memory, and how many runs one merge reads at once (at least 2).
    // E_INVALIDARG for a null comparator or a budget below 1.
    HRESULT Init(SortFunction* comparator, LONG memoryBudget, LONG mergeWidth);
    // Copies the record in. E_UNEXPECTED before Init or after Sort;
    // E_INVALIDARG for a negative length or a null record of some length.
    HRESULT Add(LONG length, const BYTE* record);
    // Ends the adding and orders the records; E_UNEXPECTED before Init.
    HRESULT Sort();
    // The next record in order and S_OK; S_FALSE with a length of 0 and a
    // null record after the last. The record stays valid until the next
    // call. E_UNEXPECTED before Sort; E_FAIL when a spilled run cannot be
    // read back whole (Sort answers the same while merging).
    HRESULT Next(LONG* length, const BYTE** record);

    // How many runs went to files; for tests.
    std::size_t SpilledRuns() const noexcept { return spilled_; }

private:
    struct Run;
    HRESULT Spill();
    HRESULT MergeDown();
    void SortMemory();
    // Whether the first run's current record comes after the second's.
    bool Later(const Run* a, const Run* b) const;

    SortFunction* comparator_ = nullptr;
    std::size_t budget_ = 0;
    std::size_t width_ = 2;
    bool sorted_ = false;
    bool initialised_ = false;
    // The records of the current run: their bytes one after the other, and
    // where each begins.
    std::vector<BYTE> bytes_;
    std::vector<std::pair<std::size_t, std::size_t>> records_;
    std::size_t nextMemory_ = 0;
    std::vector<std::unique_ptr<Run>> runs_;
    std::vector<Run*> heap_;
    Run* current_ = nullptr;
    std::size_t spilled_ = 0;
};
