// Spatial references of real EPSG codes and WKT texts, made by the
// platform's factory, for the tests of the spatial reference users.
#pragma once

#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"

#include <gtest/gtest.h>

#include <string>

namespace kavo::testing {

inline ComPtr<ISpatialReferenceFactory> SpatialReferenceFactory()
{
    ComPtr<ISpatialReferenceFactory> factory;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_SpatialReferenceFactory, factory));
    return factory;
}

inline ComPtr<ISpatialReference> SpatialReferenceOfCode(LONG code)
{
    ComPtr<ISpatialReference> sr;
    EXPECT_EQ(S_OK, SpatialReferenceFactory()->CreateFromCode(code, sr.put())) << code;
    return sr;
}

inline ComPtr<ISpatialReference> SpatialReferenceOfText(const std::wstring& wkt)
{
    ComPtr<ISpatialReference> sr;
    EXPECT_EQ(S_OK, SpatialReferenceFactory()->CreateFromText(BString(wkt).get(), sr.put(), nullptr)) << wkt;
    return sr;
}

} // namespace kavo::testing
