// GPParameter: the creatable parameter object. Its whole state and
// behaviour are the platform's parameter base; the class adds its identity
// and document-version support.
#pragma once

#include "elemfound/DocumentVersionSupport.h"
#include "server/Unknown.h"
#include "toolrunner/GPParameterBase.h"

namespace kavo {

inline constexpr CLSID CLSID_GPParameter = MakeGuid("{31D06F12-3F00-47F8-A657-3A2E4EA85FE2}");

class GPParameter final : public Unknown, public GPParameterBase, public IDocumentVersionSupport {
    KAVO_INTERFACES(GPParameter, AnswerAs<IGPParameter, IGPParameter3>, IGPParameterEdit,
                    AnswerAs<IGPParameter2, IGPParameter3>, IGPParameterEdit2, IGPParameter3, IGPParameterEdit3,
                    IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>, IXMLSerialize,
                    IDocumentVersionSupport)
    KAVO_IDENTITY(&CLSID_GPParameter, L"GPParameter")

public:
    explicit GPParameter(IUnknown* outer) : Unknown(outer) {}

    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

    // Every document version of 0 or more; nothing stands in below.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPParameter() override = default;
};

} // namespace kavo
