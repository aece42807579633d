/*
 * Describes a value table of four string columns and renders a pairwise weights value as a short
 * XML text. Nothing about the columns is stored: each query is answered from constants or a newly
 * made string type. Validation of a foreign candidate type is passed to that string type. The XML
 * path unpacks the value, fetches the table's arrays and joins them into semicolon lists, with
 * SelectionPosition turning each comparison into a position from 0 to 160.
 */
#include "tables/GPPairwiseWeightsTable.h"

#include "com/errors.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "server/StringTable.h"
#include "tables/GPPairwiseWeightsTableArrays.h"
#include "toolrunner/GPMessage.h"
#include "values/GPString.h"

#include <cmath>
#include <limits>

namespace kavo {
namespace {

// The type's own display name; the factory's row shows another.
constexpr UINT kTypeDisplayName = 4873;
constexpr wchar_t kHelpFile[] = L"SpatialDataTypes";
constexpr LONG kColumnCount = 4;
constexpr LONG kColumnWidth = 5;
// The message of a candidate that no string data type could judge.
constexpr LONG kUnjudgedType = 100;
constexpr LONG kUnjudgedCode = 1;

// Ten times x truncated toward zero; a product outside the 32-bit range, or
// not a number, is the lowest 32-bit integer.
LONG TruncatedTenths(double x) noexcept
{
    // The caller has already multiplied by ten. The range is checked first because converting a
    // double that does not fit the integer type is undefined in C++; the negated form also catches
    // NaN, for which both comparisons are false.
    if (!(x > -2147483649.0 && x < 2147483648.0))
        return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(x);
}

HRESULT NewStringType(ComPtr<IGPDataType>& type)
{
    type.reset();
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPStringType, type));
    // Success without an object becomes E_FAIL, so callers need to check only the result.
    return type ? S_OK : E_FAIL;
}

// Items joined by ";".
void AppendItem(std::wstring& list, std::wstring_view item)
{
    if (!list.empty())
        list += L';';
    list += item;
}

} // namespace

LONG SelectionPosition(double value) noexcept
{
    // Values from 1.1 to 9 land at 90 minus ten times the value, and values below 1 at 70 plus ten
    // times the reciprocal. So 9 gives 0, 3 gives 60, 1 gives 80, 0.5 gives 90 and 0.2 gives 120.
    // Position 80 also serves for anything off the scale, such as 20.
    const LONG t = TruncatedTenths(10.0 * value);
    if (t > 10)
        return t <= 90 ? 90 - t : 80;
    // Zero needs no test of its own: its reciprocal is infinite, TruncatedTenths answers with the
    // lowest integer, and the range check turns that into 80.
    const LONG u = TruncatedTenths((1.0 / value) * 10.0);
    return u >= 10 && u <= 90 ? u + 70 : 80;
}

GPPairwiseWeightsTableType::GPPairwiseWeightsTableType(IUnknown* outer) : DataType(outer)
{
    descriptor_.displayName = LoadResourceString(kTypeDisplayName);
    descriptor_.helpFile = kHelpFile;
}

HRESULT GPPairwiseWeightsTableType::ValidateDataType(IGPDataType* candidate, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    if (QueryAs<IGPPairwiseWeightsTableType>(candidate))
        return DataType::ValidateDataType(candidate, message);
    ComPtr<IGPDataType> text;
    // Column 0 can speak for all four because get_DataType ignores its index. If no string type
    // can be made, control falls through to the message below instead of returning the failure.
    if (SUCCEEDED(get_DataType(0, text.put())) && text)
        return text->ValidateDataType(candidate, message);
    ComPtr<IGPMessage> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, made)) || !made);
    RETURN_IF_FAILED(made->put_Type(kUnjudgedType));
    RETURN_IF_FAILED(made->put_ErrorCode(kUnjudgedCode));
    *message = made.detach();
    return S_OK;
}

// ---------------------------------------------------------------------------
// IGPValueTableType: a fixed description of four text columns

HRESULT GPPairwiseWeightsTableType::get_Count(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = kColumnCount;
    return S_OK;
}

HRESULT GPPairwiseWeightsTableType::get_DataType(LONG, IGPDataType** type)
{
    CLEAR_OUT_OR_RETURN(type);
    ComPtr<IGPDataType> made;
    RETURN_IF_FAILED(NewStringType(made));
    *type = made.detach();
    return S_OK;
}

