/*
 * Resolves the links between tool parameters, which refer to each other by name. An output
 * parameter lists the names it depends on; each name is looked up in an array of parameters, and
 * either the matching parameters or their values are collected into a new array. A separate search
 * finds the first input that holds a dataset. Nothing is kept between calls, and results are
 * handed to the caller with their reference.
 */
#include "toolrunner/GeoprocessingDependencies.h"

#include "com/enum.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPValue.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/IGPParameter.h"
#include "toolrunner/IGPValueTable.h"

#include <cwchar>

namespace GeoprocessingUtil {

namespace {

// Returns an empty pointer both when the element can't be read and when it lacks the interface, so
// callers test just one thing.
template <class I>
ComPtr<I> ElementAt(IArray* array, LONG index)
{
    ComPtr<IUnknown> element;
    if (FAILED(array->get_Element(index, element.put())))
        return {};
    return QueryAs<I>(element.get());
}

// Compares names exactly, including case, and returns the first match. Elements that are not
// parameters, or whose name can't be read, are passed over and do not end the search.
ComPtr<IGPParameter> FindParameter(IArray* parameters, BSTR name)
{
    LONG count = 0;
    if (FAILED(parameters->get_Count(&count)))
        return {};
    for (LONG i = 0; i < count; ++i) {
        auto parameter = ElementAt<IGPParameter>(parameters, i);
        BString own;
        if (parameter && SUCCEEDED(parameter->get_Name(own.put())) && own.view() == BstrView(name))
            return parameter;
    }
    return {};
}

// A value counts when it is a data element itself, or when it is a value table whose first cell is
// one.
bool HoldsDataset(IGPValue* value)
{
    if (QueryAs<IDataElement>(value))
        return true;
    auto table = QueryAs<IGPValueTable>(value);
    LONG records = 0;
    // Cell (0, 0) is read below, so the table must have at least one record.
    if (!table || FAILED(table->get_RecordCount(&records)) || records < 1)
        return false;
    ComPtr<IGPValue> first;
    return SUCCEEDED(table->GetValue(0, 0, first.put())) && QueryAs<IDataElement>(first.get());
}

} // namespace

// Gathers the values of the parameters that the output depends on, in the order the output names
// them. When nothing is found the caller still gets an array, an empty one.
HRESULT GetDependentValues(IArray* parameters, IGPParameter* output, IUnknown*, IUnknown*, IArray** values)
{
    CLEAR_OUT_OR_RETURN(values);
    RETURN_HR_IF(E_POINTER, !parameters || !output);
    ComPtr<IArray> found;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, found));
    ComPtr<IEnumBSTR> dependencies;
    RETURN_IF_FAILED(output->get_ParameterDependencies(dependencies.put()));
    while (dependencies) {
        BString name;
        // Any result but S_OK ends the walk, a failure included, and what was gathered so far is
        // returned.
        if (dependencies->Next(name.put()) != S_OK)
            break;
        auto parameter = FindParameter(parameters, name.get());
        ComPtr<IGPValue> value;
        // Names without a matching parameter, and parameters without a value, are left out, so
        // positions in the result need not line up with the dependency names.
        if (parameter && SUCCEEDED(parameter->get_Value(value.put())) && value)
            RETURN_IF_FAILED(found->Add(value.get()));
    }
    *values = found.detach();
    return S_OK;
}

// Collects the parameters themselves, not their values. Here the result stays null when no
// dependency matches, so callers must test it even after S_OK.
HRESULT GetDependentParameters(IArray* values, IGPParameter* definition, IArray** dependencies)
{
    CLEAR_OUT_OR_RETURN(dependencies);
    RETURN_HR_IF(E_POINTER, !values || !definition);
    ComPtr<IEnumBSTR> names;
    if (FAILED(definition->get_ParameterDependencies(names.put())) || !names)
        return S_OK;
    ComPtr<IArray> found;
    for (;;) {
        BString name;
        if (names->Next(name.put()) != S_OK)
            break;
        auto parameter = FindParameter(values, name.get());
        if (!parameter)
            continue;
        // The array is created at the first match, which is what keeps the result null when there
        // is none.
        if (!found)
            RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, found));
        RETURN_IF_FAILED(found->Add(parameter.get()));
    }
    *dependencies = found.detach();
    return S_OK;
}

HRESULT GetFirstDatasetInputValue(IArray* parameters, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    RETURN_HR_IF_NULL(E_POINTER, parameters);
    LONG count = 0;
    RETURN_IF_FAILED(parameters->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        auto parameter = ElementAt<IGPParameter>(parameters, i);
        kavoGPParameterDirection direction = kavoGPParameterDirectionOutput;
        // A parameter that can't be read or whose direction is unknown is treated like an output
        // and skipped.
        if (!parameter || FAILED(parameter->get_Direction(&direction)) || direction != kavoGPParameterDirectionInput)
            continue;
        ComPtr<IGPValue> held;
        if (SUCCEEDED(parameter->get_Value(held.put())) && HoldsDataset(held.get())) {
            *value = held.detach();
            return S_OK;
        }
    }
    // Finding no dataset is not an error: the call succeeds and the value stays null.
    return S_OK;
}

} // namespace GeoprocessingUtil
