// The data element core library's elements and element types of data that
// layers show (layer files, LAS datasets, terrains, TIN datasets,
// topologies), as the layer types ask for them, and the element classes
// that stand for them, made by class identifier and given a catalog path.
// What the data holds is not read here.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

// The data type of layer files; only asked for.
struct IDELayerType : IUnknown {
    static constexpr IID iid = MakeGuid("{2A3E65FD-9D5B-4BAA-8A3B-39824FC8C587}");

protected:
    ~IDELayerType() = default;
};

#define VELTRAXIS_ELEMENT_MARKER(Name, text)                                                       \
    struct Name : IUnknown {                                                                       \
        static constexpr IID iid = MakeGuid(text);                                                 \
                                                                                                   \
    protected:                                                                                     \
        ~Name() = default;                                                                         \
    };

VELTRAXIS_ELEMENT_MARKER(IDELasDatasetType, "{E4C66C0C-69EA-466B-84C7-EB6ACAB69490}")
VELTRAXIS_ELEMENT_MARKER(IDELasDataset, "{1508D058-F970-487C-AFBE-31DB1C3ED594}")
VELTRAXIS_ELEMENT_MARKER(IDETerrainType, "{6AF7C569-8EB6-491D-8623-4714A2F626B6}")
VELTRAXIS_ELEMENT_MARKER(IDETerrain, "{0911F2FB-4B12-4012-AE6B-94FAD2D2084D}")
VELTRAXIS_ELEMENT_MARKER(IDETinType, "{0853EB47-69E4-4309-A8BA-5D14B356362B}")
VELTRAXIS_ELEMENT_MARKER(IDETopologyType, "{924FD381-F8F0-45C5-AAEA-34F2959770E6}")
VELTRAXIS_ELEMENT_MARKER(IDETopology, "{2F5817AB-5C2F-4250-B515-D2BDCDB5FA84}")

#undef VELTRAXIS_ELEMENT_MARKER

struct IFields;

// A TIN element: the properties it takes of its TIN (slots 4, 6, 8, 10, 12
// and 14). The platform's elements keep none of them and answer E_NOTIMPL.
struct IDETin : IUnknown {
    static constexpr IID iid = MakeGuid("{B0B62284-0080-4EA3-9716-DE5293A73F6E}");
    VELTRAXIS_RESERVED_SLOT(DETin3)
    virtual HRESULT put_State(VARIANT_BOOL) { return E_NOTIMPL; } // 4
    VELTRAXIS_RESERVED_SLOT(DETin5)
    virtual HRESULT put_Value(double) { return E_NOTIMPL; } // 6
    VELTRAXIS_RESERVED_SLOT(DETin7)
    virtual HRESULT put_FlagA(VARIANT_BOOL) { return E_NOTIMPL; } // 8
    VELTRAXIS_RESERVED_SLOT(DETin9)
    virtual HRESULT put_FlagB(VARIANT_BOOL) { return E_NOTIMPL; } // 10
    VELTRAXIS_RESERVED_SLOT(DETin11)
    virtual HRESULT put_FlagC(VARIANT_BOOL) { return E_NOTIMPL; } // 12
    VELTRAXIS_RESERVED_SLOT(DETin13)
    virtual HRESULT putref_Fields(IFields*) { return E_NOTIMPL; } // 14

protected:
    ~IDETin() = default;
};

// A TIN dataset's face that its element copies (slots 4, 10, 13 to 16).
struct ITinProperties : IUnknown {
    static constexpr IID iid = MakeGuid("{73B80FBB-FF33-11D1-A549-0000F8774F0F}");
    VELTRAXIS_RESERVED_SLOT(TinProperties3)
    virtual HRESULT get_State(VARIANT_BOOL* state) = 0; // 4
    VELTRAXIS_RESERVED_SLOT(TinProperties5)
    VELTRAXIS_RESERVED_SLOT(TinProperties6)
    VELTRAXIS_RESERVED_SLOT(TinProperties7)
    VELTRAXIS_RESERVED_SLOT(TinProperties8)
    VELTRAXIS_RESERVED_SLOT(TinProperties9)
    virtual HRESULT get_Value(double* value) = 0;        // 10
    VELTRAXIS_RESERVED_SLOT(TinProperties11)
    VELTRAXIS_RESERVED_SLOT(TinProperties12)
    virtual HRESULT get_FlagA(VARIANT_BOOL* flag) = 0;   // 13
    virtual HRESULT get_FlagB(VARIANT_BOOL* flag) = 0;   // 14
    virtual HRESULT get_FlagC(VARIANT_BOOL* flag) = 0;   // 15
    virtual HRESULT get_Fields(IUnknown** fields) = 0;   // 16

protected:
    ~ITinProperties() = default;
};

// The element classes: each a data element of the platform's (a value whose
// text is its catalog path) that answers its kind's marker above.
inline constexpr CLSID CLSID_DETin = MakeGuid("{5EDC32F1-C1B2-4808-88E0-2ED68E77269D}");
inline constexpr CLSID CLSID_DETerrain = MakeGuid("{546543B6-327A-4D3C-AC15-8122C8B6680A}");
inline constexpr CLSID CLSID_DELasDataset = MakeGuid("{EA006709-CD03-439D-80A1-9254E25412E3}");
// The project's name-based identifier.
inline constexpr CLSID CLSID_DETopology = MakeGuid("{436B742C-8201-5959-B2D7-977F9CB46C80}");
