// The host's side of the data-layer clean-up: the target that takes
// entries, and the project interface that gives the map member of an
// object. The two kinds of objects an entry can be about are the document
// model's layer and standalone table definitions (ICIMObject,
// ICIMStandaloneTableDefinition).
#pragma once

#include "com/safearray.h"
#include "com/unknown.h"

// The target of entries: one entry in one call, or one-element arrays for
// the objects of kind A (with a flag array) and kind B.
struct IDataLayerEntryTarget : IUnknown {
    static constexpr IID iid = MakeGuid("{5279B839-358A-4DB2-84BE-E307E7596D54}");
    virtual HRESULT DeliverEntry(LONG id, BSTR first, BSTR second) = 0;
    virtual HRESULT DeliverEntriesA(LONG id, SAFEARRAY* first, SAFEARRAY* second, SAFEARRAY* members,
                                    SAFEARRAY* flags) = 0;
    virtual HRESULT DeliverEntriesB(LONG id, SAFEARRAY* first, SAFEARRAY* second, SAFEARRAY* members) = 0;

protected:
    ~IDataLayerEntryTarget() = default;
};

// The project service's face for map members.
struct IDataLayerProject : IUnknown {
    static constexpr IID iid = MakeGuid("{E2568420-E69C-4162-814C-DC6A1C38F28B}");
    // The map member the project holds for the object, or null.
    virtual HRESULT GetMemberOfObject(IUnknown* object, LONG flag, IUnknown** member) = 0;

protected:
    ~IDataLayerProject() = default;
};
