/*
 * Holds variables, each with a value and a weight, and comparisons between pairs of them, and
 * computes weights from those comparisons. Text, arrays, the stream form and the XML form all end
 * up in content_, while status_ and errorArgument_ go with the reading of a text. ComputeWeights
 * turns the comparisons into matrix_ and weights_, and CalculateWeights runs it before handing out
 * both. Deserialize, Assign and the array setters build their result in locals and move it in at
 * the end, so a failed read changes nothing; Load reads straight into content_. The value table
 * interface is a fixed view whose edits have no effect.
 */
#include "tables/GPPairwiseWeightsTable.h"

#include "com/errors.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "oxbase/Variant.h"
#include "tables/GPPairwiseWeightsTableArrays.h"
#include "tables/GPPairwiseWeightsTableSources.h"
#include "values/GPDouble.h"
#include "values/GPString.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

#include <cmath>
#include <map>
#include <unordered_map>

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kTextElement[] = L"Text";
constexpr wchar_t kStateElement[] = L"ErrorState";
// The explicit members that follow "Text": "Valid" marks them present.
constexpr wchar_t kValidElement[] = L"Valid";
constexpr wchar_t kArgumentElement[] = L"ErrorArgument";
constexpr wchar_t kStateProperty[] = L"ErrorState";
// GetErrorProperties stores the argument under this name and ReadErrorArgument asks another table
// for it, so Assign depends on both using the same text.
constexpr wchar_t kArgumentProperty[] = L"ErrorArgs1";
constexpr LONG kFixedColumnCount = 4;
// Names are read in pieces of at most this many bytes, so that a count
// that lies costs no more memory than the stream holds.
constexpr ULONG kNameReadPiece = 1u << 16;

// A name's stream form: b = 2·(UTF-16 length) + 4, then the units, a zero
// unit and one more unit written as zero.
HRESULT WriteName(IStream* stream, const std::wstring& name)
{
    const std::u16string units = Utf16FromWide(name);
    // The byte count is written as a ULONG, so the number of units is checked before it is doubled
    // and 4 is added.
    RETURN_HR_IF(E_FAIL, units.size() > (0xFFFFFFFFu - 4) / 2);
    std::vector<unsigned char> bytes;
    bytes.reserve(units.size() * 2 + 4);
    // Low byte first, whatever the machine's own order. The name "ab" becomes 61 00 62 00 followed
    // by four zero bytes, with the size 8 written ahead of them.
    for (char16_t unit : units) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    bytes.insert(bytes.end(), 4, 0);
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<ULONG>(bytes.size())));
    return OxStreamWrite(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
}

// Refuses a block that is odd, too short for its zero units, or longer
// than what is left in the stream; the name is the text before its first
// zero unit.
HRESULT ReadName(IStream* stream, std::wstring& name)
{
    ULONG size = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, size));
    RETURN_HR_IF(E_FAIL, size % 2 != 0 || size < 4);
    ULONGLONG remaining = 0;
    // The size is compared only when the stream can tell what it has left; when it cannot, reading
    // in pieces still bounds what is allocated ahead of the data.
    RETURN_HR_IF(E_FAIL, OxStreamRemaining(stream, &remaining) && size > remaining);
    std::vector<unsigned char> bytes;
    while (bytes.size() < size) {
        const ULONG piece = std::min<ULONG>(kNameReadPiece, size - static_cast<ULONG>(bytes.size()));
        const std::size_t at = bytes.size();
        bytes.resize(at + piece);
        RETURN_IF_FAILED(OxStreamRead(stream, bytes.data() + at, piece));
    }
    std::u16string units;
    // The size is even by now, so every unit is whole. For the block of "ab" the loop stops at the
    // third unit, the first zero one; a name that itself held a zero unit comes back cut at that
    // place.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0)
            break;
        units += unit;
    }
    name = WideFromUtf16(units);
    return S_OK;
}

// The stored variable names, a repeated one taken once.
HRESULT ReadVariables(IStream* stream, VariableBuilder& variables)
{
    ULONG count = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, count));
    for (ULONG i = 0; i < count; ++i) {
        std::wstring name;
        RETURN_IF_FAILED(ReadName(stream, name));
        // Value and weight start at 1 and keep it unless an entry read later by ReadContent names
        // this variable.
        variables.AddIfNew(name, 1.0, 1.0);
    }
    return S_OK;
}

// The stream form after the base's part, into content and status. What was
// read before a failure stays read.
HRESULT ReadContent(IStream* stream, PairwiseContent& content, LONG& status)
{
    SHORT state = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, state));
    status = state;

    VariableBuilder variables;
    const HRESULT named = ReadVariables(stream, variables);
    // Taken before the result is checked, so names read ahead of a failure are kept. The order is
    // the builder's own, which is why an index from variables.Find also fits content.variables and
    // given below.
    content.variables = variables.Variables();
    RETURN_IF_FAILED(named);

    ULONG count = 0;
    // The entries have a count of their own and are matched by name, so they need not follow the
    // order or the number of the names above.
    RETURN_IF_FAILED(OxStreamRead(stream, count));
    std::vector<bool> given(content.variables.size(), false);
    for (ULONG i = 0; i < count; ++i) {
        std::wstring name;
        double value = 0;
        double weight = 0;
        RETURN_IF_FAILED(ReadName(stream, name));
        RETURN_IF_FAILED(OxStreamRead(stream, value));
        RETURN_IF_FAILED(OxStreamRead(stream, weight));
        const std::size_t at = variables.Find(name);
        if (at == PairwiseContent::npos || given[at])
            continue; // an entry of no variable, or a later one of the same
        given[at] = true;
        content.variables[at].value = value;
        content.variables[at].weight = weight;
    }

    RETURN_IF_FAILED(OxStreamRead(stream, count));
    // The old comparisons go only now, once the count of the new ones has been read.
    content.comparisons.clear();
    for (ULONG i = 0; i < count; ++i) {
        PairwiseComparison comparison;
        RETURN_IF_FAILED(ReadName(stream, comparison.first));
        RETURN_IF_FAILED(ReadName(stream, comparison.second));
        RETURN_IF_FAILED(OxStreamRead(stream, comparison.value));
        content.comparisons.push_back(std::move(comparison));
    }
    return S_OK;
}

