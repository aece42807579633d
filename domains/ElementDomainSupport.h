// What the domains over data elements share: reading an element's children,
// bringing an element up to date through the thread's utilities object, and
// the browse filter object that some of them offer.
#pragma once

#include "elemfound/Forward.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "oxbase/ArrayObject.h"
#include "elemfound/GPLayer.h"

struct IEnumNameConverter;
struct IGPDomain;
struct IGPValue;
struct IInfoNameConverter;

namespace kavo {

// The children of an element that answers IDataElement: S_OK with none
// for anything else; the reading's status otherwise.
HRESULT ChildrenOf(IUnknown* element, ComPtr<IArray>& children) noexcept;

// Calls visit(IUnknown* element) for each element of the array in order
// until it answers other than S_OK (a failure is the answer; S_FALSE
// stops the walk with S_OK). A failed read is the answer.
template <class Visit>
HRESULT ForEachElement(IArray* elements, Visit visit) noexcept
{
    LONG count = 0;
    RETURN_IF_FAILED(elements->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        RETURN_IF_FAILED(elements->get_Element(i, element.put()));
        const HRESULT hr = visit(element.get());
        RETURN_IF_FAILED(hr);
        if (hr == S_FALSE)
            break;
    }
    return S_OK;
}

// The elements of the element's children that pass accept(IUnknown*) ->
// bool, in order, in a new array handed out when it holds any; otherwise
// none. The reading's failure is the answer; E_POINTER for a null out.
template <class Accept>
HRESULT PassingChildren(IUnknown* element, Accept accept, IArray** passing) noexcept;

// Brings the element up to date through SyncDataElement of the thread's
// utilities object, with new retrieval options that configure(options)
// sets. The creation of the options or of the utilities object, or the
// configuring, ends the call with its status; the refresh's own status is
// not examined (callers read the element again).
template <class Configure>
HRESULT SyncDataElementWith(IDataElement* element, Configure configure) noexcept;

// The layer a value stands for: a layer-holding element's layer (the
// element brought up to date first, with options that configure sets,
// when it holds none yet), else the value itself as a layer; none for
// anything else.
template <class Configure>
HRESULT LayerOfValue(IUnknown* value, Configure configure, ComPtr<IGPLayer>& layer) noexcept;
// The same with the element brought up to date by sync(IDataElement*).
template <class Sync>
HRESULT LayerOfValueSyncedBy(IUnknown* value, Sync sync, ComPtr<IGPLayer>& layer) noexcept;

// The data element a value stands for, asked for Face: the value itself,
// else the data element of the layer it stands for (a layer-holding
// element is brought up to date with full properties). featureLayer tells
// a feature layer whose data element does not answer Face. The failure of
// an object that cannot be created is the answer.
template <class Face>
HRESULT ElementOfValue(IUnknown* value, ComPtr<Face>& element, bool& featureLayer) noexcept;

// An array holding one browse filter object: named (both texts) by the
// display name of the data type typeClass (empty when the type cannot be
// made), opening what containers accepts (none: anything) and showing
// what objects accepts. No filter object: none and S_OK. E_POINTER for a
// null out.
HRESULT HandOutDomainFilter(REFCLSID typeClass, IGPDomain* containers, IGPDomain* objects, IArray** filters) noexcept;

// A new INFO name converter, a new enumeration name converter; the
// creation's failure is passed on.
HRESULT NewInfoNameConverter(ComPtr<IInfoNameConverter>& converter) noexcept;
HRESULT NewEnumNameConverter(ComPtr<IEnumNameConverter>& converter) noexcept;

// A new platform array (IArray); E_FAIL when it cannot be created.
HRESULT NewPlatformArray(ComPtr<IArray>& array) noexcept;

// The retrieval options object and the refresh behind SyncDataElementWith.
HRESULT NewRetrievalOptions(ComPtr<IDERetrievalOptions>& options) noexcept;
HRESULT SyncDataElement(IDataElement* element, IDERetrievalOptions* options) noexcept;

template <class Configure>
HRESULT SyncDataElementWith(IDataElement* element, Configure configure) noexcept
{
    ComPtr<IDERetrievalOptions> options;
    RETURN_IF_FAILED(NewRetrievalOptions(options));
    RETURN_IF_FAILED(configure(options.get()));
    return SyncDataElement(element, options.get());
}

template <class Accept>
HRESULT PassingChildren(IUnknown* element, Accept accept, IArray** passing) noexcept
{
    CLEAR_OUT_OR_RETURN(passing);
    ComPtr<IArray> children;
    const HRESULT read = ChildrenOf(element, children);
    if (FAILED(read) || !children)
        return read;
    ComPtr<IArray> kept;
    RETURN_IF_FAILED(NewPlatformArray(kept));
    RETURN_IF_FAILED(ForEachElement(children.get(), [&](IUnknown* child) -> HRESULT {
        return accept(child) ? kept->Add(child) : S_OK;
    }));
    LONG count = 0;
    RETURN_IF_FAILED(kept->get_Count(&count));
    if (count > 0)
        *passing = kept.detach();
    return read;
}

template <class Sync>
HRESULT LayerOfValueSyncedBy(IUnknown* value, Sync sync, ComPtr<IGPLayer>& layer) noexcept
{
    layer.reset();
    auto holder = QueryAs<IDELayer>(value);
    if (!holder) {
        layer = QueryAs<IGPLayer>(value);
        return S_OK;
    }
    RETURN_IF_FAILED(holder->get_Layer(layer.put()));
    if (layer)
        return S_OK;
    auto element = QueryAs<IDataElement>(value);
    if (!element)
        return S_OK;
    RETURN_IF_FAILED(sync(element.get()));
    return holder->get_Layer(layer.put());
}

template <class Configure>
HRESULT LayerOfValue(IUnknown* value, Configure configure, ComPtr<IGPLayer>& layer) noexcept
{
    return LayerOfValueSyncedBy(
        value, [&](IDataElement* element) { return SyncDataElementWith(element, configure); }, layer);
}

template <class Face>
HRESULT ElementOfValue(IUnknown* value, ComPtr<Face>& element, bool& featureLayer) noexcept
{
    featureLayer = false;
    element = QueryAs<Face>(value);
    if (element)
        return S_OK;
    ComPtr<IGPLayer> layer;
    RETURN_IF_FAILED(LayerOfValue(
        value, [](IDERetrievalOptions* options) { return options->put_RetrieveFullProperties(VARIANT_TRUE); },
        layer));
    if (!layer)
        return S_OK;
    ComPtr<IDataElement> layerElement;
    if (SUCCEEDED(layer->get_DataElement(layerElement.put())))
        element = QueryAs<Face>(layerElement.get());
    featureLayer = !element && QueryAs<IGPFeatureLayer>(layer.get());
    return S_OK;
}

} // namespace kavo
