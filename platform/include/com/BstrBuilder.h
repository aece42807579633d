// A text built in place in the block of the BSTR that hands it out.
#pragma once

#include "com/bstr.h"

#include <cstddef>
#include <string_view>

// Builds a text straight in a BSTR's block, so that a long text made piece
// by piece is not copied once more to be handed out. Appending throws
// std::bad_alloc when memory runs out (or a BSTR allocation is refused for
// tests); the block grows in place where the allocator can.
class BstrBuilder {
public:
    BstrBuilder() noexcept = default;
    BstrBuilder(const BstrBuilder&) = delete;
    BstrBuilder& operator=(const BstrBuilder&) = delete;
    ~BstrBuilder();

    // Room for at least capacity characters.
    void reserve(std::size_t capacity);
    BstrBuilder& operator+=(OLECHAR c);
    BstrBuilder& operator+=(std::wstring_view text);
    void append(std::size_t count, OLECHAR c);
    // The count characters from position on become text.
    void replace(std::size_t position, std::size_t count, std::wstring_view text);
    void assign(std::wstring_view text);

    std::wstring_view view() const noexcept { return {text_ ? text_ : L"", size_}; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    OLECHAR back() const noexcept { return text_[size_ - 1]; }

    // The text as a BSTR that stays the builder's, for an in-argument: valid
    // until the builder changes. Throws std::bad_alloc as appending does.
    BSTR Borrow();

    // Hands the text out as a BSTR of its length and starts over empty:
    // E_POINTER for a null out, E_OUTOFMEMORY when the text is too long for
    // a BSTR or no empty one can be had.
    HRESULT Detach(BSTR* out) noexcept;

private:
    // Makes room for needed characters.
    void Grow(std::size_t needed);

    OLECHAR* text_ = nullptr; // the characters of the block, after its prefix
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
