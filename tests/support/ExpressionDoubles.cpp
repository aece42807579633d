/*
 * Builds COM objects whose answers a test fixes in advance, to serve as inputs of the expression
 * types. The classes live in an unnamed namespace; the functions at the end create one, query it
 * for the interface the test needs and hand back that reference. Sources, value tables and
 * repositories take their data at construction and do not change it afterwards. The pieces work
 * together through QueryInterface: a data type judges a value by querying it, and a source answers
 * according to its face bits. Field collections are the exception, as they are assembled from the
 * platform's own objects.
 */
#include "support/ExpressionDoubles.h"

#include "com/PlatformObject.h"
#include "docmodel/VirtualRepository.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "elemfound/RasterKinds.h"
#include "elemfound/TableElements.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "toolrunner/ElementFlag.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/IGPValueTable.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kavo::testing {
namespace {

// One class implements every face a source can have, and the bits in spec_.faces decide which of
// them a caller gets to see. The methods of a hidden face still exist, but QueryInterface gives no
// way to reach them.
class SourceDouble final
    : public platform::PlatformObject<IGPValue, IGPLayer, IGPTableView, IDEGdbTable7, IDataElement, IDEDataset4,
                                      IDERasterBand, IDataElementImpl, IGPElementFlag> {
public:
    explicit SourceDouble(SourceSpec spec) : spec_(std::move(spec)) {}

    // Filters the faces before the base class answers. With faces = kLayerSource | kRasterSource
    // (1 | 32 = 33), a query for IGPLayer passes since 33 & 1 is not zero, while IGPTableView is
    // refused since 33 & 2 is 0. Interfaces missing from the table, such as IGPValue and IUnknown,
    // go straight to the base class, so a source with faces = 0 is still a value. A new interface
    // in the base list needs a row here and a bit in SourceFace, or it is answered for each
    // source.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        const std::pair<IID, unsigned> faces[] = {
            {IGPLayer::iid, kLayerSource},           {IGPTableView::iid, kTableViewSource},
            {IDEGdbTable7::iid, kTableElementSource}, {IDataElement::iid, kDataElementSource},
            {IDEDataset4::iid, kDatasetSource},       {IDERasterBand::iid, kRasterSource},
            {IDataElementImpl::iid, kElementImplSource}, {IGPElementFlag::iid, kFlaggedSource},
        };
        for (const auto& [iid, face] : faces) {
            if (riid == iid && !(spec_.faces & face)) {
                // COM requires a null out pointer along with E_NOINTERFACE, so it is cleared
                // before the refusal.
                CLEAR_OUT_OR_RETURN(ppv);
                return E_NOINTERFACE;
            }
        }
        return PlatformObject::QueryInterface(riid, ppv);
    }

    // IGPValue
    HRESULT get_DataType(IGPDataType** type) override
    {
        CLEAR_OUT_OR_RETURN(type);
        // A spec without a type makes the call fail, unlike get_Fields and Connection, where a
        // missing object is a success with a null result.
        return spec_.type ? spec_.type.copy_to(type) : E_FAIL;
    }
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        RETURN_IF_NULL_OUT(empty);
        *empty = spec_.empty ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Empty() override { return E_NOTIMPL; }
    HRESULT GetAsText(BSTR* text) override { return CopyToBstr(spec_.text, text); }
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }

    // IGPLayer and IGPTableView
    HRESULT get_DataElement(IDataElement**) override { return E_NOTIMPL; }
    HRESULT get_LayerDefinition(ICIMDefinition**) override { return E_NOTIMPL; }
    HRESULT get_TableDefinition(ICIMDefinition**) override { return E_NOTIMPL; }
    HRESULT get_LayerID(LONG* id) override
    {
        RETURN_IF_NULL_OUT(id);
        *id = spec_.layerId;
        return S_OK;
    }
    HRESULT get_LayerDataConnection(IUnknown** connection) override { return Connection(connection); }
    HRESULT get_TableDataConnection(IUnknown** connection) override { return Connection(connection); }

    // IDEDataset4 and IDERasterBand: only asked for.
    HRESULT get_DatasetType(LONG*) override { return E_NOTIMPL; }
    HRESULT get_MeanCellHeight(double*) override { return E_NOTIMPL; }
    HRESULT get_MeanCellWidth(double*) override { return E_NOTIMPL; }
    HRESULT get_IsInteger(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_Versioned(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_CanVersion(VARIANT_BOOL*) override { return E_NOTIMPL; }

    // IDEGdbTable7, IDataElement, IDataElementImpl, IGPElementFlag
    HRESULT get_Fields(IFields** fields) override
    {
        CLEAR_OUT_OR_RETURN(fields);
        // Without fields the answer is S_OK and null, so a caller has to test the pointer as well
        // as the result code.
        return spec_.fields ? spec_.fields.copy_to(fields) : S_OK;
    }
    // The type text is the same for each source, whichever faces it shows.
    HRESULT get_Type(BSTR* type) override { return CopyToBstr(L"DETable", type); }
    HRESULT get_CatalogPath(BSTR* path) override { return CopyToBstr(spec_.catalogPath, path); }
    HRESULT put_CatalogPath(BSTR) override { return E_NOTIMPL; }
    HRESULT putref_Children(IArray*) override { return E_NOTIMPL; }
    HRESULT GetExtension(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Children(IArray** children) override
    {
        CLEAR_OUT_OR_RETURN(children);
        return S_OK;
    }
    HRESULT get_FullName(IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        // S_FALSE passes SUCCEEDED, so a caller tells a missing name by the null pointer or by
        // comparing with S_OK.
        if (!spec_.hasFullName)
            return S_FALSE;
        // Any object stands for the name: the body only asks whether there is one.
        return OxCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                                reinterpret_cast<void**>(name));
    }
    HRESULT get_Flag(SHORT* flag) override
    {
        RETURN_IF_NULL_OUT(flag);
        *flag = spec_.flag;
        return S_OK;
    }

private:
    // The private destructor keeps instances off the stack and out of a test's own delete; the
    // object goes away through the base class, whose destructor is virtual.
    ~SourceDouble() override = default;

    // Serves both the layer and the table view getter, so a source showing both faces reports the
    // same connection through either. Without one it returns S_OK and null.
    HRESULT Connection(IUnknown** connection)
    {
        CLEAR_OUT_OR_RETURN(connection);
        return spec_.connection ? spec_.connection.copy_to(connection) : S_OK;
    }

    SourceSpec spec_;
};

// A data type whose only judgement is whether a value answers one interface.
class TypeDouble final : public platform::PlatformObject<IGPDataType> {
public:
    TypeDouble(std::wstring name, IID valueInterface) : name_(std::move(name)), valueInterface_(valueInterface) {}

    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_DisplayName(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_ControlCLSID(IUID**) override { return E_NOTIMPL; }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_HelpFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_HelpContext(LONG*) override { return E_NOTIMPL; }
    HRESULT get_MetadataFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT CreateValue(BSTR, IGPValue**) override { return E_NOTIMPL; }
    HRESULT ValidateDataType(IGPDataType*, IGPMessage**) override { return E_NOTIMPL; }
    // The verdict is in the message's type, not in the result code: an invalid value still returns
    // S_OK, with an error message. For a type made with IGPLayer::iid, a source with kLayerSource
    // gets an informative message and one without it an error. A null value counts as invalid, and
    // the domain is ignored.
    HRESULT ValidateValue(IGPValue* value, IGPDomain*, IGPMessage** message) override
    {
        RETURN_IF_NULL_OUT(message);
        ComPtr<IGPMessage> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPMessageObject, made));
        // Holds the reference a successful query returns, so that it is released again; only the
        // success matters here.
        ComPtr<IUnknown> answer;
        const bool valid = value && SUCCEEDED(value->QueryInterface(valueInterface_, answer.put_void()));
        RETURN_IF_FAILED(made->put_Type(valid ? GPMessageTypeInformative : GPMessageTypeError));
        *message = made.detach();
        return S_OK;
    }

private:
    ~TypeDouble() override = default;

    std::wstring name_;
    IID valueInterface_;
};

