/*
 * Converts between tagged record text and the cells of a table whose records are the elements of a
 * chart. Reading and writing a record both go through ElementOf, which reloads the chart from the
 * stored metadata when graph_ is null and has GetGraphElement turn the record number into an
 * element. That element supplies the field names, their data types and whether a field may stay
 * blank, so no record can be converted without a chart. BuildGraphFromText replaces the metadata
 * and graph_ together, because the records are read against both.
 */
#include "tables/GPGraphDataTable.h"

#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "framework/DataTypeClassIds.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "tables/TableClasses.h"
#include "toolrunner/GeoprocessingTags.h"
#include "toolrunner/IGPTableView.h"
#include "values/GPVariant.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/ValueInterfaces.h"

#include <string>
#include <vector>

namespace kavo {
namespace {

constexpr wchar_t kSeriesTag[] = L"series";
// The first series of this kind makes the scatter-plot matrix chart.
constexpr wchar_t kMatrixSeriesKind[] = L"spm@series";

// The members of column 0's composite type, in order.
constexpr const CLSID* kFirstColumnMembers[] = {&CLSID_GPFeatureLayerType, &CLSID_GPRasterLayerType,
                                                &CLSID_GPTableViewType};

// A failed creation and a null result both come back as E_FAIL, so a caller that gets S_OK holds a
// usable pointer.
HRESULT GraphUtilities(ComPtr<IGPGraphUtilities>& utilities)
{
    utilities.reset();
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities);
    return S_OK;
}

// A data-source text as a value: the map member of that name, else the
// document's table view, else the data element of the path.
ComPtr<IGPValue> ResolveDataSource(IGPUtilities4* utilities, BSTR text, IGPDataType* type)
{
    // ReadRecordText carries on when the utilities object cannot be created, so null is an
    // expected argument here and gives no value.
    if (!utilities)
        return nullptr;
    ComPtr<IGPLayer> member;
    // A source counts only if the call succeeds and its object also answers IGPValue; otherwise
    // the next source is tried.
    if (SUCCEEDED(utilities->QueryMapMemberFromPath(text, type, member.put())))
        if (auto value = QueryAs<IGPValue>(member.get()))
            return value;
    ComPtr<IGPTableView> view;
    if (SUCCEEDED(utilities->AddTableViewToDocument(text, type, view.put())))
        if (auto value = QueryAs<IGPValue>(view.get()))
            return value;
    ComPtr<IDataElement> element;
    if (SUCCEEDED(utilities->MakeDataElement(text, type, nullptr, element.put())))
        if (auto value = QueryAs<IGPValue>(element.get()))
            return value;
    return nullptr;
}

// A cell as the value it stands for: a variant holding an object gives
// that object's value.
ComPtr<IGPValue> CellValue(ComPtr<IGPValue> cell)
{
    auto variant = QueryAs<IGPVariant>(cell.get());
    if (!variant)
        return cell;
    Variant held;
    // A variant holding a number or a string is itself the value, so the cell is returned
    // unchanged.
    if (FAILED(variant->get_Value(held.put())) || held.vt() != VT_UNKNOWN)
        return cell;
    // A held object that does not answer IGPValue gives null, which WriteRecordText treats like a
    // blank cell.
    return QueryAs<IGPValue>(held.get().punkVal);
}

} // namespace

// --- IGPValueTable ---------------------------------------------------------------------

HRESULT GPGraphDataTable::get_DataType(LONG index, IGPDataType** type)
{
    CLEAR_OUT_OR_RETURN(type);
    if (index != 0) {
        ComPtr<IGPDataType> variant;
        if (SUCCEEDED(OxCreateInstance(CLSID_GPVariantType, variant)) && variant)
            *type = variant.detach();
        return S_OK;
    }
    // A member that cannot be made leaves no composite of fewer members.
    ComPtr<IGPCompositeDataType> composite;
    // Leaving early with S_OK is deliberate: the caller sees a null type, not an error.
    if (FAILED(OxCreateInstance(CLSID_GPCompositeDataType, composite)) || !composite)
        return S_OK;
    for (const CLSID* member : kFirstColumnMembers) {
        ComPtr<IGPDataType> made;
        if (FAILED(OxCreateInstance(*member, made)) || !made || FAILED(composite->AddDataType(made.get())))
            return S_OK;
    }
    return QueryTo<IGPDataType>(composite, type);
}

// --- IGPGraphDataTable -------------------------------------------------------------------

