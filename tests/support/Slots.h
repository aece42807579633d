// The method-table slot of a virtual operation, for tests that hold an
// interface's operations to their published positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kavo::testing {

// Under the Itanium C++ ABI a pointer to a virtual member holds one more
// than the operation's byte offset in the table.
template <class Member>
std::size_t SlotOf(Member member)
{
    struct {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } representation;
    static_assert(sizeof(member) == sizeof(representation));
    std::memcpy(&representation, &member, sizeof(representation));
    return (representation.pointer - 1) / sizeof(void*);
}

} // namespace kavo::testing
