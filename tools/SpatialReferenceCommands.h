// The host's spatial reference commands: "output-sr" builds the output
// spatial reference a tool would get, "transformations" lists the
// geographic transformations offered between two systems and checks a
// chain of them.
#pragma once

#include "com/com_ptr.h"

#include <cstdio>
#include <span>
#include <string_view>

struct IGPEnvironmentManager;

namespace host {

// The environments of a new geoprocessor, and an environment added to them
// from "NAME=TEXT" (a number value when the text reads as one, else a
// string); E_INVALIDARG for a setting without a name.
ComPtr<IGPEnvironmentManager> ToolEnvironments();
HRESULT AddToolEnvironment(IGPEnvironmentManager* environments, std::string_view setting);

// args are the words after the command. The library must be named to the
// platform already. Answers the exit code: 0 when the result was shown, 1
// when the utilities object cannot be had, 2 for wrong words.
int RunOutputSpatialReference(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);
int RunTransformations(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintSpatialReferenceUsage(std::FILE* err);

} // namespace host
