// The platform's own object behind one of its faces, found by the object's
// dynamic type alone: one comparison, without the interface query or the
// walk of the class tree that dynamic_cast makes.
#pragma once

#include <typeinfo>

namespace platform {

// The object of class T that face belongs to; null for none, or for an
// object of any other class (a class derived from T included).
template <class T, class Face>
T* ExactCast(Face* face) noexcept
{
    if (!face || typeid(*face) != typeid(T))
        return nullptr;
    return static_cast<T*>(dynamic_cast<void*>(face));
}

} // namespace platform
