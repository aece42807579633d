// The string value and its data type. GPString is also what older
// documents receive in place of values they cannot hold, GPStringType what
// stands in for newer data types.
#pragma once

#include "elemfound/GPDataType.h"
#include "server/Unknown.h"
#include "values/TextValue.h"
#include "veltraxis/ValueInterfaces.h"

namespace kavo {

inline constexpr CLSID CLSID_GPString = MakeGuid("{6A348533-B667-4A05-ABB0-0024110D17F0}");
inline constexpr CLSID CLSID_GPStringType = MakeGuid("{33292DAC-A6C4-40E3-89FA-F20FC4EC6EB9}");

class GPString final : public Unknown, public TextValue, public IGPVariant, public IGPString {
    KAVO_INTERFACES(GPString, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPVariant, IGPString)
    KAVO_CLASS_ID(CLSID_GPString)

public:
    static constexpr ClassIdentity Identity{&CLSID_GPString, L"GPString"};
    explicit GPString(IUnknown* outer);

    // IGPValue; emptiness and the stream and XML forms are TextValue's.
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPVariant
    HRESULT get_Value(VARIANT* value) override;
    HRESULT put_Value(VARIANT value) override;

    // IGPString
    HRESULT get_Value(BSTR* value) override;
    HRESULT put_Value(BSTR value) override;

    // IClone: texts compared without regard to case.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPString() override = default;
};

class GPStringType final : public Unknown, public GPDataType, public IGPStringType, public IGPVariantType {
    KAVO_INTERFACES(GPStringType, IGPDataType, IClone, IGPStringType, IGPVariantType)
    KAVO_CLASS_ID(CLSID_GPStringType)

public:
    static constexpr ClassIdentity Identity{&CLSID_GPStringType, L"GPStringType"};
    explicit GPStringType(IUnknown* outer);

    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPStringType() override = default;
};

} // namespace kavo
