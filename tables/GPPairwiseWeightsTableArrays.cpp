/*
 * Copies lists between standard vectors and the platform's COM array objects, one element at a
 * time and in order. The builders fill a new object and hand it over at the end. The readers fetch
 * the count, then each element by index. Both directions stop at the first failing call and return
 * its HRESULT.
 */
#include "tables/GPPairwiseWeightsTableArrays.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"

namespace kavo {

HRESULT NewStringArray(const std::vector<std::wstring>& texts, IStringArray** array)
{
    CLEAR_OUT_OR_RETURN(array);
    ComPtr<IStringArray> made;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, made));
    RETURN_HR_IF_NULL(E_FAIL, made);
    // The temporary BString lives until Add returns, so the pointer passed stays valid for the
    // call.
    for (const std::wstring& text : texts)
        RETURN_IF_FAILED(made->Add(BString(text).get()));
    *array = made.detach();
    return S_OK;
}

HRESULT NewDoubleArray(const std::vector<double>& values, IDoubleArray** array)
{
    CLEAR_OUT_OR_RETURN(array);
    ComPtr<IDoubleArray> made;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DoubleArray, made));
    RETURN_HR_IF_NULL(E_FAIL, made);
    for (double value : values)
        RETURN_IF_FAILED(made->Add(value));
    *array = made.detach();
    return S_OK;
}

HRESULT ReadStringArray(IStringArray* array, std::vector<std::wstring>& texts)
{
    RETURN_HR_IF_NULL(E_POINTER, array);
    LONG count = 0;
    RETURN_IF_FAILED(array->get_Count(&count));
    // Filled aside and moved out last, so a failure midway leaves the caller's texts as they were.
    std::vector<std::wstring> read;
    for (LONG i = 0; i < count; ++i) {
        BString text;
        RETURN_IF_FAILED(array->get_Element(i, text.put()));
        read.emplace_back(text.view());
    }
    texts = std::move(read);
    return S_OK;
}

HRESULT ReadDoubleArray(IDoubleArray* array, std::vector<double>& values)
{
    RETURN_HR_IF_NULL(E_POINTER, array);
    LONG count = 0;
    RETURN_IF_FAILED(array->get_Count(&count));
    std::vector<double> read;
    for (LONG i = 0; i < count; ++i) {
        double value = 0;
        RETURN_IF_FAILED(array->get_Element(i, &value));
        read.push_back(value);
    }
    // Replaces the earlier contents instead of appending; a count of zero gives an empty vector.
    values = std::move(read);
    return S_OK;
}

} // namespace kavo
