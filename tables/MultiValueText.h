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

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The items of a text of the quoted reading; none for the empty list.
std::vector<Item> ReadQuotedItems(std::wstring_view text);

// The text of a list of members; nullopt or an empty text is an empty
// member.
std::wstring WriteItems(std::span<const std::optional<std::wstring>> members);

} // namespace kavo::multivalue