// Writes exactly the sequence ReadContent reads, so a change here needs the same change there.
// Each variable's name goes out twice, once in the list of names and once with its value and
// weight. Comparisons are written as held: a table without any writes a count of 0, not the equal
// ones GetComparisons would show. The error argument and the Valid flag have no place in this
// form.
HRESULT WriteContent(IStream* stream, const PairwiseContent& content, LONG status)
{
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(status)));
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<ULONG>(content.variables.size())));
    for (const PairwiseVariable& variable : content.variables)
        RETURN_IF_FAILED(WriteName(stream, variable.name));
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<ULONG>(content.variables.size())));
    for (const PairwiseVariable& variable : content.variables) {
        RETURN_IF_FAILED(WriteName(stream, variable.name));
        RETURN_IF_FAILED(OxStreamWrite(stream, variable.value));
        RETURN_IF_FAILED(OxStreamWrite(stream, variable.weight));
    }
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<ULONG>(content.comparisons.size())));
    for (const PairwiseComparison& comparison : content.comparisons) {
        RETURN_IF_FAILED(WriteName(stream, comparison.first));
        RETURN_IF_FAILED(WriteName(stream, comparison.second));
        RETURN_IF_FAILED(OxStreamWrite(stream, comparison.value));
    }
    return S_OK;
}

// What another pairwise weights table shows through its interface: the
// variables with their values and weights, and the comparisons.
struct Reading {
    std::vector<std::wstring> names;
    std::vector<double> values;
    std::vector<std::wstring> weightNames;
    std::vector<double> weights;
    std::vector<std::wstring> first;
    std::vector<std::wstring> second;
    std::vector<double> comparisonValues;
};

// Uses only the interface, so a table of another implementation can be read as well as this one.
// GetComparisons supplies equal comparisons when none are held, so a table without comparisons
// reads the same as one that holds those equal ones outright.
HRESULT ReadThrough(IGPPairwiseWeightsTable* table, Reading& reading)
{
    ComPtr<IStringArray> names, weightNames, first, second;
    ComPtr<IDoubleArray> values, weights, comparisonValues;
    RETURN_IF_FAILED(table->GetVariables(names.put(), values.put()));
    RETURN_IF_FAILED(table->GetWeights(weightNames.put(), weights.put()));
    RETURN_IF_FAILED(table->GetComparisons(first.put(), second.put(), comparisonValues.put()));
    RETURN_IF_FAILED(ReadStringArray(names.get(), reading.names));
    RETURN_IF_FAILED(ReadDoubleArray(values.get(), reading.values));
    RETURN_IF_FAILED(ReadStringArray(weightNames.get(), reading.weightNames));
    RETURN_IF_FAILED(ReadDoubleArray(weights.get(), reading.weights));
    RETURN_IF_FAILED(ReadStringArray(first.get(), reading.first));
    RETURN_IF_FAILED(ReadStringArray(second.get(), reading.second));
    return ReadDoubleArray(comparisonValues.get(), reading.comparisonValues);
}

