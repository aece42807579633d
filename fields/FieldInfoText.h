// The pieces of the field info's text form: a name as one word of an entry,
// and the split of a text into its entries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavo {

// The name trimmed of white space at both ends, quoted when it needs
// quoting: in single quotes, in double quotes when it holds a single quote
// but no double quote, and in single quotes with each single quote doubled
// when it holds both. An empty name is written as ''.
void AppendFieldInfoWord(std::wstring& out, std::wstring_view name);

// Hands out the entries of a text one by one: runs of ";" are skipped, an
// entry runs to the next ";" that stands outside a quoted word (a word that
// begins with a double quote, a single quote or an opening parenthesis runs
// to its closing character; two single quotes inside single quotes stand
// for one) and is trimmed. An entry that is empty ends the text.
class FieldInfoEntries {
public:
    explicit FieldInfoEntries(std::wstring_view text) noexcept : text_(text) {}

    // The next entry; empty at the end. Trimming may throw std::bad_alloc.
    std::wstring_view Next();

private:
    // The position after the quoted word that opens at start.
    std::size_t SkipQuotedWord(std::size_t start) const noexcept;

    std::wstring_view text_;
    std::size_t cursor_ = 0;
};

} // namespace kavo
