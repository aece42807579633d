// The geoprocessing core library's interfaces that other headers name only by
// pointer. Their operations are declared as their callers arrive.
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
