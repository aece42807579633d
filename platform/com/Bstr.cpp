#include "com/bstr.h"
#include "com/BstrBuilder.h"

#include "com/errors.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <malloc.h>
#include <new>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVO_BSTR_POISON_CACHED 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define KAVO_BSTR_POISON_CACHED 1
#endif
#ifdef KAVO_BSTR_POISON_CACHED
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The byte length prefix stands directly before the first character.
constexpr std::size_t kPrefix = sizeof(std::uint32_t);

// The platform is linked when a program starts (nobody loads it later), so
// this count, read on every allocation, is reached without a look-up call.
__attribute__((tls_model("initial-exec"))) thread_local int t_successesLeft = -1;

// -1 sets no limit. A setting of 2 lets two allocations of this thread through, then refuses every
// later one until the setting changes.
bool AllocationAllowed()
{
    if (t_successesLeft == 0)
        return false;
    if (t_successesLeft > 0)
        --t_successesLeft;
    return true;
}

// Freed texts kept for reuse on the thread that freed them: most texts are
// short and live briefly (a name handed out and freed by its caller), and a
// block taken from here needs no trip to the allocator. Blocks are kept by
// size class, a few a class; a freed block's class comes from the
// allocator's usable size of it, so that a block made elsewhere (a text
// builder's, grown in place) is kept only where it fits. A kept block is
// poisoned for the address sanitizer, which still reports any use of a
// freed text.
class TextCache {
public:
    // Blocks of up to kLargest bytes are kept, in classes kStep bytes apart.
    static constexpr std::size_t kStep = 16;
    static constexpr std::size_t kClasses = 16;
    static constexpr std::size_t kLargest = kStep * kClasses;
    static constexpr std::size_t kPerClass = 4;

    // The size to ask the allocator for a block of at least bytes, so that
    // it can be kept for its class when it is freed.
    static std::size_t BlockSize(std::size_t bytes) noexcept
    {
        return bytes <= kLargest ? (bytes + kStep - 1) / kStep * kStep : bytes;
    }

