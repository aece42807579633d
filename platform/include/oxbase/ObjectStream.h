// The foundation object form: an object's class identifier (16 bytes, the
// GUID layout with little-endian fields), then what the object's own
// IPersistStream::Save writes. A null object is the null identifier alone.
#pragma once

#include "com/com_ptr.h"
#include "com/stream.h"

#include <initializer_list>
#include <span>
#include <vector>

// Writes object in the object form. The object must answer IPersistStream
// (E_NOINTERFACE otherwise, nothing written); its Save's failure is passed
// on; a failed write of the identifier gives E_FAIL. clearDirty is passed to
// the object's Save.
HRESULT SaveObject(IStream* stream, IUnknown* object, BOOL clearDirty = TRUE);

// IPersistStream::GetSizeMax as most objects answer it: the size of what
// the object's Save writes now, measured in a memory stream (the object's
// changed mark left alone). E_POINTER for a null size.
HRESULT OxMeasureSave(IPersistStream* object, ULARGE_INTEGER* size);

// Reads an object in the object form: creates its class through
// OxCreateInstance, asks it for riid and then lets it Load. The null
// identifier gives a null object and S_OK. A short read gives E_FAIL; a
// class that cannot be created, that has no IPersistStream or whose Load
// fails gives that status; an object that does not answer riid is released
// unread with E_NOINTERFACE. *object is null on every failure. Nesting of objects that
// load objects is limited (E_FAIL beyond 256 levels).
// Use the form with the accepted classes on any stream that came from
// outside.
HRESULT LoadObject(IStream* stream, REFIID riid, void** object);

// The same, but only for the classes in accepted: any other identifier is
// refused with E_ACCESSDENIED before anything is created. The null
// identifier is always accepted (a null object).
HRESULT LoadObject(IStream* stream, std::span<const CLSID> accepted, REFIID riid, void** object);

template <class I>
HRESULT LoadObject(IStream* stream, ComPtr<I>& object)
{
    return LoadObject(stream, I::iid, object.put_void());
}

template <class I>
HRESULT LoadObject(IStream* stream, std::span<const CLSID> accepted, ComPtr<I>& object)
{
    return LoadObject(stream, accepted, I::iid, object.put_void());
}

template <class I>
HRESULT LoadObject(IStream* stream, std::initializer_list<CLSID> accepted, ComPtr<I>& object)
{
    return LoadObject(stream, std::span<const CLSID>(accepted.begin(), accepted.size()), I::iid,
                      object.put_void());
}

// Loads a run of objects from one stream as the first LoadObject does, but
// asks each class for its class object only once and keeps it while the
// loader lives: a stream of many objects of a few classes (the cells of a
// table) then does not look every class up again.
class ObjectLoader {
public:
    ObjectLoader() = default;
    ObjectLoader(const ObjectLoader&) = delete;
    ObjectLoader& operator=(const ObjectLoader&) = delete;

    HRESULT Load(IStream* stream, REFIID riid, void** object);

    template <class I>
    HRESULT Load(IStream* stream, ComPtr<I>& object)
    {
        return Load(stream, I::iid, object.put_void());
    }

private:
    // Classes beyond this many are looked up each time.
    static constexpr std::size_t kKnownClasses = 16;

    struct Known {
        CLSID clsid;
        ComPtr<IClassFactory> factory;
    };

    HRESULT Create(const CLSID& clsid, IPersistStream** persist);

    std::vector<Known> known_;
};
