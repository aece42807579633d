// GPValueTableTypeName: the name object that describes a value table data
// type column by column (type name, display name, width, read-only flag,
// control), persists that description and opens into the data type; tool
// definitions store a value table parameter's type in this form.
// GPValueTableTypeNameProperty carries one column in the name object's XML
// list.
#pragma once

#include "com/stream.h"
#include "elemfound/GPName.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/UID.h"
#include "server/Unknown.h"
#include "toolrunner/IGPValueTableTypeName.h"
#include "toolrunner/ValueTableColumns.h"

#include <string>
#include <vector>

namespace kavo {

class GPValueTableTypeName final : public Unknown,
                                   public IName,
                                   public IGPName,
                                   public IGPDataTypeName,
                                   public IGPValueTableTypeName,
                                   public IXMLSerialize,
                                   public IPersistStream {
    KAVO_INTERFACES(GPValueTableTypeName, IName, IGPName, IGPDataTypeName, IGPValueTableTypeName, IXMLSerialize,
                    IPersistStream, AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(&CLSID_GPValueTableTypeName, L"GPValueTableTypeName")

public:
    explicit GPValueTableTypeName(IUnknown* outer) : Unknown(outer) {}

    // IName: the name string is always empty. Open makes a new
    // GPValueTableType from the columns each time; a column whose type
    // name does not open into a data type is passed over.
    HRESULT put_NameString(BSTR text) override;
    HRESULT get_NameString(BSTR* text) override;
    HRESULT Open(IUnknown** object) override;

    // IGPName: the value table type's texts; the setters change nothing and
    // answer S_FALSE.
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_DisplayName(BSTR* name) override;
    HRESULT put_DisplayName(BSTR name) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT put_Description(BSTR description) override;
    HRESULT get_Category(BSTR* category) override;
    HRESULT put_Category(BSTR category) override;
    HRESULT get_Factory(IUnknown** factory) override;
    HRESULT putref_Factory(IUnknown* factory) override;

    // IGPValueTableTypeName. An index outside the columns gives
    // E_INVALIDARG (the out argument cleared or null).
    HRESULT get_Count(LONG* count) override;
    HRESULT get_DataTypeName(LONG index, IGPDataTypeName** name) override;
    HRESULT put_ReadOnly(LONG index, VARIANT_BOOL readOnly) override;
    HRESULT get_ReadOnly(LONG index, VARIANT_BOOL* readOnly) override;
    HRESULT get_Width(LONG index, LONG* width) override;
    HRESULT get_DisplayName(LONG index, BSTR* name) override;
    HRESULT AddDataType(IGPDataTypeName* name, BSTR displayName, LONG width, IUID* control) override;
    HRESULT RemoveDataType(LONG index) override;
    HRESULT get_ControlCLSID(LONG index, IUID** control) override;

    // Stream form: version 3, the column count, and per column its type
    // name (object), display name (string), width (32-bit) and control
    // (object). Version 1 also holds a domain object per column, which is
    // skipped; version 2 has no controls. Read-only flags are not stored.
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    // The size Save would write now.
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

    // XML form: the type "GPValueTableTypeName" with one
    // GPValueTableTypeNameProperty per column in the array
    // "GPValueTableTypeNamePropertiesArray". A failed write is passed on.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

private:
    ~GPValueTableTypeName() override = default;

    HRESULT LoadColumns(IStream* stream, SHORT version, LONG count);

    bool dirty_ = false;
    std::vector<ValueTableColumn<IGPDataTypeName>> columns_;
};

class GPValueTableTypeNameProperty final : public Unknown, public IGPValueTableTypeNameProperty, public IXMLSerialize {
    KAVO_INTERFACES(GPValueTableTypeNameProperty, IGPValueTableTypeNameProperty, IXMLSerialize)
    KAVO_IDENTITY(&CLSID_GPValueTableTypeNameProperty, L"GPValueTableTypeNameProperty")

public:
    explicit GPValueTableTypeNameProperty(IUnknown* outer) : Unknown(outer) {}

    HRESULT get_Width(LONG* width) override;
    HRESULT put_Width(LONG width) override;
    HRESULT put_ReadOnly(VARIANT_BOOL readOnly) override;
    HRESULT get_ReadOnly(VARIANT_BOOL* readOnly) override;
    HRESULT get_DataTypeName(IGPDataTypeName** name) override;
    HRESULT putref_DataTypeName(IGPDataTypeName* name) override;
    HRESULT put_DisplayName(BSTR name) override;
    HRESULT get_DisplayName(BSTR* name) override;
    HRESULT putref_ControlCLSID(IUID* control) override;
    HRESULT get_ControlCLSID(IUID** control) override;

    // XML form: "Width" (a number), "DataTypeName" (required), "DisplayName"
    // and "ControlCLSID"; the read-only flag is neither written nor read.
    // Reading stores the members only once every element was read.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

private:
    ~GPValueTableTypeNameProperty() override = default;

    LONG width_ = 0;
    ComPtr<IGPDataTypeName> name_;
    std::wstring displayName_;
    ComPtr<IUID> control_;
    VARIANT_BOOL readOnly_ = VARIANT_FALSE;
};

} // namespace kavo
