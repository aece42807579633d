// The geoprocessing application host: the factory object, created by class
// identifier, hands out the process's host object, which lists what the
// application knows (its data type names), hands out its item, and answers
// IGPEnvironmentManager (toolrunner/GPEnvironmentManager.h) for the host's
// environment settings. The host object's operations between keep their places.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

struct IArray;
struct IEnumGPName;
struct IGPMessages;

inline constexpr CLSID CLSID_AppHostFactory = MakeGuid("{602B0005-0AD2-41F1-A831-C640D8586CAD}");

struct IAppHostFactory : IUnknown {
    static constexpr IID iid = MakeGuid("{1DA73E06-4C74-403C-BEAA-56C42D37A7CA}");
    // The host object with a reference added; null and S_FALSE when there
    // is none.
    virtual HRESULT GetAppHost(IUnknown** host) = 0;

protected:
    ~IAppHostFactory() = default;
};

struct IGPAppHost : IUnknown {
    static constexpr IID iid = MakeGuid("{BDF624DB-5549-5679-A0BB-932BFDD0EE51}");
    // A new enumerator over the name objects of the data types the
    // application knows: those of the calling thread's data type factory.
    virtual HRESULT GetDataTypeNames(IEnumGPName** names) = 0;
    VELTRAXIS_RESERVED_SLOT(AppHost4)
    VELTRAXIS_RESERVED_SLOT(AppHost5)
    VELTRAXIS_RESERVED_SLOT(AppHost6)
    VELTRAXIS_RESERVED_SLOT(AppHost7)
    VELTRAXIS_RESERVED_SLOT(AppHost8)
    VELTRAXIS_RESERVED_SLOT(AppHost9)
    // Brings the application's data sources up to date with the factories
    // of the calling thread.
    virtual HRESULT RefreshDataSources() { return S_OK; }
    VELTRAXIS_RESERVED_SLOT(AppHost11)
    VELTRAXIS_RESERVED_SLOT(AppHost12)
    VELTRAXIS_RESERVED_SLOT(AppHost13)
    // The application's item, with a reference added; null and S_FALSE
    // when it has none.
    virtual HRESULT GetHostItem(IUnknown** item) = 0;

protected:
    ~IGPAppHost() = default;
};

// The host's own check of a tool's parameters, run before the library's:
// it may write into the messages (one per parameter) and fill values when
// updateValues is set.
struct IGPAppHostParameterCheck : IUnknown {
    static constexpr IID iid = MakeGuid("{E54DC24F-C978-47C6-8C5B-943528D5EE25}");
    virtual HRESULT CheckParameters(IArray* parameters, IArray* values, IUnknown* environments, IGPMessages* messages,
                                    VARIANT_BOOL updateValues, VARIANT_BOOL internal) = 0;

protected:
    ~IGPAppHostParameterCheck() = default;
};

// The host object's face for the utilities object: its activation and the
// one call the utilities object forwards to it.
struct IAppHostBridge : IUnknown {
    static constexpr IID iid = MakeGuid("{406FC33C-F2E1-4616-A43F-15C5A59E7D3E}");
    virtual HRESULT Activate() = 0;
    virtual HRESULT Forward(IUnknown* argument) = 0;

protected:
    ~IAppHostBridge() = default;
};

// The geoprocessing items the application lists (toolboxes of the open
// project, by name), as the host object answers them.
struct IGPHostItem : IUnknown {
    static constexpr IID iid = MakeGuid("{1761E760-6CCA-5A06-911D-5A54C41F6620}");
    virtual HRESULT get_Name(BSTR* name) = 0;

protected:
    ~IGPHostItem() = default;
};

struct IEnumGPHostItem : IUnknown {
    static constexpr IID iid = MakeGuid("{46A3CA24-C766-5287-96F0-B0233F611F97}");
    virtual HRESULT Reset() = 0;
    // S_OK and the next item while items remain; S_FALSE and none after.
    virtual HRESULT Next(IGPHostItem** item) = 0;

protected:
    ~IEnumGPHostItem() = default;
};

struct IGPAppHostItems : IUnknown {
    static constexpr IID iid = MakeGuid("{57455C10-17BD-5680-B8EC-2ABAF7960132}");
    // A new enumerator over a snapshot of the items, in the order added.
    virtual HRESULT GetGPItems(IEnumGPHostItem** items) = 0;
    // Appends an item of the name (a name may be listed more than once).
    virtual HRESULT AddGPItem(BSTR name) = 0;
    // Removes the first item of the name (letter case aside); S_FALSE when
    // none has it.
    virtual HRESULT RemoveGPItem(BSTR name) = 0;

protected:
    ~IGPAppHostItems() = default;
};
