// The foundation library's walk over the classes of a component category:
// each call creates the next one, in the order the categories manager
// lists them.
#pragma once

#include "com/com_ptr.h"
#include "com/unknown.h"

#include <cstddef>
#include <vector>

class CategoryMgr {
public:
    explicit CategoryMgr(REFGUID catid) noexcept : catid_(catid) {}

    // The next class of the category that can be created and answers riid;
    // classes that cannot are passed over. S_FALSE and null when none is
    // left; E_OUTOFMEMORY when the list cannot be read.
    HRESULT CreateNext(REFIID riid, void** object) noexcept;

    template <class I>
    HRESULT CreateNext(ComPtr<I>& object) noexcept
    {
        object.reset();
        return CreateNext(I::iid, object.put_void());
    }

private:
    GUID catid_;
    bool listed_ = false;
    std::vector<CLSID> classes_;
    std::size_t next_ = 0;
};