// Numbers are the same when equal, or both not a number.
bool SameNumbers(const std::vector<double>& a, const std::vector<double>& b)
{
    // The loop below indexes both lists by the length of the first, so the lengths must agree
    // before it runs.
    if (a.size() != b.size())
        return false;
    // A NaN is unequal even to itself; without the second test a table holding one would differ
    // from its own copy.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}

// Lists are compared position by position, so the same variables in another order make two tables
// different.
bool SameReading(const Reading& a, const Reading& b)
{
    return a.names == b.names && SameNumbers(a.values, b.values) && a.weightNames == b.weightNames &&
           SameNumbers(a.weights, b.weights) && a.first == b.first && a.second == b.second &&
           SameNumbers(a.comparisonValues, b.comparisonValues);
}

// The error argument another table reports.
HRESULT ReadErrorArgument(IGPPairwiseWeightsTable* table, std::wstring& argument)
{
    ComPtr<IPropertySet> properties;
    RETURN_IF_FAILED(table->GetErrorProperties(properties.put()));
    RETURN_HR_IF_NULL(E_FAIL, properties);
    Variant text;
    RETURN_IF_FAILED(properties->GetProperty(BString(kArgumentProperty).get(), text.put()));
    // A property that is not a string counts as an empty argument, not as a failure.
    argument = text.get().vt == VT_BSTR ? std::wstring(BstrView(text.get().bstrVal)) : std::wstring();
    return S_OK;
}

// False for zero, negative numbers, infinities and NaN. ComputeWeights relies on it before it
// divides by a column sum or stores a matrix cell.
bool PositiveFinite(double value) { return std::isfinite(value) && value > 0; }

// The variables and comparisons as the XML form lists them: one child per
// name or number, each list in order, the lists of one record as long as
// each other.
struct XmlLists {
    std::vector<std::wstring> names;
    std::vector<double> values;
    std::vector<double> weights;
    std::vector<std::wstring> first;
    std::vector<std::wstring> second;
    std::vector<double> comparisonValues;
};

// Ties an element name to the list its children fill, through a pointer to member, so ReadXmlLists
// can handle all lists of one kind in a single loop.
struct XmlTextList {
    const wchar_t* element;
    std::vector<std::wstring> XmlLists::*list;
};
struct XmlNumberList {
    const wchar_t* element;
    std::vector<double> XmlLists::*list;
};
// WriteXmlLists picks the rows of this table and the next by position, for example 0 for the
// variable's name and 2 for the second name of a comparison. Moving a row therefore changes which
// element is written for which field, while the reader goes by element name alone.
constexpr XmlTextList kXmlTextLists[] = {
    {L"VariableName", &XmlLists::names},
    {L"ComparisonFirst", &XmlLists::first},
    {L"ComparisonSecond", &XmlLists::second},
};
constexpr XmlNumberList kXmlNumberLists[] = {
    {L"VariableValue", &XmlLists::values},
    {L"VariableWeight", &XmlLists::weights},
    {L"ComparisonValue", &XmlLists::comparisonValues},
};

// Writes one record after another, so two variables give name, value, weight, name, value, weight.
// The reader needs only the order among children of the same name, which this keeps.
HRESULT WriteXmlLists(IXMLSerializeData* data, const PairwiseContent& content)
{
    for (const PairwiseVariable& variable : content.variables) {
        RETURN_IF_FAILED(XmlWriteString(data, kXmlTextLists[0].element, String(variable.name)));
        RETURN_IF_FAILED(XmlWriteDouble(data, kXmlNumberLists[0].element, variable.value));
        RETURN_IF_FAILED(XmlWriteDouble(data, kXmlNumberLists[1].element, variable.weight));
    }
    for (const PairwiseComparison& comparison : content.comparisons) {
        RETURN_IF_FAILED(XmlWriteString(data, kXmlTextLists[1].element, String(comparison.first)));
        RETURN_IF_FAILED(XmlWriteString(data, kXmlTextLists[2].element, String(comparison.second)));
        RETURN_IF_FAILED(XmlWriteDouble(data, kXmlNumberLists[2].element, comparison.value));
    }
    return S_OK;
}

// One pass over the children; E_FAIL for a child that cannot be read or
// lists of one record that differ in length. A repeated variable name is
// taken once, its first record holding.
HRESULT ReadXmlLists(IXMLSerializeData* data, PairwiseContent& content)
{
    XmlLists lists;
    LONG count = 0;
    RETURN_IF_FAILED(data->GetElementCount(&count));
    for (LONG i = 0; i < count; ++i) {
        BString name;
        RETURN_IF_FAILED(data->GetElementName(i, name.put()));
        // A child whose name is in neither table, such as "Text" or "ErrorState", is passed over,
        // so the lists can share their parent with the other members.
        for (const XmlTextList& member : kXmlTextLists) {
            if (name.view() != member.element)
                continue;
            BString text;
            RETURN_FAIL_IF_FAILED(data->ReadText(i, text.put()));
            (lists.*member.list).push_back(text.str());
        }
        for (const XmlNumberList& member : kXmlNumberLists) {
            if (name.view() != member.element)
                continue;
            double number = 0;
            RETURN_FAIL_IF_FAILED(data->ReadDouble(i, &number));
            (lists.*member.list).push_back(number);
        }
    }
    // The loops below index every list of a record by the length of its first one. Three names
    // with only two weights are refused here, since nothing tells which variable lacks its weight.
    RETURN_HR_IF(E_FAIL, lists.values.size() != lists.names.size() || lists.weights.size() != lists.names.size());
    RETURN_HR_IF(E_FAIL, lists.second.size() != lists.first.size() ||
                             lists.comparisonValues.size() != lists.first.size());
    VariableBuilder variables;
    for (std::size_t i = 0; i < lists.names.size(); ++i)
        variables.AddIfNew(lists.names[i], lists.values[i], lists.weights[i]);
    content.variables = variables.Take();
    content.comparisons.clear();
    for (std::size_t i = 0; i < lists.first.size(); ++i)
        content.comparisons.push_back({std::move(lists.first[i]), std::move(lists.second[i]), lists.comparisonValues[i]});
    return S_OK;
}

} // namespace

GPPairwiseWeightsTable::GPPairwiseWeightsTable(IUnknown* outer)
    : Unknown(outer), GPValue(*Identity.clsid, *Identity.dataTypeClass)
{
    // A failure to create the utilities object does not fail the construction; it leaves
    // utilities_ null, so code that uses the pointer must expect that.
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities_)))
        utilities_.reset();
}

GPPairwiseWeightsTable::~GPPairwiseWeightsTable() = default;

// ---------------------------------------------------------------------------
// IGPValue

HRESULT GPPairwiseWeightsTable::IsEmpty(VARIANT_BOOL* empty)
{
    // Only the variables count: a table that holds comparisons but no variable is empty.
    RETURN_IF_NULL_OUT(empty);
    *empty = content_.variables.empty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPPairwiseWeightsTable::Empty()
{
    RETURN_IF_FAILED(RemoveAll());
    return GPValue::Empty();
}

HRESULT GPPairwiseWeightsTable::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    // Fewer than two variables make no pair to print; the answer is then S_OK with a null text.
    if (content_.variables.size() < 2)
        return S_OK;
    return Boundary([&] {
        // A table without comparisons keeps the equal ones it prints.
        if (content_.comparisons.empty())
            content_.comparisons = content_.ComparisonsOrEqual();
        // Because the equal comparisons are now held in content_, a later Save writes them and
        // ComputeWeights finds one for every pair.
        return CopyToBstr(PrintPairwiseText(content_), text);
    });
}

