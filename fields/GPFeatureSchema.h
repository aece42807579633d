// GPFeatureSchema: the schema of a feature class output. When the tool is
// validated it forms the output's path by the schema flags and describes
// the output feature class: fields, object-id field, geometry and feature
// type and extent, each chosen by a rule from the inputs or from values set
// on the schema.
#pragma once

#include "geometry/Geometry.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "storefound/IField.h"
#include "fields/SchemaFields.h"
#include "veltraxis/IGPSchemas.h"

namespace kavo {

inline constexpr CLSID CLSID_GPFeatureSchema = MakeGuid("{81EA3E6E-11AB-477E-8DE6-44698EDF5DAC}");

class GPFeatureSchema final : public Unknown, public TableSchemaPart<IGPFeatureSchema> {
    KAVO_INTERFACES(GPFeatureSchema, IGPSchema, IGPFeatureSchema, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IXMLSerialize, IDocumentVersionSupport)
    KAVO_IDENTITY(&CLSID_GPFeatureSchema, L"GPFeatureSchema")

public:
    explicit GPFeatureSchema(IUnknown* outer) : Unknown(outer), TableSchemaPart(CLSID_GPFeatureSchema, Identity.name) {}

    // IGPSchema
    HRESULT UpdateDerivedOutput(BSTR toolName, IGPParameter* output, IArray* parameters,
                                IGPEnvironmentManager* environments) override;

    // IGPFeatureSchema
    HRESULT get_FeatureTypeRule(LONG* rule) override;
    HRESULT put_FeatureTypeRule(LONG rule) override;
    HRESULT get_FeatureType(LONG* type) override;
    HRESULT put_FeatureType(LONG type) override;
    HRESULT get_GeometryTypeRule(LONG* rule) override;
    HRESULT put_GeometryTypeRule(LONG rule) override;
    HRESULT get_GeometryType(LONG* type) override;
    HRESULT put_GeometryType(LONG type) override;
    // (fields rule and additional fields: TableSchemaPart)
    HRESULT get_ExtentRule(LONG* rule) override;
    HRESULT put_ExtentRule(LONG rule) override;
    HRESULT get_Extent(IEnvelope** extent) override;
    HRESULT putref_Extent(IEnvelope* extent) override;

    // IPersistStream: version, base part, the five rules and values, the
    // additional fields, the extent rule, the extent.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // IClone (Clone: GPSchemaBase)
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPFeatureSchema() override = default;

    struct Survey;
    HRESULT DeriveFeatureClass(IGPEnvironmentManager* environments, const Inputs& inputs, IUnknown* output, LONG mode);
    LONG ChosenGeometryType(const Survey& survey) const noexcept;
    IEnvelope* ChosenExtent(const Survey& survey) const noexcept;
    LONG ChosenFeatureType(const Survey& survey) const noexcept;

    LONG featureTypeRule_ = -1;
    LONG featureType_ = 1;
    LONG geometryTypeRule_ = -1;
    LONG geometryType_ = 0;
    LONG extentRule_ = -1;
    ComPtr<IEnvelope> extent_;
};

} // namespace kavo
