// The name object of a plain file.
#include "storefound/FileName.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "oxbase/IName.h"
#include "oxbase/BString.h"

#include <string>

namespace storefound {
namespace {

class FileName final : public platform::PlatformObject<IFileName, IName> {
public:
    // IFileName
    HRESULT put_Path(BSTR path) override { return Store(path); }
    HRESULT get_Path(BSTR* path) override { return BString(path_).copy_to(path); }

    // IName: the name string is the path. A plain file stands for no object
    // of its own, so there is nothing to open.
    HRESULT put_NameString(BSTR text) override { return Store(text); }
    HRESULT get_NameString(BSTR* text) override { return BString(path_).copy_to(text); }
    HRESULT Open(IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        return E_NOTIMPL;
    }

private:
    ~FileName() override = default;

    HRESULT Store(BSTR text)
    {
        return kavo::Boundary([&] {
            path_.assign(text ? text : L"", text ? SysStringLen(text) : 0);
            return S_OK;
        });
    }

    std::wstring path_;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_FileName, &platform::CreatePlatformObject<FileName>));

} // namespace
} // namespace storefound
