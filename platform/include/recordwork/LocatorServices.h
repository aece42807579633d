// The framework's locator services: the service that finds a locator by
// its path and takes lists of locators, and the registration face of the
// history service that adds a locator file for a repository.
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
