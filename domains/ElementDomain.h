// The base of the domains that test a value by its data element's kind
// (feature classes, datasets, workspaces): the check and the listing of a
// container's children that pass, around each domain's own verdict.
#pragma once

#include "domains/DomainPattern.h"
#include "domains/ElementDomainSupport.h"
#include "domains/EnumerationList.h"

#include <string>

namespace kavo {

class ElementDomain : public Domain {
protected:
    using Domain::Domain;

    // Whether a value's layer is looked into for its data element.
    enum class Layers : bool { Ignored, Resolved };

    // IGPDomain::CheckValue: the message handed out, the value unpacked and
    // its element asked for Face (the element of the layer it stands for,
    // with Layers::Resolved; a feature layer without such an element passes
    // untested). No element: notThatKind. Otherwise verdict(Face*,
    // std::wstring& argument) -> LONG decides: 0 passes, any other number
    // is the error, with the argument when it is not empty.
    template <class Face, class Verdict>
    HRESULT CheckElement(IGPValue* value, IGPMessage** message, Layers layers, LONG notThatKind, Verdict verdict);

    // The Get...Valid... operations: the children of the value's data
    // element that answer Face and pass accept(Face*) -> bool, handed out
    // when there is any. E_POINTER for null arguments, E_INVALIDARG for a
    // value that is no data element.
    template <class Face, class Accept>
    HRESULT PassingChildrenOf(IGPValue* value, Accept accept, IArray** passing);
};

template <class Face, class Verdict>
HRESULT ElementDomain::CheckElement(IGPValue* value, IGPMessage** message, Layers layers, LONG notThatKind,
                                    Verdict verdict)
{
    CLEAR_OUT_OR_RETURN(message);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> tested;
        RETURN_IF_FAILED(UnpackValue(value, tested.put()));
        ComPtr<IGPMessageCode> code;
        RETURN_IF_FAILED(NewDomainMessage(message, code));
        ComPtr<Face> element;
        bool featureLayer = false;
        if (layers == Layers::Resolved)
            RETURN_IF_FAILED(ElementOfValue(tested.get(), element, featureLayer));
        else
            element = QueryAs<Face>(tested.get());
        if (featureLayer)
            return AcceptValue(*message);
        if (!element)
            return RejectValueWithoutArgument(code.get(), notThatKind);
        std::wstring argument;
        const LONG number = verdict(element.get(), argument);
        if (number == 0)
            return AcceptValue(*message);
        return argument.empty() ? RejectValueWithoutArgument(code.get(), number)
                                : RejectValue(code.get(), number, argument);
    });
}

template <class Face, class Accept>
HRESULT ElementDomain::PassingChildrenOf(IGPValue* value, Accept accept, IArray** passing)
{
    RETURN_HR_IF(E_POINTER, !value || !passing);
    *passing = nullptr;
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
        RETURN_HR_IF(E_INVALIDARG, !QueryAs<IDataElement>(unpacked.get()));
        return PassingChildren(
            unpacked.get(),
            [&](IUnknown* child) {
                const auto element = QueryAs<Face>(child);
                return element && accept(element.get());
            },
            passing);
    });
}

} // namespace kavo
