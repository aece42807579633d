// The text form of a value table's cells (see toolrunner/GPValueTableBase.h):
// records joined by ";", cells by blanks, "#" an empty cell, quotes around a
// cell that holds a blank, ";", a quote or a leading "#". Both directions go
// record by record, so that a text costs no more than the record at hand
// beside the table it reads into or prints from.
#pragma once

#include "com/BstrBuilder.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::toolrunner {

// A record's cell texts; an empty text is an empty cell.
using CellTexts = std::vector<std::wstring>;

// Builds the text record by record.
class CellTextWriter {
public:
    // Starts the next record.
    void StartRecord();
    // Appends a cell to the record started last.
    void AddCell(std::wstring_view text);
    // Room for a text of this many cells (each takes at least a character
    // and the separator after it).
    void Reserve(std::size_t cells) { text_.reserve(2 * cells); }
    // The text, handed out as the BSTR it was built in (E_OUTOFMEMORY); the
    // writer starts over. A table of one record with one empty cell is
    // written "''", which does not read as the empty table.
    HRESULT Take(BSTR* text);

private:

    BstrBuilder text_;
    std::size_t records_ = 0;
    std::size_t cells_ = 0;
    bool onlyEmpty_ = true;
};

// Reads the records of a text one by one. Empty records (";;") are passed
// over; nothing or "#" is the empty table.
class CellTextReader {
public:
    // The reader keeps a view of the text: the text must outlive it.
    explicit CellTextReader(std::wstring_view text);

    // The next record: true with its cells; false at the end of the text, or
    // where the text cannot be read (a quote left open, a closing quote
    // followed by anything but a blank or ";"), which Unreadable() tells.
    bool Next(CellTexts& record);
    bool Unreadable() const noexcept { return unreadable_; }

private:
    std::wstring_view text_;
    std::size_t position_ = 0;
    bool unreadable_ = false;
};

} // namespace platform::toolrunner