    // A kept block of BlockSize(bytes) bytes at least; null when none is kept.
    void* Take(std::size_t bytes) noexcept
    {
        if (bytes > kLargest || bytes == 0)
            return nullptr;
        Class& kept = classes_[(bytes + kStep - 1) / kStep - 1];
        if (kept.count == 0)
            return nullptr;
        void* block = kept.blocks[--kept.count];
        Unpoison(block);
        return block;
    }
    // Keeps the block for reuse; false when it is not kept (too small, too
    // large, its class full, or the thread ending).
    bool Keep(void* block) noexcept
    {
        if (closed_)
            return false;
        const std::size_t usable = malloc_usable_size(block);
        if (usable < kStep || usable / kStep > kClasses)
            return false;
        Class& kept = classes_[usable / kStep - 1];
        if (kept.count == kPerClass)
            return false;
        if (!opened_)
            Open();
        Poison(block, usable);
        kept.blocks[kept.count++] = block;
        return true;
    }
    // Frees every kept block; texts freed later go to the allocator.
    void Close() noexcept
    {
        closed_ = true;
        for (Class& kept : classes_)
            while (kept.count > 0) {
                void* block = kept.blocks[--kept.count];
                Unpoison(block);
                std::free(block);
            }
    }

private:
    struct Class {
        std::size_t count;
        void* blocks[kPerClass];
    };
    // Has the cache closed when the thread ends.
    void Open() noexcept;
    static void Poison([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) noexcept
    {
#ifdef KAVO_BSTR_POISON_CACHED
        ASAN_POISON_MEMORY_REGION(block, bytes);
#endif
    }
    static void Unpoison([[maybe_unused]] void* block) noexcept
    {
#ifdef KAVO_BSTR_POISON_CACHED
        ASAN_UNPOISON_MEMORY_REGION(block, malloc_usable_size(block));
#endif
    }

    Class classes_[kClasses];
    bool opened_;
    bool closed_;
};

// Plain data, so that reaching it needs no initialization check; the
// closer below frees its blocks when the thread ends.
__attribute__((tls_model("initial-exec"))) thread_local TextCache t_texts;

struct TextCacheCloser {
    ~TextCacheCloser() { t_texts.Close(); }
};
thread_local TextCacheCloser t_textsCloser;

void TextCache::Open() noexcept
{
    opened_ = true;
    (void)&t_textsCloser;
}

// Allocates prefix, byteLength bytes of text and enough zero bytes after
// them that a whole zero character ends the text even when byteLength is
// not a multiple of the character size. The text bytes are the given ones,
// or zero without them.
BSTR Allocate(const void* text, std::size_t byteLength)
{
    if (byteLength > std::numeric_limits<std::uint32_t>::max() - 2 * sizeof(OLECHAR))
        return nullptr;
    if (!AllocationAllowed())
        return nullptr;
    const std::size_t padded = (byteLength + sizeof(OLECHAR) - 1) / sizeof(OLECHAR) * sizeof(OLECHAR);
    const std::size_t bytes = kPrefix + padded + sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(t_texts.Take(bytes));
    if (!block)
        block = static_cast<unsigned char*>(std::malloc(TextCache::BlockSize(bytes)));
    if (!block)
        return nullptr;
    const auto prefix = static_cast<std::uint32_t>(byteLength);
    std::memcpy(block, &prefix, kPrefix);
    if (text)
        std::memcpy(block + kPrefix, text, byteLength);
    else
        std::memset(block + kPrefix, 0, byteLength);
    // The bytes that round the text up to whole characters, then the ending
    // zero character.
    if (padded != byteLength)
        std::memset(block + kPrefix + byteLength, 0, padded - byteLength);
    constexpr OLECHAR kEnd = 0;
    std::memcpy(block + kPrefix + padded, &kEnd, sizeof(kEnd));
    return reinterpret_cast<BSTR>(block + kPrefix);
}

unsigned char* BlockOf(BSTR text) { return reinterpret_cast<unsigned char*>(text) - kPrefix; }

} // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    const std::size_t length = std::wcslen(text);
    if (length > std::numeric_limits<UINT>::max())
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(length));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    return Allocate(text, std::size_t{length} * sizeof(OLECHAR));
}

// The length is stored unrounded: with 4-byte characters, 5 bytes give a SysStringByteLen of 5 but
// a SysStringLen of 1.
BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength)
{
    return Allocate(bytes, byteLength);
}

