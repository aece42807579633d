// The function name object: the name, display name, description and
// category of a geoprocessing function (a tool), its help, and the function
// factory that opens the name into the function.
#pragma once

#include "elemfound/GPName.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "veltraxis/IGPFunctionName.h"

namespace kavo {

inline constexpr CLSID CLSID_GPFunctionName = MakeGuid("{9A332F42-377F-4213-954B-B68CC8B9CE46}");

// Stream form version 4: the name base's part, the help file (text form)
// and the help context (32-bit). Versions 0 and 1 carry the factory's
// identifier in the object form after the base's part, versions 0 to 2 no
// help. XML form: type "GPFunctionName", the base's part, "HelpFile" and
// "HelpContext" (written as a double).
class GPFunctionName final : public Unknown, public GPName, public IGPFunctionName {
    KAVO_INTERFACES(GPFunctionName, IGPFunctionName, IName, IGPName, IXMLSerialize, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(&CLSID_GPFunctionName, L"GPFunctionName")

public:
    explicit GPFunctionName(IUnknown* outer) noexcept : Unknown(outer) {}

    // IName: the function of this name, from the function factory;
    // E_UNEXPECTED when there is no function factory to ask.
    HRESULT Open(IUnknown** function) override;

    // IGPFunctionName. The setters mark the name changed, as the base's do.
    HRESULT get_HelpFile(BSTR* file) override;
    HRESULT put_HelpFile(BSTR file) override;
    HRESULT get_HelpContext(LONG* context) override;
    HRESULT put_HelpContext(LONG context) override;

    // IPersistStream: a version above 4 gives E_FAIL before anything else
    // is read; nothing is stored until every read has succeeded.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // IXMLSerialize: an absent "HelpFile" is the empty text, an absent
    // "HelpContext" 0.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

protected:
    // The identifier of a function factory is the one it hands out itself.
    HRESULT RecordFactoryClass() override;

private:
    ~GPFunctionName() override = default;

    String helpFile_;
    LONG helpContext_ = 0;
};

} // namespace kavo
