// The data type factory: turns a data type's name into a data type object or
// into a name object that describes it, and lists the names of every data
// type the library knows. Each thread has its own factory.
#pragma once

#include "com/unknown.h"

struct IUID;
struct IGPDataType;
struct IGPName;
struct IEnumGPName;

inline constexpr CLSID CLSID_GPDataTypeFactory = MakeGuid("{E41CFD44-5741-4F2B-8ACE-1A49E146D329}");
// The component category the factory registers in.
inline constexpr CATID CATID_GPDataTypeFactories = MakeGuid("{9E9B6AB1-38E8-46BE-B5B2-C0B1AD46E8D5}");

struct IGPDataTypeFactory : IUnknown {
    static constexpr IID iid = MakeGuid("{1AFF0D88-E9B8-4571-8DF1-217DCAF48A50}");
    // A new unique-identifier object holding the factory's class identifier.
    virtual HRESULT get_CLSID(IUID** clsid) = 0;
    // The calling thread's data type object of that name (compared without
    // regard to case); E_FAIL when no data type has the name or its class
    // cannot be created.
    virtual HRESULT GetDataType(BSTR name, IGPDataType** type) = 0;
    // A new name object describing the data type of that name.
    virtual HRESULT GetDataTypeName(BSTR name, IGPName** typeName) = 0;
    // The name objects of every data type, in table order.
    virtual HRESULT GetDataTypeNames(IEnumGPName** names) = 0;

protected:
    ~IGPDataTypeFactory() = default;
};
