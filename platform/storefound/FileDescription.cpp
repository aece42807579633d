// The file description object a factory is asked with.
#include "storefound/FileDescription.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "oxbase/BString.h"

#include <string>

namespace storefound {
namespace {

// Holds a path and its attributes as a pair: both setters replace the two together through Store,
// and the getters read them back.
class FileDescription final : public platform::PlatformObject<IFileDescription, IFileDescription2> {
public:
    // IFileDescription
    HRESULT put_Path(BSTR path) override { return Store(path, 0); }
    HRESULT get_Path(BSTR* path) override { return BString(path_).copy_to(path); }

    // IFileDescription2
    HRESULT SetPathWithAttributes(BSTR path, LONG attributes) override { return Store(path, attributes); }
    HRESULT get_Attributes(LONG* attributes) override
    {
        RETURN_IF_NULL_OUT(attributes);
        *attributes = attributes_;
        return S_OK;
    }

private:
    ~FileDescription() override = default;

    // put_Path passes 0 here, so calling it after SetPathWithAttributes(p, 32) drops the 32.
    HRESULT Store(BSTR path, LONG attributes)
    {
        return kavo::Boundary([&] {
            // A null BSTR becomes an empty path; SysStringLen keeps embedded NULs. This can throw,
            // so it precedes the attributes: a failed allocation leaves the old pair intact.
            path_.assign(path ? path : L"", path ? SysStringLen(path) : 0);
            attributes_ = attributes;
            return S_OK;
        });
    }

    std::wstring path_;
    LONG attributes_ = 0;
};

// Initializing this constant is what runs the registration.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_FileDescription, &platform::CreatePlatformObject<FileDescription>));

} // namespace
} // namespace storefound