HRESULT GPPairwiseWeightsTableType::get_Width(LONG, LONG* width)
{
    RETURN_IF_NULL_OUT(width);
    *width = kColumnWidth;
    return S_OK;
}

HRESULT GPPairwiseWeightsTableType::get_DisplayName(LONG index, BSTR* name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&] { return CopyToBstr(L"Test-" + std::to_wstring(index), name); });
}

// Both calls report success but change nothing, so get_Count still answers 4.
HRESULT GPPairwiseWeightsTableType::AddDataType(IGPDataType*, BSTR, LONG, IUID*) { return S_OK; }
HRESULT GPPairwiseWeightsTableType::RemoveDataType(LONG) { return S_OK; }

HRESULT GPPairwiseWeightsTableType::get_ControlCLSID(LONG, IUID** control)
{
    CLEAR_OUT_OR_RETURN(control);
    return S_OK;
}

HRESULT GPPairwiseWeightsTableType::put_ReadOnly(LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT GPPairwiseWeightsTableType::get_ReadOnly(LONG, VARIANT_BOOL*) { return E_NOTIMPL; }

// ---------------------------------------------------------------------------
// IGPValueUISupport

HRESULT GPPairwiseWeightsTableType::GetValueSupportXML(IGPValue* value, IUnknown* context, BSTR* xml)
{
    RETURN_HR_IF(E_POINTER, !value || !context);
    CLEAR_OUT_OR_RETURN(xml);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPUtilities4> utilities;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPUtilities, utilities));
        RETURN_HR_IF_NULL(E_FAIL, utilities);
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(utilities->UnpackGPValue(value, unpacked.put()));
        // Any other kind of value ends in S_FALSE with xml left null, so callers must not take
        // every success code for a text.
        auto table = QueryAs<IGPPairwiseWeightsTable>(unpacked.get());
        if (!table)
            return S_FALSE;

        ComPtr<IStringArray> names;
        ComPtr<IDoubleArray> values;
        ComPtr<IStringArray> first;
        ComPtr<IStringArray> second;
        ComPtr<IDoubleArray> comparisons;
        RETURN_IF_FAILED(table->GetVariables(names.put(), values.put()));
        RETURN_IF_FAILED(table->GetComparisons(first.put(), second.put(), comparisons.put()));
        std::vector<std::wstring> nameList;
        std::vector<double> valueList;
        std::vector<double> comparisonList;
        RETURN_IF_FAILED(ReadStringArray(names.get(), nameList));
        RETURN_IF_FAILED(ReadDoubleArray(values.get(), valueList));
        RETURN_IF_FAILED(ReadDoubleArray(comparisons.get(), comparisonList));

        std::wstring nameText;
        for (const std::wstring& name : nameList) {
            std::wstring escaped;
            // The names go into an attribute delimited by apostrophes, which a raw apostrophe in a
            // name would end early.
            AppendXmlEscaped(escaped, name, kXmlEscapeQuotes | kXmlEscapeApostrophes | kXmlEscapeControls);
            AppendItem(nameText, escaped);
        }
        std::wstring valueText;
        for (double number : valueList)
            AppendItem(valueText, FixedText(number, 6));
        std::wstring selectionText;
        // Comparisons of 3, 5 and 0.5 become "60;40;90", in the order the table returned them.
        for (double number : comparisonList)
            AppendItem(selectionText, std::to_wstring(SelectionPosition(number)));
        VARIANT_BOOL valid = VARIANT_FALSE;
        VARIANT_BOOL empty = VARIANT_FALSE;
        RETURN_IF_FAILED(table->get_Valid(&valid));
        RETURN_IF_FAILED(unpacked->IsEmpty(&empty));

        // An empty table is also written as valid, so "false" appears only for a table that has
        // content and is not valid.
        std::wstring text = L"<pairwise-values><Comparison names='" + nameText + L"' values='" + valueText +
                            L"' selections='" + selectionText + L"' valid='" +
                            (valid || empty ? L"true" : L"false") + L"'></Comparison></pairwise-values>";
        return CopyToBstr(text, xml);
    });
}

} // namespace kavo
