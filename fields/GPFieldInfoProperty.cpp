/*
 * Carries the values of one field info entry between accessor calls and an XML element. The
 * accessors copy single members in and out without checking their values, and Serialize and
 * Deserialize move the whole set under the element names defined here. Deserialize works in two
 * phases, first reading into locals and then storing them, so that a failed read leaves the object
 * as it was. Both directions share the name constants, so a renamed element no longer matches XML
 * written earlier.
 */
#include "fields/GPFieldInfoProperty.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

namespace kavo {
namespace {

constexpr wchar_t kIndexElement[] = L"Index";
constexpr wchar_t kNameElement[] = L"Name";
// Mind the pairing: the element called "Alias" belongs to newName_, while alias_ travels as
// "FieldAlias". Swapping the two would silently exchange the values when existing XML is read.
constexpr wchar_t kNewNameElement[] = L"Alias";
constexpr wchar_t kSplitRuleElement[] = L"SplitRule";
constexpr wchar_t kVisibleElement[] = L"Visible";
constexpr wchar_t kHasErrorElement[] = L"HasError";
constexpr wchar_t kFieldAliasElement[] = L"FieldAlias";
constexpr wchar_t kExtraValueElement[] = L"ExtraValue";
constexpr wchar_t kExtraTextElement[] = L"ExtraText";
constexpr wchar_t kRangeFirstElement[] = L"RangeFirst";
constexpr wchar_t kRangeSecondElement[] = L"RangeSecond";

// Shared body of the getters for plain values; the out pointer is tested before it is written.
template <class T>
HRESULT HandOut(T member, T* out) noexcept
{
    RETURN_IF_NULL_OUT(out);
    *out = member;
    return S_OK;
}

// Copying text can throw while this function is noexcept, so the assignment runs inside Boundary,
// which turns the outcome into a status.
HRESULT TakeText(BSTR in, String& member) noexcept
{
    return Boundary([&] {
        member = BstrView(in);
        return S_OK;
    });
}

// The first failing status of a row of reads (S_FALSE, absent, is none).
HRESULT FirstFailure(std::initializer_list<HRESULT> reads) noexcept
{
    // S_FALSE is a success code, so the row S_OK, S_FALSE, E_FAIL gives E_FAIL, and the row S_OK,
    // S_FALSE gives S_OK.
    for (const HRESULT hr : reads)
        if (FAILED(hr))
            return hr;
    return S_OK;
}

} // namespace

HRESULT GPFieldInfoProperty::get_Index(LONG* index) { return HandOut(index_, index); }
// The comma operator stores the value first and then yields S_OK as the result; the other one-line
// setters for plain values work the same way.
HRESULT GPFieldInfoProperty::put_Index(LONG index) { return index_ = index, S_OK; }
HRESULT GPFieldInfoProperty::get_FieldName(BSTR* name) { return fieldName_.CopyTo(name); }
HRESULT GPFieldInfoProperty::put_FieldName(BSTR name) { return TakeText(name, fieldName_); }
HRESULT GPFieldInfoProperty::get_NewFieldName(BSTR* name) { return newName_.CopyTo(name); }
HRESULT GPFieldInfoProperty::put_NewFieldName(BSTR name) { return TakeText(name, newName_); }
HRESULT GPFieldInfoProperty::get_SplitRule(LONG* splitRule) { return HandOut(splitRule_, splitRule); }
HRESULT GPFieldInfoProperty::put_SplitRule(LONG splitRule) { return splitRule_ = splitRule, S_OK; }
HRESULT GPFieldInfoProperty::get_Visible(VARIANT_BOOL* visible) { return HandOut(visible_, visible); }
HRESULT GPFieldInfoProperty::put_Visible(VARIANT_BOOL visible) { return visible_ = visible, S_OK; }
HRESULT GPFieldInfoProperty::get_HasError(VARIANT_BOOL* hasError) { return HandOut(hasError_, hasError); }
HRESULT GPFieldInfoProperty::put_HasError(VARIANT_BOOL hasError) { return hasError_ = hasError, S_OK; }
HRESULT GPFieldInfoProperty::get_ExtraValue(LONG* value) { return HandOut(extraValue_, value); }
HRESULT GPFieldInfoProperty::put_ExtraValue(LONG value) { return extraValue_ = value, S_OK; }
HRESULT GPFieldInfoProperty::get_ExtraText(BSTR* text) { return extraText_.CopyTo(text); }
HRESULT GPFieldInfoProperty::put_ExtraText(BSTR text) { return TakeText(text, extraText_); }
HRESULT GPFieldInfoProperty::get_FieldAlias(BSTR* alias) { return alias_.CopyTo(alias); }
HRESULT GPFieldInfoProperty::put_FieldAlias(BSTR alias) { return TakeText(alias, alias_); }

HRESULT GPFieldInfoProperty::GetRange(LONG* first, LONG* second)
{
    // Both pointers are tested before either is written, so a caller never receives half a range.
    RETURN_HR_IF(E_POINTER, !first || !second);
    *first = rangeFirst_;
    *second = rangeSecond_;
    return S_OK;
}

HRESULT GPFieldInfoProperty::SetRange(LONG first, LONG second)
{
    rangeFirst_ = first;
    rangeSecond_ = second;
    return S_OK;
}

HRESULT GPFieldInfoProperty::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(SetXmlType(data, Identity.name));
    // Numbers are written as doubles here but read back through XmlReadLong, so the two helpers
    // have to stay compatible.
    RETURN_IF_FAILED(XmlWriteLongAsDouble(data, kIndexElement, index_));
    RETURN_IF_FAILED(XmlWriteString(data, kNameElement, fieldName_));
    RETURN_IF_FAILED(XmlWriteString(data, kNewNameElement, newName_));
    RETURN_IF_FAILED(XmlWriteLongAsDouble(data, kSplitRuleElement, splitRule_));
    RETURN_IF_FAILED(XmlWriteBool(data, kVisibleElement, visible_));
    RETURN_IF_FAILED(XmlWriteBool(data, kHasErrorElement, hasError_));
    RETURN_IF_FAILED(XmlWriteString(data, kFieldAliasElement, alias_));
    RETURN_IF_FAILED(XmlWriteLongAsDouble(data, kExtraValueElement, extraValue_));
    RETURN_IF_FAILED(XmlWriteString(data, kExtraTextElement, extraText_));
    RETURN_IF_FAILED(XmlWriteLongAsDouble(data, kRangeFirstElement, rangeFirst_));
    return XmlWriteLongAsDouble(data, kRangeSecondElement, rangeSecond_);
}

