// The external sort. Spilled runs live in files of the process's private
// folder, made exclusively with mode 0600 and unlinked as soon as they are
// open, so that no run outlives the sort, whatever path the caller takes.
// A run file holds its records in order, each as a 32-bit length and its
// bytes.
#include "oxbase/ExternalSort.h"

#include "com/errors.h"
#include "oxbase/FileStream.h"
#include "oxbase/String.h"
#include "com/utf8.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

// One sorted run on disk. It owns its file, closes it on destruction, and keeps just one record in
// memory, so a merge needs room for one record per open run rather than for whole runs. What
// current holds is overwritten by the next Advance.
struct ExternalSort::Run {
    ~Run()
    {
        if (file)
            std::fclose(file);
    }
    // Reads the next record of the run into current: S_OK with one, S_FALSE
    // at the run's clean end, E_FAIL when the file cannot be read or ends
    // inside a record, so that a read error never passes for the end.
    HRESULT Advance()
    {
        std::uint32_t length = 0;
        // Reading single bytes tells a clean end from a torn length: a file ending in two stray
        // bytes gives read == 2, which fails below, where one four-byte item would have given 0
        // and looked like the end.
        const std::size_t read = std::fread(&length, 1, sizeof(length), file);
        if (read == 0 && std::feof(file) && !std::ferror(file))
            return S_FALSE;
        RETURN_HR_IF(E_FAIL, read != sizeof(length));
        current.resize(length);
        // A record of length zero is valid. It leaves current empty and skips the read.
        RETURN_HR_IF(E_FAIL, length != 0 && std::fread(current.data(), 1, length, file) != length);
        return S_OK;
    }
    bool Write(const BYTE* record, std::size_t length)
    {
        const auto count = static_cast<std::uint32_t>(length);
        return std::fwrite(&count, sizeof(count), 1, file) == 1 &&
               (length == 0 || std::fwrite(record, 1, length, file) == length);
    }
    // C requires a flush or a reposition between writing and reading the same stream. The flush
    // also brings out a write error that buffering had held back. The next Advance then reads the
    // first record.
    bool Rewind() { return std::fflush(file) == 0 && std::fseek(file, 0, SEEK_SET) == 0; }

    std::FILE* file = nullptr;
    std::vector<BYTE> current;
};

namespace {

// A new run file, already removed from its folder.
HRESULT OpenRunFile(std::FILE*& file)
{
    String path;
    RETURN_IF_FAILED(GetTempName(L"xs", L"run", path));
    std::string name;
    RETURN_HR_IF(E_FAIL, !Utf8FromWide(path.view(), name));
    // GetTempName has already created the file, so this opens it without O_CREAT. The unlink
    // follows whether or not the open worked, so a failure leaves no file behind, while an open
    // descriptor keeps the data reachable until it is closed.
    const int fd = ::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    ::unlink(name.c_str());
    RETURN_HR_IF(E_FAIL, fd < 0);
    // From here the FILE owns the descriptor. Only when fdopen fails must it be closed by hand.
    file = ::fdopen(fd, "w+b");
    if (!file) {
        ::close(fd);
        return E_FAIL;
    }
    return S_OK;
}

} // namespace

ExternalSort::ExternalSort() = default;
ExternalSort::~ExternalSort() = default;

// Puts the object back to its starting state, so it can be used again for another sort; earlier
// records and runs are dropped.
HRESULT ExternalSort::Init(SortFunction* comparator, LONG memoryBudget, LONG mergeWidth)
{
    RETURN_HR_IF(E_INVALIDARG, !comparator || memoryBudget < 1);
    comparator_ = comparator;
    budget_ = static_cast<std::size_t>(memoryBudget);
    // A merge width below 2 is raised to 2, because merging runs one at a time would never lower
    // their number and MergeDown would not end.
    width_ = static_cast<std::size_t>(std::max<LONG>(mergeWidth, 2));
    sorted_ = false;
    initialised_ = true;
    bytes_.clear();
    records_.clear();
    nextMemory_ = 0;
    runs_.clear();
    heap_.clear();
    current_ = nullptr;
    spilled_ = 0;
    return S_OK;
}

HRESULT ExternalSort::Add(LONG length, const BYTE* record)
{
    RETURN_HR_IF(E_UNEXPECTED, !initialised_ || sorted_);
    RETURN_HR_IF(E_INVALIDARG, length < 0 || (length > 0 && !record));
    return kavo::Boundary([&]() -> HRESULT {
        // The budget counts record bytes, not the index beside them. With a budget of 100 and 80
        // bytes held, a record of 30 spills the 80 first. A record larger than the whole budget is
        // still taken, alone in memory.
        if (!records_.empty() && bytes_.size() + static_cast<std::size_t>(length) > budget_)
            RETURN_IF_FAILED(Spill());
        // Records are kept as offset and length, not as pointers, because the insert below may
        // move the buffer. The offset must be taken before the bytes are added.
        records_.emplace_back(bytes_.size(), static_cast<std::size_t>(length));
        bytes_.insert(bytes_.end(), record, record + length);
        return S_OK;
    });
}

void ExternalSort::SortMemory()
{
    // Only the index entries move; the bytes stay where they are. std::sort is not stable, so
    // records that compare equal may change their order.
    std::sort(records_.begin(), records_.end(), [this](const auto& a, const auto& b) {
        return comparator_->Compare({static_cast<LONG>(a.second), bytes_.data() + a.first},
                                    {static_cast<LONG>(b.second), bytes_.data() + b.first}) < 0;
    });
}

