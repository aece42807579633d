// The file data type, which the file elements name as their type, and the
// data type that accepts nothing, as platform classes.
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/sync.h"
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
class PlainType final : public GPDataType, public IDEFileType {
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

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        IUnknown* found = riid == IUnknown::iid
                              ? static_cast<IGPDataType*>(this)
                              : platform::FindInterfaceEntry<IGPDataType, IClone>(this, riid);
        if (!found && K.accepts && riid == IDEFileType::iid)
            found = static_cast<IDEFileType*>(this);
        *ppv = found;
        if (!found)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG Release() override
    {
        const LONG count = InterlockedDecrement(&refs_);
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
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
    volatile LONG refs_ = 1;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEFileType, &platform::CreatePlatformObject<PlainType<kFileType>>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DENoneType, &platform::CreatePlatformObject<PlainType<kNoneType>>));

} // namespace
