// The host's cipher key: "--key-file PATH" names the file that holds the
// key of the platform's cipher for the run, and the enciphered values that
// need it are made from text by their type.
#pragma once

#include "com/types.h"

#include <cstdio>
#include <string>
#include <string_view>

struct IGPDataType;

namespace host {

// Sets the platform's per-user KeyFile setting to the path for this run.
// False, with a message on err, when the path is empty or no text.
bool UseKeyFile(std::string_view path, std::FILE* err);

// Whether values of the type are made from text by its CreateValue rather
// than by SetAsText (the enciphered string reads no text).
bool MadeByTheType(IGPDataType* type);

// A message for a status of the cipher's key (no key, an unusable one, a
// key file that is missing or no regular file), or empty for any other
// status.
std::string KeyProblem(HRESULT hr);

} // namespace host
