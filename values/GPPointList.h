// The line and polygon values: an ordered list of point values each, typed
// as «x y;x y;...». One design, one implementation; the two differ in their
// names, identifiers, value interface and the message of the text reader.
// Neither looks at the geometry: any number of points is taken.
#pragma once

#include "oxbase/ArrayObject.h"
#include "values/DataType.h"
#include "values/GPPoint.h"
#include "values/ValueKinds.h"

namespace kavo {

// Message numbers of the text readers: the text cannot be split at ";".
inline constexpr LONG kMessageNotALine = 833;
inline constexpr LONG kMessageNotAPolygon = 836;

struct GPLineTraits {
    using Kind = IGPLine;
    static constexpr ClassIdentity identity = kGPLineIdentity;
    static constexpr LONG textMessage = kMessageNotALine;
};
struct GPPolygonTraits {
    using Kind = IGPPolygon;
    static constexpr ClassIdentity identity = kGPPolygonIdentity;
    static constexpr LONG textMessage = kMessageNotAPolygon;
};

// The points are held by reference: AddPoint keeps the caller's object,
// GetPoint hands out the held one. Copies (Assign, and so Clone) hold
// copies of the source's points. A list is empty while it has no point.
// Stream form version 1: the base's part, the 32-bit count, each point in
// the object form (read back only as GPPoint). XML: type "GPLine" or
// "GPPolygon", the base's part and, when not empty, the object
// "GPPointArray" of the type "ArrayOfGPPoint".
template <class T>
class GPPointList final : public Unknown, public GPValue, public T::Kind {
    KAVO_INTERFACES(GPPointList, typename T::Kind, IGPValue, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(T::identity)

public:
    // Throws std::bad_alloc when the point list cannot be made.
    explicit GPPointList(IUnknown* outer);

    // The list interface
    HRESULT get_PointCount(LONG* count) override;
    HRESULT GetPoint(LONG index, IGPPoint** point) override;
    HRESULT AddPoint(IGPPoint* point) override;
    HRESULT QueryPointCoords(LONG index, double* x, double* y) override;
    HRESULT AddPointCoords(double x, double y) override;

    // IGPValue
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IPersistStream, IXMLSerialize
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPPointList() override = default;

    // Appends a point without marking the value changed.
    HRESULT Append(IGPPoint* point);
    // Reads one "x y" item into a new point and appends it; an item without
    // two leading numbers is passed over (S_FALSE).
    HRESULT ReadItem(BSTR item);

    ComPtr<IArray> points_;
};

using GPLine = GPPointList<GPLineTraits>;
using GPPolygon = GPPointList<GPPolygonTraits>;

extern template class GPPointList<GPLineTraits>;
extern template class GPPointList<GPPolygonTraits>;

using GPLineType = DataType<kGPLineTypeKind, IGPLineType>;

using GPPolygonType = DataType<kGPPolygonTypeKind, IGPPolygonType>;

} // namespace kavo
