// The foundation library's wide string: the text members of the library's
// classes, with comparison with and without case, conversion to a new BSTR
// and the stream form (a 32-bit count of UTF-16 code units, then the units
// as UTF-16LE).
#pragma once

#include "com/casefold.h"
#include "com/bstr.h"
#include "com/stream.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

class String {
public:
    String() = default;
    // A null pointer gives the empty text. Copying throws std::bad_alloc
    // when memory runs out.
    String(const OLECHAR* text) : s_(text ? text : L"") {}
    String(const OLECHAR* text, std::size_t length) : s_(text ? std::wstring(text, length) : std::wstring()) {}
    String(std::wstring_view text) : s_(text) {}
    String(std::wstring text) noexcept : s_(std::move(text)) {}
    // A BSTR by its length prefix (embedded zeros kept); null is empty.
    static String FromBSTR(BSTR text);

    String& operator=(const OLECHAR* text)
    {
        s_ = text ? text : L"";
        return *this;
    }
    String& operator=(std::wstring_view text)
    {
        s_ = text;
        return *this;
    }

    // Access. c_str() is never null.
    const OLECHAR* c_str() const noexcept { return s_.c_str(); }
    operator const OLECHAR*() const noexcept { return s_.c_str(); }
    std::wstring_view view() const noexcept { return s_; }
    const std::wstring& str() const noexcept { return s_; }
    std::wstring& str() noexcept { return s_; }
    std::size_t length() const noexcept { return s_.size(); }
    bool empty() const noexcept { return s_.empty(); }
    bool IsEmpty() const noexcept { return s_.empty(); }
    OLECHAR operator[](std::size_t i) const { return s_[i]; }
    void Empty() noexcept { s_.clear(); }

    String& operator+=(std::wstring_view text)
    {
        s_ += text;
        return *this;
    }
    String& operator+=(OLECHAR c)
    {
        s_ += c;
        return *this;
    }
    friend String operator+(String a, std::wstring_view b)
    {
        a += b;
        return a;
    }

    // Ordinal comparison of the code points: <0, 0 or >0.
    int Compare(std::wstring_view other) const noexcept;
    // Comparison under Unicode simple case folding, independent of the
    // locale: "Straße" and "STRASSE" differ, "ÄBC" and "äbc" are equal.
    int CompareNoCase(std::wstring_view other) const noexcept { return kavo::CompareNoCase(s_, other); }
    bool EqualsNoCase(std::wstring_view other) const noexcept { return kavo::CompareNoCase(s_, other) == 0; }

    friend bool operator==(const String& a, const String& b) noexcept { return a.s_ == b.s_; }
    friend bool operator==(const String& a, std::wstring_view b) noexcept { return a.s_ == b; }
    friend bool operator==(const String& a, const OLECHAR* b) noexcept
    {
        return a.s_ == std::wstring_view(b ? b : L"");
    }
    friend auto operator<=>(const String& a, const String& b) noexcept { return a.s_ <=> b.s_; }

    // Position of the first occurrence at or after start, or npos.
    static constexpr std::size_t npos = std::wstring::npos;
    std::size_t Find(std::wstring_view what, std::size_t start = 0) const noexcept;
    std::size_t FindNoCase(std::wstring_view what, std::size_t start = 0) const noexcept;
    // The first occurrence (exact case) that stands as a word of its own: the
    // characters around it, where there are any, are neither letters, digits
    // nor "_". npos when there is none or the word is empty.
    std::size_t FindWholeWord(std::wstring_view word, std::size_t start = 0) const noexcept;

    // Case mapping of the whole text (Unicode simple mappings).
    void MakeUpper();
    void MakeLower();
    // Removes leading or trailing white space.
    void TrimLeft();
    void TrimRight();

    // Replaces the text by a wide printf-style format (%ls for wide texts).
    // On a format error the text is left empty and false is answered.
    bool Format(const OLECHAR* format, ...);

    // A new BSTR with the text; null when memory runs out.
    BSTR AllocSysString() const noexcept;
    // Hands a new BSTR to an out-argument: E_POINTER, E_OUTOFMEMORY.
    HRESULT CopyTo(BSTR* out) const noexcept;

    // The stream form. Read refuses (E_FAIL) a count larger than what is left
    // in the stream and fails on a short read; the text is left untouched
    // on failure. Write fails with E_FAIL when the stream does not take all.
    HRESULT Write(IStream* stream) const;
    HRESULT Read(IStream* stream);

private:
    std::wstring s_;
};
