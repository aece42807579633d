// The geometry library's interfaces that other headers name only by
// pointer; each is declared whole where a caller first needs its operations.
#pragma once

struct IEnvelope;
struct IGeoTransformation;
struct IGeoTransformationOperationSet;
struct IGeometry;
struct ISpatialReference;
