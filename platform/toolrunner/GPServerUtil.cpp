// Saving a data file value's data to disk: downloaded for remote data,
// written from the payload otherwise.
#include "toolrunner/GPServerUtil.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/WexData.h"
#include "oxbase/BString.h"
#include "toolrunner/Download.h"
#include "veltraxis/IGPDataFile.h"

#include <mutex>
#include <string>

namespace GPServerUtil {
namespace {

constexpr LONG kRemote = 1;

// The lock guards environment, and both accessors below hold it while they touch the pointer.
struct ServerEnvironmentSlot {
    std::mutex lock;
    ComPtr<IServerEnvironment> environment;
};

ServerEnvironmentSlot& EnvironmentSlot()
{
    // A function-local static is built on first use, and the language makes that initialisation
    // thread-safe.
    static ServerEnvironmentSlot slot;
    return slot;
}

// Holds the whole payload in memory before writing, so memory use grows with its size.
HRESULT WritePayload(IWexData* data, const std::wstring& path)
{
    ULONG size = 0;
    RETURN_IF_FAILED(data->get_Size(&size));
    std::string bytes(size, '\0');
    RETURN_IF_FAILED(data->GetBytes(size, reinterpret_cast<BYTE*>(bytes.data())));
    return Download::WriteNewFile(path, bytes);
}

} // namespace

// The element is an optional extra. Once the file is written the call returns S_OK even if no
// element could be made, so a caller that asks for one must check it for null.
HRESULT SaveDataFile(IGPDataFile* dataFile, const std::wstring& path, IUnknown** element)
{
    if (element)
        *element = nullptr;
    RETURN_IF_NULL_OUT(dataFile);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IWexData> data;
        RETURN_IF_FAILED(dataFile->get_Data(data.put()));
        RETURN_HR_IF(E_INVALIDARG, !data || path.empty());
        LONG remote = 0;
        RETURN_IF_FAILED(data->get_Remote(&remote));
        if (remote == kRemote) {
            BString address;
            RETURN_IF_FAILED(data->get_Address(address.put()));
            RETURN_IF_FAILED(Download::ToFile(address.view(), {}, path));
        } else {
            RETURN_IF_FAILED(WritePayload(data.get(), path));
        }
        if (!element)
            return S_OK;
        ComPtr<IDataElement> file;
        if (SUCCEEDED(CoCreateInstance(CLSID_DEFile, nullptr, CLSCTX_INPROC_SERVER, IDataElement::iid,
                                       file.put_void())) &&
            file && SUCCEEDED(file->put_CatalogPath(BString(path).get())))
            *element = file.detach();
        return S_OK;
    });
}

// The temporary copy takes a reference of its own, which detach passes to the caller to release.
// With no environment set the result is S_FALSE and a null pointer.
HRESULT GetServerEnvironment(IServerEnvironment** environment)
{
    RETURN_IF_NULL_OUT(environment);
    auto& slot = EnvironmentSlot();
    const std::lock_guard guard(slot.lock);
    *environment = ComPtr<IServerEnvironment>(slot.environment).detach();
    return *environment ? S_OK : S_FALSE;
}

void SetServerEnvironment(IServerEnvironment* environment)
{
    // Declared before the guard so that it is destroyed after it. The old environment is therefore
    // released with the mutex unlocked, and a destructor that calls back into these functions does
    // not deadlock.
    ComPtr<IServerEnvironment> previous;
    auto& slot = EnvironmentSlot();
    const std::lock_guard guard(slot.lock);
    previous = std::move(slot.environment);
    slot.environment = ComPtr<IServerEnvironment>(environment);
}

} // namespace GPServerUtil
