// Values whose text may name model variables: the engine resolves them
// against its variable manager before a tool runs.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IGPValue;
struct IStringArray;

// The engine's store of model variables; this library only passes it on.
struct IGPVariableManager : IUnknown {
    static constexpr IID iid = MakeGuid("{FA365292-DB48-438A-860C-3CC58BF5B43A}");

protected:
    ~IGPVariableManager() = default;
};

struct IGPValueExpression : IUnknown {
    static constexpr IID iid = MakeGuid("{1AC0728D-8DA6-4592-BCF9-7C3027F51F38}");
    // Whether the value is already the resolved form of an expression.
    virtual HRESULT get_Resolved(VARIANT_BOOL* resolved) = 0;
    virtual HRESULT put_Resolved(VARIANT_BOOL resolved) = 0;
    // A new value with every variable reference replaced by what the
    // manager holds for it.
    virtual HRESULT ResolveValue(IGPVariableManager* manager, IGPValue** resolved) = 0;
    // The names of the variables the value's text refers to.
    virtual HRESULT GetVariableNames(IStringArray** names) = 0;
    virtual HRESULT get_Variables(IArray** variables) = 0;
    virtual HRESULT putref_Variables(IArray* variables) = 0;
    // The text form with the references resolved against the manager; with
    // no manager, the text form with variables written by their names.
    virtual HRESULT GetAsText(IGPVariableManager* manager, BSTR* text) = 0;

protected:
    ~IGPValueExpression() = default;
};
