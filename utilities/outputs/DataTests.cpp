// Whether a value's kind denotes data, whether the data behind a value
// exists (record sets, value tables cell by cell, scene and vector tile
// services, layers, table views, graphs, maps, layouts and catalog paths),
// and a copy of a value's data to an output's path.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "com/files.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPLayer.h"
#include "elemfound/ServiceElements.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "storefound/ITable.h"
#include "toolrunner/GPValueResolver.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/IGPValueTable.h"
#include "toolrunner/ServerObjectAdmin.h"
#include "veltraxis/IGPFieldInfo.h"
#include "values/DatasetCacheGuard.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IFeatureLayerKinds.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/IGPGraph.h"
#include "veltraxis/IGPMap.h"
#include "veltraxis/IGPRecordSet.h"
#include "veltraxis/ILayerKinds.h"

namespace kavo {
namespace {

// The kinds whose values are data, in the order they are asked.
constexpr IID kDataKinds[] = {
    MakeGuid("{4926A958-7885-484C-811B-2C8B12B0C1A2}"), // IDataElementType
    MakeGuid("{A0F78717-152B-4410-AC03-DA780D945454}"), // IGPMapType
    MakeGuid("{FC47BFB3-33F2-40B0-8748-4D9D900C72B6}"), // IGPLayoutType
    MakeGuid("{8547FF12-E020-4C17-893B-BDA0176F0C3B}"), // IGPLayerType
    MakeGuid("{8210D3A5-AB1D-4038-A5EC-4B8EC02DEFD3}"), // IGPTableViewType
    MakeGuid("{E2C87DF0-33D9-4A47-9B67-FA54B2FD7966}"), // IDataElement
    MakeGuid("{EA30B18D-2D75-4593-BF44-B3620F41D8DB}"), // IGPLayer
    MakeGuid("{54B87A95-1BD1-42B6-ADDF-6DAB68BA8F56}"), // IGPTableView
    MakeGuid("{EE1EC477-26C6-449D-9A95-C5F7CEF61BA6}"), // IGPType
};

bool Answers(IUnknown* object, REFIID iid)
{
    ComPtr<IUnknown> answer;
    return object && SUCCEEDED(object->QueryInterface(iid, answer.put_void())) && answer;
}

// A composite's first member; the object itself otherwise.
ComPtr<IUnknown> FirstMemberOf(ComPtr<IUnknown> object)
{
    if (auto composite = QueryAs<IGPCompositeDataType>(object.get())) {
        ComPtr<IGPDataType> member;
        if (FAILED(composite->get_DataType(0, member.put())))
            member.reset();
        return ComPtr<IUnknown>(member.get());
    }
    return object;
}

// What IsDataValue tests of an object: a composite's first member, a value
// table's (or its type's) first column, that column's first member.
ComPtr<IUnknown> TestedKind(IUnknown* object)
{
    ComPtr<IGPDataType> column;
    if (auto tableType = QueryAs<IGPValueTableType>(object)) {
        if (FAILED(tableType->get_DataType(0, column.put())))
            column.reset();
        return FirstMemberOf(ComPtr<IUnknown>(column.get()));
    }
    if (auto table = QueryAs<IGPValueTable>(object)) {
        if (FAILED(table->get_DataType(0, column.put())))
            column.reset();
        return FirstMemberOf(ComPtr<IUnknown>(column.get()));
    }
    return FirstMemberOf(ComPtr<IUnknown>(object));
}

bool IsEmptyValue(IGPValue* value)
{
    VARIANT_BOOL empty = VARIANT_FALSE;
    return SUCCEEDED(value->IsEmpty(&empty)) && empty != VARIANT_FALSE;
}

// Whether the portal holds a vector tile service of that address, or of
// that item identifier for any other text; false without a portal.
bool VectorTileServiceFound(const wchar_t* text)
{
    ComPtr<IUnknown> admin;
    if (FAILED(ServiceUtilities::GetYatServerObjectAdmin(admin.put())) || !admin)
        return false;
    const auto items = QueryAs<IYatServerObjectAdminItems>(admin.get());
    if (!items)
        return false;
    BString type(L"Vector Tile Service");
    BString field(PathIsURLW(text) ? L"url" : L"id");
    BString key(text ? text : L"");
    ComPtr<IUnknown> item;
    return SUCCEEDED(items->FindItem(type.get(), field.get(), key.get(), item.put())) && item;
}

} // namespace

HRESULT GPUtilities::IsDataValue(IUnknown* object, VARIANT_BOOL* isData)
{
    RETURN_IF_NULL_OUT(isData);
    *isData = VARIANT_FALSE;
    // A plain type of the library's own (neither a composite nor a table,
    // whose first member or column can change) keeps the answer: every value
    // made from a path asks it again.
    const bool plain = !Answers(object, IGPCompositeDataType::iid) && !Answers(object, IGPValueTableType::iid);
    auto* own = plain ? dynamic_cast<GPDataType*>(QueryAs<IGPDataType>(object).get()) : nullptr;
    if (own)
        if (const auto known = own->RememberedDataKind()) {
            *isData = *known ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
    const bool data = AnswersDataKind(TestedKind(object).get());
    if (own)
        own->RememberDataKind(data);
    *isData = data ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

bool GPUtilities::AnswersDataKind(IUnknown* object)
{
    if (!object || Answers(object, IGPRecordSetType::iid) || Answers(object, IGPRecordSet2::iid))
        return false;
    for (const IID& kind : kDataKinds)
        if (Answers(object, kind))
            return true;
    return false;
}

bool GPUtilities::AcceptsAsData(IUnknown* object)
{
    VARIANT_BOOL data = VARIANT_FALSE;
    return SUCCEEDED(IsDataValue(object, &data)) && data != VARIANT_FALSE;
}

HRESULT GPUtilities::ValueDataExists(IGPValue* value, VARIANT_BOOL check, VARIANT_BOOL* exists)
{
    RETURN_IF_NULL_OUT(exists);
    *exists = VARIANT_FALSE;
    const DatasetCacheGuard guard;
    return Boundary([&]() -> HRESULT {
        const auto elements = DataElementUtilities();
        ComPtr<IGPValue> unpacked;
        if (FAILED(UnpackGPValue(value, unpacked.put())) || !unpacked)
            return S_FALSE;
        BString text;
        if (FAILED(unpacked->GetAsText(text.put())))
            text.reset();

        if (check != VARIANT_FALSE) {
            VARIANT_BOOL derived = VARIANT_FALSE;
            if (SUCCEEDED(IsElementValueDerived(unpacked.get(), &derived)) && derived != VARIANT_FALSE) {
                *exists = VARIANT_TRUE;
                return S_OK;
            }
        }
        if (Answers(unpacked.get(), IGPRecordSet2::iid)) {
            *exists = VARIANT_TRUE;
            return S_OK;
        }

        HRESULT status = S_OK;
        if (auto table = QueryAs<IGPValueTable>(unpacked.get()))
            status = CellsExist(table.get(), check, exists);
        else
            status = KindDataExists(unpacked, text, exists);

        // An address a value names exists as it stands.
        if (*exists == VARIANT_FALSE)
            if (auto address = QueryAs<IDEServiceAddress>(unpacked.get())) {
                BString url;
                if (SUCCEEDED(address->get_ServiceURL(url.put())) && url.get() && PathIsURLW(url.get()))
                    *exists = VARIANT_TRUE;
            }
        return status;
    });
}

// Every cell of the table's data columns, column by column: an empty slot or
// cell, or missing data, ends the test with false.
HRESULT GPUtilities::CellsExist(IGPValueTable* table, VARIANT_BOOL check, VARIANT_BOOL* exists)
{
    LONG columns = 0;
    LONG rows = 0;
    if (FAILED(table->get_DataTypeCount(&columns)) || FAILED(table->get_RecordCount(&rows)))
        return S_OK;
    for (LONG column = 0; column < columns; ++column) {
        ComPtr<IGPDataType> type;
        if (FAILED(table->get_DataType(column, type.put())) || !AcceptsAsData(type.get()))
            continue;
        for (LONG row = 0; row < rows; ++row) {
            ComPtr<IGPValue> cell;
            ComPtr<IGPValue> unpacked;
            if (FAILED(table->GetValue(row, column, cell.put())) || !cell ||
                FAILED(UnpackGPValue(cell.get(), unpacked.put())) || !unpacked) {
                *exists = VARIANT_FALSE;
                return S_OK;
            }
            if (AcceptsAsData(unpacked.get())) {
                VARIANT_BOOL cellExists = VARIANT_FALSE;
                if (FAILED(ValueDataExists(unpacked.get(), check, &cellExists)))
                    cellExists = VARIANT_FALSE;
                *exists = cellExists;
            } else {
                *exists = IsEmptyValue(unpacked.get()) ? VARIANT_FALSE : VARIANT_TRUE;
            }
            if (*exists == VARIANT_FALSE)
                return S_OK;
        }
    }
    return S_OK;
}

// The first kind the value answers decides; a failed lookup leaves false,
// the final data element test gives its own status.
HRESULT GPUtilities::KindDataExists(ComPtr<IGPValue>& value, BString& text, VARIANT_BOOL* exists)
{
    const auto found = [exists](bool present) {
        *exists = present ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    };
    if (!text.empty())
        if (auto service = QueryAs<IGPOutputService>(state_.outputService.get())) {
            ComPtr<IGPValue> substitute;
            if (SUCCEEDED(service->SubstituteValue(value.get(), 0, substitute.put())) && substitute) {
                value = substitute;
                BString retaken;
                if (SUCCEEDED(value->GetAsText(retaken.put())))
                    text = std::move(retaken);
            }
        }
    IUnknown* object = value.get();

    // A scene service exists when its text resolves to a service name
    // (nothing connects); otherwise the next kinds decide. A vector tile
    // service is asked of the portal; without a portal or an item, the next
    // kinds decide.
    if (Answers(object, IGPSceneServiceLayer::iid)) {
        ComPtr<IName> name;
        if (SUCCEEDED(ResolveServicePath(text.get(), name.put())) && name)
            return found(true);
    }
    if (Answers(object, IGPVectorLayer::iid) && VectorTileServiceFound(text.get()))
        return found(true);
    if (Answers(object, IGPLayer::iid)) {
        ComPtr<IDataset> dataset;
        return found(SUCCEEDED(GetDatasetFromValue(object, dataset.put())) && dataset);
    }
    if (Answers(object, IGPTableView::iid)) {
        ComPtr<IUnknown> dataset;
        return found(SUCCEEDED(GetDatasetOfLayer(object, dataset.put())) && dataset);
    }
    if (auto graph = QueryAs<IGPGraph>(object)) {
        ComPtr<IDataElement> data;
        if (SUCCEEDED(graph->get_DataElement(data.put())) && data) {
            const auto utilities = DataElementUtilities();
            auto dataValue = QueryAs<IGPValue>(data.get());
            if (utilities && dataValue && SUCCEEDED(utilities->ValueDataExists(dataValue.get(), exists)))
                return S_OK;
            return found(false);
        }
        ComPtr<IUnknown> graphObject;
        ComPtr<IGPGraph> named;
        return found(SUCCEEDED(FindGraph(text.get(), graphObject.put(), named.put())) && (graphObject || named));
    }
    if (Answers(object, IGPMap::iid)) {
        ComPtr<IGPMap> map;
        return found(GetMapCIMDefByName(text.get(), nullptr, map.put()) == S_OK && map);
    }
    if (Answers(object, IGPLayout::iid)) {
        ComPtr<IGPLayout> layout;
        return found(GetLayoutCIMDef(text.get(), nullptr, layout.put()) == S_OK && layout);
    }
    if (state_.valueBasedExistence) {
        const auto utilities = DataElementUtilities();
        RETURN_HR_IF_NULL(E_FAIL, utilities);
        return utilities->ValueDataExists(value.get(), exists);
    }
    const auto utilities = DataElementUtilitiesImpl();
    RETURN_HR_IF_NULL(E_FAIL, utilities);
    return utilities->CatalogPathExists(text.get(), nullptr, exists);
}

HRESULT GPUtilities::ValueDataExistsNoCache(IGPValue* value, VARIANT_BOOL* exists)
{
    RETURN_IF_NULL_OUT(exists);
    const auto utilities = DataElementUtilitiesImpl();
    VARIANT_BOOL saved = VARIANT_FALSE;
    const bool restore = utilities && SUCCEEDED(utilities->get_OptionC(&saved));
    if (restore)
        (void)utilities->put_OptionC(VARIANT_FALSE);
    const HRESULT status = ValueDataExists(value, VARIANT_FALSE, exists);
    if (restore)
        (void)utilities->put_OptionC(saved);
    return status;
}

HRESULT GPUtilities::CopyValueToOutput(IGPValue* source, IGPValue* output)
{
    RETURN_HR_IF(E_POINTER, !source || !output);
    return Boundary([&]() -> HRESULT {
        BString target;
        RETURN_IF_FAILED(output->GetAsText(target.put()));
        // Only a local path that holds nothing yet is written to: the
        // general copy refuses addresses, GDAL's prefixes and existing data.
        bool hasFieldInfo = false;
        if (auto layer = QueryAs<IGPFeatureLayer>(source)) {
            ComPtr<IGPFieldInfo> info;
            hasFieldInfo = SUCCEEDED(layer->get_FieldInfo(info.put())) && info;
        } else if (auto view = QueryAs<IGPTableView>(source)) {
            ComPtr<IGPFieldInfo> info;
            hasFieldInfo = SUCCEEDED(view->get_FieldInfo(info.put())) && info;
        }
        if (!hasFieldInfo) {
            // A dataset that copies itself would be copied directly; this
            // platform's datasets do not, so an opened one, or none (an
            // empty path opens nothing), leads to the general copy.
            ComPtr<IDataset> dataset;
            const HRESULT opened = GetServiceDataPath(source, dataset.put());
            if (FAILED(opened) && opened != E_NOTIMPL)
                return opened;
        }
        RETURN_IF_FAILED(CopyDataset(source, VARIANT_TRUE, target.get()));
        const HRESULT handed = ReservedDataElementCall(QueryAs<IDataElement>(output).get());
        return handed == E_NOTIMPL ? S_OK : handed;
    });
}

} // namespace kavo
