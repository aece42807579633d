// The host's check of data elements against a domain made by class name:
// one element, a field of its table, or several elements as one
// multivalue; with the choices the domain offers for them.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// Whether the words after "value" ask for this job: "--element" first and
// "--domain-class" among them.
bool AsksForElementClassCheck(std::span<const std::string_view> args);

// "value --element PATH [--element PATH]... [--field NAME] --domain-class
// NAME [--choices]". Answers the process exit code as RunValue does.
int RunElementClassValue(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

void PrintElementClassUsage(std::FILE* err);

} // namespace host
