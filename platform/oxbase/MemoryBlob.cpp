// The memory blob: owned bytes, or a view of an owner's memory.
#include "oxbase/MemoryBlob.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"

#include <cstring>
#include <vector>

namespace {

class MemoryBlobObject final : public platform::PlatformObject<IMemoryBlob, IMemoryBlobReference> {
public:
    HRESULT get_Memory(BYTE** data, ULONG* size) override
    {
        RETURN_HR_IF(E_POINTER, !data || !size);
        if (owner_) {
            *data = view_;
            *size = viewSize_;
            return S_OK;
        }
        *data = bytes_.empty() ? nullptr : bytes_.data();
        *size = static_cast<ULONG>(bytes_.size());
        return S_OK;
    }

    HRESULT LoadFromMemory(BYTE* data, ULONG size) override
    {
        RETURN_HR_IF(E_POINTER, !data && size != 0);
        return kavo::Boundary([&] {
            std::vector<BYTE> copied(data, data + size);
            bytes_.swap(copied);
            DropView();
            return S_OK;
        });
    }

    HRESULT ReferTo(BYTE* data, ULONG size, IUnknown* owner) override
    {
        RETURN_HR_IF(E_POINTER, !owner || (!data && size != 0));
        owner_ = ComPtr<IUnknown>(owner);
        view_ = data;
        viewSize_ = size;
        bytes_.clear();
        return S_OK;
    }

private:
    ~MemoryBlobObject() override = default;

    void DropView() noexcept
    {
        owner_.reset();
        view_ = nullptr;
        viewSize_ = 0;
    }

    std::vector<BYTE> bytes_;
    ComPtr<IUnknown> owner_;
    BYTE* view_ = nullptr;
    ULONG viewSize_ = 0;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_MemoryBlob, &platform::CreatePlatformObject<MemoryBlobObject>));

} // namespace
