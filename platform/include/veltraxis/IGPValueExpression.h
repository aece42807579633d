// A value whose text may hold model variable references, resolved against
// a variable manager.
#pragma once

#include "com/unknown.h"

// Gives access to a value's variable references and turns it into a resolved value or text, with
// the variable manager supplied on each such call.
struct IGPValue;
struct IGPVariableManager;
struct IStringArray;
struct IArray;

struct IGPValueExpression : IUnknown {
    static constexpr IID iid = MakeGuid("{1AC0728D-8DA6-4592-BCF9-7C3027F51F38}");
    virtual HRESULT get_Resolved(VARIANT_BOOL* resolved) = 0;
    virtual HRESULT put_Resolved(VARIANT_BOOL resolved) = 0;
    virtual HRESULT ResolveValue(IGPVariableManager* variables, IGPValue** resolved) = 0;
    virtual HRESULT GetVariableNames(IStringArray** names) = 0;
    virtual HRESULT get_Variables(IArray** variables) = 0;
    virtual HRESULT putref_Variables(IArray* variables) = 0;
    virtual HRESULT GetAsText(IGPVariableManager* variables, BSTR* text) = 0;

protected:
    // Protected, so deleting through an interface pointer does not compile; a holder gives up its
    // reference with Release.
    ~IGPValueExpression() = default;
};
