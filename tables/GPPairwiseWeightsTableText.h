// What the pairwise weights table holds besides its results, and its text
// form: "Variables A B 3; A C 5; B C 0.5; Weights A 1; B 1; C 1;", the
// comparisons (first name, second name, how strongly the first is
// preferred) after "Variables", the variables with their given weights
// after "Weights".
//
// Numbers are written and read in one invariant form (a period, no
// grouping), whatever the locales of the runtime or the user, so that a
// text written on one machine reads the same on another.
#pragma once

#include "com/types.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavo {

// The outcome of the last reading of a text: the kind of source read, or
// why none could be.
enum PairwiseStatus : LONG {
    kPairwiseTextForm = 0,
    kPairwiseTextFile = 1,
    kPairwiseGeodatabaseTable = 2,
    kPairwiseDbaseTable = 3,
    kPairwiseCsvTable = 4,
    kPairwiseTableUnreadable = -1,
    kPairwiseNoSource = -2,
    kPairwiseNotANumber = -3,
    kPairwiseSameVariable = -4,
    kPairwiseBadTableLayout = -5,
    kPairwiseUnknownSource = -6,
};

struct PairwiseVariable {
    std::wstring name;
    double value = 1;
    double weight = 1;
};

struct PairwiseComparison {
    std::wstring first;
    std::wstring second;
    double value = 1;
};

// The variables in their order (names unique) and the comparisons in the
// order given.
struct PairwiseContent {
    std::vector<PairwiseVariable> variables;
    std::vector<PairwiseComparison> comparisons;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    // The index of the variable of that exact name, or npos.
    std::size_t Find(std::wstring_view name) const noexcept;
    // The comparisons as held; when none are, one of 1 for every pair of
    // variables (i, j), i < j, in row order.
    std::vector<PairwiseComparison> ComparisonsOrEqual() const;
    void Clear() noexcept;
};

// A list of variables being built, its names found by hash so that a long
// list is read in time linear in its length.
class VariableBuilder {
public:
    std::size_t Find(const std::wstring& name) const;
    // Appends a variable unless one of that name is held; the index of the
    // variable of that name.
    std::size_t AddIfNew(const std::wstring& name, double value, double weight);
    std::vector<PairwiseVariable>& Variables() noexcept { return variables_; }
    std::vector<PairwiseVariable> Take() noexcept { return std::move(variables_); }

private:
    std::vector<PairwiseVariable> variables_;
    std::unordered_map<std::wstring, std::size_t> index_;
};

// Whether the whole text is a 32-bit integer or a double, beginning with
// no blank.
bool IsNumericText(std::wstring_view text);
// The longest number at the start of the text, blanks before it passed
// over; false when there is none or it lies outside the doubles.
bool TextToNumber(std::wstring_view text, double& value);
// A number as "a/b" (each part numeric text, the ratio finite) or numeric
// text; false for anything else.
bool ReadRatio(std::wstring_view text, double& value);
// The number in fixed notation with that many digits after the point.
std::wstring FixedText(double value, int digits);

// The text form of the content, for two or more variables (the comparisons
// as ComparisonsOrEqual gives them).
std::wstring PrintPairwiseText(const PairwiseContent& content);

// Reads the text form into content. E_FAIL, nothing changed, for an empty
// text. A text without "Variables", a comparison that is not three words,
// or a number that cannot be read empties content and sets status to -3; a
// comparison of a variable with itself does the same with -4. Otherwise
// S_OK with the status untouched: the comparisons read, the variables of
// the weights (or, without any, those the comparisons name).
HRESULT ParsePairwiseText(std::wstring_view text, PairwiseContent& content, LONG& status);

} // namespace kavo