// A read-only table: records come out whole through GetRecord, while access to single cells and
// all editing return E_NOTIMPL.
class ValueTableDouble final : public platform::PlatformObject<IGPValue, IGPValueTable> {
public:
    explicit ValueTableDouble(std::vector<std::vector<ComPtr<IUnknown>>> records) : records_(std::move(records)) {}

    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    // Emptiness counts records, not cells: a table of one record without cells is not empty.
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        RETURN_IF_NULL_OUT(empty);
        *empty = records_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Empty() override { return E_NOTIMPL; }
    HRESULT GetAsText(BSTR* text) override { return CopyToBstr(L"", text); }
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }

    HRESULT get_DataTypeCount(LONG*) override { return E_NOTIMPL; }
    HRESULT get_DataType(LONG, IGPDataType**) override { return E_NOTIMPL; }
    HRESULT AddDataType(IGPDataType*) override { return E_NOTIMPL; }
    HRESULT RemoveDataType(LONG) override { return E_NOTIMPL; }
    HRESULT get_RecordCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(records_.size());
        return S_OK;
    }
    HRESULT GetValue(LONG, LONG, IGPValue**) override { return E_NOTIMPL; }
    HRESULT SetValue(LONG, LONG, IGPValue*) override { return E_NOTIMPL; }
    HRESULT AddRecord(IArray*) override { return E_NOTIMPL; }
    HRESULT InsertRecord(LONG, IArray*) override { return E_NOTIMPL; }
    HRESULT ReplaceRecord(LONG, IArray*) override { return E_NOTIMPL; }
    HRESULT RemoveRecord(LONG) override { return E_NOTIMPL; }
    // Builds a new array on each call, so a caller that adds to or removes from it leaves records_
    // as it was; the cells in it are the same objects each time. If an Add fails, the partly
    // filled array is released and the out pointer stays null.
    HRESULT GetRecord(LONG index, IArray** record) override
    {
        CLEAR_OUT_OR_RETURN(record);
        // With two records, 0 and 1 are accepted, while -1 and 2 give E_INVALIDARG. The size is
        // cast to LONG to keep the comparison signed, and the negative test makes the later cast
        // to size_t valid.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || index >= static_cast<LONG>(records_.size()));
        ComPtr<IArray> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, made));
        for (const auto& cell : records_[static_cast<std::size_t>(index)])
            RETURN_IF_FAILED(made->Add(cell.get()));
        *record = made.detach();
        return S_OK;
    }
    HRESULT RemoveValue(IGPValue*) override { return E_NOTIMPL; }

