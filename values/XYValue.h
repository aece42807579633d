// The frame of the values made of one pair of doubles, x and y (the point,
// the cell size): emptiness in the base's flag, the pair's accessors, text
// form «x y», copying, comparing and both persisted forms. Stream form
// version 1: the base's part, x, y as doubles; XML: the class's type, the
// base's part and, when not empty, "X" and "Y". The text reader is the
// class's own.
#pragma once

#include "com/errors.h"
#include "elemfound/GPValue.h"
#include "server/Unknown.h"

namespace kavo {

template <class Kind>
class XYValue : public Unknown, public GPValue, public Kind {
public:
    HRESULT get_X(double* x) override { return HandOut(x_, x); }
    HRESULT put_X(double x) override { return Take(x_, x); }
    HRESULT get_Y(double* y) override { return HandOut(y_, y); }
    HRESULT put_Y(double y) override { return Take(y_, y); }

    // IGPValue: Empty puts both back to 0.
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;

    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // Another value of the kind, read through its accessors (exact
    // comparison of doubles: a NaN never matches).
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

protected:
    // The value class, its data type class and its XML type name come from
    // the identity.
    explicit XYValue(IUnknown* outer, const ClassIdentity& identity)
        : Unknown(outer), GPValue(*identity.clsid, *identity.dataTypeClass), xmlType_(identity.name)
    {
    }
    ~XYValue() override = default;

    double x_ = 0;
    double y_ = 0;

private:
    static HRESULT HandOut(double value, double* out)
    {
        RETURN_IF_NULL_OUT(out);
        *out = value;
        return S_OK;
    }
    HRESULT Take(double& field, double value)
    {
        field = value;
        SetModified();
        return S_OK;
    }

    const wchar_t* xmlType_;
};

} // namespace kavo
