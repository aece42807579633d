// The geometry library's interfaces that other headers name only by pointer.
#pragma once

struct IEnvelope;
struct IGeoTransformation;
struct IGeoTransformationOperationSet;
struct IGeometry;
struct ISpatialReference;
