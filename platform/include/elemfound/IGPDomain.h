// The domain interface: what constrains the values of a parameter. The
// domain base class is the tool library's (toolrunner/GPDomain.h).
#pragma once

#include "com/unknown.h"

struct IGPValue;
struct IGPMessage;

struct IGPDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{0948F56F-9A99-4672-959E-3519F5676ADD}");
    // Creates a message object and reports the outcome through it.
    virtual HRESULT CheckValue(IGPValue* value, IGPMessage** message) = 0;

protected:
    ~IGPDomain() = default;
};
