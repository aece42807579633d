// The text form of a multivalue: members separated by ";", "#" for an
// empty member, quoting where a member's text needs it.
//
// Reading (the quoted reading; a text whose first "\;" is not preceded by a
// backslash takes the separator reading of the tokenizer instead): the text
// is trimmed of blanks and of one pair of enclosing parentheses; nothing, or
// "#", is the empty list. The items are split at every ";" outside quotes
// (a backslash takes the next character as it is) and each is trimmed:
//   "#"              an empty member
//   """<escaped>"    the long form: the text between, each backslash taking
//                    the next character as it is
//   anything else    one pair of enclosing quotes removed; inside double
//                    quotes a backslash before a quote is dropped; a text
//                    that ends with two backslashes loses the last one.
//
// Writing: each member in the first of these forms that reads back to its
// text at its place in the list: the text itself, with quotes where it
// holds a blank, ";" or a quote (a text that ends with exactly one
// backslash gets one more); the same with one more backslash after any
// trailing run of backslashes; the text in single quotes; in double quotes
// with a backslash before every quote; the long form, which reads back
// every text. A list whose text would read as enclosed in parentheses
// quotes its first member, and a list of one empty member is written "''".
#pragma once

#include "com/BstrBuilder.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kavo::multivalue {

// One item read from a text: a member text, or "#" (an empty member).
struct Item {
    std::wstring text;
    bool empty = false;
};

// Whether the text takes the separator reading: it has at least two
// characters and holds "\;", and the character before the first "\;" is
// not a backslash (or there is none).
bool TakesSeparatorReading(std::wstring_view text) noexcept;

// The items of a text of the quoted reading, one at a time; none for the
// empty list. The reader keeps a view of the text: the text must outlive it.
class QuotedItems {
public:
    explicit QuotedItems(std::wstring_view text) noexcept;

    // The next item; false when none is left.
    bool Next(Item& item);
    // How many items the text holds, counted from its start.
    std::size_t Count() const noexcept;

private:
    // The next item as it stands in the text.
    bool NextRaw(std::size_t& position, std::wstring_view& raw) const noexcept;

    std::wstring_view text_;
    std::size_t position_ = 0;
};

// Builds the text of a list member by member.
class ItemWriter {
public:
    // count: how many members the list holds.
    explicit ItemWriter(std::size_t count) noexcept : count_(count) {}

    // Appends the next member; nullopt or an empty text is an empty member.
    void Add(std::optional<std::wstring_view> member);
    // The text of the members added.
    std::wstring Take();
    // The same, handed out as the BSTR it was built in (E_OUTOFMEMORY).
    HRESULT Take(BSTR* text);

private:
    // The text's last touches once every member is in.
    void Finish();

    std::size_t count_;
    std::size_t added_ = 0;
    BstrBuilder text_;
    // The first member's text and the length of its item, kept while that
    // item opens with "(" (it is written again when the last one closes
    // with ")").
    std::wstring first_;
    std::size_t firstLength_ = 0;
    bool firstOpens_ = false;
};

} // namespace kavo::multivalue
