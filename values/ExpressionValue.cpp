#include "values/ExpressionValue.h"

#include "elemfound/GPLayer.h"
#include "elemfound/TableElements.h"
#include "oxbase/ArrayObject.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/IGPValueTable.h"
#include "veltraxis/IGPMultiValue.h"

namespace kavo {
namespace {

// How deep multi-values and value tables may hold one another before the
// value counts as invalid.
constexpr int kMaxNesting = 64;

// Whether a value table's cell is one that decides its validity: a layer,
// a table element or a table view.
bool IsTableSource(IUnknown* value)
{
    return QueryAs<IGPLayer>(value) || QueryAs<IDEGdbTable7>(value) || QueryAs<IGPTableView>(value);
}

// The first value of the table's records, in record and column order, that
// is a table source; null when there is none.
HRESULT FirstTableSource(IGPValueTable* table, ComPtr<IGPValue>& found)
{
    LONG records = 0;
    RETURN_IF_FAILED(table->get_RecordCount(&records));
    for (LONG row = 0; row < records; ++row) {
        ComPtr<IArray> record;
        if (FAILED(table->GetRecord(row, record.put())) || !record)
            continue;
        LONG count = 0;
        RETURN_IF_FAILED(record->get_Count(&count));
        for (LONG column = 0; column < count; ++column) {
            ComPtr<IUnknown> cell;
            if (FAILED(record->get_Element(column, cell.put())))
                continue;
            auto value = QueryAs<IGPValue>(cell.get());
            if (value && IsTableSource(cell.get())) {
                found = std::move(value);
                return S_OK;
            }
        }
    }
    return S_OK;
}

// Whether the value's own data type finds it valid: an exact S_OK without
// an error on the message it gives.
bool ValidByOwnType(IGPValue* value, IGPDomain* domain)
{
    ComPtr<IGPDataType> type;
    if (FAILED(value->get_DataType(type.put())) || !type)
        return false;
    ComPtr<IGPMessage> message;
    if (type->ValidateValue(value, domain, message.put()) != S_OK)
        return false;
    VARIANT_BOOL error = VARIANT_FALSE;
    return !message || (SUCCEEDED(message->IsError(&error)) && !error);
}

} // namespace

HRESULT GPSQLExpressionType::Decide(IGPValue* inner, IGPDomain* domain, int depth, bool& valid,
                                    ComPtr<IGPValue>& decided)
{
    valid = false;
    decided = ComPtr<IGPValue>(inner);
    if (!inner || depth > kMaxNesting)
        return S_OK;
    if (QueryAs<IGPSQLExpression>(inner)) {
        valid = true;
        return S_OK;
    }
    ComPtr<IGPValue> next;
    if (auto list = QueryAs<IGPMultiValue>(inner)) {
        LONG count = 0;
        RETURN_IF_FAILED(list->get_Count(&count));
        if (count <= 0)
            return S_OK;
        RETURN_IF_FAILED(list->get_Value(0, next.put()));
    } else if (auto table = QueryAs<IGPValueTable>(inner)) {
        RETURN_IF_FAILED(FirstTableSource(table.get(), next));
    } else {
        valid = ValidByOwnType(inner, domain);
        return S_OK;
    }
    if (!next)
        return S_OK;
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(next.get(), unpacked.put()));
    return Decide(unpacked.get(), domain, depth + 1, valid, decided);
}

HRESULT GPSQLExpressionType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    RETURN_HR_IF(E_POINTER, !value || !message);
    *message = nullptr;
    ComPtr<IGPValue> inner;
    RETURN_IF_FAILED(UnpackValue(value, inner.put()));
    bool valid = false;
    ComPtr<IGPValue> decided;
    RETURN_IF_FAILED(Boundary([&] { return Decide(inner.get(), domain, 0, valid, decided); }));
    if (valid && domain)
        return domain->CheckValue(decided.get(), message);
    return MakeValueErrorMessage(valid ? VARIANT_TRUE : VARIANT_FALSE, decided.get(), message);
}

} // namespace kavo
