// The host's domain job: a file element, or a field of a table, checked
// against a file domain or a field domain made from a list on the command
// line, with the domain's XML and stored forms.
#pragma once

#include "com/com_ptr.h"

#include <cstdio>
#include <string>
#include <span>
#include <string_view>

struct IGPDomain;
struct IGPValue;

namespace host {

// "value --element PATH [--field NAME] (--file-domain ext,... |
// --field-domain Type,...)": args are the words after "--element".
// Answers the process exit code as RunValue does.
int RunElementValue(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintDomainJobUsage(std::FILE* err);

// The check of the value against the domain: "checked:   yes", or "no"
// with the message's problem or the failing status.
void PrintCheck(std::FILE* out, IGPDomain* domain, IGPValue* value);

// The field NAME of the table at the path, as a value.
HRESULT FieldAtPath(const std::wstring& path, const std::wstring& name, ComPtr<IGPValue>& value);

} // namespace host