HRESULT GPGraphDataTable::GetGraphElement(LONG position, IUnknown* graph, IUnknown** element)
{
    CLEAR_OUT_OR_RETURN(element);
    auto content = QueryAs<IGraphContent>(graph);
    RETURN_HR_IF_NULL(E_INVALIDARG, content);
    LONG series = 0;
    RETURN_IF_FAILED(content->get_SeriesCount(&series));
    ComPtr<IUnknown> found;
    if (position < 0)
        return S_OK;
    // With 3 series, positions 0 to 2 are the series, 3 and 4 the auxiliary elements, and position
    // 6 asks for further element 6 - 3 - 2 = 1.
    if (position < series)
        RETURN_IF_FAILED(content->get_Series(position, found.put()));
    else if (position == series)
        RETURN_IF_FAILED(content->get_FirstAuxiliaryElement(found.put()));
    else if (position == series + 1)
        RETURN_IF_FAILED(content->get_SecondAuxiliaryElement(found.put()));
    else
        RETURN_IF_FAILED(content->get_FurtherElement(position - series - 2, found.put()));
    // An object that is no IGraphElement is reported as null with S_OK, just like a missing one;
    // ElementOf turns that null into E_FAIL.
    if (auto face = QueryAs<IGraphElement>(found.get()))
        return QueryTo<IUnknown>(face, element);
    return S_OK;
}

// --- Hooks --------------------------------------------------------------------------------

HRESULT GPGraphDataTable::ElementOf(LONG record, ComPtr<IGraphElement>& element)
{
    element.reset();
    // The result of RestoreGraph is not needed: a failed load and empty metadata both leave graph_
    // null, which the next check catches.
    if (!graph_)
        RestoreGraph();
    RETURN_HR_IF_NULL(E_FAIL, graph_);
    ComPtr<IUnknown> found;
    RETURN_IF_FAILED(GetGraphElement(record, graph_.get(), found.put()));
    element = QueryAs<IGraphElement>(found.get());
    return element ? S_OK : E_FAIL;
}

// Collects the field names, looks them all up in the text with one call, then adds one array entry
// per field in field order, so that an entry's index is its column. The array is handed out only
// after the last field has been converted.
HRESULT GPGraphDataTable::ReadRecordText(LONG record, BSTR text, IArray** values)
{
    CLEAR_OUT_OR_RETURN(values);
    ComPtr<IGPUtilities4> utilities;
    // Only data-source fields use the utilities object, so records without such fields can be read
    // even when it is not available.
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)))
        utilities.reset();
    ComPtr<IGraphElement> element;
    RETURN_IF_FAILED(ElementOf(record, element));
    ComPtr<IArray> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, made)) || !made);
    return Boundary([&]() -> HRESULT {
        LONG count = 0;
        RETURN_IF_FAILED(element->get_FieldCount(&count));
        std::vector<std::wstring> names;
        for (LONG field = 0; field < count; ++field) {
            BString name;
            RETURN_IF_FAILED(element->get_FieldName(field, name.put()));
            names.push_back(name.str());
        }
        // The loop below indexes this result by field number, so it relies on one text per name,
        // in the order of the names.
        const std::vector<std::wstring> texts = GeoprocessingUtil::FindTagValues(BstrView(text), names);
        for (LONG field = 0; field < count; ++field) {
            const std::wstring& fieldText = texts[static_cast<std::size_t>(field)];
            ComPtr<IGPValue> value;
            if (fieldText.empty()) {
                VARIANT_BOOL optional = VARIANT_FALSE;
                RETURN_IF_FAILED(element->get_FieldOptional(field, &optional));
                // A blank optional field becomes a null entry, which keeps the later fields in
                // their own columns. A blank required field fails the whole record.
                RETURN_HR_IF(E_FAIL, !optional);
                RETURN_IF_FAILED(made->Add(nullptr));
                continue;
            }
            ComPtr<IGPDataType> type;
            ComPtr<IUnknown> kind;
            RETURN_IF_FAILED(element->get_FieldDataType(field, type.put()));
            RETURN_IF_FAILED(element->get_FieldKind(field, kind.put()));
            BString valueText(fieldText);
            if (QueryAs<IGraphDataSourceKind>(kind.get())) {
                // A source that cannot be resolved leaves the value null; it is added as a null
                // entry and the record still succeeds.
                value = ResolveDataSource(utilities.get(), valueText.get(), type.get());
            } else {
                // In this branch the type itself creates the value, so a null type is an error;
                // for a data source it is merely passed along.
                RETURN_HR_IF_NULL(E_FAIL, type);
                RETURN_IF_FAILED(type->CreateValue(valueText.get(), value.put()));
            }
            RETURN_IF_FAILED(made->Add(value.get()));
        }
        *values = made.detach();
        return S_OK;
    });
}

