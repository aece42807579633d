// The file, text file, folder and workspace data types, which the elements
// of those kinds name as their type, and the data type that accepts nothing,
// as platform classes. Each decides by kind: a data type of its kind, a
// value answering its value face.
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"

#include "com/activation.h"
#include "com/errors.h"
#include "com/sync.h"
#include "elemfound/ElementBase.h"
#include "elemfound/GPDataType.h"

namespace {

// The kinds a type answers beside IGPDataType and IClone.
enum KindFaces : unsigned { kNoFaces = 0, kFileFace = 1, kFolderFace = 2, kContainerFace = 4 };

struct TypeKind {
    const CLSID* clsid;
    const wchar_t* name;
    // Whether the type's validation accepts what the data type base would.
    bool accepts;
    const CLSID* valueClass;
    // The kind a data type must answer, and the face a value must answer.
    const IID* kind;
    const IID* valueFace;
    unsigned faces;
};
constexpr TypeKind kFileType{&CLSID_DEFileType, L"DEFile", true, &CLSID_DEFile,
                             &IDEFileType::iid, &IDEFile::iid, kFileFace};
constexpr TypeKind kTextFileType{&CLSID_DETextFileType, L"DETextFile", true, &CLSID_DETextFile,
                                 &IDEFileType::iid, &IDEFile::iid, kFileFace};
constexpr TypeKind kFolderType{&CLSID_DEFolderType, L"DEFolder", true, &CLSID_DEFolder,
                               &IDEFolderType::iid, &IDEFolder::iid, kFolderFace | kContainerFace};
constexpr TypeKind kWorkspaceType{&CLSID_DEWorkspaceType, L"DEWorkspace", true, &CLSID_DEWorkspace,
                                  &IDEContainerType::iid, &IDEWorkspace::iid, kContainerFace};
constexpr TypeKind kNoneType{&CLSID_DENoneType, L"DENone", false, nullptr, nullptr, nullptr, kNoFaces};

template <const TypeKind& K>
class PlainType final : public platform::CountedObject<GPDataType, platform::Answers<IGPDataType, IClone>,
                                                       IDEFileType, IDEFolderType, IDEContainerType> {
public:
    PlainType()
    {
        descriptor_.name = K.name;
        descriptor_.displayName = K.name;
        descriptor_.typeClass = *K.clsid;
        if (K.accepts) {
            descriptor_.valueClass = *K.valueClass;
            descriptor_.kindInterface = *K.kind;
            descriptor_.valueInterface = *K.valueFace;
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

    // The kind faces the type has.
    IUnknown* FaceByState(REFIID riid) noexcept override
    {
        if ((K.faces & kFileFace) && riid == IDEFileType::iid)
            return static_cast<IDEFileType*>(this);
        if ((K.faces & kFolderFace) && riid == IDEFolderType::iid)
            return static_cast<IDEFolderType*>(this);
        if ((K.faces & kContainerFace) && riid == IDEContainerType::iid)
            return static_cast<IDEContainerType*>(this);
        return nullptr;
    }
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEFileType, &platform::CreatePlatformObject<PlainType<kFileType>>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DETextFileType,
                                         &platform::CreatePlatformObject<PlainType<kTextFileType>>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEFolderType, &platform::CreatePlatformObject<PlainType<kFolderType>>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEWorkspaceType,
                                         &platform::CreatePlatformObject<PlainType<kWorkspaceType>>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DENoneType, &platform::CreatePlatformObject<PlainType<kNoneType>>));

} // namespace
