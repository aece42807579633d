// A model variable double for the tests of element chains.
#pragma once

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "elemfound/IGPVariable.h"
#include "oxbase/IGPValue.h"
#include "server/Unknown.h"
#include "toolrunner/ElementFlag.h"

namespace kavo::testing {

// A model variable as the engine's chains hold them: a value that refers
// to the element it holds (it answers the element reference interface).
// Given no value it holds itself, a chain without end. It counts the
// values written on it and tells the derived flag a test sets.
class Variable final : public Unknown, public IGPVariable, public IGPValue, public IGPElementFlag {
    KAVO_INTERFACES(Variable, IGPVariable, IGPValue, IGPElementFlag)

public:
    Variable() : Unknown(nullptr) {}

    HRESULT get_Name(BSTR* name) override { return CopyToBstr(L"v", name); }
    HRESULT put_Name(BSTR) override { return S_OK; }
    HRESULT get_Value(IGPValue** value) override
    {
        RETURN_IF_NULL_OUT(value);
        if (spawns) {
            // A new variable of the same kind each time: a chain that
            // never ends and never comes back.
            auto* next = new Variable();
            next->spawns = true;
            *value = static_cast<IGPValue*>(next);
            return S_OK;
        }
        *value = value_ ? value_.get() : static_cast<IGPValue*>(this);
        (*value)->AddRef();
        return S_OK;
    }
    HRESULT putref_Value(IGPValue* value) override
    {
        value_ = ComPtr<IGPValue>(value);
        ++writes;
        return S_OK;
    }
    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    HRESULT putref_DataType(IGPDataType*) override { return S_OK; }
    HRESULT get_Derived(VARIANT_BOOL* derived) override
    {
        RETURN_IF_NULL_OUT(derived);
        *derived = derivedFlag;
        return S_OK;
    }
    HRESULT put_Derived(VARIANT_BOOL) override { return S_OK; }

    HRESULT IsEmpty(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT Empty() override { return E_NOTIMPL; }
    HRESULT GetAsText(BSTR* text) override { return CopyToBstr(L"v", text); }
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Flag(SHORT* flag) override
    {
        RETURN_IF_NULL_OUT(flag);
        *flag = 0;
        return S_OK;
    }

    // Breaks a cycle the test made, so that its members can go.
    void Drop() { value_ = nullptr; }

    VARIANT_BOOL derivedFlag = VARIANT_FALSE;
    bool spawns = false;
    int writes = 0;

private:
    ~Variable() override = default;

    ComPtr<IGPValue> value_;
};

// A new variable holding the value (itself for none), no writes counted.
inline ComPtr<Variable> NewVariable(IGPValue* value = nullptr)
{
    auto variable = ComPtr<Variable>::attach(new Variable());
    if (value)
        (void)variable->putref_Value(value);
    variable->writes = 0;
    return variable;
}

inline IGPValue* AsValue(Variable* variable) { return static_cast<IGPValue*>(variable); }

} // namespace kavo::testing
