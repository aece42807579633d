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
    if (text.front() == L'#')
        return true;
    for (const wchar_t c : text)
        if (EndsCell(c) || IsQuote(c))
            return true;
    return false;
}

// The text in quotes: a run of backslashes before the quote or the end is
// doubled, the quote itself escaped; other backslashes stand as they are.
void AppendQuoted(std::wstring& out, std::wstring_view text)
{
    const bool hasSingle = text.find(kSingle) != std::wstring_view::npos;
    const bool hasDouble = text.find(kDouble) != std::wstring_view::npos;
    const wchar_t quote = hasSingle && !hasDouble ? kDouble : kSingle;
    out += quote;
    std::size_t run = 0;
    for (const wchar_t c : text) {
        if (c == kEscape) {
            ++run;
            continue;
        }
        out.append(c == quote ? run * 2 + 1 : run, kEscape);
        run = 0;
        out += c;
    }
    out.append(run * 2, kEscape);
    out += quote;
}

void AppendCell(std::wstring& out, std::wstring_view text)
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

std::wstring WriteCellTexts(const std::vector<CellTexts>& records)
{
    if (records.size() == 1 && records.front().size() == 1 && records.front().front().empty())
        return L"''";
    std::wstring text;
    for (const CellTexts& record : records) {
        if (&record != &records.front())
            text += kRecordSeparator;
        for (const std::wstring& cell : record) {
            if (&cell != &record.front())
                text += L' ';
            AppendCell(text, cell);
        }
    }
    return text;
}

bool ReadCellTexts(std::wstring_view text, std::vector<CellTexts>& records)
{
    records.clear();
    const std::size_t first = text.find_first_not_of(L" \t\r\n");
    const std::size_t last = text.find_last_not_of(L" \t\r\n");
    if (first == std::wstring_view::npos || text.substr(first, last - first + 1) == kEmptyCell)
        return true;
    CellTexts record;
    std::size_t position = first;
    const auto endRecord = [&] {
        if (!record.empty())
            records.push_back(std::move(record));
        record.clear();
    };
    while (position < text.size()) {
        const wchar_t c = text[position];
        if (IsBlank(c)) {
            ++position;
            continue;
        }
        if (c == kRecordSeparator) {
            endRecord();
            ++position;
            continue;
        }
        std::wstring cell;
        if (IsQuote(c)) {
            if (!ReadQuoted(text, position, cell) || (position < text.size() && !EndsCell(text[position])))
                return false;
        } else {
            const std::size_t start = position;
            while (position < text.size() && !EndsCell(text[position]))
                ++position;
            const std::wstring_view raw = text.substr(start, position - start);
            if (raw != kEmptyCell)
                cell = raw;
        }
        record.push_back(std::move(cell));
    }
    endRecord();
    return true;
}

} // namespace platform::toolrunner
