// The point value (one coordinate pair typed as two numbers) and its data
// type.
#pragma once

#include "values/DataType.h"
#include "values/ValueKinds.h"
#include "values/XYValue.h"
#include "veltraxis/GeometryValueInterfaces.h"

namespace kavo {

// Message number of the text reader: no two leading numbers.
inline constexpr LONG kMessageNotAPoint = 835;

// A coordinate setter clears the empty flag. Text «x y» (further tokens
// ignored); XML type "GPPoint".
class GPPoint final : public XYValue<IGPPoint> {
    KAVO_INTERFACES(GPPoint, IGPPoint, IGPValue, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(kGPPointIdentity)

public:
    explicit GPPoint(IUnknown* outer) : XYValue(outer, Identity) {}

    HRESULT PutCoords(double x, double y) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

private:
    ~GPPoint() override = default;
};

using GPPointType = DataType<kGPPointTypeKind, IGPPointType>;

} // namespace kavo
