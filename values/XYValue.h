// The frame of the values made of one pair of doubles, x and y (the point,
// the cell size): emptiness in the base's flag, the pair's accessors, text
// form «x y», copying, comparing and both persisted forms. Stream form
// version 1: the base's part, x, y as doubles; XML: the class's type, the
// base's part and, when not empty, "X" and "Y". The text reader is the
// class's own.
#pragma once

#include "values/RecordValue.h"

namespace kavo {

template <class Kind>
class XYValue : public RecordValue<XYValue<Kind>>, public Kind {
    using Frame = RecordValue<XYValue<Kind>>;

public:
    // Both compared exactly: a NaN never matches.
    static constexpr auto Members()
    {
        return std::tuple{MemberOf(L"X", &XYValue::x_, &Kind::get_X), MemberOf(L"Y", &XYValue::y_, &Kind::get_Y)};
    }
    // A base's part that cannot be read leaves the members to be read.
    static constexpr bool kXmlBaseLenient = true;

    HRESULT get_X(double* x) override { return Frame::Get(x_, x); }
    HRESULT put_X(double x) override { return Frame::Put(x_, x); }
    HRESULT get_Y(double* y) override { return Frame::Get(y_, y); }
    HRESULT put_Y(double y) override { return Frame::Put(y_, y); }

    HRESULT GetAsText(BSTR* text) override;

protected:
    explicit XYValue(IUnknown* outer, const ClassIdentity& identity) : Frame(outer, identity) {}
    ~XYValue() override = default;

    double x_ = 0;
    double y_ = 0;
};

} // namespace kavo
