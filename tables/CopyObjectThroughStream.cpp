/*
 * Copies an object by writing it to a memory stream, going back to the start and loading a second
 * object from the same bytes. IPersistStream is preferred and goes through SaveObject and
 * LoadObject; an object with only IOxPersistStream takes the path that stores the class identifier
 * itself, ahead of the object's data.
 */
#include "tables/CopyObjectThroughStream.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PersistStreamFace.h"
#include "oxbase/StreamHelpers.h"

namespace kavo {
namespace {

HRESULT Rewind(IStream* stream)
{
    LARGE_INTEGER start{};
    return stream->Seek(start, STREAM_SEEK_SET, nullptr);
}

// An object that persists through the foundation's face only is written in
// the object form by hand and read back through the same face.
HRESULT CopyThroughFoundationFace(IOxPersistStream* source, IStream* stream, IUnknown** copy)
{
    CLSID clsid{};
    RETURN_IF_FAILED(source->GetClassID(&clsid));
    // GetClassID may succeed without naming a class, and a null identifier could not be used to
    // create the copy.
    RETURN_HR_IF(E_FAIL, clsid == GUID_NULL);
    RETURN_IF_FAILED(OxStreamWrite(stream, clsid));
    RETURN_IF_FAILED(source->Save(stream, FALSE));
    // Writing left the position at the end, and the identifier must be the first thing read.
    RETURN_IF_FAILED(Rewind(stream));
    CLSID read{};
    RETURN_IF_FAILED(OxStreamRead(stream, read));
    ComPtr<IOxPersistStream> made;
    RETURN_IF_FAILED(OxCreateInstance(read, made));
    RETURN_HR_IF(E_NOINTERFACE, !made);
    RETURN_IF_FAILED(made->Load(stream));
    return made.query_to<IUnknown>(copy);
}

} // namespace

HRESULT CopyObjectThroughStream(IUnknown* source, IUnknown** copy)
{
    RETURN_IF_NULL_OUT(copy);
    RETURN_HR_IF(E_INVALIDARG, !source);
    auto persist = QueryAs<IPersistStream>(source);
    // The second interface is asked for only when the first is missing, so at most one of the two
    // is set.
    auto foundation = persist ? ComPtr<IOxPersistStream>() : QueryAs<IOxPersistStream>(source);
    RETURN_HR_IF(E_INVALIDARG, !persist && !foundation);
    *copy = nullptr;
    ComPtr<IStream> stream;
    RETURN_IF_FAILED(CreateMemoryStream(stream.put()));
    if (!persist)
        return CopyThroughFoundationFace(foundation.get(), stream.get(), copy);
    RETURN_IF_FAILED(SaveObject(stream.get(), source, FALSE));
    RETURN_IF_FAILED(Rewind(stream.get()));
    // The copy can only be of the source's own class.
    CLSID own{};
    RETURN_IF_FAILED(persist->GetClassID(&own));
    ComPtr<IUnknown> made;
    RETURN_IF_FAILED(LoadObject(stream.get(), {own}, made));
    *copy = made.detach();
    return S_OK;
}

} // namespace kavo
