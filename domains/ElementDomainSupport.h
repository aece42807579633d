// What the domains over data elements share: reading an element's children,
// bringing an element up to date through the thread's utilities object, and
// the browse filter object that some of them offer.
#pragma once

#include "elemfound/Forward.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/ArrayObject.h"

struct IDataElement;
struct IGPDomain;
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

// Brings the element up to date through SyncDataElement of the thread's
// utilities object, with new retrieval options that configure(options)
// sets. The creation of the options or of the utilities object, or the
// configuring, ends the call with its status; the refresh's own status is
// not examined (callers read the element again).
template <class Configure>
HRESULT SyncDataElementWith(IDataElement* element, Configure configure) noexcept;

// An array holding one browse filter object: named (both texts) by the
// display name of the data type typeClass (empty when the type cannot be
// made), opening what containers accepts (none: anything) and showing
// what objects accepts. No filter object: none and S_OK. E_POINTER for a
// null out.
HRESULT HandOutDomainFilter(REFCLSID typeClass, IGPDomain* containers, IGPDomain* objects, IArray** filters) noexcept;

// A new INFO name converter; the creation's failure is passed on.
HRESULT NewInfoNameConverter(ComPtr<IInfoNameConverter>& converter) noexcept;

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

} // namespace kavo
