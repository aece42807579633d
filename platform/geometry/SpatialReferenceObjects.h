// Inside the geometry stand-in: making spatial reference objects from what
// PROJ reads. The factory and the default spatial reference call these; the
// PROJ objects themselves stay inside SpatialReference.cpp.
#pragma once

#include "com/unknown.h"

#include <string_view>

struct ISpatialReference;
struct pj_ctx;

namespace platform::geometry {

// PROJ's context of the calling thread (no network, no log output), for the
// geometry objects' projections.
pj_ctx* ThreadProjContext();

// A WKT text in UTF-8 (GEOMETRY_E_TOO_LONG beyond kMaxSpatialReferenceText,
// GEOMETRY_E_BAD_TEXT when PROJ reports any error or the text holds a zero).
HRESULT SpatialReferenceFromText(std::string_view wkt, ISpatialReference** spatialReference);
HRESULT SpatialReferenceFromCode(LONG code, ISpatialReference** spatialReference);
HRESULT SpatialReferenceFromName(std::wstring_view name, LONG kind, ISpatialReference** spatialReference);

} // namespace platform::geometry
