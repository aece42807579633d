// GPMultiValueTypeName: the name object of a multivalue data type. It keeps
// the member data type's name object and opens into a GPMultiValueType
// whose member data type is opened from it.
#pragma once

#include "com/stream.h"
#include "elemfound/GPName.h"
#include "elemfound/XmlSerialize.h"
#include "server/Unknown.h"
#include "tables/GPMultiValue.h"
#include "values/FixedDataTypeName.h"
#include "veltraxis/IGPMultiValue.h"

namespace kavo {

inline constexpr CLSID CLSID_GPMultiValueTypeName = MakeGuid("{35DE3370-678E-40FB-9B7E-FFAF08224B99}");

inline constexpr DataTypeNameTexts kMultiValueTypeNameTexts{kGPMultiValueTypeKind.Name(), 4669, 4668, 4667};

class GPMultiValueTypeName final : public Unknown,
                                   public IName,
                                   public FixedDataTypeName<kMultiValueTypeNameTexts>,
                                   public IGPDataTypeName,
                                   public IGPMultiValueDataTypeName,
                                   public IXMLSerialize,
                                   public IPersistStream {
    KAVO_INTERFACES(GPMultiValueTypeName, IName, IGPName, IGPDataTypeName, IGPMultiValueDataTypeName, IXMLSerialize,
                    IPersistStream, AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(&CLSID_GPMultiValueTypeName, L"GPMultiValueTypeName")

public:
    explicit GPMultiValueTypeName(IUnknown* outer) : Unknown(outer) {}

    // IName: the name string is always empty; Open makes a new type each time.
    HRESULT put_NameString(BSTR text) override;
    HRESULT get_NameString(BSTR* text) override;
    HRESULT Open(IUnknown** object) override;

    // IGPName: the multivalue type's texts.

    // IGPMultiValueDataTypeName
    HRESULT get_MemberDataTypeName(IGPDataTypeName** name) override;
    HRESULT putref_MemberDataTypeName(IGPDataTypeName* name) override;

    // Stream form: version 1 and the member name object.
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

    // XML form: the type "GPMultiValueTypeName" with the member name as
    // "GPDataTypeName".
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

private:
    ~GPMultiValueTypeName() override = default;

    ComPtr<IGPName> memberName_;
    bool dirty_ = false;
};

} // namespace kavo