private:
    ~ValueTableDouble() override = default;

    std::vector<std::vector<ComPtr<IUnknown>>> records_;
};

class RepositoryDouble final : public platform::PlatformObject<IVirtualCIMRepository> {
public:
    explicit RepositoryDouble(std::vector<LONG> ids) : ids_(std::move(ids)) {}

    // With the identifiers 3 and 7, asking for 7 gives the fixed text, and asking for 5 gives
    // S_FALSE and a null string. The text does not depend on the layer, so it shows only that the
    // layer was found.
    HRESULT GetLayerText(LONG layerId, BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        if (std::find(ids_.begin(), ids_.end(), layerId) == ids_.end())
            return S_FALSE;
        return CopyToBstr(L"<Layer/>", text);
    }

private:
    ~RepositoryDouble() override = default;

    std::vector<LONG> ids_;
};

// Has no behaviour of its own: what counts is that it answers a query for
// ICIMSourceDataConnection.
class ConnectionDouble final : public platform::PlatformObject<ICIMSourceDataConnection> {
    ~ConnectionDouble() override = default;
};

// Takes over the reference a new object starts with; attach adds none, so the pointer's release
// balances the creation.
template <class T, class... Args>
ComPtr<T> Made(Args&&... args)
{
    return ComPtr<T>::attach(new T(std::forward<Args>(args)...));
}

} // namespace

// The temporary from Made lives until the end of the full expression, so QueryAs has its own
// reference before the first one is released. The other factories rely on the same order.
ComPtr<IGPValue> MakeSource(SourceSpec spec) { return QueryAs<IGPValue>(Made<SourceDouble>(std::move(spec)).get()); }

ComPtr<IGPDataType> TypeNamed(const wchar_t* name, REFIID valueInterface)
{
    return QueryAs<IGPDataType>(Made<TypeDouble>(name, valueInterface).get());
}

ComPtr<IGPValue> ValueTableOf(std::vector<std::vector<ComPtr<IUnknown>>> records)
{
    return QueryAs<IGPValue>(Made<ValueTableDouble>(std::move(records)).get());
}

ComPtr<IUnknown> RepositoryKnowing(std::initializer_list<LONG> layerIds)
{
    // The list's elements last only as long as the caller's expression, so they are copied into a
    // vector that the double keeps.
    return QueryAs<IUnknown>(Made<RepositoryDouble>(std::vector<LONG>(layerIds)).get());
}

ComPtr<IUnknown> SourceKindConnection() { return QueryAs<IUnknown>(Made<ConnectionDouble>().get()); }

// Fields are created and named through the editing interfaces and returned through the read
// interface, in the order of the names. An empty list gives an empty collection rather than null.
// The checks are EXPECT because ASSERT returns without a value, which compiles only in a void
// function.
ComPtr<IFields> FieldsNamed(std::initializer_list<const wchar_t*> names)
{
    ComPtr<IFieldsEdit> fields;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Fields, fields));
    for (const wchar_t* name : names) {
        ComPtr<IFieldEdit> field;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Field, field));
        EXPECT_EQ(S_OK, field->put_Name(BString(name).get()));
        EXPECT_EQ(S_OK, field->put_Type(3)); // double
        EXPECT_EQ(S_OK, fields->AddField(QueryAs<IField>(field.get()).get()));
    }
    return QueryAs<IFields>(fields.get());
}

} // namespace kavo::testing
