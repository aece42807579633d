#include "tables/CopyObjectThroughStream.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/stream.h"
#include "oxbase/ObjectStream.h"

#include <span>

namespace kavo {

HRESULT CopyObjectThroughStream(IUnknown* source, IUnknown** copy)
{
    const auto persist = QueryAs<IPersistStream>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, persist);
    CLEAR_OUT_OR_RETURN(copy);
    // The copy is read back as the source's class and nothing else.
    CLSID clsid{};
    RETURN_IF_FAILED(persist->GetClassID(&clsid));
    ComPtr<IStream> stream;
    RETURN_IF_FAILED(CreateMemoryStream(stream.put()));
    RETURN_IF_FAILED(SaveObject(stream.get(), persist.get(), TRUE));
    RETURN_IF_FAILED(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr));
    const CLSID accepted[] = {clsid};
    ComPtr<IUnknown> read;
    RETURN_IF_FAILED(LoadObject(stream.get(), std::span<const CLSID>(accepted), read));
    *copy = read.detach();
    return S_OK;
}

} // namespace kavo