// The outcome of the reading is not in the returned status: apart from E_OUTOFMEMORY every result
// becomes S_OK, and the message stays informative with code 0. Callers learn the outcome from
// GetErrorProperties, which reports status_ and errorArgument_. When no message can be made, the
// text is not read at all.
HRESULT GPPairwiseWeightsTable::SetAsText(BSTR text, IGPMessage** message)
{
    if (FAILED(NewTextMessage(message)))
        return S_OK;
    (*message)->put_ErrorCode(0);
    (*message)->put_Type(GPMessageTypeInformative);
    const HRESULT read = ReadSource(BstrView(text));
    return read == E_OUTOFMEMORY ? read : S_OK;
}

HRESULT GPPairwiseWeightsTable::ReadSource(std::wstring_view text)
{
    return Boundary([&] {
        // Content, status and error argument are handed over together, so that the reported state
        // belongs to the text last read.
        ReadPairwiseSource(text, content_, status_, errorArgument_);
        SetModified();
        return S_OK;
    });
}

// ---------------------------------------------------------------------------
// IGPPairwiseWeightsTable

HRESULT GPPairwiseWeightsTable::AddVariable(BSTR name, BSTR weightText)
{
    const std::wstring_view variable = BstrView(name);
    RETURN_HR_IF(E_FAIL, variable.empty() || BstrView(weightText).empty());
    // A name already held is a success and changes nothing. This comes before the weight is
    // parsed, so for such a name a weight text that is no number does not matter.
    if (content_.Find(variable) != PairwiseContent::npos)
        return S_OK;
    double weight = 0;
    RETURN_HR_IF(E_FAIL, !TextToNumber(BstrView(weightText), weight));
    return Boundary([&] {
        // The number serves as both value and weight. No comparison is added: a table of two
        // variables with one comparison has three pairs after this, and ComputeWeights answers
        // E_FAIL until the missing two are given, as SetComparisons can do.
        content_.variables.push_back({std::wstring(variable), weight, weight});
        SetModified();
        return S_OK;
    });
}

// Removing a name that is not held is a success and does not mark the table modified. Comparisons
// that mention the removed variable stay in content_; ComputeWeights passes over them because
// their names no longer lead to a variable.
HRESULT GPPairwiseWeightsTable::RemoveVariable(BSTR name)
{
    const std::size_t at = content_.Find(BstrView(name));
    if (at != PairwiseContent::npos) {
        content_.variables.erase(content_.variables.begin() + static_cast<std::ptrdiff_t>(at));
        SetModified();
    }
    return S_OK;
}

