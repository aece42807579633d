// The geoprocessing core library's variable base: a model variable is a
// name, a value, a data type and a derived flag. IUnknown's methods come
// from the class that derives from it, which names its class identifier
// and its XML type.
//
// Stream form: a 16-bit version (1), the name (the foundation string's
// form), the derived flag (16 bits, -1 or 0), the data type's name (empty
// for none) and the value in the foundation object form (a null object for
// none). A variable that holds a value but no data type writes version 2,
// with the name of the value's own data type after the (empty) data type's
// name. Loading finds the data type by its name through the data type
// factory (without one, the value's type) and accepts only a value of the
// class that type creates, so that a stream from outside creates no other
// class.
//
// XML form: the class's type, a text "Name", a boolean "Derived", a text
// "DataType" with the type's name and an object "Value" (each of the last
// two absent when there is none). Reading asks the value read for IGPValue.
#pragma once

#include "com/com_ptr.h"
#include "com/stream.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "elemfound/IGPVariable.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/String.h"

class GPVariableBase : public IGPVariable,
                       public platform::PersistentObject<IPersistStream, platform::GivenClass,
                                                         platform::DirtyAnswer::Tracked, platform::SizeAnswer::Own>,
                       public IXMLSerialize {
public:
    GPVariableBase(const GPVariableBase&) = delete;
    GPVariableBase& operator=(const GPVariableBase&) = delete;

    // IGPVariable. The getters hand out null (S_OK) when nothing is set.
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_Value(IGPValue** value) override;
    HRESULT putref_Value(IGPValue* value) override;
    HRESULT get_DataType(IGPDataType** type) override;
    HRESULT putref_DataType(IGPDataType* type) override;
    HRESULT get_Derived(VARIANT_BOOL* derived) override;
    HRESULT put_Derived(VARIANT_BOOL derived) override;

    // IPersistStream. Load reads everything before it changes anything; a
    // failure leaves the variable as it was (E_FAIL, or the status that
    // refused the value's class).
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

    // IXMLSerialize. Deserialize, too, changes nothing when it fails.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

protected:
    GPVariableBase(REFCLSID clsid, const wchar_t* xmlType) noexcept;
    virtual ~GPVariableBase();

private:
    const wchar_t* xmlType_;
    String name_;
    ComPtr<IGPValue> value_;
    ComPtr<IGPDataType> dataType_;
    VARIANT_BOOL derived_ = VARIANT_FALSE;
};