// Writes the record's own tag first, then a name and value for each filled field, separated by
// spaces. A record tag t=v with fields a=1, a blank optional b and c=2 gives "t=v a=1 c=2".
HRESULT GPGraphDataTable::WriteRecordText(LONG record, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    ComPtr<IGraphElement> element;
    RETURN_IF_FAILED(ElementOf(record, element));
    return Boundary([&]() -> HRESULT {
        BString tagName;
        BString tagValue;
        RETURN_IF_FAILED(element->get_RecordTagName(tagName.put()));
        RETURN_IF_FAILED(element->get_RecordTagValue(tagValue.put()));
        std::wstring written = tagName.str() + L"=" + tagValue.str();
        LONG count = 0;
        RETURN_IF_FAILED(element->get_FieldCount(&count));
        for (LONG field = 0; field < count; ++field) {
            ComPtr<IGPValue> cell;
            RETURN_IF_FAILED(GetValue(record, field, cell.put()));
            cell = CellValue(std::move(cell));
            BString cellText;
            if (cell)
                RETURN_IF_FAILED(cell->GetAsText(cellText.put()));
            // A cell without a value and a value with empty text are treated alike, matching
            // ReadRecordText: left out if the field is optional, an error if not.
            if (cellText.empty()) {
                VARIANT_BOOL optional = VARIANT_FALSE;
                RETURN_IF_FAILED(element->get_FieldOptional(field, &optional));
                RETURN_HR_IF(E_FAIL, !optional);
                continue;
            }
            BString name;
            RETURN_IF_FAILED(element->get_FieldName(field, name.put()));
            written += L" " + name.str() + L"=" + cellText.str();
        }
        return CopyToBstr(written, text);
    });
}

HRESULT GPGraphDataTable::RestoreGraph()
{
    graph_.reset();
    // A table that has never stored a chart is no failure; graph_ simply stays null, having been
    // reset above so that no earlier chart survives.
    if (Metadata().IsEmpty())
        return S_OK;
    ComPtr<IGPGraphUtilities> utilities;
    RETURN_IF_FAILED(GraphUtilities(utilities));
    ComPtr<IUnknown> loaded;
    Variant copy = Metadata();
    RETURN_IF_FAILED(utilities->LoadGraph(copy.get(), loaded.put()));
    // A loaded object that is no chart also leaves graph_ null with S_OK, so callers have to test
    // graph_ and not only the result.
    graph_ = QueryAs<IGraphContent>(loaded.get());
    return S_OK;
}

// The chart is built in a local variable and becomes graph_ only after it has been saved and
// stored. If a step fails before that, graph_ is null and the metadata has not been replaced.
HRESULT GPGraphDataTable::BuildGraphFromText(BSTR text)
{
    graph_.reset();
    return Boundary([&]() -> HRESULT {
        const std::wstring_view whole = BstrView(text);
        ComPtr<IGraphContent> built;
        std::size_t position = 0;
        // The same position variable goes into each search, which is how repeated tags are found
        // one after another; the first empty result ends the loop.
        for (std::wstring kind = GeoprocessingUtil::FindTagValue(position, whole, kSeriesTag); !kind.empty();
             kind = GeoprocessingUtil::FindTagValue(position, whole, kSeriesTag)) {
            if (!built) {
                // The comparison ignores case, so "SPM@Series" selects the matrix class too. Later
                // series join the chart already made, whatever their kind.
                const CLSID& chartClass =
                    String(kind).EqualsNoCase(kMatrixSeriesKind) ? CLSID_SpmGraphObject : CLSID_GraphObject;
                RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(chartClass, built)) || !built);
            }
            ComPtr<IUnknown> added;
            built->AddSeries(BString(kind).get(), added.put());
        }
        ComPtr<IGPGraphUtilities> utilities;
        RETURN_IF_FAILED(GraphUtilities(utilities));
        Variant stored;
        RETURN_IF_FAILED(utilities->SaveGraph(built.get(), stored.put()));
        StoreMetadata(std::move(stored));
        SetModified();
        graph_ = std::move(built);
        return S_OK;
    });
}

} // namespace kavo
