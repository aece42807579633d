#include "com/safearray.h"

#include "com/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace {

struct ElementType {
    VARTYPE vt;
    ULONG size;
};

constexpr ElementType kElementTypes[] = {
    {VT_I1, 1}, {VT_UI1, 1}, {VT_I2, 2}, {VT_UI2, 2}, {VT_I4, 4},
    {VT_UI4, 4}, {VT_R4, 4},  {VT_R8, 8}, {VT_I8, 8},  {VT_UI8, 8},
};

// The element type sits before the descriptor, as the Windows layout keeps
// it; the elements follow in their own block.
struct Block {
    VARTYPE vt;
    SAFEARRAY array;
};

Block* BlockOf(SAFEARRAY* array)
{
    return reinterpret_cast<Block*>(reinterpret_cast<char*>(array) - offsetof(Block, array));
}

ULONG ElementSize(VARTYPE vt)
{
    for (const ElementType& type : kElementTypes)
        if (type.vt == vt)
            return type.size;
    return 0;
}

} // namespace

extern "C" {

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count)
{
    const ULONG size = ElementSize(vt);
    if (size == 0 || count > std::numeric_limits<std::size_t>::max() / size)
        return nullptr;
    auto* block = new (std::nothrow) Block{};
    if (!block)
        return nullptr;
    void* data = nullptr;
    if (count > 0) {
        data = ::operator new(static_cast<std::size_t>(count) * size, std::nothrow);
        if (!data) {
            delete block;
            return nullptr;
        }
        std::memset(data, 0, static_cast<std::size_t>(count) * size);
    }
    block->vt = vt;
    block->array.cDims = 1;
    block->array.cbElements = size;
    block->array.pvData = data;
    block->array.rgsabound[0] = {count, lowerBound};
    return &block->array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    if (!array)
        return S_OK;
    RETURN_HR_IF(DISP_E_ARRAYISLOCKED, array->cLocks > 0);
    ::operator delete(array->pvData);
    delete BlockOf(array);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, array);
    RETURN_HR_IF(E_UNEXPECTED, array->cLocks == std::numeric_limits<ULONG>::max());
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, array);
    RETURN_HR_IF(E_UNEXPECTED, array->cLocks == 0);
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data)
{
    RETURN_HR_IF(E_INVALIDARG, !array || !data);
    RETURN_IF_FAILED(SafeArrayLock(array));
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt)
{
    RETURN_HR_IF(E_INVALIDARG, !array || !vt);
    *vt = BlockOf(array)->vt;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound)
{
    RETURN_HR_IF(E_INVALIDARG, !array || !bound);
    RETURN_HR_IF(DISP_E_BADINDEX, dimension != 1);
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound)
{
    RETURN_HR_IF(E_INVALIDARG, !array || !bound);
    RETURN_HR_IF(DISP_E_BADINDEX, dimension != 1);
    const auto upper = static_cast<std::int64_t>(array->rgsabound[0].lLbound) + array->rgsabound[0].cElements - 1;
    *bound = static_cast<LONG>(upper);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy)
{
    RETURN_HR_IF(E_INVALIDARG, !array || !copy);
    *copy = SafeArrayCreateVector(BlockOf(array)->vt, array->rgsabound[0].lLbound, array->rgsabound[0].cElements);
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, *copy);
    if (array->pvData)
        std::memcpy((*copy)->pvData, array->pvData,
                    static_cast<std::size_t>(array->rgsabound[0].cElements) * array->cbElements);
    return S_OK;
}

} // extern "C"
