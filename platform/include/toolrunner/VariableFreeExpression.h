// IGPValueExpression for a value that refers to no variables (layers, table
// views): it keeps only whether it counts as resolved, names its variables
// through the resolver, and resolving hands out a copy marked resolved.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/Clone.h"
#include "toolrunner/GPValueResolver.h"
#include "toolrunner/IGPValueExpression.h"

template <class Derived>
class VariableFreeExpression : public IGPValueExpression {
public:
    HRESULT get_Resolved(VARIANT_BOOL* resolved) override
    {
        RETURN_IF_NULL_OUT(resolved);
        *resolved = resolved_;
        return S_OK;
    }
    HRESULT put_Resolved(VARIANT_BOOL resolved) override
    {
        resolved_ = resolved ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT ResolveValue(IGPVariableManager*, IGPValue** resolved) override
    {
        CLEAR_OUT_OR_RETURN(resolved);
        ComPtr<IClone> copy;
        RETURN_IF_FAILED(static_cast<Derived*>(this)->Clone(copy.put()));
        auto expression = copy.template query<IGPValueExpression>();
        RETURN_HR_IF_NULL(E_UNEXPECTED, expression);
        expression->put_Resolved(VARIANT_TRUE);
        return QueryTo<IGPValue>(copy, resolved);
    }
    HRESULT GetVariableNames(IStringArray** names) override { return VariableNamesOfValue(Value(), names); }
    HRESULT get_Variables(IArray** variables) override
    {
        CLEAR_OUT_OR_RETURN(variables);
        return S_OK;
    }
    // Variables are not kept; being given them marks the value resolved.
    HRESULT putref_Variables(IArray*) override
    {
        resolved_ = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT GetAsText(IGPVariableManager* manager, BSTR* text) override
    {
        if (!manager)
            return Value()->GetAsText(text);
        return ResolvedTextOfValue(Value(), manager, text);
    }

protected:
    VariableFreeExpression() noexcept = default;
    ~VariableFreeExpression() = default;

    VARIANT_BOOL resolved_ = VARIANT_FALSE;

private:
    IGPValue* Value() noexcept { return static_cast<IGPValue*>(static_cast<Derived*>(this)); }
};
