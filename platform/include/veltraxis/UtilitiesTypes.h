// The types that the parameter lists of the two utilities objects' faces
// name, each declared by the library that owns it.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "docmodel/Forward.h"
#include "elemfound/Forward.h"
#include "geometry/Forward.h"
#include "gridfound/Forward.h"
#include "oxbase/Forward.h"
#include "oxbase/StreamHelpers.h"
#include "storefound/Forward.h"
#include "veltraxis/Forward.h"
#include "viewfound/Forward.h"

// The tool library's interfaces the faces name by pointer only: that
// library calls these faces, so they cannot include its headers.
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
