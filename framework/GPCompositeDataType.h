// The composite data type: accepts a value of any one of an ordered list of
// member data types, trying them in order; and its name object, which holds
// the members' name objects and opens into a composite type again.
#pragma once

#include "domains/BrowseFilters.h"
#include "elemfound/GPDataType.h"
#include "elemfound/XmlSerialize.h"
#include "values/FixedDataTypeName.h"
#include "server/InterfaceArray.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "veltraxis/IGPCompositeDataType.h"

namespace kavo {

class GPCompositeDataType final : public Unknown,
                                  public GPDataType,
                                  public IGPCompositeDataType,
                                  public SaveFiltersAsOpen {
    KAVO_INTERFACES(GPCompositeDataType, IGPCompositeDataType, IGPDataType, IClone, IGxFilterInfo)
    KAVO_IDENTITY(&CLSID_GPCompositeDataType, L"GPCompositeDataType")

    // One reference per member, in insertion order; duplicates allowed.
    InterfaceArray<IGPDataType> members_;

public:
    explicit GPCompositeDataType(IUnknown* outer);

    // IGPCompositeDataType
    HRESULT get_Count(LONG* count) override;
    HRESULT get_DataType(LONG index, IGPDataType** type) override;
    HRESULT AddDataType(IGPDataType* type) override;
    HRESULT RemoveDataType(LONG index) override;

    // IGPDataType: the members' display names joined by " or " ("Composite"
    // without members); the first member's control; a name object of the
    // members' names.
    HRESULT get_DisplayName(BSTR* name) override;
    HRESULT get_ControlCLSID(IUID** clsid) override;
    HRESULT get_FullName(IName** name) override;
    // The value of the first member that accepts the text: a string member
    // (or one of the kind the string stands for) only when no later member
    // accepts it, a data member only when its value names a layer file or
    // a server connection.
    HRESULT CreateValue(BSTR text, IGPValue** value) override;
    // Another composite type: member by member (message 1 when the counts
    // differ); any other type: the first member's message that reports
    // nothing, else the last member's.
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    // The message of the first member that accepts the value, else a list of
    // the members' messages; a raster layer member's refusal 1491 ends the
    // list there. The refusals of members that accept the kind of value,
    // when there are any, replace the list.
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;

    // IGxFilterInfo: the members' filters in order; null when there are none.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;

    // IClone: Assign shares the source's members; equal types have equal
    // members in the same order.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPCompositeDataType() override = default;
};

inline constexpr DataTypeNameTexts kCompositeTypeNameTexts{L"GPCompositeTypeName", 4510, 4509, 4508};

class GPCompositeDataTypeName final : public Unknown,
                                      public IName,
                                      public FixedDataTypeName<kCompositeTypeNameTexts>,
                                      public IGPDataTypeName,
                                      public IGPCompositeDataTypeName,
                                      public IXMLSerialize,
                                      public IPersistStream {
    KAVO_INTERFACES(GPCompositeDataTypeName, IName, IGPName, IGPDataTypeName, IGPCompositeDataTypeName,
                    IXMLSerialize, IPersistStream, AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(&CLSID_GPCompositeDataTypeName, L"GPCompositeDataTypeName")

    // One reference per member name, in insertion order.
    InterfaceArray<IGPDataTypeName> members_;
    bool dirty_ = false;

public:
    explicit GPCompositeDataTypeName(IUnknown* outer) : Unknown(outer) {}

    // IName: the name string is always empty; Open makes a new composite
    // type of the names that open into data types.
    HRESULT put_NameString(BSTR text) override;
    HRESULT get_NameString(BSTR* text) override;
    HRESULT Open(IUnknown** object) override;

    // IGPName: "GPCompositeTypeName" and the composite type's texts.

    // IGPCompositeDataTypeName
    HRESULT get_Count(LONG* count) override;
    HRESULT get_DataTypeName(LONG index, IGPDataTypeName** name) override;
    HRESULT AddDataTypeName(IGPDataTypeName* name) override;
    HRESULT RemoveDataTypeName(LONG index) override;

    // Stream form, version 1: the count, then the names as objects. A newer
    // or a negative version is refused. Loading leaves the name marked
    // changed.
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

    // XML form: type "GPCompositeDataTypeName" with the array
    // "GPDataTypeNameArray" of "GPDataTypeName" items, which reading needs.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

private:
    ~GPCompositeDataTypeName() override = default;

    // Releases every name and marks the change.
    void RemoveAllNames() noexcept;
};

} // namespace kavo
