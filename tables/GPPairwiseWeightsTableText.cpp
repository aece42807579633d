/*
 * Converts pairwise comparisons and variable weights to and from a one-line text form: the word
 * "Variables", items of two names and a number, the word "Weights", then items of a name and a
 * number, with semicolons between items. Parsing cuts the text at the two words, cleans each part,
 * splits it into items and words, and reads the numbers through the strict ratio reader or the
 * lenient number reader. The result is built aside and replaces the caller's content only when the
 * whole text was accepted. Printing writes the same layout back.
 */
#include "tables/GPPairwiseWeightsTableText.h"

#include "com/errors.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cwctype>
#include <locale>
#include <sstream>

namespace kavo {
namespace {

constexpr std::wstring_view kVariablesWord = L"Variables";
constexpr std::wstring_view kWeightsWord = L"Weights";

// The items between separators, empty items dropped.
std::vector<std::wstring_view> SplitDroppingEmpty(std::wstring_view text, wchar_t separator)
{
    // The items are views into the caller's text, which must outlive them. "a;;b;" gives "a" and
    // "b".
    std::vector<std::wstring_view> items;
    while (!text.empty()) {
        const auto at = text.find(separator);
        const std::wstring_view item = text.substr(0, at);
        if (!item.empty())
            items.push_back(item);
        if (at == std::wstring_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return items;
}

std::wstring_view TrimSpaces(std::wstring_view text)
{
    const auto first = text.find_first_not_of(L' ');
    if (first == std::wstring_view::npos)
        return {};
    // The last non-blank exists because a first one was found. For "  ab " the positions are 2 and
    // 3, so two characters are kept.
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// A part of the text form with its line breaks removed and its "#" read as
// blanks.
std::wstring CleanPart(std::wstring_view part)
{
    std::wstring cleaned;
    cleaned.reserve(part.size());
    for (wchar_t c : part) {
        if (c == L'\n' || c == L'\r')
            continue;
        cleaned += c == L'#' ? L' ' : c;
    }
    return std::wstring(TrimSpaces(cleaned));
}

// True when the extraction succeeds and uses up the text: "12x" leaves the stream short of its end
// and fails. The classic locale keeps the point as decimal sign whatever the global locale is.
template <class Number>
bool ReadsWhole(std::wstring_view text)
{
    std::wistringstream in{std::wstring(text)};
    in.imbue(std::locale::classic());
    Number number{};
    in >> number;
    return !in.fail() && in.eof();
}

// Empties the content and records why: the text could not be read.
HRESULT Refuse(PairwiseContent& content, LONG& status, LONG why)
{
    content.Clear();
    status = why;
    // S_FALSE still passes a SUCCEEDED test, so callers have to look at the status to notice a
    // refusal.
    return S_FALSE;
}

} // namespace

std::size_t PairwiseContent::Find(std::wstring_view name) const noexcept
{
    for (std::size_t i = 0; i < variables.size(); ++i)
        if (variables[i].name == name)
            return i;
    return npos;
}

std::size_t VariableBuilder::Find(const std::wstring& name) const
{
    const auto found = index_.find(name);
    return found == index_.end() ? PairwiseContent::npos : found->second;
}

// The first entry for a name wins: a later one gets the existing position back and its value and
// weight are dropped. The index stores the size before the push, which is the position the new
// variable takes.
std::size_t VariableBuilder::AddIfNew(const std::wstring& name, double value, double weight)
{
    const auto [at, added] = index_.emplace(name, variables_.size());
    if (added)
        variables_.push_back({name, value, weight});
    return at->second;
}

// Without stored comparisons, each variable is paired once with every later one at 1.0: a, b, c
// give a-b, a-c and b-c. Fewer than two variables give an empty list.
std::vector<PairwiseComparison> PairwiseContent::ComparisonsOrEqual() const
{
    if (!comparisons.empty())
        return comparisons;
    std::vector<PairwiseComparison> equal;
    for (std::size_t i = 0; i < variables.size(); ++i)
        for (std::size_t j = i + 1; j < variables.size(); ++j)
            equal.push_back({variables[i].name, variables[j].name, 1.0});
    return equal;
}

void PairwiseContent::Clear() noexcept
{
    variables.clear();
    comparisons.clear();
}

bool IsNumericText(std::wstring_view text)
{
    // The stream extraction would skip leading blanks, so they are turned away here first.
    if (text.empty() || std::iswspace(static_cast<wint_t>(text.front())))
        return false;
    return ReadsWhole<std::int32_t>(text) || ReadsWhole<double>(text);
}

// Reads a leading number and ignores what follows, so "2.5abc" gives 2.5. On failure value keeps
// what it held.
bool TextToNumber(std::wstring_view text, double& value)
{
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    // Only these characters can belong to the number; the reading stops at
    // the first other one.
    std::string narrow;
    for (; i < text.size() && text[i] < 0x80 && std::wstring_view(L"0123456789+-.eE").find(text[i]) != std::wstring_view::npos; ++i)
        narrow += static_cast<char>(text[i]);
    const char* begin = narrow.data();
    const char* end = narrow.data() + narrow.size();
    // from_chars accepts no leading plus, so one is stepped over, unless another sign follows:
    // "+5" reads as 5, while "+-5" fails.
    if (end - begin > 1 && *begin == '+' && begin[1] != '-' && begin[1] != '+')
        ++begin;
    double read = 0;
    const auto [stop, error] = std::from_chars(begin, end, read, std::chars_format::general);
    if (error != std::errc() || stop == begin)
        return false;
    value = read;
    return true;
}

// Takes a plain number or one quotient, so "1/4" gives 0.25. Both sides must be numeric as a
// whole, hence "1/2/3" fails on its denominator "2/3". The value is written only on success.
bool ReadRatio(std::wstring_view text, double& value)
{
    const auto slash = text.find(L'/');
    if (slash == std::wstring_view::npos)
        return IsNumericText(text) && TextToNumber(text, value);
    const std::wstring_view numerator = text.substr(0, slash);
    const std::wstring_view denominator = text.substr(slash + 1);
    double a = 0;
    double b = 0;
    if (!IsNumericText(numerator) || !IsNumericText(denominator) || !TextToNumber(numerator, a) ||
        !TextToNumber(denominator, b))
        return false;
    // A ratio by zero, or past the doubles, is no number a text can hold.
    if (!std::isfinite(a / b))
        return false;
    value = a / b;
    return true;
}

std::wstring FixedText(double value, int digits)
{
    // The largest double has 309 digits before the point, so sign, point and the 17 decimals used
    // here still fit.
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    if (error != std::errc())
        return L"nan";
    return std::wstring(buffer, end);
}

// Two variables a and b without comparisons print as "Variables a b 1.00000000000000000; Weights a
// 1.000000; b 1.000000; ". The equal comparisons are written out, so parsing that text yields them
// as stored ones.
std::wstring PrintPairwiseText(const PairwiseContent& content)
{
    std::wstring text(kVariablesWord);
    text += L' ';
    for (const PairwiseComparison& comparison : content.ComparisonsOrEqual())
        text += comparison.first + L' ' + comparison.second + L' ' + FixedText(comparison.value, 17) + L"; ";
    text += kWeightsWord;
    text += L' ';
    for (const PairwiseVariable& variable : content.variables)
        text += variable.name + L' ' + FixedText(variable.weight, 6) + L"; ";
    return text;
}

HRESULT ParsePairwiseText(std::wstring_view text, PairwiseContent& content, LONG& status)
{
    // Empty text leaves both content and status untouched, unlike the refusals below, which clear
    // the content and set a status. A successful parse doesn't write the status either, so the
    // caller sets it beforehand.
    RETURN_HR_IF(E_FAIL, text.empty());
    const auto keyword = text.find(kVariablesWord);
    if (keyword == std::wstring_view::npos)
        return Refuse(content, status, kPairwiseNotANumber);
    const std::wstring_view rest = text.substr(keyword + kVariablesWord.size());
    const auto weightsAt = rest.find(kWeightsWord);
    // With no "Weights" word the position is npos, and substr then takes the rest of the text.
    const std::wstring comparisonPart = CleanPart(rest.substr(0, weightsAt));
    const std::wstring weightPart =
        weightsAt == std::wstring_view::npos ? std::wstring() : CleanPart(rest.substr(weightsAt + kWeightsWord.size()));

    PairwiseContent read;
    VariableBuilder variables;
    for (const std::wstring_view item : SplitDroppingEmpty(comparisonPart, L';')) {
        const std::vector<std::wstring_view> words = SplitDroppingEmpty(TrimSpaces(item), L' ');
        // An item such as "a b 1/3" must be exactly two names and a number; one malformed item
        // refuses the whole text.
        if (words.size() != 3)
            return Refuse(content, status, kPairwiseNotANumber);
        if (words[0] == words[1])
            return Refuse(content, status, kPairwiseSameVariable);
        double value = 0;
        if (!ReadRatio(words[2], value))
            return Refuse(content, status, kPairwiseNotANumber);
        read.comparisons.push_back({std::wstring(words[0]), std::wstring(words[1]), value});
    }
    for (const std::wstring_view item : SplitDroppingEmpty(weightPart, L';')) {
        const std::vector<std::wstring_view> words = SplitDroppingEmpty(item, L' ');
        // Weight items are treated more leniently: one without exactly two words is skipped, and
        // only an unreadable number refuses the text.
        if (words.size() != 2)
            continue;
        double weight = 0;
        if (!TextToNumber(words[1], weight))
            return Refuse(content, status, kPairwiseNotANumber);
        variables.AddIfNew(std::wstring(words[0]), 1.0, weight);
    }
    // When no weight item was usable, the variables come from the comparisons in order of first
    // mention, each with weight 1. "a b 2; a c 3" gives a, b, c.
    if (variables.Variables().empty())
        for (const PairwiseComparison& comparison : read.comparisons) {
            variables.AddIfNew(comparison.first, 1.0, 1.0);
            variables.AddIfNew(comparison.second, 1.0, 1.0);
        }
    read.variables = variables.Take();
    content = std::move(read);
    return S_OK;
}

} // namespace kavo