HRESULT GPPairwiseWeightsTable::HasVariable(BSTR name, VARIANT_BOOL* held)
{
    RETURN_IF_NULL_OUT(held);
    *held = content_.Find(BstrView(name)) != PairwiseContent::npos ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Every item is read before anything changes, so an item whose name is
// empty or whose weight is no number leaves the table as it was.
HRESULT GPPairwiseWeightsTable::SetVariables(IStringArray* items)
{
    RETURN_HR_IF_NULL(E_FAIL, items);
    return Boundary([&]() -> HRESULT {
        std::vector<std::wstring> texts;
        RETURN_IF_FAILED(ReadStringArray(items, texts));
        VariableBuilder variables;
        for (const std::wstring& item : texts) {
            // An item is a name, optionally followed by a comma and a weight; anything after a
            // second comma is ignored. "A,2.5,x" gives the name "A" and the weight 2.5, and "A"
            // alone gives the weight 1, since substr up to npos takes the whole item.
            const auto comma = item.find(L',');
            const std::wstring name = item.substr(0, comma);
            RETURN_HR_IF(E_FAIL, name.empty());
            double weight = 1;
            if (comma != std::wstring::npos) {
                const std::wstring_view rest = std::wstring_view(item).substr(comma + 1);
                RETURN_HR_IF(E_FAIL, !TextToNumber(rest.substr(0, rest.find(L',')), weight));
            }
            // AddIfNew gives the variable's index whether it is new or repeated, and the weight is
            // then set in both cases. For "A,1" followed by "A,3" the variable keeps its first
            // place and the value 1 but ends with the weight 3.
            variables.Variables()[variables.AddIfNew(name, weight, weight)].weight = weight;
        }
        // The old comparisons of each new pair in its own orientation, the
        // first of a pair holding.
        std::map<std::pair<std::wstring_view, std::wstring_view>, double> old;
        // The keys are views into the names held by content_, so content_ must stay untouched
        // until the last lookup in this map is done.
        for (const PairwiseComparison& comparison : content_.comparisons)
            old.emplace(std::pair<std::wstring_view, std::wstring_view>(comparison.first, comparison.second),
                        comparison.value);
        PairwiseContent read;
        read.variables = variables.Take();
        // Gives one comparison to every pair, the earlier variable first: A, B, C make (A,B),
        // (A,C) and (B,C). An old comparison stored as (B,A) is not found under (A,B), so that
        // pair starts at 1. Old comparisons of names no longer listed are dropped.
        for (std::size_t i = 0; i < read.variables.size(); ++i)
            for (std::size_t j = i + 1; j < read.variables.size(); ++j) {
                const auto found = old.find({read.variables[i].name, read.variables[j].name});
                read.comparisons.push_back(
                    {read.variables[i].name, read.variables[j].name, found == old.end() ? 1.0 : found->second});
            }
        content_ = std::move(read);
        SetModified();
        return S_OK;
    });
}

HRESULT GPPairwiseWeightsTable::GetVariables(IStringArray** names, IDoubleArray** values)
{
    // The pointer to member picks the value of each variable; GetWeights shares the same helper
    // and picks the weight.
    return HandOutVariables(&PairwiseVariable::value, names, values);
}

HRESULT GPPairwiseWeightsTable::GetComparisons(IStringArray** first, IStringArray** second, IDoubleArray** values)
{
    RETURN_IF_NULL_OUT(first);
    RETURN_IF_NULL_OUT(second);
    RETURN_IF_NULL_OUT(values);
    *first = nullptr;
    *second = nullptr;
    *values = nullptr;
    return Boundary([&]() -> HRESULT {
        std::vector<std::wstring> firstNames;
        std::vector<std::wstring> secondNames;
        std::vector<double> numbers;
        // When no comparisons are held, equal ones are shown; unlike in GetAsText, they are not
        // stored in content_.
        for (const PairwiseComparison& comparison : content_.ComparisonsOrEqual()) {
            firstNames.push_back(comparison.first);
            secondNames.push_back(comparison.second);
            numbers.push_back(comparison.value);
        }
        ComPtr<IStringArray> firstArray;
        ComPtr<IStringArray> secondArray;
        ComPtr<IDoubleArray> valueArray;
        // The three arrays are made before any output is set, so a failure at the last one still
        // leaves all outputs null and the local pointers release what was made.
        RETURN_IF_FAILED(NewStringArray(firstNames, firstArray.put()));
        RETURN_IF_FAILED(NewStringArray(secondNames, secondArray.put()));
        RETURN_IF_FAILED(NewDoubleArray(numbers, valueArray.put()));
        *first = firstArray.detach();
        *second = secondArray.detach();
        *values = valueArray.detach();
        return S_OK;
    });
}

// Replaces all comparisons at once. Only the lengths are checked: names that are no variables and
// numbers that are zero or negative are stored as given, and it is ComputeWeights that passes over
// the former and refuses the latter. Three empty arrays remove the comparisons, after which
// GetComparisons shows equal ones.
HRESULT GPPairwiseWeightsTable::SetComparisons(IStringArray* first, IStringArray* second, IDoubleArray* values)
{
    RETURN_HR_IF(E_FAIL, !first || !second || !values);
    return Boundary([&]() -> HRESULT {
        std::vector<std::wstring> firstNames;
        std::vector<std::wstring> secondNames;
        std::vector<double> numbers;
        RETURN_IF_FAILED(ReadStringArray(first, firstNames));
        RETURN_IF_FAILED(ReadStringArray(second, secondNames));
        RETURN_IF_FAILED(ReadDoubleArray(values, numbers));
        RETURN_HR_IF(E_FAIL, firstNames.size() != secondNames.size() || firstNames.size() != numbers.size());
        std::vector<PairwiseComparison> comparisons;
        for (std::size_t i = 0; i < numbers.size(); ++i)
            comparisons.push_back({std::move(firstNames[i]), std::move(secondNames[i]), numbers[i]});
        content_.comparisons = std::move(comparisons);
        SetModified();
        return S_OK;
    });
}

HRESULT GPPairwiseWeightsTable::GetWeights(IStringArray** names, IDoubleArray** weights)
{
    return HandOutVariables(&PairwiseVariable::weight, names, weights);
}

// New arrays of the variables' names and of one number of each.
HRESULT GPPairwiseWeightsTable::HandOutVariables(double PairwiseVariable::*number, IStringArray** names,
                                                 IDoubleArray** numbers)
{
    // Both pointers are checked before either is cleared, and both arrays exist before either is
    // handed out, so a caller gets two arrays or none.
    RETURN_IF_NULL_OUT(names);
    RETURN_IF_NULL_OUT(numbers);
    *names = nullptr;
    *numbers = nullptr;
    return Boundary([&]() -> HRESULT {
        std::vector<std::wstring> texts;
        std::vector<double> values;
        for (const PairwiseVariable& variable : content_.variables) {
            texts.push_back(variable.name);
            values.push_back(variable.*number);
        }
        ComPtr<IStringArray> nameArray;
        ComPtr<IDoubleArray> numberArray;
        RETURN_IF_FAILED(NewStringArray(texts, nameArray.put()));
        RETURN_IF_FAILED(NewDoubleArray(values, numberArray.put()));
        *names = nameArray.detach();
        *numbers = numberArray.detach();
        return S_OK;
    });
}

// Replaces the variables and leaves the comparisons as they are. Every value becomes 1 and only
// the weights come from the array. For a repeated name the first weight holds, whereas
// SetVariables lets the last one hold.
HRESULT GPPairwiseWeightsTable::SetVariablesAndWeights(IStringArray* names, IDoubleArray* weights)
{
    RETURN_HR_IF(E_FAIL, !names || !weights);
    return Boundary([&]() -> HRESULT {
        std::vector<std::wstring> texts;
        std::vector<double> numbers;
        RETURN_IF_FAILED(ReadStringArray(names, texts));
        RETURN_IF_FAILED(ReadDoubleArray(weights, numbers));
        RETURN_HR_IF(E_FAIL, texts.size() != numbers.size());
        VariableBuilder variables;
        for (std::size_t i = 0; i < texts.size(); ++i)
            variables.AddIfNew(texts[i], 1.0, numbers[i]);
        content_.variables = variables.Take();
        SetModified();
        return S_OK;
    });
}

// Fills matrix_ and weights_ from the comparisons; the weights stored with the variables do not
// change. With A and B and the comparison A to B of 3, the matrix has the rows 1, 3 and 1/3, 1,
// and its columns add up to 4/3 and 4. Dividing each cell by its column sum gives the rows 0.75,
// 0.75 and 0.25, 0.25, whose averages are the weights 0.75 and 0.25.
HRESULT GPPairwiseWeightsTable::ComputeWeights()
{
    const std::size_t n = content_.variables.size();
    RETURN_HR_IF(E_FAIL, n < 2);
    // Every pair needs a comparison of its own, so fewer comparisons than
    // pairs cannot do: refused before the matrix is made.
    RETURN_HR_IF(E_FAIL, content_.comparisons.size() < n * (n - 1) / 2);
    return Boundary([&]() -> HRESULT {
        // The keys are views of the names in content_, which nothing in this method changes. The
        // index of a variable is also its row and column in the matrix.
        std::unordered_map<std::wstring_view, std::size_t> index;
        for (std::size_t i = 0; i < n; ++i)
            index.emplace(content_.variables[i].name, i);
        // Starting from 1 everywhere already gives the diagonal its value, as a variable compared
        // with itself is equal.
        std::vector<std::vector<double>> matrix(n, std::vector<double>(n, 1.0));
        std::vector<std::vector<bool>> given(n, std::vector<bool>(n, false));
        std::size_t pairs = 0;
        for (const PairwiseComparison& comparison : content_.comparisons) {
            const auto a = index.find(comparison.first);
            const auto b = index.find(comparison.second);
            // Comparisons that name an unknown variable, or one variable twice, are passed over
            // before their number is looked at, so a bad number there does no harm.
            if (a == index.end() || b == index.end() || a->second == b->second)
                continue;
            std::size_t i = a->second;
            std::size_t j = b->second;
            double value = comparison.value;
            // Each pair is kept under its lower index first, so (B,A) and (A,B) count as the same
            // pair. A comparison of B to A of 0.5 becomes one of A to B of 2.
            if (i > j) {
                std::swap(i, j);
                value = 1.0 / value;
            }
            if (given[i][j])
                continue; // the first comparison of a pair holds
            // The reciprocal is tested too, because it can overflow: 1e-310 is positive and
            // finite, but 1 divided by it is infinite. A value of 0 given in reverse order has
            // already become infinite above and is refused here as well.
            RETURN_HR_IF(E_FAIL, !PositiveFinite(value) || !PositiveFinite(1.0 / value));
            given[i][j] = true;
            matrix[i][j] = value;
            matrix[j][i] = 1.0 / value;
            ++pairs;
        }
        // The count tested at the start is only a lower bound. For three variables the comparisons
        // (A,B), (B,A) and (A,C) pass it, yet they cover two pairs of the three needed and end
        // here with E_FAIL.
        RETURN_HR_IF(E_FAIL, pairs != n * (n - 1) / 2);

        std::vector<double> columnSums(n, 0.0);
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t i = 0; i < n; ++i)
                columnSums[j] += matrix[i][j];
            // Finite cells can still add up to infinity, as two cells of 1e308 do, and the
            // division below would then turn the whole column to zero.
            RETURN_HR_IF(E_FAIL, !PositiveFinite(columnSums[j]));
        }
        std::vector<double> weights;
        for (std::size_t i = 0; i < n; ++i) {
            double sum = 0;
            for (std::size_t j = 0; j < n; ++j)
                sum += matrix[i][j] / columnSums[j];
            weights.push_back(sum / static_cast<double>(n));
        }
        // Stored only after every check has passed, so a failed computation leaves the matrix and
        // weights of the last successful one.
        matrix_ = std::move(matrix);
        weights_ = std::move(weights);
        return S_OK;
    });
}

