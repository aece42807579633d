// The data type interface and the data element core library's data type
// base class GPDataType, from which every data type class derives.
#pragma once

#include "elemfound/GPName.h"
#include "elemfound/IGPValueUISupport.h"
#include "oxbase/Clone.h"

#include <span>
#include <string>

struct IGPValue;
struct IGPDomain;
struct IGPMessage;
struct IUID;

struct IGPDataType : IUnknown {
    static constexpr IID iid = MakeGuid("{172A93A9-AFC1-432D-8F04-54B7309BA432}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_DisplayName(BSTR* name) = 0;
    // The class of the dialog control that edits values of this kind.
    virtual HRESULT get_ControlCLSID(IUID** clsid) = 0;
    // The name object of the data type.
    virtual HRESULT get_FullName(IName** name) = 0;
    virtual HRESULT get_HelpFile(BSTR* file) = 0;
    virtual HRESULT get_HelpContext(LONG* context) = 0;
    virtual HRESULT get_MetadataFile(BSTR* file) = 0;
    // A new value of this kind, set from the text when it has a character.
    virtual HRESULT CreateValue(BSTR text, IGPValue** value) = 0;
    virtual HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) = 0;
    virtual HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) = 0;

protected:
    ~IGPDataType() = default;
};

// What a data type constructor fills in.
struct GPDataTypeDescriptor {
    std::wstring name;
    std::wstring displayName;
    std::wstring helpFile;
    LONG helpContext = 0;
    std::wstring metadataFile;
    CLSID typeClass = GUID_NULL;
    CLSID factoryClass = GUID_NULL;
    CLSID valueClass = GUID_NULL;
    CLSID controlClass = GUID_NULL;
    IID kindInterface = GUID_NULL;
    IID valueInterface = GUID_NULL;
};

namespace platform {
// The value that a value stands for: a variable's value (IGPVariable), else
// the value itself asked for IGPValue, null when it answers none. For a
// value that is not null; the data type and the domain bases answer for
// none each their own way.
HRESULT ValueBehind(IGPValue* value, IGPValue** inner);
} // namespace platform

// The data type base: the descriptor's getters, value creation, the
// generic validation and copying. IUnknown's methods come from the class
// that derives from it.
class GPDataType : public IGPDataType, public IClone {
public:
    GPDataType(const GPDataType&) = delete;
    GPDataType& operator=(const GPDataType&) = delete;

    // IGPDataType
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_DisplayName(BSTR* name) override;
    // A new unique-identifier object; null and S_FALSE when the type names
    // no control.
    HRESULT get_ControlCLSID(IUID** clsid) override;
    // A new data type name object with the type's name and the factory.
    HRESULT get_FullName(IName** name) override;
    HRESULT get_HelpFile(BSTR* file) override;
    HRESULT get_HelpContext(LONG* context) override;
    HRESULT get_MetadataFile(BSTR* file) override;
    HRESULT CreateValue(BSTR text, IGPValue** value) override;
    // Valid when the other type answers the kind interface.
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    // Valid when the unpacked value answers the value interface; a valid
    // value with a domain is the domain's to check.
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;

    // IClone: a copy of the same class; data types of one class are equal
    // and assignable to each other, since the descriptor is the class's.
    // IsIdentical: whether the other is this very object; not for none.
    HRESULT Clone(IClone** copy) override;
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

protected:
    GPDataType() noexcept;
    virtual ~GPDataType();

    // The value behind a variable (IGPVariable), or the value itself.
    static HRESULT UnpackValue(IGPValue* value, IGPValue** inner);
    // Reads a text with a character into a new value (SetAsText); a text
    // the value reports an error for gives E_FAIL.
    static HRESULT ReadNewValueText(IGPValue* value, BSTR text);
    // The generic messages of validation, without a number: informative
    // when valid, an error naming the kinds otherwise.
    HRESULT MakeDataTypeErrorMessage(VARIANT_BOOL valid, IGPDataType* other, IGPMessage** message);
    HRESULT MakeValueErrorMessage(VARIANT_BOOL valid, IGPValue* value, IGPMessage** message);

    // The validation pattern with the kinds a type accepts: the other type
    // is valid when it answers one of the kind interfaces, a value when its
    // unpacked value answers one of the value interfaces. Null arguments
    // give E_POINTER; the message is cleared first.
    HRESULT ValidateDataTypeAccepting(IGPDataType* other, std::span<const IID> kinds,
                                      IGPMessage** message);
    HRESULT ValidateValueAccepting(IGPValue* value, IGPDomain* domain,
                                   std::span<const IID> valueInterfaces, IGPMessage** message);

    GPDataTypeDescriptor descriptor_;
};
