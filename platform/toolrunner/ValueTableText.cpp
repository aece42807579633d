/*
 * Turns rows of cell texts into one delimited string and back. A writer needs StartRecord before
 * the cells of each record, and Take at the end hands out the string and readies the writer for
 * another table. A reader moves one position through its text, and each call to Next yields one
 * record that has cells, until the text ends or a quote is out of place. Quoting and unquoting
 * follow the same backslash rule, so AppendQuoted and ReadQuoted must change together.
 */
#include "ValueTableText.h"

namespace platform::toolrunner {
namespace {

constexpr wchar_t kSingle = L'\'';
constexpr wchar_t kDouble = L'"';
constexpr wchar_t kEscape = L'\\';
constexpr wchar_t kRecordSeparator = L';';
constexpr std::wstring_view kEmptyCell = L"#";

bool IsBlank(wchar_t c) noexcept { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
bool IsQuote(wchar_t c) noexcept { return c == kSingle || c == kDouble; }
bool EndsCell(wchar_t c) noexcept { return IsBlank(c) || c == kRecordSeparator; }

bool NeedsQuotes(std::wstring_view text) noexcept
{
    // The text must not be empty, which AppendCell sees to before it asks. A leading "#" is quoted
    // because a bare "#" reads back as an empty cell.
    if (text.front() == L'#')
        return true;
    for (const wchar_t c : text)
        if (EndsCell(c) || IsQuote(c))
            return true;
    return false;
}

// The text in quotes: a run of backslashes before the quote or the end is
// doubled, the quote itself escaped; other backslashes stand as they are.
void AppendQuoted(BstrBuilder& out, std::wstring_view text)
{
    const bool hasSingle = text.find(kSingle) != std::wstring_view::npos;
    const bool hasDouble = text.find(kDouble) != std::wstring_view::npos;
    // Double quotes are chosen only when they save escaping, as for it's here. A text with both
    // kinds goes in single quotes, with its single quotes escaped.
    const wchar_t quote = hasSingle && !hasDouble ? kDouble : kSingle;
    out += quote;
    std::size_t run = 0;
    for (const wchar_t c : text) {
        if (c == kEscape) {
            ++run;
            continue;
        }
        // One backslash before the quote character is written as three: two for itself and one to
        // escape the quote. Before another character the run is written unchanged.
        out.append(c == quote ? run * 2 + 1 : run, kEscape);
        run = 0;
        out += c;
    }
    // Without the doubling, a text that ends in a backslash would escape its own closing quote.
    out.append(run * 2, kEscape);
    out += quote;
}

void AppendCell(BstrBuilder& out, std::wstring_view text)
{
    if (text.empty())
        out += kEmptyCell;
    else if (NeedsQuotes(text))
        AppendQuoted(out, text);
    else
        out += text;
}

// Reads the quoted cell that starts at text[position]; position ends after
// the closing quote. False when the quote is left open.
bool ReadQuoted(std::wstring_view text, std::size_t& position, std::wstring& cell)
{
    const wchar_t quote = text[position++];
    while (position < text.size()) {
        const wchar_t c = text[position];
        if (c == kEscape) {
            std::size_t run = 0;
            while (position < text.size() && text[position] == kEscape) {
                ++run;
                ++position;
            }
            // An even run before the quote closes the cell and an odd one makes the quote part of
            // it; half the run, rounded down, is kept, so three backslashes and a quote give one
            // backslash and the quote. A run before anything else stands as it is.
            if (position < text.size() && text[position] == quote) {
                cell.append(run / 2, kEscape);
                if (run % 2 == 0) {
                    ++position;
                    return true;
                }
                cell += quote;
                ++position;
            } else {
                cell.append(run, kEscape);
            }
            continue;
        }
        ++position;
        if (c == quote)
            return true;
        cell += c;
    }
    return false;
}

} // namespace

void CellTextWriter::StartRecord()
{
    if (records_++ > 0)
        text_ += kRecordSeparator;
    cells_ = 0;
}

void CellTextWriter::AddCell(std::wstring_view text)
{
    if (cells_++ > 0)
        text_ += L' ';
    onlyEmpty_ = onlyEmpty_ && text.empty();
    AppendCell(text_, text);
}

HRESULT CellTextWriter::Take(BSTR* text)
{
    // The cell count covers the last record only, so the record count must be 1 as well for it to
    // speak for the whole table.
    if (records_ == 1 && cells_ == 1 && onlyEmpty_)
        text_.assign(L"''");
    records_ = 0;
    cells_ = 0;
    onlyEmpty_ = true;
    return text_.Detach(text);
}

CellTextReader::CellTextReader(std::wstring_view text) : text_(text)
{
    const std::size_t first = text.find_first_not_of(L" \t\r\n");
    const std::size_t last = text.find_last_not_of(L" \t\r\n");
    // Starting at the end makes the first Next return false. A quoted '#' does not match here and
    // is read as a cell.
    position_ = first == std::wstring_view::npos || text.substr(first, last - first + 1) == kEmptyCell
                    ? text.size()
                    : first;
}

bool CellTextReader::Next(CellTexts& record)
{
    record.clear();
    while (position_ < text_.size() && !unreadable_) {
        const wchar_t c = text_[position_];
        if (IsBlank(c)) {
            ++position_;
            continue;
        }
        if (c == kRecordSeparator) {
            ++position_;
            if (!record.empty())
                return true;
            continue;
        }
        // The cell is added before its text is read, so "#" and '' count as cells and keep their
        // record from being passed over.
        std::wstring& cell = record.emplace_back();
        if (IsQuote(c)) {
            unreadable_ = !ReadQuoted(text_, position_, cell) ||
                          (position_ < text_.size() && !EndsCell(text_[position_]));
            continue;
        }
        const std::size_t start = position_;
        // A quote inside an unquoted cell does not end it: a'b is read as those three characters.
        while (position_ < text_.size() && !EndsCell(text_[position_]))
            ++position_;
        const std::wstring_view raw = text_.substr(start, position_ - start);
        if (raw != kEmptyCell)
            cell = raw;
    }
    // A record broken off by a bad quote is dropped whole, but records returned earlier stay with
    // the caller, who must ask Unreadable() after the last one.
    if (unreadable_)
        record.clear();
    return !record.empty();
}

} // namespace platform::toolrunner
