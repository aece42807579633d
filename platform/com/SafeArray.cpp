/*
 * Implements one-dimensional automation arrays. SafeArrayCreateVector allocates a block for the
 * element type and descriptor and another for the elements, and callers hold a pointer to the
 * descriptor, from which BlockOf finds the type again. CopyElement and FreeElements carry the
 * ownership rules that the create, copy, put, get and destroy calls rely on. The lock count only
 * holds off SafeArrayDestroy; it does not keep threads apart.
 */
#include "com/safearray.h"

#include "com/bstr.h"
#include "com/errors.h"
#include "com/unknown.h"
#include "com/variant.h"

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

// A type not listed here has size 0 for ElementSize, and no array of it can be created. A new type
// that owns something also needs a case in FreeElements, CopyElement and SafeArrayPutElement.
constexpr ElementType kElementTypes[] = {
    {VT_I1, 1}, {VT_UI1, 1}, {VT_I2, 2}, {VT_UI2, 2}, {VT_I4, 4},
    {VT_UI4, 4}, {VT_R4, 4},  {VT_R8, 8}, {VT_I8, 8},  {VT_UI8, 8},
    {VT_BOOL, sizeof(VARIANT_BOOL)}, {VT_BSTR, sizeof(BSTR)}, {VT_UNKNOWN, sizeof(IUnknown*)},
    {VT_VARIANT, sizeof(VARIANT)},
};

// The element type sits before the descriptor, as the Windows layout keeps
// it; the elements follow in their own block.
struct Block {
    VARTYPE vt;
    SAFEARRAY array;
};

// Steps back from the descriptor to the block around it, so it is valid only for arrays made by
// SafeArrayCreateVector.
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

// Texts, objects and variants are owned by the array: a copy of each text
// and variant, a reference on each object.
void FreeElements(SAFEARRAY* array)
{
    // Elements never set are still zero, which reads as a null text, a null object or an empty
    // variant, so a partly filled array can be freed too.
    const VARTYPE vt = BlockOf(array)->vt;
    const ULONG count = array->rgsabound[0].cElements;
    if (vt == VT_BSTR)
        for (ULONG i = 0; i < count; ++i)
            SysFreeString(static_cast<BSTR*>(array->pvData)[i]);
    if (vt == VT_UNKNOWN)
        for (ULONG i = 0; i < count; ++i)
            if (IUnknown* object = static_cast<IUnknown**>(array->pvData)[i])
                object->Release();
    if (vt == VT_VARIANT)
        for (ULONG i = 0; i < count; ++i)
            VariantClear(static_cast<VARIANT*>(array->pvData) + i);
}

// Copies one element into place, taking a copy of a text or a variant or a
// reference on an object; false when a text or variant cannot be copied.
bool CopyElement(VARTYPE vt, void* to, const void* from, ULONG size)
{
    if (vt == VT_VARIANT) {
        auto* target = static_cast<VARIANT*>(to);
        // VariantCopy clears its target first, so the target must be a valid empty variant and not
        // raw memory. Whatever it held before is overwritten without being released.
        VariantInit(target);
        return SUCCEEDED(VariantCopy(target, static_cast<const VARIANT*>(from)));
    }
    if (vt == VT_BSTR) {
        BSTR text = *static_cast<const BSTR*>(from);
        // The length comes from the BSTR itself, so nulls inside the text are copied too. A null
        // text stays null and is no failure.
        BSTR copy = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
        if (text && !copy)
            return false;
        *static_cast<BSTR*>(to) = copy;
        return true;
    }
    if (vt == VT_UNKNOWN) {
        IUnknown* object = *static_cast<IUnknown* const*>(from);
        if (object)
            object->AddRef();
        *static_cast<IUnknown**>(to) = object;
        return true;
    }
    std::memcpy(to, from, size);
    return true;
}

// The element's place, or null for an index outside the array.
void* ElementAt(SAFEARRAY* array, const LONG* index)
{
    if (!array || !index || !array->pvData)
        return nullptr;
    // With lower bound 5 and 3 elements, index 7 gives place 2 and index 8 gives 3, which is
    // outside. The subtraction is done in 64 bits because it can overflow a LONG when the bounds
    // lie far apart.
    const std::int64_t at = static_cast<std::int64_t>(*index) - array->rgsabound[0].lLbound;
    if (at < 0 || at >= static_cast<std::int64_t>(array->rgsabound[0].cElements))
        return nullptr;
    return static_cast<char*>(array->pvData) + at * array->cbElements;
}

} // namespace