HRESULT GPPairwiseWeightsTable::CalculateWeights(IArray** matrix, IDoubleArray** weights)
{
    RETURN_IF_NULL_OUT(matrix);
    RETURN_IF_NULL_OUT(weights);
    *matrix = nullptr;
    *weights = nullptr;
    // Computing afresh each time keeps the results in step with the current comparisons. Each
    // failure of ComputeWeights is reported as E_FAIL, so results left from an earlier call are
    // not handed out.
    RETURN_HR_IF(E_FAIL, FAILED(ComputeWeights()) || weights_.empty());
    return Boundary([&]() -> HRESULT {
        ComPtr<IArray> rows;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, rows));
        RETURN_HR_IF_NULL(E_FAIL, rows);
        // One array of numbers per matrix row; rows and columns, like the weights, follow the
        // order of the variables.
        for (const std::vector<double>& values : matrix_) {
            ComPtr<IDoubleArray> row;
            RETURN_IF_FAILED(NewDoubleArray(values, row.put()));
            RETURN_IF_FAILED(rows->Add(row.get()));
        }
        ComPtr<IDoubleArray> weightArray;
        RETURN_IF_FAILED(NewDoubleArray(weights_, weightArray.put()));
        *matrix = rows.detach();
        *weights = weightArray.detach();
        return S_OK;
    });
}

HRESULT GPPairwiseWeightsTable::GetErrorProperties(IPropertySet** properties)
{
    CLEAR_OUT_OR_RETURN(properties);
    return Boundary([&]() -> HRESULT {
        ComPtr<IPropertySet> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, made));
        RETURN_HR_IF_NULL(E_FAIL, made);
        // The state goes out as a short, the same width that the stream and XML forms give it.
        RETURN_IF_FAILED(made->SetProperty(BString(kStateProperty).get(), Variant::FromI2(static_cast<SHORT>(status_)).get()));
        RETURN_IF_FAILED(made->SetProperty(BString(kArgumentProperty).get(), Variant::FromString(errorArgument_).get()));
        *properties = made.detach();
        return S_OK;
    });
}

