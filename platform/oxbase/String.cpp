/*
 * Holds the text operations of String, all working on the one wide string s_: ordinal comparison,
 * searching, case mapping, trimming, printf-style formatting, and transfer to and from BSTRs and
 * streams. Searches give an index or npos, while the changing methods edit s_ in place. Character
 * classes and case come from ICU, which takes 32-bit code points, so the helpers widen each
 * wchar_t through an unsigned type and check its range before asking.
 */
#include "oxbase/String.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdarg>
#include <cwchar>
#include <vector>

namespace {

// A wchar_t above 0x10FFFF, or a negative one that turns large in the unsigned cast, is no code
// point and counts as not blank.
bool IsBlank(wchar_t c) noexcept
{
    const auto cp = static_cast<std::uint32_t>(c);
    return cp <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(cp));
}

// Maps one character to one character, so the length never changes and mappings that would need
// two letters are not made: ß stays ß in MakeUpper. Values beyond 0x10FFFF are left as they are.
template <class Map>
void MapEach(std::wstring& s, Map map)
{
    for (wchar_t& c : s) {
        const auto cp = static_cast<std::uint32_t>(c);
        if (cp <= 0x10FFFF)
            c = static_cast<wchar_t>(map(static_cast<UChar32>(cp)));
    }
}

bool IsWordCharacter(wchar_t c) noexcept
{
    const auto cp = static_cast<std::uint32_t>(c);
    return c == L'_' || (cp <= 0x10FFFF && u_isalnum(static_cast<UChar32>(cp)));
}

} // namespace

String String::FromBSTR(BSTR text)
{
    return String(BstrView(text));
}

// Orders by unsigned character value, so the result does not depend on whether wchar_t is signed.
// When one text is a prefix of the other, the shorter comes first: "ab" against "abc" gives -1.
int String::Compare(std::wstring_view other) const noexcept
{
    const std::size_t n = std::min(s_.size(), other.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto a = static_cast<std::uint32_t>(s_[i]);
        const auto b = static_cast<std::uint32_t>(other[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return s_.size() == other.size() ? 0 : (s_.size() < other.size() ? -1 : 1);
}

std::size_t String::Find(std::wstring_view what, std::size_t start) const noexcept
{
    return start > s_.size() ? npos : s_.find(what, start);
}

std::size_t String::FindNoCase(std::wstring_view what, std::size_t start) const noexcept
{
    // The order of the two tests matters: the subtraction cannot wrap once start is known to be
    // within the text. An empty search text passes and is found at start, even at the very end.
    if (start > s_.size() || what.size() > s_.size() - start)
        return npos;
    for (std::size_t i = start; i + what.size() <= s_.size(); ++i) {
        std::size_t k = 0;
        while (k < what.size() && kavo::FoldCase(s_[i + k]) == kavo::FoldCase(what[k]))
            ++k;
        if (k == what.size())
            return i;
    }
    return npos;
}

std::size_t String::FindWholeWord(std::wstring_view word, std::size_t start) const noexcept
{
    if (word.empty())
        return npos;
    // Each rejected hit moves on by one character, so overlapping hits are tried too. For "cat" in
    // "concat cat" the hit at 3 is refused because "n" stands before it, and the hit at 7 is
    // returned.
    for (std::size_t at = Find(word, start); at != npos; at = Find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !IsWordCharacter(s_[at - 1])) && (end == s_.size() || !IsWordCharacter(s_[end])))
            return at;
    }
    return npos;
}

void String::MakeUpper()
{
    MapEach(s_, [](UChar32 c) { return u_toupper(c); });
}

void String::MakeLower()
{
    MapEach(s_, [](UChar32 c) { return u_tolower(c); });
}

void String::TrimLeft()
{
    std::size_t i = 0;
    while (i < s_.size() && IsBlank(s_[i]))
        ++i;
    s_.erase(0, i);
}

void String::TrimRight()
{
    std::size_t n = s_.size();
    while (n > 0 && IsBlank(s_[n - 1]))
        --n;
    s_.resize(n);
}

bool String::Format(const OLECHAR* format, ...)
{
    // The old text is gone before the arguments are read, so no argument may point into this
    // string's own text. Each failing path leaves the string empty.
    s_.clear();
    if (!format)
        return false;
    // vswprintf cannot tell a short buffer from a bad format: grow up to a
    // limit, then give up.
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // vswprintf uses up the argument list, so each attempt has to start a new one.
        va_list args;
        va_start(args, format);
        const int n = std::vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (n >= 0) {
            s_.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        // The buffer grows from 256 by factors of four, 1024, 4096 and so on, and the last attempt
        // is made with 2^24 characters.
        if (buffer.size() >= (1u << 24))
            return false;
        buffer.resize(buffer.size() * 4);
    }
}

// Passes the length, so embedded null characters survive. The caller owns the result and frees it
// with SysFreeString; null means out of memory, since an empty text still gives a real,
// zero-length BSTR.
BSTR String::AllocSysString() const noexcept
{
    return SysAllocStringLen(s_.data(), static_cast<UINT>(s_.size()));
}

HRESULT String::CopyTo(BSTR* out) const noexcept
{
    RETURN_IF_NULL_OUT(out);
    *out = AllocSysString();
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT String::Write(IStream* stream) const
{
    return OxStreamWriteText(stream, s_);
}

HRESULT String::Read(IStream* stream)
{
    return OxStreamReadText(stream, s_);
}