extern "C" {

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count)
{
    const ULONG size = ElementSize(vt);
    // The second test keeps count * size below from wrapping where size_t is narrow, which would
    // allocate too little.
    if (size == 0 || count > std::numeric_limits<std::size_t>::max() / size)
        return nullptr;
    auto* block = new (std::nothrow) Block{};
    if (!block)
        return nullptr;
    void* data = nullptr;
    // An empty vector has no element block: pvData stays null, and the other functions test for
    // that.
    if (count > 0) {
        data = ::operator new(static_cast<std::size_t>(count) * size, std::nothrow);
        if (!data) {
            delete block;
            return nullptr;
        }
        // The zeros are needed: releasing or replacing an element reads what was there before.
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
    // A locked array is left whole, so pointers from SafeArrayAccessData stay valid until the
    // matching unlock.
    RETURN_HR_IF(DISP_E_ARRAYISLOCKED, array->cLocks > 0);
    // Must run before the block is deleted, because the element type is kept there.
    if (array->pvData)
        FreeElements(array);
    ::operator delete(array->pvData);
    delete BlockOf(array);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, array);
    // One more lock would wrap the count to 0 and make a locked array look free to destroy.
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

// Each success adds a lock that SafeArrayUnaccessData must take back. For an empty array the
// pointer is null although the call succeeds.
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
    // The upper bound is inclusive: lower bound 5 with 3 elements gives 7, and an empty array from
    // 0 gives -1.
    const auto upper = static_cast<std::int64_t>(array->rgsabound[0].lLbound) + array->rgsabound[0].cElements - 1;
    *bound = static_cast<LONG>(upper);
    return S_OK;
}

// The copy has its own texts and variants and shares objects by reference; its lock count starts
// at 0 whatever the source's is.
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy)
{
    RETURN_HR_IF(E_INVALIDARG, !array || !copy);
    *copy = SafeArrayCreateVector(BlockOf(array)->vt, array->rgsabound[0].lLbound, array->rgsabound[0].cElements);
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, *copy);
    const VARTYPE vt = BlockOf(array)->vt;
    for (ULONG i = 0; array->pvData && i < array->rgsabound[0].cElements; ++i) {
        const std::size_t offset = static_cast<std::size_t>(i) * array->cbElements;
        if (!CopyElement(vt, static_cast<char*>((*copy)->pvData) + offset, static_cast<char*>(array->pvData) + offset,
                         array->cbElements)) {
            // The elements not reached yet are zero, so the partial copy can be destroyed like a
            // full one.
            SafeArrayDestroy(*copy);
            *copy = nullptr;
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* index, const void* value)
{
    RETURN_HR_IF(E_INVALIDARG, !array || !index || !value);
    void* place = ElementAt(array, index);
    RETURN_HR_IF_NULL(DISP_E_BADINDEX, place);
    const VARTYPE vt = BlockOf(array)->vt;
    // Room for a VARIANT, which is as large as any listed element. Copying here first leaves the
    // old element in place on failure, and takes the new reference before the old one is released,
    // in case both are the same object.
    alignas(VARIANT) unsigned char copy[sizeof(VARIANT)] = {};
    RETURN_HR_IF(E_OUTOFMEMORY, !CopyElement(vt, copy, value, array->cbElements));
    if (vt == VT_VARIANT)
        VariantClear(static_cast<VARIANT*>(place));
    if (vt == VT_BSTR)
        SysFreeString(*static_cast<BSTR*>(place));
    if (vt == VT_UNKNOWN)
        if (IUnknown* old = *static_cast<IUnknown**>(place))
            old->Release();
    // Moves the copy's ownership into the array, so the buffer must not be released afterwards.
    std::memcpy(place, copy, array->cbElements);
    return S_OK;
}

// The caller owns what it receives and must free the text, release the object or clear the
// variant. The previous content of value is overwritten, not released.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* index, void* value)
{
    RETURN_HR_IF(E_INVALIDARG, !array || !index || !value);
    const void* place = ElementAt(array, index);
    RETURN_HR_IF_NULL(DISP_E_BADINDEX, place);
    RETURN_HR_IF(E_OUTOFMEMORY, !CopyElement(BlockOf(array)->vt, value, place, array->cbElements));
    return S_OK;
}

} // extern "C"
