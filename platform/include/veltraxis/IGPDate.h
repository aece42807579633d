// The date value's interface and its data type's marker. Its two methods
// have IGPVariant's signatures: a class answering both implements them once.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "veltraxis/ValueInterfaces.h"

struct IGPDate : IUnknown {
    static constexpr IID iid = MakeGuid("{4F9669D7-7C2B-46C5-80CF-FB6E275A149B}");
    virtual HRESULT get_Value(VARIANT* value) = 0;
    virtual HRESULT put_Value(VARIANT value) = 0;

protected:
    ~IGPDate() = default;
};

VELTRAXIS_MARKER_INTERFACE(IGPDateType, "{297C9841-95FC-4AC0-9696-DCA85F9379F9}")
