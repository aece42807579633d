// The document model library's interfaces that other headers name only by
// pointer. Their operations are declared as their callers arrive.
#pragma once

struct ICIMGroupLayerDefinition;
