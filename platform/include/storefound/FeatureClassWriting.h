// Writing feature classes of the geodatabase core: a new feature class of
// one shape kind in a workspace of a database kind (the in-memory
// workspace, a GeoPackage, a file geodatabase), and features added to it
// from the geometry library's shapes. Programs that make their own data use
// it (tests, fuzzing, benchmarks); the library reads feature classes only.
#pragma once

#include "com/unknown.h"

struct IFeatureClass;
struct IGeometry;
struct IWorkspace;

// A feature class without attribute fields whose shapes are of the kind
// (kavoGeometryType: point, multipoint, polyline, polygon) in the EPSG
// coordinate system of the code (0: none). E_NOTIMPL in a folder
// workspace, E_INVALIDARG for another kind or a code EPSG does not hold,
// STOREFOUND_E_ALREADY_EXISTS when the name is taken.
HRESULT CreateFeatureClass(IWorkspace* workspace, BSTR name, LONG shapeType, LONG epsgCode,
                           IFeatureClass** featureClass);

// Adds a feature holding the shape (its coordinates as they are, parts
// kept, with the Z and M of each vertex when it is aware of them; an
// empty shape gives an empty geometry). E_INVALIDARG for a shape with an x
// or y that is not a finite number, which no feature holds.
HRESULT AddFeatureShape(IFeatureClass* featureClass, IGeometry* shape);
