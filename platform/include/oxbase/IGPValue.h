// The value interface: what every value of a tool's parameters answers.
// The value base class is the data element library's (elemfound/GPValue.h).
#pragma once

#include "com/unknown.h"

struct IGPDataType;
struct IGPMessage;

struct IGPValue : IUnknown {
    static constexpr IID iid = MakeGuid("{92EE08B6-C757-4178-803C-67CD665AC801}");
    // A data type object of the value's kind.
    virtual HRESULT get_DataType(IGPDataType** type) = 0;
    virtual HRESULT IsEmpty(VARIANT_BOOL* empty) = 0;
    virtual HRESULT Empty() = 0;
    virtual HRESULT GetAsText(BSTR* text) = 0;
    virtual HRESULT SetAsText(BSTR text, IGPMessage** message) = 0;
    // The value's JSON form: {"dataType":"<type name>","value":"<text>"},
    // "value" left out for an empty value.
    virtual HRESULT SerializeJSONObject(BSTR* json) = 0;
    virtual HRESULT DeserializeJSONObject(BSTR json) = 0;

protected:
    ~IGPValue() = default;
};
