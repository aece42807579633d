// This library's own interfaces that the utilities faces name before their
// classes exist. Each is declared whole where its class is built.
#pragma once

struct IDEUtilities;
struct IEnumGPValue;
struct IGPElevationSurfaceLayer;
struct IGPEnvironment;
struct IGPGraph;
struct IGPGraphDataTable;
struct IGPLayout;
struct IGPMap;
struct IGPReport;
