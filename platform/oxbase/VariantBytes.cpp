/*
 * Moves raw bytes between COM streams and VARIANTs that hold a one-dimensional byte SAFEARRAY.
 * Reading a stream finds its length by seeking to the end, rewinds, and copies the whole content
 * into a new array owned by the VARIANT. The way back checks the array's shape and copies it into
 * a vector, from which the memory stream is made.
 */
#include "oxbase/VariantBytes.h"

#include "com/errors.h"
#include "com/safearray.h"

#include <cstring>

HRESULT OxVariantFromStream(IStream* stream, VARIANT* out)
{
    RETURN_HR_IF(E_POINTER, !stream || !out);
    // VariantInit only marks the VARIANT empty and frees nothing, so a caller who reuses one must
    // clear it first.
    VariantInit(out);
    ULARGE_INTEGER end{};
    LARGE_INTEGER zero{};
    RETURN_IF_FAILED(stream->Seek(zero, STREAM_SEEK_END, &end));
    RETURN_HR_IF(E_OUTOFMEMORY, end.QuadPart > 0x7FFFFFFFu);
    RETURN_IF_FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr));
    const auto size = static_cast<ULONG>(end.QuadPart);
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, size);
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, array);
    void* data = nullptr;
    ULONG read = 0;
    HRESULT status = SafeArrayAccessData(array, &data);
    if (SUCCEEDED(status)) {
        status = size ? stream->Read(data, size, &read) : S_OK;
        SafeArrayUnaccessData(array);
        // Read may succeed with fewer bytes than asked for, which would leave the array's tail
        // without stream content.
        if (SUCCEEDED(status) && read != size)
            status = E_FAIL;
    }
    if (FAILED(status)) {
        SafeArrayDestroy(array);
        return status;
    }
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = array;
    return S_OK;
}

bool OxVariantBytes(const VARIANT& value, std::vector<BYTE>& bytes)
{
    bytes.clear();
    if (value.vt != (VT_ARRAY | VT_UI1) || !value.parray || SafeArrayGetDim(value.parray) != 1)
        return false;
    LONG lower = 0;
    LONG upper = -1;
    if (FAILED(SafeArrayGetLBound(value.parray, 1, &lower)) || FAILED(SafeArrayGetUBound(value.parray, 1, &upper)))
        return false;
    // Widened before subtracting, so extreme bounds cannot overflow a LONG. Bounds 0 and -1 give
    // 0, an empty array, which succeeds with no bytes.
    const LONGLONG count = static_cast<LONGLONG>(upper) - lower + 1;
    if (count <= 0)
        return true;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(value.parray, &data)))
        return false;
    bytes.resize(static_cast<std::size_t>(count));
    std::memcpy(bytes.data(), data, bytes.size());
    SafeArrayUnaccessData(value.parray);
    return true;
}

HRESULT OxStreamOnVariant(const VARIANT& value, IStream** stream)
{
    CLEAR_OUT_OR_RETURN(stream);
    std::vector<BYTE> bytes;
    RETURN_HR_IF(E_INVALIDARG, !OxVariantBytes(value, bytes));
    return CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream);
}
