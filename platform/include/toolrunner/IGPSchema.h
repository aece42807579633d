// The description of a tool output's schema: two flags that say how the
// output's path is formed, and the derivation the framework asks for when
// the tool is validated.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IGPEnvironmentManager;
struct IGPParameter;

struct IGPSchema : IUnknown {
    static constexpr IID iid = MakeGuid("{5E78CE61-0B9F-43E8-84E3-C3F0C9DCE34F}");
    // Whether a derived output is described as a copy of the first input.
    virtual HRESULT get_CloneDependency(VARIANT_BOOL* clone) = 0;
    virtual HRESULT put_CloneDependency(VARIANT_BOOL clone) = 0;
    // Whether the output's catalog path is generated.
    virtual HRESULT get_GenerateOutputCatalogPath(VARIANT_BOOL* generate) = 0;
    virtual HRESULT put_GenerateOutputCatalogPath(VARIANT_BOOL generate) = 0;
    // Describes the output from the tool's parameters and environments.
    virtual HRESULT UpdateDerivedOutput(BSTR toolName, IGPParameter* output, IArray* parameters,
                                        IGPEnvironmentManager* environments) = 0;

protected:
    ~IGPSchema() = default;
};
