// The value command's domain options and type lists: each option makes one
// domain (several make a composite domain, in their order), and a list of
// type names makes a composite data type.
#pragma once

#include "com/com_ptr.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct IGPDataType;
struct IGPDataTypeFactory;
struct IGPDomain;

namespace host {

// One option and its text, as given.
struct DomainOption {
    std::string option;
    std::wstring spec;
};

// "--domain", "--domain-class", "--numeric", "--range", "--unit-domain",
// each followed by its text, or "--fieldinfo-domain", which takes none.
bool IsDomainOption(std::string_view word, bool& takesText);

// The domain of the options: none without options, the one domain of a
// single option, else a composite domain of them in order. Answers kDone,
// kBadInput after saying which text cannot be read, or kLibraryFailed.
int MakeDomain(const std::vector<DomainOption>& options, ComPtr<IGPDomain>& domain, std::FILE* err);

// Whether a type name is a list of names ("GPLong,GPString").
bool IsTypeList(std::wstring_view name);
// A composite data type of the listed types, in order; kBadInput after
// naming a type the factory does not know.
int MakeTypeList(IGPDataTypeFactory* factory, std::wstring_view list, ComPtr<IGPDataType>& type, std::FILE* err);

void PrintDomainOptionsUsage(std::FILE* err);

} // namespace host
