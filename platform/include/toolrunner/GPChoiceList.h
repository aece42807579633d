// A choice list: it offers a parameter's choices, worked out from the
// values the parameter depends on, as a coded-value domain.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IGPCodedValueDomain;
struct IGPDomain;

struct IGPChoiceList : IUnknown {
    static constexpr IID iid = MakeGuid("{1A4B7A52-E1D9-4AB8-A741-70467CBF9F5F}");
    // dependencies: the values the choices come from; domain: the
    // parameter's domain, or none.
    virtual HRESULT GetChoices(IArray* dependencies, IGPDomain* domain, IGPCodedValueDomain** choices) = 0;

protected:
    ~IGPChoiceList() = default;
};
