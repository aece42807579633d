// GPContainerSchema: the schema of a container output (a workspace, a
// folder, a feature dataset). When the tool is validated it forms the
// output's path by the schema flags and gives the output its children:
// copies of the input's children when it clones its input, then copies of
// the additional children placed under the output's path.
#pragma once

#include "server/ClassIdentity.h"
#include "oxbase/ArrayObject.h"
#include "server/Unknown.h"
#include "toolrunner/GPSchemaBase.h"
#include "veltraxis/IGPSchemas.h"

namespace kavo {

inline constexpr CLSID CLSID_GPContainerSchema = MakeGuid("{313EE06A-E26B-4F72-AD95-9EC065A7C905}");

class GPContainerSchema final : public Unknown, public GPSchemaBase, public IGPContainerSchema {
    KAVO_INTERFACES(GPContainerSchema, IGPSchema, IGPContainerSchema, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IXMLSerialize, IDocumentVersionSupport)
    KAVO_IDENTITY(&CLSID_GPContainerSchema, L"GPContainerSchema")

public:
    explicit GPContainerSchema(IUnknown* outer)
        : Unknown(outer), GPSchemaBase(CLSID_GPContainerSchema, Identity.name)
    {
    }

    // IGPSchema. A child path that would leave the output (absolute, or
    // with a ".." part) gives E_INVALIDARG and leaves the output's children
    // as they were.
    HRESULT UpdateDerivedOutput(BSTR toolName, IGPParameter* output, IArray* parameters,
                                IGPEnvironmentManager* environments) override;

    // IGPContainerSchema
    HRESULT get_AdditionalChildren(IArray** children) override;
    HRESULT putref_AdditionalChildren(IArray* children) override;

    // IPersistStream: version, base part, the child count, each child.
    // Children load only as the platform's data element classes; a failing
    // read's status is returned as it stands.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // IClone (Clone: GPSchemaBase)
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPContainerSchema() override = default;

    HRESULT ExpandFirstInput(IGPValue* input);

    ComPtr<IArray> additionalChildren_;
};

} // namespace kavo
