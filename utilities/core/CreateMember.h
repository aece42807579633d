// How the utilities object makes the objects it keeps: created by class
// identifier with no outer object and every class context, asked for
// IUnknown first and then for the interface the member holds. A failure at
// either step gives null.
#pragma once

#include "com/activation.h"
#include "com/com_ptr.h"
#include "oxbase/OxCreateInstance.h"

namespace kavo {

inline ComPtr<IUnknown> CreateMember(REFCLSID clsid, REFIID iid) noexcept
{
    ComPtr<IUnknown> made;
    if (FAILED(OxCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())) || !made)
        return {};
    ComPtr<IUnknown> face;
    if (FAILED(made->QueryInterface(iid, face.put_void())))
        return {};
    return face;
}

template <class Face>
ComPtr<Face> CreateMember(REFCLSID clsid) noexcept
{
    ComPtr<IUnknown> face = CreateMember(clsid, Face::iid);
    return ComPtr<Face>::attach(static_cast<Face*>(face.detach()));
}

} // namespace kavo
