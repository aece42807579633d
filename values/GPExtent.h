// The extent value (the area a tool works on) and its data type. It holds a
// kind and, for kind 3, an envelope. Its text reader resolves names of
// layers and datasets through the calling thread's utilities object and the
// support object, and takes keywords, coordinates, coordinates with a
// coordinate system or a raster to snap to, and the host's display extent.
#pragma once

#include "geometry/Geometry.h"
#include "toolrunner/GPCoreUtility.h"
#include "values/DataType.h"
#include "values/ValueKinds.h"
#include "veltraxis/GeometryValueInterfaces.h"

struct IGPUtilities4;

namespace kavo {

// Kinds 1 and 2, and kind 3 with its envelope, are not empty; kind 0 reads
// as empty. Every failure of SetExtent, of the text reader, of Load and of
// Deserialize leaves the default kind and no envelope. Stream form version
// 1: the base's part, the 32-bit kind, the envelope in the object form
// (null for none; read back only as the geometry library's envelope). XML:
// type "GPExtent", the base's part and, when not empty, the text
// "ExtentType" (the kind's keyword) and for "VALUE" the object "Extent".
class GPExtent final : public Unknown, public GPValue, public IGPExtent {
    KAVO_INTERFACES(GPExtent, IGPExtent, IGPValue, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(kGPExtentIdentity)

public:
    explicit GPExtent(IUnknown* outer) : Unknown(outer), GPValue(*Identity.clsid, *Identity.dataTypeClass) {}

    // IGPExtent. A kind outside 0 to 3 is refused with E_INVALIDARG.
    HRESULT SetExtent(kavoGPExtentEnum kind, VARIANT* value, VARIANT* snap) override;
    HRESULT GetExtent(kavoGPExtentEnum* kind, IEnvelope** envelope) override;

    // IGPValue
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IPersistStream, IXMLSerialize
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: the copy holds a copy of the source's envelope.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    class TextReader;

    ~GPExtent() override = default;

    HRESULT Support(ComPtr<IGPCoreSupport>& support);
    HRESULT SetEnvelopeExtent(VARIANT* value, VARIANT* snap);
    // The default kind, empty, no envelope.
    void Reset() noexcept;
    // The kind, with the empty flag cleared for every kind but 0.
    void SetKind(kavoGPExtentEnum kind) noexcept;

    kavoGPExtentEnum kind_ = kavoGPExtentDefault;
    ComPtr<IEnvelope> envelope_;
    ComPtr<IGPCoreSupport> support_;
};

// Accepts the extent and envelope types and the geographic dataset types;
// values that are extents, envelopes or geographic datasets.
class GPExtentType final : public DataType<kGPExtentTypeKind, IGPExtentType> {
    KAVO_INTERFACES(GPExtentType, IGPDataType, IClone, IGPExtentType)

public:
    explicit GPExtentType(IUnknown* outer);

    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;

private:
    ~GPExtentType() override = default;
};

} // namespace kavo
