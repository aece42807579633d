// Fixture: one identifier declared by two interfaces of other operations,
// and a marker that repeats it.
#pragma once

struct IFirstFace : IUnknown {
    static constexpr IID iid = MakeGuid("{0A0A0A0A-0000-4000-8000-000000000001}");
    virtual HRESULT get_Count(LONG* count) = 0;
};

VELTRAXIS_MARKER_INTERFACE(IOnlyFace, "{0A0A0A0A-0000-4000-8000-000000000002}")
