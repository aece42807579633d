// The point value (one coordinate pair typed as two numbers) and its data
// type.
#pragma once

#include "values/DataType.h"
#include "values/XYValue.h"
#include "veltraxis/GeometryValueInterfaces.h"

namespace kavo {

inline constexpr CLSID CLSID_GPPoint = MakeGuid("{A1E93082-BABE-4D44-8CE3-4637748EDDDD}");
inline constexpr CLSID CLSID_GPPointType = MakeGuid("{43CF63E5-CED0-4921-90C4-64283BA1E87C}");

// Message number of the text reader: no two leading numbers.
inline constexpr LONG kMessageNotAPoint = 835;

// A coordinate setter clears the empty flag. Text «x y» (further tokens
// ignored); XML type "GPPoint".
class GPPoint final : public XYValue<IGPPoint> {
    KAVO_INTERFACES(GPPoint, IGPPoint, IGPValue, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(.clsid = &CLSID_GPPoint, .name = L"GPPoint", .dataTypeClass = &CLSID_GPPointType)

public:
    explicit GPPoint(IUnknown* outer) : XYValue(outer, Identity) {}

    HRESULT PutCoords(double x, double y) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

private:
    ~GPPoint() override = default;
};

inline constexpr DataTypeKind kGPPointTypeKind{
    {&CLSID_GPPointType, L"GPPointType", nullptr, nullptr, 4673},
    &GPPoint::Identity, 4673, 4672, 4671,
    MakeGuid("{6F61DB8B-0006-4565-9E09-116505745E50}"), IGPPointType::iid, IGPPoint::iid};
using GPPointType = DataType<kGPPointTypeKind, IGPPointType>;

} // namespace kavo
