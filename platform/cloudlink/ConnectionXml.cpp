/*
 * Turns the XML of a connection file into a property tree and reads single texts from it as wide
 * strings. Reading from disk first checks the path and then passes the bytes to the same parser
 * that callers with bytes in hand use. The text helpers return an empty string for a missing node,
 * so callers can't tell absent from empty.
 */
#include "cloudlink/ConnectionXml.h"

#include "cloudlink/ServerConnections.h"
#include "com/files.h"
#include "com/readfile.h"
#include "com/utf8.h"

#include <boost/property_tree/xml_parser.hpp>

#include <sstream>

namespace cloudlink {

bool IsLocalFilePath(std::wstring_view path) noexcept
{
    if (path.empty() || path.starts_with(L"/vsi") || path.starts_with(L"\\vsi"))
        return false;
    // A drive colon alone doesn't count: C:\data\a.gdb passes, while a scheme followed by ://
    // fails wherever it stands in the path.
    const std::size_t colon = path.find(L"://");
    return colon == std::wstring_view::npos;
}

HRESULT ParseConnectionXml(std::string_view bytes, Tree& tree)
{
    // Cleared before the first check, so a rejected file can't leave the caller with an earlier
    // file's values.
    tree.clear();
    if (bytes.size() > kMaxConnectionFileBytes)
        return platform::PLATFORM_E_FILE_TOO_LARGE;
    // Declarations would let a file pull in other files or grow without end.
    if (bytes.find("<!DOCTYPE") != std::string_view::npos || bytes.find("<!ENTITY") != std::string_view::npos ||
        bytes.find("<!doctype") != std::string_view::npos)
        return E_INVALIDARG;
    try {
        std::istringstream in{std::string(bytes)};
        boost::property_tree::read_xml(in, tree, boost::property_tree::xml_parser::trim_whitespace);
    } catch (const std::bad_alloc&) {
        // A parse that stops halfway may have filled part of the tree.
        tree.clear();
        return E_OUTOFMEMORY;
    } catch (...) {
        tree.clear();
        return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT ReadConnectionXml(std::wstring_view path, Tree& tree)
{
    tree.clear();
    if (!IsLocalFilePath(path))
        return E_INVALIDARG;
    std::string bytes;
    const HRESULT hr =
        platform::ReadWholeFile(platform::SystemPathFromWide(path), kMaxConnectionFileBytes, bytes);
    if (FAILED(hr))
        return hr;
    return ParseConnectionXml(bytes, tree);
}

std::wstring WideText(const std::string& utf8)
{
    std::wstring text;
    if (!WideFromUtf8(utf8, text))
        return {};
    return text;
}

std::wstring ChildText(const Tree& tree, const char* path)
{
    const auto child = tree.get_child_optional(path);
    return child ? WideText(child->data()) : std::wstring();
}

std::wstring AttributeText(const Tree& node, const char* name)
{
    // The property tree parser keeps an element's attributes in a child node with this reserved
    // name.
    const auto attributes = node.get_child_optional("<xmlattr>");
    if (!attributes)
        return {};
    const auto value = attributes->get_child_optional(name);
    return value ? WideText(value->data()) : std::wstring();
}

} // namespace cloudlink
