#include "oxbase/ObjectStream.h"

#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"

#include <algorithm>

HRESULT OxMeasureSave(IPersistStream* object, ULARGE_INTEGER* size)
{
    RETURN_IF_NULL_OUT(size);
    size->QuadPart = 0;
    RETURN_HR_IF_NULL(E_POINTER, object);
    ComPtr<IStream> measure;
    RETURN_IF_FAILED(CreateMemoryStream(measure.put()));
    RETURN_IF_FAILED(object->Save(measure.get(), FALSE));
    STATSTG stat{};
    RETURN_IF_FAILED(measure->Stat(&stat, STATFLAG_NONAME));
    size->QuadPart = stat.cbSize.QuadPart;
    return S_OK;
}

namespace {

// Objects that load objects recurse through LoadObject; a stream from
// outside must not be able to exhaust the stack that way.
constexpr int kMaxNesting = 256;
thread_local int t_nesting = 0;

struct NestingGuard {
    NestingGuard() noexcept { ++t_nesting; }
    ~NestingGuard() { --t_nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// The object of a class for the object form, made the usual way.
HRESULT CreateForLoad(const CLSID& clsid, IPersistStream** persist)
{
    return OxCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IPersistStream::iid,
                            reinterpret_cast<void**>(persist));
}

// create(clsid, persist) makes the object of the class read.
template <class Create>
HRESULT CreateAndLoad(IStream* stream, const CLSID& clsid, Create& create, REFIID riid, void** object)
{
    RETURN_HR_IF(E_FAIL, t_nesting >= kMaxNesting);
    NestingGuard nesting;
    ComPtr<IPersistStream> persist;
    RETURN_IF_FAILED(create(clsid, persist.put()));
    RETURN_HR_IF_NULL(E_NOINTERFACE, persist.get());
    // An object of another kind than the caller needs is released before it
    // reads anything of the stream.
    ComPtr<IUnknown> wanted;
    RETURN_IF_FAILED(persist->QueryInterface(riid, wanted.put_void()));
    RETURN_HR_IF_NULL(E_NOINTERFACE, wanted.get());
    RETURN_IF_FAILED(persist->Load(stream));
    *object = wanted.detach();
    return S_OK;
}

template <class Create>
HRESULT ReadAndLoad(IStream* stream, std::span<const CLSID>* accepted, Create&& create, REFIID riid, void** object)
{
    CLEAR_OUT_OR_RETURN(object);
    RETURN_HR_IF_NULL(E_POINTER, stream);
    GUID clsid{};
    RETURN_IF_FAILED(OxStreamRead(stream, clsid));
    if (clsid == GUID_NULL)
        return S_OK;
    if (accepted)
        RETURN_HR_IF(E_ACCESSDENIED,
                     std::find(accepted->begin(), accepted->end(), clsid) == accepted->end());
    const HRESULT hr = CreateAndLoad(stream, clsid, create, riid, object);
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

} // namespace

HRESULT SaveObject(IStream* stream, IUnknown* object, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    if (!object)
        return OxStreamWrite(stream, GUID_NULL);
    ComPtr<IPersistStream> persist;
    RETURN_IF_FAILED(object->QueryInterface(IPersistStream::iid, persist.put_void()));
    RETURN_HR_IF_NULL(E_NOINTERFACE, persist.get());
    CLSID clsid{};
    RETURN_IF_FAILED(persist->GetClassID(&clsid));
    // The null identifier stands for no object: a class reporting it could
    // not be read back, and its data would be taken for what follows.
    RETURN_HR_IF(E_FAIL, clsid == GUID_NULL);
    RETURN_IF_FAILED(OxStreamWrite(stream, clsid));
    return persist->Save(stream, clearDirty);
}

HRESULT LoadObject(IStream* stream, REFIID riid, void** object)
{
    return ReadAndLoad(stream, nullptr, CreateForLoad, riid, object);
}

HRESULT LoadObject(IStream* stream, std::span<const CLSID> accepted, REFIID riid, void** object)
{
    return ReadAndLoad(stream, &accepted, CreateForLoad, riid, object);
}

HRESULT ObjectLoader::Load(IStream* stream, REFIID riid, void** object)
{
    return ReadAndLoad(
        stream, nullptr, [this](const CLSID& clsid, IPersistStream** persist) { return Create(clsid, persist); }, riid,
        object);
}

HRESULT ObjectLoader::Create(const CLSID& clsid, IPersistStream** persist)
{
    IClassFactory* factory = nullptr;
    for (const Known& known : known_)
        if (known.clsid == clsid)
            factory = known.factory.get();
    ComPtr<IClassFactory> asked;
    if (!factory) {
        RETURN_IF_FAILED(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid, asked.put_void()));
        RETURN_HR_IF_NULL(E_NOINTERFACE, asked.get());
        factory = asked.get();
        if (known_.size() < kKnownClasses)
            RETURN_IF_FAILED(kavo::Boundary([&] {
                known_.push_back({clsid, asked});
                return S_OK;
            }));
    }
    return factory->CreateInstance(nullptr, IPersistStream::iid, reinterpret_cast<void**>(persist));
}
