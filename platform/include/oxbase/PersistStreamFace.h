// The foundation library's own stream persistence face: the same operations
// as IPersistStream, answered by objects that persist through the
// foundation's streams only.
#pragma once

#include "com/stream.h"

struct IOxPersistStream : IPersist {
    static constexpr IID iid = MakeGuid("{67A4D651-69E0-11D2-8500-0000F875B9C6}");
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;

protected:
    ~IOxPersistStream() = default;
};
