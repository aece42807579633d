// The object stream: objects read in the object form from an attached
// stream, of the classes its caller accepted only.
#include "oxbase/ObjectStreamObject.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "oxbase/ObjectStream.h"

#include <algorithm>
#include <vector>

namespace {

class ObjectStreamObject final : public platform::PlatformObject<IObjectStream> {
public:
    HRESULT putref_Stream(IStream* stream) override
    {
        // Null is a valid argument: it detaches the stream, and LoadObject then gives E_FAIL. The
        // accepted classes stay as they are.
        stream_ = ComPtr<IStream>(stream);
        return S_OK;
    }
    HRESULT get_Stream(IStream** stream) override
    {
        CLEAR_OUT_OR_RETURN(stream);
        // S_FALSE is a success code, so callers must look at the result itself to learn that no
        // stream is attached.
        return stream_ ? stream_.copy_to(stream) : S_FALSE;
    }
    HRESULT AcceptClass(REFCLSID clsid) override
    {
        return kavo::Boundary([&] {
            // A class accepted twice is kept once, so repeated calls do not lengthen the list.
            if (std::find(accepted_.begin(), accepted_.end(), clsid) == accepted_.end())
                accepted_.push_back(clsid);
            return S_OK;
        });
    }
    HRESULT LoadObject(REFIID riid, IUnknown* outer, IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        RETURN_HR_IF(CLASS_E_NOAGGREGATION, outer != nullptr);
        RETURN_HR_IF(E_FAIL, !stream_);
        ComPtr<IUnknown> loaded;
        // The leading :: is needed, as the plain name would find this method instead of the free
        // function. The result goes to a local first, so the caller's pointer is set only on
        // success.
        RETURN_IF_FAILED(::LoadObject(stream_.get(), accepted_, riid, loaded.put_void()));
        *object = loaded.detach();
        return S_OK;
    }

private:
    ~ObjectStreamObject() override = default;

    ComPtr<IStream> stream_;
    std::vector<CLSID> accepted_;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_ObjectStream, &platform::CreatePlatformObject<ObjectStreamObject>));

} // namespace
