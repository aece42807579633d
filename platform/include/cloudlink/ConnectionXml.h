// Reading the connection files a user keeps: a local regular file of at most
// kMaxConnectionFileBytes, UTF-8 XML without document type or entity
// declarations, into a property tree of UTF-8 texts. Shared by the ".rud",
// ".wex" and web service connection readers.
#pragma once

#include "com/types.h"

#include <boost/property_tree/ptree.hpp>

#include <string>
#include <string_view>

namespace cloudlink {

using Tree = boost::property_tree::ptree;

// Whether the text names a local file: not empty, no address, no GDAL
// virtual file system path.
bool IsLocalFilePath(std::wstring_view path) noexcept;

// The file's tree. The reading file's status for a missing, unreadable or
// oversized file; E_INVALIDARG for a URL, a declaration or text that is no
// XML.
HRESULT ReadConnectionXml(std::wstring_view path, Tree& tree);
// The same from bytes already read.
HRESULT ParseConnectionXml(std::string_view bytes, Tree& tree);

// The child's text (empty when there is none), the attribute's text and
// both as wide texts.
std::wstring WideText(const std::string& utf8);
std::wstring ChildText(const Tree& tree, const char* path);
std::wstring AttributeText(const Tree& node, const char* name);

} // namespace cloudlink
