// The framework's locator and history services: the service that finds a
// locator by its path and takes lists of locators, and the history
// service's faces: the registration that adds a locator file for a
// repository, and the conversion between results and history files.
#pragma once

#include "com/unknown.h"

struct IArray;

// The framework service that finds locators.
inline constexpr GUID kLocatorServiceId = MakeGuid("{57AEB2BE-36B4-4B4D-BCDF-CC38970DEEAB}");
struct ILocatorService : IUnknown {
    static constexpr IID iid = MakeGuid("{946D218C-5271-4259-B610-FF626AE758A3}");
    // The locator of the container at the path (no ".loc"), or null.
    virtual HRESULT GetLocator(IUnknown* container, BSTR path, IUnknown** locator) = 0;
    // Takes a list of locators; flag 1 or 0.
    virtual HRESULT TakeLocatorList(IArray* list, LONG flag) = 0;

protected:
    ~ILocatorService() = default;
};

// The service that keeps the geoprocessing history and the locator files.
inline constexpr GUID kHistoryServiceId = MakeGuid("{920D225F-423F-4B7A-97BF-5B18E5848859}");
struct ILocatorRegistration : IUnknown {
    static constexpr IID iid = MakeGuid("{57AEB2BE-36B4-4B4D-BCDF-CC38970DEEAB}");
    // Adds the locator file at the path for the repository id.
    virtual HRESULT AddLocatorFile(LONG repositoryId, BSTR path) = 0;

protected:
    ~ILocatorRegistration() = default;
};

// Results to history files and back.
struct IGPHistoryConversion : IUnknown {
    static constexpr IID iid = MakeGuid("{F36A0689-A027-476B-848C-3FE4F1A0D437}");
    // The result of the history file at the path and its ticks.
    virtual HRESULT HistoryToResult(BSTR path, IUnknown** result, LONGLONG* ticks) = 0;
    // A new history file of the result with the ticks; its path.
    virtual HRESULT ResultToHistory(IUnknown* result, LONGLONG ticks, BSTR* path) = 0;

protected:
    ~IGPHistoryConversion() = default;
};
