// The geoprocessing core library's interfaces that other headers name only by
// pointer; each is declared whole where a caller first needs its operations.
#pragma once

struct IGPEnvironmentManager;
struct IGPLayer;
struct IGPMessage;
struct IGPMessages;
struct IGPParameter;
struct IGPParameter3;
struct IGPTableView;
struct IGPTool;
struct IGPToolbox;
struct IGeoProcessorResult;
