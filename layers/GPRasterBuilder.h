// GPRasterBuilder: the raster type a tool adds to a mosaic dataset, held as
// the raster builder its name opens, and GPRasterBuilderType ("Raster
// Type"). The text is the raster type's name; a text that names no raster
// type leaves the value empty with message 822.
//
// Stream form version 1: the base's part, the builder (foundation object
// form, the builder class only). Version 2, which an older build wrote,
// holds one more 16-bit item after the builder, read and dropped. XML form:
// type "GPRasterBuilder"; unless the value is flagged empty the builder as
// "RasterBuilder" (an absent one empties the value).
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DocumentVersionSupport.h"
#include "framework/DataTypeClassIds.h"
#include "gridfound/RasterBuilder.h"
#include "layers/MapKinds.h"
#include "server/ClassIdentity.h"
#include "values/DataType.h"
#include "values/RecordValue.h"
#include "veltraxis/IGPRasterBuilder.h"

namespace kavo {

// The dialog control of the raster type.
// The error of a text that names no raster type.
inline constexpr LONG kMessageNoRasterType = 822;

class GPRasterBuilder final : public RecordValue<GPRasterBuilder>,
                              public IGPRasterBuilder,
                              public IDocumentVersionSupportGEN {
    KAVO_INTERFACES(GPRasterBuilder, IGPRasterBuilder, IGPValue, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IDocumentVersionSupportGEN)
    KAVO_IDENTITY(kGPRasterBuilderIdentity)

public:
    static constexpr CLSID kBuilderClasses[] = {CLSID_RasterBuilder};
    // A copy gets a copy of the builder (none from a source without one);
    // builders compare by their own IsEqual.
    static constexpr auto Members()
    {
        return std::tuple{
            MemberOf(L"RasterBuilder", &GPRasterBuilder::builder_, &IGPRasterBuilder::get_RasterBuilder)
                .Objects({.accepted = kBuilderClasses, .xmlType = L"RasterBuilder", .exactXmlType = true})
                .WhenAbsent(XmlAbsent::Empties),
        };
    }

    // An empty value's XML read into one that holds a builder lets it go.
    static constexpr bool kEmptyFormClears = true;

    explicit GPRasterBuilder(IUnknown* outer) noexcept : RecordValue(outer, Identity) {}

    // IGPValue: empty exactly without a builder; the text is the raster
    // type's name (empty without a builder).
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // The builder is written to XML when there is one.
    bool WritesMembers() const noexcept { return !EmptyFlag() && builder_; }

    // Stream versions 0 to 2 read back.
    HRESULT Load(IStream* stream) override;

    // IGPRasterBuilder. Setting none empties the value; either way it is
    // marked changed.
    using GPValue::get_DataType;
    HRESULT get_RasterBuilder(IRasterBuilder** builder) override;
    HRESULT putref_RasterBuilder(IRasterBuilder* builder) override;

    // IDocumentVersionSupportGEN: from version 4; older documents receive
    // the null variant.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, VARIANT* replacement) override;

private:
    ~GPRasterBuilder() override = default;

    ComPtr<IRasterBuilder> builder_;
};

using GPRasterBuilderType = DataType<kGPRasterBuilderTypeKind, IGPRasterBuilderType>;

} // namespace kavo
