// The catalog browser's filter object that a domain hands the host's browse
// dialog: two texts it shows, the domain of the containers the user may
// open on the way, and the domain that the objects shown must pass.
#pragma once

#include "com/unknown.h"

struct IGPDomain;

inline constexpr CLSID CLSID_GxDomainFilter = MakeGuid("{442DB217-17C7-4412-B737-ABF1636E0718}");

// The getters give E_POINTER for a null out; the texts are empty and the
// domains none until set.
struct IGxDomainFilter : IUnknown {
    static constexpr IID iid = MakeGuid("{A1536BEA-70C3-4721-899C-CAE8AE4682AC}");
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Description(BSTR description) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    // The containers (workspaces, datasets) the user may open.
    virtual HRESULT putref_ContainerDomain(IGPDomain* domain) = 0;
    virtual HRESULT get_ContainerDomain(IGPDomain** domain) = 0;
    // What an object shown must pass.
    virtual HRESULT putref_ObjectDomain(IGPDomain* domain) = 0;
    virtual HRESULT get_ObjectDomain(IGPDomain** domain) = 0;

protected:
    ~IGxDomainFilter() = default;
};