HRESULT ExternalSort::Spill()
{
    SortMemory();
    auto run = std::make_unique<Run>();
    RETURN_IF_FAILED(OpenRunFile(run->file));
    for (const auto& [start, length] : records_)
        RETURN_HR_IF(E_FAIL, !run->Write(bytes_.data() + start, length));
    RETURN_HR_IF(E_FAIL, !run->Rewind());
    // The run joins the others only once it is fully written and rewound, and memory is cleared
    // only after that. A failure before this point closes the new file and leaves the records in
    // memory.
    runs_.push_back(std::move(run));
    ++spilled_;
    bytes_.clear();
    records_.clear();
    return S_OK;
}

HRESULT ExternalSort::Sort()
{
    RETURN_HR_IF(E_UNEXPECTED, !initialised_);
    if (sorted_)
        return S_OK;
    return kavo::Boundary([&]() -> HRESULT {
        // Nothing was spilled, so no file is needed and Next walks the sorted index. Otherwise the
        // records still in memory become a last run, so that Next has a single kind of source.
        if (runs_.empty()) {
            SortMemory();
            sorted_ = true;
            return S_OK;
        }
        if (!records_.empty())
            RETURN_IF_FAILED(Spill());
        // Spill empties the buffer but keeps its capacity; this asks for that memory back before
        // the merge.
        bytes_.shrink_to_fit();
        RETURN_IF_FAILED(MergeDown());
        for (const auto& run : runs_) {
            const HRESULT advanced = run->Advance();
            RETURN_IF_FAILED(advanced);
            if (advanced == S_OK)
                heap_.push_back(run.get());
        }
        // The standard heap puts the greatest element on top. Comparing with Later turns this
        // round, so the run with the smallest current record is on top.
        const auto later = [this](const Run* a, const Run* b) { return Later(a, b); };
        std::make_heap(heap_.begin(), heap_.end(), later);
        // Set last, so Next refuses to hand out records after a failed sort.
        sorted_ = true;
        return S_OK;
    });
}

bool ExternalSort::Later(const Run* a, const Run* b) const
{
    return comparator_->Compare({static_cast<LONG>(a->current.size()), a->current.data()},
                                {static_cast<LONG>(b->current.size()), b->current.data()}) > 0;
}

// Merges runs in groups of the merge width into longer runs until one merge
// can read them all.
HRESULT ExternalSort::MergeDown()
{
    const auto later = [this](const Run* a, const Run* b) { return Later(a, b); };
    // With a width of 4, ten runs become three (4, 4 and 2), and the loop stops because three fit
    // into one merge. Each pass rewrites the records once.
    while (runs_.size() > width_) {
        std::vector<std::unique_ptr<Run>> merged;
        for (std::size_t first = 0; first < runs_.size(); first += width_) {
            auto out = std::make_unique<Run>();
            RETURN_IF_FAILED(OpenRunFile(out->file));
            std::vector<Run*> heap;
            for (std::size_t i = first; i < std::min(first + width_, runs_.size()); ++i) {
                const HRESULT advanced = runs_[i]->Advance();
                RETURN_IF_FAILED(advanced);
                if (advanced == S_OK)
                    heap.push_back(runs_[i].get());
            }
            std::make_heap(heap.begin(), heap.end(), later);
            while (!heap.empty()) {
                // The smallest run is taken out of the heap order before it advances, since
                // changing its record in place would break the heap. It waits in the last slot,
                // from where push_heap puts it back or pop_back drops it at its end.
                std::pop_heap(heap.begin(), heap.end(), later);
                Run* top = heap.back();
                RETURN_HR_IF(E_FAIL, !out->Write(top->current.data(), top->current.size()));
                const HRESULT advanced = top->Advance();
                RETURN_IF_FAILED(advanced);
                if (advanced == S_OK)
                    std::push_heap(heap.begin(), heap.end(), later);
                else
                    heap.pop_back();
            }
            RETURN_HR_IF(E_FAIL, !out->Rewind());
            merged.push_back(std::move(out));
        }
        // The old runs are destroyed here, which closes their files and frees their disk space.
        // Until then a pass needs room for both generations.
        runs_ = std::move(merged);
    }
    return S_OK;
}

// Hands out the records in order, then S_FALSE. The pointer leads into the sorter's own buffers:
// after a spill it holds only until the next call, so a caller that keeps a record must copy it.
HRESULT ExternalSort::Next(LONG* length, const BYTE** record)
{
    RETURN_HR_IF(E_POINTER, !length || !record);
    *length = 0;
    *record = nullptr;
    RETURN_HR_IF(E_UNEXPECTED, !sorted_);
    if (runs_.empty()) {
        if (nextMemory_ >= records_.size())
            return S_FALSE;
        const auto& [start, size] = records_[nextMemory_++];
        *length = static_cast<LONG>(size);
        *record = bytes_.data() + start;
        return S_OK;
    }
    const auto later = [this](const Run* a, const Run* b) { return Later(a, b); };
    return kavo::Boundary([&]() -> HRESULT {
        // The run handed out last moves on to its next record first.
        if (current_) {
            // The run could not advance in the previous call, because that would have overwritten
            // the record just handed out. Clearing current_ keeps a finished run from being read
            // again, so calls after the end go on returning S_FALSE.
            Run* const moved = std::exchange(current_, nullptr);
            const HRESULT advanced = moved->Advance();
            RETURN_IF_FAILED(advanced);
            if (advanced == S_OK) {
                heap_.push_back(moved);
                std::push_heap(heap_.begin(), heap_.end(), later);
            }
        }
        if (heap_.empty())
            return S_FALSE;
        // The run stays out of the heap while its record is with the caller; the heap holds only
        // runs whose record is still to come.
        std::pop_heap(heap_.begin(), heap_.end(), later);
        current_ = heap_.back();
        heap_.pop_back();
        *length = static_cast<LONG>(current_->current.size());
        *record = current_->current.data();
        return S_OK;
    });
}