HRESULT GPFieldInfoProperty::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    // These locals supply the values for absent elements. The index starts at 0 here, although a
    // newly made object has -1.
    LONG index = 0;
    BString fieldName;
    BString newName;
    LONG splitRule = 0;
    VARIANT_BOOL visible = VARIANT_TRUE;
    VARIANT_BOOL hasError = VARIANT_FALSE;
    String alias;
    LONG extraValue = 0;
    String extraText;
    LONG rangeFirst = -1;
    LONG rangeSecond = -1;
    // A braced list is evaluated from left to right, and all of the reads run even when an early
    // one fails; only afterwards is the first failure returned.
    RETURN_IF_FAILED(FirstFailure({
        XmlReadLong(data, kIndexElement, index),
        XmlReadBString(data, kNameElement, fieldName),
        XmlReadBString(data, kNewNameElement, newName),
        XmlReadLong(data, kSplitRuleElement, splitRule),
        XmlReadBool(data, kVisibleElement, visible),
        XmlReadBool(data, kHasErrorElement, hasError),
        XmlReadString(data, kFieldAliasElement, alias),
        XmlReadLong(data, kExtraValueElement, extraValue),
        XmlReadString(data, kExtraTextElement, extraText),
        XmlReadLong(data, kRangeFirstElement, rangeFirst),
        XmlReadLong(data, kRangeSecondElement, rangeSecond),
    }));
    return Boundary([&] {
        // Both texts are converted before the first member changes, so an exception during a
        // conversion leaves the object untouched.
        String name(fieldName.view());
        String renamed(newName.view());
        index_ = index;
        fieldName_ = std::move(name);
        newName_ = std::move(renamed);
        splitRule_ = splitRule;
        visible_ = visible;
        hasError_ = hasError;
        alias_ = std::move(alias);
        extraValue_ = extraValue;
        extraText_ = std::move(extraText);
        rangeFirst_ = rangeFirst;
        rangeSecond_ = rangeSecond;
        return S_OK;
    });
}

} // namespace kavo
