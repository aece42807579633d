// The fields of values and a field by its name: names before aliases,
// qualified names in full or by their last part.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IDETable.h"
#include "elemfound/RasterElements.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "veltraxis/IGPMultiValue.h"

#include <string_view>

namespace kavo {
namespace {

// The fields of a data source: a table element's (a raster's attribute
// table in its place) or a geodatabase table's.
HRESULT FieldsOfSource(IUnknown* source, ComPtr<IFields>& fields)
{
    ComPtr<IDataElement> attributes;
    RETURN_IF_FAILED(elemfound::AttributeTableOf(source, attributes.put()));
    if (attributes)
        source = attributes.get();
    if (const auto element = QueryAs<IDETable>(source))
        return element->get_Fields(fields.put());
    if (const auto table = QueryAs<ITable>(source))
        return table->get_Fields(fields.put());
    return S_OK;
}

bool HasFields(IFields* fields)
{
    LONG count = 0;
    return fields && SUCCEEDED(fields->get_FieldCount(&count)) && count > 0;
}

// The value the unpacked value's text makes in its data type: a layer
// whose data has no fields yet gets them from what its text names.
ComPtr<IGPValue> ValueOfText(IGPValue* value)
{
    ComPtr<IGPDataType> type;
    BString text;
    ComPtr<IGPValue> made;
    if (FAILED(value->get_DataType(type.put())) || !type || FAILED(value->GetAsText(text.put())) ||
        text.view().empty() || FAILED(type->CreateValue(text.get(), made.put())))
        return nullptr;
    return made;
}

// The fields that fieldsOf finds for the value, and when they are none,
// those it finds for the value the value's text makes; the status is that
// of the last try.
template <class FieldsOf>
HRESULT FieldsOfValueOrText(IGPValue* value, FieldsOf&& fieldsOf, ComPtr<IFields>& found)
{
    HRESULT status = fieldsOf(value, found);
    if (!HasFields(found.get()))
        if (const auto made = ValueOfText(value)) {
            found.reset();
            status = fieldsOf(made.get(), found);
        }
    return status;
}

// The text after the later of a name's first "." and first ":".
std::wstring_view UnqualifiedPart(std::wstring_view name)
{
    const std::size_t point = name.find(L'.');
    const std::size_t colon = name.find(L':');
    std::size_t cut = std::wstring_view::npos;
    if (point != std::wstring_view::npos && colon != std::wstring_view::npos)
        cut = point > colon ? point : colon;
    else
        cut = point != std::wstring_view::npos ? point : colon;
    return cut == std::wstring_view::npos ? name : name.substr(cut + 1);
}

// The first field, in order, whose text that get reads equals the name.
LONG FindBy(IFields* fields, std::wstring_view name, HRESULT (IField::*get)(BSTR*), bool unqualified = false)
{
    LONG count = 0;
    if (FAILED(fields->get_FieldCount(&count)))
        return -1;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        BString text;
        if (FAILED(fields->get_Field(i, field.put())) || !field || FAILED((field.get()->*get)(text.put())))
            continue;
        const std::wstring_view compared = unqualified ? UnqualifiedPart(text.view()) : text.view();
        if (EqualsNoCase(compared, name))
            return i;
    }
    return -1;
}

} // namespace

HRESULT GPUtilities::GetFields(IUnknown* value, IFields** fields)
{
    CLEAR_OUT_OR_RETURN(fields);
    if (!value)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(UnpackGPValue(value, unpacked.put()));
        if (!unpacked)
            return S_FALSE;
        // The data source of the value, else of a list's first member.
        const auto fieldsOf = [&](IGPValue* of, ComPtr<IFields>& found) -> HRESULT {
            ComPtr<IUnknown> source;
            RETURN_IF_FAILED(GetReportDataSource(of, source.put()));
            if (!source)
                if (const auto list = QueryAs<IGPMultiValue>(of)) {
                    ComPtr<IGPValue> first;
                    LONG count = 0;
                    if (SUCCEEDED(list->get_Count(&count)) && count > 0 && SUCCEEDED(list->get_Value(0, first.put())))
                        RETURN_IF_FAILED(GetReportDataSource(first.get(), source.put()));
                }
            return source ? FieldsOfSource(source.get(), found) : S_OK;
        };
        ComPtr<IFields> found;
        const HRESULT status = FieldsOfValueOrText(unpacked.get(), fieldsOf, found);
        RETURN_IF_FAILED(status);
        if (!found)
            return S_FALSE;
        *fields = found.detach();
        return status;
    });
}

