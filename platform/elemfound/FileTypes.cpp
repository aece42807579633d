// The file data type, which the file elements name as their type, and the
// data type that accepts nothing, as platform classes.
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"

#include "com/activation.h"
#include "com/errors.h"
#include "com/sync.h"
#include "elemfound/ElementBase.h"
#include "elemfound/GPDataType.h"

namespace {

struct TypeKind {
    const CLSID* clsid;
    const wchar_t* name;
    // Whether the type's validation accepts what the data type base would.
    bool accepts;
};
constexpr TypeKind kFileType{&CLSID_DEFileType, L"DEFile", true};
constexpr TypeKind kNoneType{&CLSID_DENoneType, L"DENone", false};

template <const TypeKind& K>
class PlainType final : public platform::CountedObject<GPDataType, platform::Answers<IGPDataType, IClone>, IDEFileType> {
public:
    PlainType()
    {
        descriptor_.name = K.name;
        descriptor_.displayName = K.name;
        descriptor_.typeClass = *K.clsid;
        if (K.accepts) {
            descriptor_.valueClass = CLSID_DEFile;
            descriptor_.kindInterface = IDEFileType::iid;
            descriptor_.valueInterface = IDEFile::iid;
        }
    }

    // The type that accepts nothing answers every question with an error.
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override
    {
        if (K.accepts)
            return GPDataType::ValidateDataType(other, message);
        CLEAR_OUT_OR_RETURN(message);
        RETURN_HR_IF_NULL(E_POINTER, other);
        return MakeDataTypeErrorMessage(VARIANT_FALSE, other, message);
    }
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override
    {
        if (K.accepts)
            return GPDataType::ValidateValue(value, domain, message);
        CLEAR_OUT_OR_RETURN(message);
        RETURN_HR_IF_NULL(E_POINTER, value);
        return MakeValueErrorMessage(VARIANT_FALSE, value, message);
    }

private:
    ~PlainType() override = default;

    // The file type's face, for the type that accepts files only.
    IUnknown* FaceByState(REFIID riid) noexcept override
    {
        return K.accepts && riid == IDEFileType::iid ? static_cast<IDEFileType*>(this) : nullptr;
    }
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEFileType, &platform::CreatePlatformObject<PlainType<kFileType>>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DENoneType, &platform::CreatePlatformObject<PlainType<kNoneType>>));

} // namespace