HRESULT GPPairwiseWeightsTable::put_Valid(VARIANT_BOOL valid)
{
    // Kept as given: nothing in this class derives the flag from the content, and setting it does
    // not mark the table modified.
    valid_ = valid;
    return S_OK;
}

HRESULT GPPairwiseWeightsTable::get_Valid(VARIANT_BOOL* valid)
{
    RETURN_IF_NULL_OUT(valid);
    *valid = valid_;
    return S_OK;
}

// Clears the content alone; status_, errorArgument_, valid_ and the last computed matrix and
// weights keep what they hold.
HRESULT GPPairwiseWeightsTable::RemoveAll()
{
    content_.Clear();
    SetModified();
    return S_OK;
}

// ---------------------------------------------------------------------------
// IGPValueTable: the fixed view

HRESULT GPPairwiseWeightsTable::get_DataTypeCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = kFixedColumnCount;
    return S_OK;
}

// The column at the number of variables minus 1 holds doubles, every other
// texts.
HRESULT GPPairwiseWeightsTable::get_DataType(LONG index, IGPDataType** type)
{
    CLEAR_OUT_OR_RETURN(type);
    // The size is made signed before 1 is taken away, so a table without variables gives -1 and
    // not a huge unsigned number. With four variables the column at index 3 holds doubles and
    // those at 0 to 2 hold texts.
    const bool numbers = static_cast<LONGLONG>(index) == static_cast<LONGLONG>(content_.variables.size()) - 1;
    ComPtr<IGPDataType> made;
    RETURN_IF_FAILED(OxCreateInstance(numbers ? CLSID_GPDoubleType : CLSID_GPStringType, made));
    *type = made.detach();
    return S_OK;
}

// Column edits are accepted without effect, as are the value and record edits below. The table
// itself is changed through the IGPPairwiseWeightsTable methods.
HRESULT GPPairwiseWeightsTable::AddDataType(IGPDataType*) { return S_OK; }
HRESULT GPPairwiseWeightsTable::RemoveDataType(LONG) { return S_OK; }

HRESULT GPPairwiseWeightsTable::get_RecordCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = static_cast<LONG>(content_.variables.size());
    return S_OK;
}

HRESULT GPPairwiseWeightsTable::GetValue(LONG, LONG, IGPValue** value)
{
    // Answers S_OK with a null value for every row and column, so callers must test the value and
    // not only the status.
    CLEAR_OUT_OR_RETURN(value);
    return S_OK;
}

HRESULT GPPairwiseWeightsTable::SetValue(LONG, LONG, IGPValue*) { return S_OK; }

// A null record is an error here and in InsertRecord, although a record that is given is not used
// either.
HRESULT GPPairwiseWeightsTable::AddRecord(IArray* record) { return record ? S_OK : E_FAIL; }
HRESULT GPPairwiseWeightsTable::InsertRecord(LONG, IArray* record) { return record ? S_OK : E_FAIL; }
HRESULT GPPairwiseWeightsTable::ReplaceRecord(LONG, IArray*) { return S_OK; }
HRESULT GPPairwiseWeightsTable::RemoveRecord(LONG) { return S_OK; }

// Every record is the list of the variables' names as string values.
HRESULT GPPairwiseWeightsTable::GetRecord(LONG, IArray** record)
{
    CLEAR_OUT_OR_RETURN(record);
    return Boundary([&]() -> HRESULT {
        ComPtr<IArray> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, made));
        RETURN_HR_IF_NULL(E_FAIL, made);
        // The index is ignored, so asking for any record, even one beyond the count, gives the
        // same names; a table without variables gives an empty list.
        for (const PairwiseVariable& variable : content_.variables) {
            ComPtr<IGPString> name;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_GPString, name));
            RETURN_HR_IF_NULL(E_FAIL, name);
            RETURN_IF_FAILED(name->put_Value(BString(variable.name).get()));
            RETURN_IF_FAILED(made->Add(name.get()));
        }
        *record = made.detach();
        return S_OK;
    });
}

HRESULT GPPairwiseWeightsTable::RemoveValue(IGPValue* value) { return value ? S_OK : E_POINTER; }

// ---------------------------------------------------------------------------
// Stream form

HRESULT GPPairwiseWeightsTable::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // The order is the table's version, the base's part and then the content. Load and Assign both
    // read it in this order.
    RETURN_FAIL_IF_FAILED(WriteStreamVersion(stream, kStreamVersion));
    // empty_ is brought up to date before the base saves its part, since the methods that change
    // the variables do not set it.
    empty_ = content_.variables.empty() ? VARIANT_TRUE : VARIANT_FALSE;
    RETURN_FAIL_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_IF_FAILED(Boundary([&] { return WriteContent(stream, content_, status_); }));
    // Comes last, so a save that fails midway does not reach the step that completes it.
    return SaveComplete(clearDirty);
}

HRESULT GPPairwiseWeightsTable::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    RETURN_FAIL_IF_FAILED(GPValue::Load(stream));
    // Marked before the content is read, because a failure halfway can already have replaced part
    // of content_.
    SetModified();
    // The error argument and the Valid flag are not in the stream, so they stay as they were
    // before the load.
    RETURN_IF_FAILED(Boundary([&] { return ReadContent(stream, content_, status_); }));
    return LoadComplete();
}

// ---------------------------------------------------------------------------
// XML form