HRESULT GPUtilities::GetFieldsEx(IGPValue* value, IFields** fields, IUnknown** source)
{
    CLEAR_OUT_OR_RETURN(fields);
    if (source)
        *source = nullptr;
    if (!value)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(UnpackGPValue(value, unpacked.put()));
        if (!unpacked)
            return S_FALSE;
        // The fields of the dataset behind the value; a data element table
        // gives its own.
        ComPtr<IUnknown> dataset;
        const auto fieldsOf = [&](IGPValue* of, ComPtr<IFields>& found) -> HRESULT {
            const HRESULT status = GetLayerValueDataset(of, VARIANT_TRUE, dataset.put());
            if (FAILED(status) || !dataset)
                return status;
            if (const auto element = QueryAs<IDETable>(dataset.get()))
                RETURN_IF_FAILED(element->get_Fields(found.put()));
            else if (const auto table = QueryAs<ITable>(dataset.get()))
                RETURN_IF_FAILED(table->get_Fields(found.put()));
            return status;
        };
        ComPtr<IFields> found;
        const HRESULT status = FieldsOfValueOrText(unpacked.get(), fieldsOf, found);
        RETURN_IF_FAILED(status);
        if (!found)
            return S_FALSE;
        *fields = found.detach();
        if (source)
            *source = dataset.detach();
        return status;
    });
}

HRESULT GPUtilities::GetFields(IGPValue* value, IFields** fields) { return GetFieldsEx(value, fields, nullptr); }

HRESULT GPUtilities::FindField(IUnknown* value, BSTR name, IField** field)
{
    CLEAR_OUT_OR_RETURN(field);
    if (!value || SysStringLen(name) == 0)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        ComPtr<IFields> fields;
        RETURN_IF_FAILED(GetFields(value, fields.put()));
        if (!fields)
            return S_FALSE;
        const std::wstring_view wanted = BstrView(name);
        // The collection's own look-up is the name pass.
        LONG found = -1;
        RETURN_IF_FAILED(fields->FindField(name, &found));
        if (found < 0)
            found = FindBy(fields.get(), wanted, &IField::get_AliasName);
        if (found < 0)
            return S_FALSE;
        return fields->get_Field(found, field);
    });
}

HRESULT GPUtilities::FindFieldEx(IGPValue* value, BSTR name, VARIANT_BOOL unqualified, LONG* index, IField** field)
{
    CLEAR_OUT_OR_RETURN(field);
    if (index)
        *index = -1;
    if (!value || SysStringLen(name) == 0)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        ComPtr<IFields> fields;
        RETURN_IF_FAILED(GetFields(value, fields.put()));
        if (!fields)
            return S_FALSE;
        const std::wstring_view wanted = BstrView(name);
        // A qualified name is matched only in full.
        const bool byLastPart =
            unqualified != VARIANT_FALSE && wanted.find_first_of(L".:") == std::wstring_view::npos;
        LONG found = -1;
        LONG count = 0;
        RETURN_IF_FAILED(fields->get_FieldCount(&count));
        for (LONG i = 0; i < count && found < 0; ++i) {
            ComPtr<IField> candidate;
            BString text;
            if (FAILED(fields->get_Field(i, candidate.put())) || !candidate)
                continue;
            if ((SUCCEEDED(candidate->get_Name(text.put())) && EqualsNoCase(text.view(), wanted)) ||
                (SUCCEEDED(candidate->get_AliasName(text.put())) && EqualsNoCase(text.view(), wanted)))
                found = i;
        }
        if (found < 0 && byLastPart)
            found = FindBy(fields.get(), wanted, &IField::get_Name, true);
        if (found < 0)
            return S_FALSE;
        RETURN_IF_FAILED(fields->get_Field(found, field));
        if (index)
            *index = found;
        return S_OK;
    });
}

HRESULT GPUtilities::FindField(IGPValue* value, BSTR name, IField** field)
{
    return FindFieldEx(value, name, VARIANT_FALSE, nullptr, field);
}

HRESULT GPUtilities::HasField(IUnknown* value, IField* field, VARIANT_BOOL* hasField)
{
    RETURN_HR_IF(E_POINTER, !value || !field || !hasField);
    *hasField = VARIANT_FALSE;
    BString name;
    RETURN_IF_FAILED(field->get_Name(name.put()));
    ComPtr<IField> found;
    const HRESULT status = FindField(value, name.get(), found.put());
    if (found)
        *hasField = VARIANT_TRUE;
    return status;
}

} // namespace kavo