// Null text succeeds and leaves *target null. If the copy fails, the old text stays in place.
INT SysReAllocString(BSTR* target, const OLECHAR* text)
{
    if (!target)
        return FALSE;
    // The new copy is made before the old text is freed: text may lie in it.
    BSTR copy = nullptr;
    if (text) {
        copy = SysAllocString(text);
        if (!copy)
            return FALSE;
    }
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length)
{
    if (!target)
        return FALSE;
    // Unlike in SysReAllocString, null text gives a BSTR of length zero characters, not a null
    // one.
    BSTR copy = SysAllocStringLen(text, length);
    if (!copy)
        return FALSE;
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

void SysFreeString(BSTR text)
{
    if (text && !t_texts.Keep(BlockOf(text)))
        std::free(BlockOf(text));
}

UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t prefix = 0;
    std::memcpy(&prefix, BlockOf(text), kPrefix);
    return prefix;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

void SysAllocFailAfterForTests(int successes) { t_successesLeft = successes < 0 ? -1 : successes; }

// An empty view gives an allocated BSTR of length 0, so a null result means failure.
HRESULT CopyToBstr(std::wstring_view text, BSTR* out) noexcept
{
    CLEAR_OUT_OR_RETURN(out);
    RETURN_HR_IF(E_OUTOFMEMORY, text.size() > std::numeric_limits<UINT>::max());
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

BstrBuilder::~BstrBuilder()
{
    if (text_)
        std::free(BlockOf(text_));
}

void BstrBuilder::reserve(std::size_t capacity)
{
    if (capacity > capacity_)
        Grow(capacity);
}

// The members change only after realloc succeeds, so a thrown bad_alloc leaves the text as it was.
// capacity_ leaves out the ending zero, for which one more character is allocated.
void BstrBuilder::Grow(std::size_t needed)
{
    // The largest text a BSTR's byte length can state, with its last zero.
    constexpr std::size_t kMost = (std::numeric_limits<std::uint32_t>::max() - sizeof(OLECHAR)) / sizeof(OLECHAR);
    if (needed > kMost || !AllocationAllowed())
        throw std::bad_alloc();
    // Growing by half saves reallocations on repeated appends: a capacity of 100 asked for 101
    // becomes 150, but asked for 400 becomes 400.
    const std::size_t capacity = std::min(kMost, std::max(needed, capacity_ + capacity_ / 2));
    void* block = std::realloc(text_ ? BlockOf(text_) : nullptr, kPrefix + (capacity + 1) * sizeof(OLECHAR));
    if (!block)
        throw std::bad_alloc();
    text_ = reinterpret_cast<OLECHAR*>(static_cast<unsigned char*>(block) + kPrefix);
    capacity_ = capacity;
}

BstrBuilder& BstrBuilder::operator+=(OLECHAR c)
{
    if (size_ == capacity_)
        Grow(size_ + 1);
    text_[size_++] = c;
    return *this;
}

BstrBuilder& BstrBuilder::operator+=(std::wstring_view text)
{
    if (text.empty())
        return *this;
    if (text.size() > capacity_ - size_)
        Grow(size_ + text.size());
    std::wmemcpy(text_ + size_, text.data(), text.size());
    size_ += text.size();
    return *this;
}

void BstrBuilder::append(std::size_t count, OLECHAR c)
{
    if (count == 0)
        return;
    if (count > capacity_ - size_)
        Grow(size_ + count);
    std::wmemset(text_ + size_, c, count);
    size_ += count;
}

// A position past the end is clamped and appends. Replacing 3 characters at 2 in abcdef with XY
// gives size 5 and tail 1: f moves from index 5 to 4 and XY lands at 2, giving abXYf.
void BstrBuilder::replace(std::size_t position, std::size_t count, std::wstring_view text)
{
    position = std::min(position, size_);
    count = std::min(count, size_ - position);
    if (count == 0 && text.empty())
        return;
    const std::size_t size = size_ - count + text.size();
    if (size > capacity_)
        Grow(size);
    const std::size_t tail = size_ - position - count;
    // The tail moves first, since a longer new text would overwrite it; source and destination can
    // overlap.
    std::wmemmove(text_ + position + text.size(), text_ + position + count, tail);
    if (!text.empty())
        std::wmemcpy(text_ + position, text.data(), text.size());
    size_ = size;
}

void BstrBuilder::assign(std::wstring_view text)
{
    size_ = 0;
    *this += text;
}

// The builder keeps ownership: the caller must not free the result, and later growth can move it.
BSTR BstrBuilder::Borrow()
{
    if (!text_)
        Grow(0);
    const auto prefix = static_cast<std::uint32_t>(size_ * sizeof(OLECHAR));
    std::memcpy(BlockOf(text_), &prefix, kPrefix);
    text_[size_] = L'\0';
    return text_;
}

HRESULT BstrBuilder::Detach(BSTR* out) noexcept
{
    CLEAR_OUT_OR_RETURN(out);
    if (!text_)
        return CopyToBstr(L"", out);
    // A block much larger than its text gives the rest back.
    if (capacity_ - size_ > size_ / 8 + 16) {
        // With 80 characters the limit is 26, so a capacity of 106 is kept and 107 is cut. If
        // realloc fails, the old block is still valid and goes out at its full size.
        if (void* block = std::realloc(BlockOf(text_), kPrefix + (size_ + 1) * sizeof(OLECHAR))) {
            text_ = reinterpret_cast<OLECHAR*>(static_cast<unsigned char*>(block) + kPrefix);
            capacity_ = size_;
        }
    }
    const auto prefix = static_cast<std::uint32_t>(size_ * sizeof(OLECHAR));
    std::memcpy(BlockOf(text_), &prefix, kPrefix);
    text_[size_] = L'\0';
    *out = std::exchange(text_, nullptr);
    size_ = 0;
    capacity_ = 0;
    return S_OK;
}