HRESULT GPPairwiseWeightsTable::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(SetXmlType(data, Identity.name));
        // Fewer than two variables have no text form, so "Text" is left out; the lists written at
        // the end still carry a single variable.
        if (content_.variables.size() >= 2)
            RETURN_IF_FAILED(XmlWriteString(data, kTextElement, String(PrintPairwiseText(content_))));
        RETURN_IF_FAILED(data->AddShort(BString(kStateElement).get(), static_cast<SHORT>(status_)));
        RETURN_IF_FAILED(XmlWriteBool(data, kValidElement, valid_));
        RETURN_IF_FAILED(XmlWriteString(data, kArgumentElement, String(errorArgument_)));
        return WriteXmlLists(data, content_);
    });
}

// The explicit members when "Valid" is there, else "Text" as older
// documents hold it (the Valid flag set, no error argument). A member that
// cannot be read leaves the value as it was (E_FAIL).
HRESULT GPPairwiseWeightsTable::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        PairwiseContent read;
        VARIANT_BOOL valid = VARIANT_TRUE;
        String argument;
        // S_OK means that "Valid" was found and so selects the explicit lists; another success
        // code selects the text. In the explicit form "Text" is not read at all.
        const HRESULT explicitForm = XmlReadBool(data, kValidElement, valid);
        RETURN_FAIL_IF_FAILED(explicitForm);
        if (explicitForm == S_OK) {
            RETURN_FAIL_IF_FAILED(XmlReadString(data, kArgumentElement, argument));
            RETURN_IF_FAILED(ReadXmlLists(data, read));
        } else {
            String text;
            const HRESULT textRead = XmlReadString(data, kTextElement, text);
            RETURN_IF_FAILED(textRead);
            LONG parsed = kPairwiseTextForm;
            // A missing or empty text gives a table without variables, while one that does not
            // parse completely is refused. The state the parser reports in parsed is not kept;
            // status_ is taken from "ErrorState" below.
            if (textRead == S_OK && !text.empty())
                RETURN_HR_IF(E_FAIL, ParsePairwiseText(text.view(), read, parsed) != S_OK);
        }
        // A document without "ErrorState" gives the state 0, whichever form the content came in.
        SHORT state = 0;
        LONG index = -1;
        if (data->FindElement(BString(kStateElement).get(), &index) == S_OK)
            RETURN_IF_FAILED(data->ReadShort(index, &state));
        // All reads that can fail are done by now, so the members are replaced together.
        content_ = std::move(read);
        status_ = state;
        valid_ = valid ? VARIANT_TRUE : VARIANT_FALSE;
        errorArgument_ = argument.view();
        SetModified();
        return S_OK;
    });
}

// ---------------------------------------------------------------------------
// Copy and comparison

// The source's stored form carries its variables, entries, comparisons as
// held and status; its error argument and Valid flag come through its
// interface. Nothing changes unless all of it could be read.
HRESULT GPPairwiseWeightsTable::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto other = QueryAs<IGPPairwiseWeightsTable>(source);
    auto persist = QueryAs<IPersistStream>(source);
    RETURN_HR_IF(E_INVALIDARG, !other || !persist);
    return Boundary([&]() -> HRESULT {
        ComPtr<IStream> stream;
        RETURN_IF_FAILED(CreateMemoryStream(stream.put()));
        RETURN_IF_FAILED(persist->Save(stream.get(), FALSE));
        // Saving leaves the stream's position at the end of what was written, so it must go back
        // to the start before the form is read.
        RETURN_IF_FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
        SHORT version = 0;
        RETURN_IF_FAILED(ReadStreamVersion(stream.get(), kStreamVersion, version));
        // The base's part is stepped over as two shorts, so this must follow any change to what
        // GPValue::Save writes; otherwise ReadContent would start at the wrong byte. The two
        // values are not used.
        SHORT baseVersion = 0;
        SHORT baseEmpty = 0;
        RETURN_IF_FAILED(OxStreamRead(stream.get(), baseVersion));
        RETURN_IF_FAILED(OxStreamRead(stream.get(), baseEmpty));
        PairwiseContent content;
        LONG status = kPairwiseTextForm;
        RETURN_IF_FAILED(ReadContent(stream.get(), content, status));
        std::wstring argument;
        RETURN_IF_FAILED(ReadErrorArgument(other.get(), argument));
        VARIANT_BOOL valid = VARIANT_TRUE;
        RETURN_IF_FAILED(other->get_Valid(&valid));
        content_ = std::move(content);
        status_ = status;
        errorArgument_ = std::move(argument);
        valid_ = valid;
        // The base takes over its own part last, when the table's members are already replaced.
        return GPValue::Assign(source);
    });
}

HRESULT GPPairwiseWeightsTable::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    // The answer is false before this test, so a null other gives E_POINTER with a defined result.
    // An object that is no pairwise weights table is simply unequal, with S_OK.
    RETURN_HR_IF_NULL(E_POINTER, other);
    auto table = QueryAs<IGPPairwiseWeightsTable>(other);
    if (!table)
        return S_OK;
    bool same = false;
    RETURN_IF_FAILED(Boundary([&]() -> HRESULT {
        Reading own;
        Reading theirs;
        // This table is read through its own interface as well, so that missing comparisons are
        // filled in alike on both sides. Status, error argument and the Valid flag are not part of
        // a Reading and make no difference here.
        RETURN_IF_FAILED(ReadThrough(this, own));
        RETURN_IF_FAILED(ReadThrough(table.get(), theirs));
        same = SameReading(own, theirs);
        return S_OK;
    }));
    if (!same)
        return S_OK;
    // Equal content is not enough: the base has the last word on its own part.
    return GPValue::IsEqual(other, equal);
}

} // namespace kavo
