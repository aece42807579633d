// The plain file element as a platform class: a data element whose type
// text is "DEFile"; its stream and XML forms are the element base's.
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"

#include "DataElementBase.h"
#include "com/PlatformObject.h"
#include "com/activation.h"
#include "elemfound/XmlSerialize.h"

namespace {

// The data element type (DEType), the file element's data type.
constexpr CLSID kDataElementType = MakeGuid("{7949875A-9A3F-4FB5-B4F3-388739153422}");
constexpr wchar_t kXmlType[] = L"DEFile";

class DEFile final : public platform::elemfound::DataElementBase, public IDEFile {
public:
    DEFile() noexcept : DataElementBase(CLSID_DEFile, kDataElementType, kXmlType) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        return Lookup<IGPValue, IGPDescribe, IClone, IPersistStream, platform::AnswerAs<IPersist, IPersistStream>,
                      IXMLSerialize, IDataElement, IDEFile>(this, riid, ppv);
    }
    ULONG AddRef() override { return DataElementBase::AddRef(); }
    ULONG Release() override { return DataElementBase::Release(); }

    HRESULT Load(IStream* stream) override
    {
        RETURN_IF_FAILED(DataElementBase::Load(stream));
        return LoadComplete();
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_IF_FAILED(DataElementBase::Save(stream, clearDirty));
        return SaveComplete(clearDirty);
    }

private:
    ~DEFile() override = default;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEFile, &platform::CreatePlatformObject<DEFile>)) &&
    SUCCEEDED(RegisterXmlType(kXmlType, CLSID_DEFile));

} // namespace
