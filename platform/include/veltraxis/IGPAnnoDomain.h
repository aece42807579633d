// The annotation domains: one marker interface for the three kinds
// (geodatabase, coverage and drawing annotation), each a class of its own.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_GPGdbAnnoDomain = MakeGuid("{07DB9832-C818-41D3-86D7-138F84B0A33F}");
inline constexpr CLSID CLSID_GPCovAnnoDomain = MakeGuid("{B5C0DBCB-9953-4E01-A753-88C7EC07AF4F}");
inline constexpr CLSID CLSID_GPCadAnnoDomain = MakeGuid("{C78F0CD6-A4C2-4EAE-A1A9-BC805D135C62}");

struct IGPAnnoDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{753D8941-7034-4234-9A5F-10C1643283D8}");

protected:
    ~IGPAnnoDomain() = default;
};
