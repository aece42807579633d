// The envelope value (a rectangle typed as four numbers) and its data type.
// The value holds an envelope object of the geometry library; it also
// answers the extent's interface as an extent of kind 3, and its type the
// extent type's marker.
#pragma once

#include "geometry/Geometry.h"
#include "values/DataType.h"
#include "values/RecordValue.h"
#include "values/ValueKinds.h"
#include "veltraxis/GeometryValueInterfaces.h"

namespace kavo {

// Message number of the text reader: not four leading numbers.
inline constexpr LONG kMessageNotAnEnvelope = 829;

// Emptiness is the held envelope's. A refused text leaves the value as it
// was. get_Envelope hands out the held object itself, so a caller's change
// to it changes the value without marking it changed. Stream form version
// 1: the base's part and the envelope in the object form (read back only
// as the geometry library's envelope); XML: type "GPEnvelope", the base's
// part and, when not empty, the envelope as the object "Extent". The value
// always holds an envelope object: emptying it empties that object, and
// reading and copying keep their own rules for that.
class GPEnvelope final : public RecordValue<GPEnvelope>, public IGPEnvelope, public IGPExtent {
    KAVO_INTERFACES(GPEnvelope, IGPEnvelope, IGPExtent, IGPValue, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(kGPEnvelopeIdentity)

public:
    static constexpr CLSID kEnvelopeClasses[] = {CLSID_Envelope};
    // Compared by the envelope's own IsEqual; a stream without one fails.
    static constexpr auto Members()
    {
        return std::tuple{MemberOf(L"Extent", &GPEnvelope::envelope_, &IGPEnvelope::get_Envelope)
                              .Objects({.accepted = kEnvelopeClasses, .xmlType = L"Extent", .refusesNull = true})};
    }

    // Throws std::bad_alloc when the envelope object cannot be made.
    explicit GPEnvelope(IUnknown* outer);

    // IGPEnvelope
    HRESULT get_XMin(double* value) override;
    HRESULT put_XMin(double value) override;
    HRESULT get_YMin(double* value) override;
    HRESULT put_YMin(double value) override;
    HRESULT get_XMax(double* value) override;
    HRESULT put_XMax(double value) override;
    HRESULT get_YMax(double* value) override;
    HRESULT put_YMax(double value) override;
    HRESULT get_Envelope(IEnvelope** envelope) override;
    HRESULT putref_Envelope(IEnvelope* envelope) override;
    HRESULT PutCoords(double xMin, double yMin, double xMax, double yMax) override;

    // IGPExtent: whatever extent is given, its envelope, taken through a
    // temporary extent value; the kind is always 3.
    HRESULT SetExtent(kavoGPExtentEnum kind, VARIANT* value, VARIANT* snap) override;
    HRESULT GetExtent(kavoGPExtentEnum* kind, IEnvelope** envelope) override;

    // IGPValue
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IXMLSerialize: the base's part is read whatever it answers; an
    // absent "Extent", or one that is no envelope, empties the value.
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: the copy holds a copy of the source's envelope; a source
    // that is no envelope value is E_INVALIDARG, and an envelope that
    // cannot be copied leaves the value's own.
    HRESULT Assign(IClone* source) override;

private:
    ~GPEnvelope() override = default;

    HRESULT PutBound(HRESULT (IEnvelope::*put)(double), double value);

    ComPtr<IEnvelope> envelope_;
};

using GPEnvelopeType = DataType<kGPEnvelopeTypeKind, IGPEnvelopeType, IGPExtentType>;

} // namespace kavo
