// GPRasterSchema: the schema of a raster output. When the tool is
// validated it proposes the output's path by its format rule and gives the
// output raster an extent, a cell size and an integer flag, each chosen by
// a rule from the rasters and datasets of the tool's first input (or the
// output's own first band) and from the schema's own extent and cell size.
//
// Stream form: the base part, then the cell size rule (32-bit), the cell
// size (double), the integer, format and extent rules (32-bit) and the
// extent (object form, the envelope class only). The XML form is the base
// part alone.
#pragma once

#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "toolrunner/GPSchemaBase.h"
#include "veltraxis/IGPRasterSchema.h"

struct IEnvelope;

namespace kavo {

inline constexpr CLSID CLSID_GPRasterSchema = MakeGuid("{BFFBE9EB-497B-4A2D-A174-86F04AEAD774}");

class GPRasterSchema final : public Unknown, public GPSchemaBase, public IGPRasterSchema {
    KAVO_INTERFACES(GPRasterSchema, IGPSchema, IGPRasterSchema, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IXMLSerialize, IDocumentVersionSupport)
    KAVO_IDENTITY(&CLSID_GPRasterSchema, L"GPRasterSchema")

public:
    explicit GPRasterSchema(IUnknown* outer) : Unknown(outer), GPSchemaBase(CLSID_GPRasterSchema, Identity.name) {}

    // IGPSchema
    HRESULT UpdateDerivedOutput(BSTR toolName, IGPParameter* output, IArray* parameters,
                                IGPEnvironmentManager* environments) override;

    // IGPRasterSchema: setters store what they are given and leave the
    // dirty flag alone; the extent is shared, not copied.
    HRESULT get_ExtentRule(LONG* rule) override;
    HRESULT put_ExtentRule(LONG rule) override;
    HRESULT get_Extent(IEnvelope** extent) override;
    HRESULT putref_Extent(IEnvelope* extent) override;
    HRESULT get_CellSizeRule(LONG* rule) override;
    HRESULT put_CellSizeRule(LONG rule) override;
    HRESULT get_CellSize(double* size) override;
    HRESULT put_CellSize(double size) override;
    HRESULT get_IntegerRule(LONG* rule) override;
    HRESULT put_IntegerRule(LONG rule) override;
    HRESULT get_FormatRule(LONG* rule) override;
    HRESULT put_FormatRule(LONG rule) override;

    // IPersistStream: versions above 1 are refused.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // IClone (Clone: GPSchemaBase). A copy owns a copy of the extent.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPRasterSchema() override = default;

    HRESULT DeriveRasterOutputProperties(IGPValue* input, IGPValue* output);

    LONG extentRule_ = 3;
    ComPtr<IEnvelope> extent_;
    LONG cellSizeRule_ = 3;
    double cellSize_ = 0;
    LONG integerRule_ = 0;
    LONG formatRule_ = 0;
};

} // namespace kavo
