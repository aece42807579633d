// Fixture: the other declarations of the identifiers a/Faces.h declares.
#pragma once

struct ISecondFace : IUnknown {
    // A comment between the name and the identifier.
    static constexpr IID iid = MakeGuid("{0a0a0a0a-0000-4000-8000-000000000001}");
    virtual HRESULT Item(LONG index, IUnknown** item) = 0;
};

VELTRAXIS_FACE(IOnlyFaceAgain, "{0A0A0A0A-0000-4000-8000-000000000002}")
