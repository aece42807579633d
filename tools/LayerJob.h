// The host's layer job: a layer value made by its type from a text (a map
// member's name, a data path, or a name that is kept), printed as its name
// string, data element and extent, and stored for the current document or
// for an older one, with what stands in where the value is unsupported.
#pragma once

#include "oxbase/StreamHelpers.h"

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct IGPDataType;
struct IGPValue;

namespace host {

// Whether the data type makes layer values.
bool MakesLayers(IGPDataType* type);

// "--document-version N": saves for document version N.
bool IsDocumentVersionOption(std::string_view word);
// The version the option's text names; false after saying why.
bool ParseDocumentVersion(std::string_view text, long& version, std::FILE* err);

// Answers the process exit code as RunValue does.
int RunLayerValue(IGPDataType* type, const std::wstring& text, std::optional<long> documentVersion, std::FILE* out,
                  std::FILE* err);

// "value --element PATH --type LayerType": the data element of the path
// validated as a value of the layer type.
int RunLayerElement(IGPDataType* type, const std::wstring& path, std::FILE* out, std::FILE* err);

void PrintLayerJobUsage(std::FILE* err);

// Whether the value is supported in the document version, and what stands
// in for it where it is not: nothing, the null variant, or a value.
void PrintVersionSupport(std::FILE* out, IGPValue* value, kavoTerrixVersion version);
// The value's own stream for the document version: its size and version.
int PrintStoredFor(std::FILE* out, std::FILE* err, IGPValue* value, kavoTerrixVersion version);

} // namespace host
