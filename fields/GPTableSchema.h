// GPTableSchema: the schema of a table output. When the tool is validated
// it forms the output's path by the schema flags and its fields by a fields
// rule from the inputs' tables, adding the additional fields it keeps.
#pragma once

#include "fields/SchemaFields.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "storefound/IField.h"
#include "veltraxis/IGPSchemas.h"

namespace kavo {

inline constexpr CLSID CLSID_GPTableSchema = MakeGuid("{43B03A71-40C2-48D5-8DCD-817DED2BAAEB}");

class GPTableSchema final : public Unknown, public TableSchemaPart<IGPTableSchema> {
    KAVO_INTERFACES(GPTableSchema, IGPSchema, IGPTableSchema, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IDocumentVersionSupport)
    KAVO_IDENTITY(&CLSID_GPTableSchema, L"GPTableSchema")

public:
    explicit GPTableSchema(IUnknown* outer) : Unknown(outer), TableSchemaPart(CLSID_GPTableSchema, Identity.name) {}

    // IGPSchema
    HRESULT UpdateDerivedOutput(BSTR toolName, IGPParameter* output, IArray* parameters,
                                IGPEnvironmentManager* environments) override;

    // IPersistStream: version, base part, fields rule, additional fields.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // IClone (Clone: GPSchemaBase)
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPTableSchema() override = default;

    HRESULT DeriveTable(IGPEnvironmentManager* environments, const Inputs& inputs, IUnknown* output, LONG mode);
};

} // namespace kavo
