// The platform's XML element reader and writer on Boost's wide property
// tree: the element objects handed to IXMLSerialize, the document text in
// both directions and the registry of XML type names.
#include "elemfound/XmlSerialize.h"

#include "com/PlatformObject.h"
#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/variant_convert.h"
#include "elemfound/GPDataType.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"

#include <boost/property_tree/detail/rapidxml.hpp>
#include <boost/property_tree/ptree.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pt = boost::property_tree;
namespace rx = boost::property_tree::detail::rapidxml;

namespace {

// Boost's key for the child that holds an element's attributes. It can't collide with an element,
// since IsElementName refuses the angle bracket, but code that walks the children has to step over
// it.
constexpr wchar_t kAttributes[] = L"<xmlattr>";
constexpr wchar_t kTypePrefix[] = L"typens";
// Elements nest at most this deep in a document that is read.
constexpr int kMaxDepth = 256;

// Data types have no XML form of their own: a data type is written as its
// name object.
ComPtr<IXMLSerialize> NameObjectOfDataType(IUnknown* object)
{
    auto type = QueryAs<IGPDataType>(object);
    ComPtr<IName> name;
    if (!type || FAILED(type->get_FullName(name.put())))
        return nullptr;
    return QueryAs<IXMLSerialize>(name.get());
}

// A null text becomes an empty view, so callers need no null check. The length runs to the first
// NUL, so a BSTR with an embedded NUL is cut there.
std::wstring_view ArgView(const wchar_t* text) noexcept
{
    return text ? std::wstring_view(text, std::wcslen(text)) : std::wstring_view();
}

bool IsNameStart(wchar_t c) noexcept
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c > 0x7F;
}

bool IsNameChar(wchar_t c) noexcept
{
    return IsNameStart(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.';
}

// An element name this writer can put into a document.
bool IsElementName(std::wstring_view name) noexcept
{
    // The empty check comes first because name[0] is read next. A colon is allowed after the first
    // character only: a:b passes, :a and 1a do not.
    if (name.empty() || !IsNameStart(name[0]))
        return false;
    for (wchar_t c : name)
        if (!IsNameChar(c) && c != L':')
            return false;
    return true;
}

bool IsXmlSpace(wchar_t c) noexcept { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

std::wstring_view Trim(std::wstring_view text) noexcept
{
    while (!text.empty() && IsXmlSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsXmlSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// ---------------------------------------------------------------------------
// Namespace bindings in effect at an element

struct NamespaceScope {
    // Shared, so an element object can outlive the one it came from and still resolve prefixes
    // declared further out.
    std::shared_ptr<const NamespaceScope> parent;
    std::vector<std::pair<std::wstring, std::wstring>> bindings;

    // Searches outward from the innermost scope, so a nearer declaration of a prefix hides an
    // outer one. The empty prefix stands for the default namespace. The result points into a scope
    // and is valid while that scope lives.
    const std::wstring* Find(std::wstring_view prefix) const
    {
        for (const NamespaceScope* s = this; s; s = s->parent.get())
            for (const auto& [p, uri] : s->bindings)
                if (p == prefix)
                    return &uri;
        return nullptr;
    }
};
using ScopePtr = std::shared_ptr<const NamespaceScope>;

// The scope of an element: its parent's and its own xmlns declarations.
ScopePtr ScopeOf(const pt::wptree& element, ScopePtr parent)
{
    auto attributes = element.find(kAttributes);
    if (attributes == element.not_found())
        return parent;
    auto scope = std::make_shared<NamespaceScope>();
    scope->parent = std::move(parent);
    for (const auto& [name, value] : attributes->second) {
        // The default declaration is stored under the empty prefix; substr(6) drops the six
        // characters of xmlns: so that xmlns:xs is stored as xs.
        if (name == L"xmlns")
            scope->bindings.emplace_back(L"", value.data());
        else if (name.starts_with(L"xmlns:"))
            scope->bindings.emplace_back(name.substr(6), value.data());
    }
    // parent has been moved from by now, so the outer scope is returned through the new one, which
    // is dropped: attributes that declare nothing add no link to the chain.
    if (scope->bindings.empty())
        return scope->parent;
    return scope;
}

// A qualified name split at its colon and resolved in the scope; an
// unprefixed name takes the default namespace.
struct ResolvedName {
    std::wstring uri;
    std::wstring local;
    // False when a prefix is given that nothing in scope binds; uri is then empty while local is
    // still filled.
    bool resolved = false;
};

ResolvedName Resolve(std::wstring_view qualified, const NamespaceScope* scope)
{
    ResolvedName result;
    std::wstring_view prefix;
    // xs:int splits into prefix xs and local int; a bare int leaves the prefix empty, which looks
    // up the default namespace. Only the first colon counts, so a:b:c gives local b:c.
    const auto colon = qualified.find(L':');
    if (colon == std::wstring_view::npos) {
        result.local = qualified;
    } else {
        prefix = qualified.substr(0, colon);
        result.local = qualified.substr(colon + 1);
    }
    const std::wstring* uri = scope ? scope->Find(prefix) : nullptr;
    if (uri) {
        result.uri = *uri;
        result.resolved = true;
    } else {
        // No binding for the empty prefix just means no namespace, which is a valid outcome; an
        // unbound prefix is not.
        result.resolved = prefix.empty();
    }
    return result;
}

// The value of the attribute in the XML Schema instance namespace with the
// given local name (type, nil), or null.
const std::wstring* InstanceAttribute(const pt::wptree& element, const NamespaceScope* scope,
                                      std::wstring_view local)
{
    auto attributes = element.find(kAttributes);
    if (attributes == element.not_found())
        return nullptr;
    // Matching goes by the namespace a prefix is bound to, not by its spelling: i:type counts when
    // i is bound to the instance namespace. The scope passed in must include the element's own
    // declarations, since the prefix may be declared on the same element.
    for (const auto& [name, value] : attributes->second) {
        const auto colon = name.find(L':');
        if (colon == std::wstring::npos || std::wstring_view(name).substr(colon + 1) != local)
            continue;
        const std::wstring* uri = scope ? scope->Find(std::wstring_view(name).substr(0, colon)) : nullptr;
        if (uri && *uri == c_xml_ns_xsi)
            return &value.data();
    }
    return nullptr;
}

bool IsNil(const pt::wptree& element, const NamespaceScope* scope)
{
    const std::wstring* nil = InstanceAttribute(element, scope, L"nil");
    if (!nil)
        return false;
    const auto text = Trim(*nil);
    return text == L"true" || text == L"1";
}

// ---------------------------------------------------------------------------
// Text forms of the typed values

std::string Narrow(std::wstring_view text)
{
    // from_chars and sscanf take narrow characters. One character outside 1 to 127 empties the
    // whole result, so callers fail on the empty text instead of parsing a part of it.
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c <= 0 || c > 0x7F)
            return {};
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::wstring Widen(std::string_view text) { return std::wstring(text.begin(), text.end()); }

// to_chars without a precision gives the shortest text that reads back as the same value of the
// same type: 0.1f gives 0.1, while widening it to double first would give 0.10000000149011612. So
// float and double need their own instances.
template <class Float>
std::wstring FloatText(Float value)
{
    if (std::isnan(value))
        return L"NaN";
    if (std::isinf(value))
        return value > 0 ? L"INF" : L"-INF";
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        return L"NaN";
    return Widen(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

// The whole trimmed text has to be a number, and value is set only on success: 1e3 passes, while
// 1.5m fails because from_chars stops before the m.
template <class Float>
bool ParseFloat(std::wstring_view text, Float& value)
{
    text = Trim(text);
    if (text == L"NaN") {
        value = std::numeric_limits<Float>::quiet_NaN();
        return true;
    }
    if (text == L"INF" || text == L"+INF") {
        value = std::numeric_limits<Float>::infinity();
        return true;
    }
    if (text == L"-INF") {
        value = -std::numeric_limits<Float>::infinity();
        return true;
    }
    if (!text.empty() && text.front() == L'+')
        text.remove_prefix(1);
    const std::string narrow = Narrow(text);
    if (narrow.empty())
        return false;
    Float parsed{};
    const auto [end, ec] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), parsed);
    if (ec != std::errc() || end != narrow.data() + narrow.size())
        return false;
    value = parsed;
    return true;
}

// A whole number in [low, high]: decimal digits, or a number text whose
// value is whole (numbers that were written as doubles).
bool ParseInteger(std::wstring_view text, long double low, long double high, LONGLONG& value)
{
    text = Trim(text);
    if (!text.empty() && text.front() == L'+')
        text.remove_prefix(1);
    const std::string narrow = Narrow(text);
    if (narrow.empty())
        return false;
    // First try: plain digits, kept exact over the whole 64-bit range, which a detour through
    // double would lose above 2^53.
    LONGLONG parsed = 0;
    const auto [end, ec] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), parsed);
    if (ec == std::errc() && end == narrow.data() + narrow.size()) {
        if (static_cast<long double>(parsed) < low || static_cast<long double>(parsed) > high)
            return false;
        value = parsed;
        return true;
    }
    // Second try, for text the digit parse did not use up: 12.0 stops at the point and 1e3 at the
    // e, yet both are whole and give 12 and 1000. 12.5 fails the trunc test. The range test has to
    // precede the cast, since converting a double the target can't hold is undefined.
    double number = 0;
    const auto [end2, ec2] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), number);
    if (ec2 != std::errc() || end2 != narrow.data() + narrow.size() || !std::isfinite(number) ||
        number != std::trunc(number) || number < low || number > high)
        return false;
    value = static_cast<LONGLONG>(number);
    return true;
}

// Unlike ParseInteger there is no second try through double, so 12.0 is refused. So is -1, because
// from_chars accepts no minus sign for unsigned types; it can't wrap to a large value.
bool ParseUnsigned(std::wstring_view text, ULONGLONG high, ULONGLONG& value)
{
    text = Trim(text);
    if (!text.empty() && text.front() == L'+')
        text.remove_prefix(1);
    const std::string narrow = Narrow(text);
    ULONGLONG parsed = 0;
    const auto [end, ec] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), parsed);
    if (narrow.empty() || ec != std::errc() || end != narrow.data() + narrow.size() || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool ParseBoolean(std::wstring_view text, VARIANT_BOOL& value)
{
    text = Trim(text);
    if (text == L"true" || text == L"1")
        value = VARIANT_TRUE;
    else if (text == L"false" || text == L"0")
        value = VARIANT_FALSE;
    else
        return false;
    return true;
}

// Dates as xs:dateTime ("2024-01-02T03:04:05"), to the second.
bool DateText(DATE date, std::wstring& text)
{
    // The conversion fails for a DATE outside the range OLE dates cover, and text is then left
    // alone. The padded fields give 19 characters, the length ParseDate looks for.
    SYSTEMTIME st{};
    if (!VariantTimeToSystemTime(date, &st))
        return false;
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%04u-%02u-%02uT%02u:%02u:%02u", unsigned(st.wYear), unsigned(st.wMonth),
                  unsigned(st.wDay), unsigned(st.wHour), unsigned(st.wMinute), unsigned(st.wSecond));
    text = buffer;
    return true;
}

// Reads two forms: the dateTime text that DateText writes, and a plain number taken as the day
// count of a DATE, so 45293.5 is noon on 2 January 2024. A date without a time, such as
// 2024-01-02, fits neither and fails.
bool ParseDate(std::wstring_view text, DATE& date)
{
    text = Trim(text);
    const std::string narrow = Narrow(text);
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int used = 0;
    // used is the count of characters taken and must be 19, so that the rest starts right after
    // the seconds. In 2024-1-2T03:04:05.00 six fields match but used is 17, so the text goes on to
    // the number form and fails there.
    if (narrow.size() >= 19 &&
        std::sscanf(narrow.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u%n", &year, &month, &day, &hour, &minute,
                    &second, &used) == 6 &&
        used == 19) {
        // Fractions of a second are skipped, so 03:04:05.75 reads as 03:04:05, and a closing Z is
        // dropped with the clock fields kept as written. A numeric offset such as +02:00 is
        // refused.
        std::string_view rest = std::string_view(narrow).substr(19);
        if (!rest.empty() && rest.front() == '.') {
            rest.remove_prefix(1);
            while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9')
                rest.remove_prefix(1);
        }
        if (rest == "Z")
            rest = {};
        if (!rest.empty())
            return false;
        SYSTEMTIME st{};
        st.wYear = static_cast<WORD>(year);
        st.wMonth = static_cast<WORD>(month);
        st.wDay = static_cast<WORD>(day);
        st.wHour = static_cast<WORD>(hour);
        st.wMinute = static_cast<WORD>(minute);
        st.wSecond = static_cast<WORD>(second);
        return SystemTimeToVariantTime(&st, &date) != FALSE;
    }
    double number = 0;
    if (!ParseFloat(text, number) || !std::isfinite(number))
        return false;
    date = number;
    return true;
}

// The XML Schema type of each VARIANT type that has an XML form.
struct SchemaType {
    VARTYPE vt;
    const wchar_t* name;
};
// Searched in both directions, first match wins. VT_INT and VT_UINT are written like VT_I4 and
// VT_UI4, and since those stand earlier, reading int gives VT_I4. Moving the last two entries up
// would change the type that readers receive.
constexpr SchemaType kSchemaTypes[] = {
    {VT_BOOL, L"boolean"},     {VT_I1, L"byte"},          {VT_UI1, L"unsignedByte"},
    {VT_I2, L"short"},         {VT_UI2, L"unsignedShort"}, {VT_I4, L"int"},
    {VT_UI4, L"unsignedInt"},  {VT_I8, L"long"},          {VT_UI8, L"unsignedLong"},
    {VT_R4, L"float"},         {VT_R8, L"double"},        {VT_BSTR, L"string"},
    {VT_DATE, L"dateTime"},    {VT_INT, L"int"},          {VT_UINT, L"unsignedInt"},
};

// Compares the exact VARTYPE, so one with an array or by-reference flag, such as VT_ARRAY | VT_I4,
// gives null, which AddVariant reports as DISP_E_BADVARTYPE.
const wchar_t* SchemaTypeOf(VARTYPE vt)
{
    for (const auto& entry : kSchemaTypes)
        if (entry.vt == vt)
            return entry.name;
    return nullptr;
}

// VT_EMPTY marks a schema name outside the table, such as decimal; ReadChildVariant's default case
// turns it into E_FAIL.
VARTYPE VarTypeOfSchema(std::wstring_view name)
{
    for (const auto& entry : kSchemaTypes)
        if (name == entry.name)
            return entry.vt;
    return VT_EMPTY;
}

// ---------------------------------------------------------------------------
// Reading a document: Boost's parser, with entities decoded here so that
// character references beyond ASCII come out as the characters they name.

// Decodes the five predefined entities and character references; false
// for any other entity or a reference to no character.
bool DecodeEntities(const wchar_t* text, std::size_t size, std::wstring& out)
{
    out.clear();
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        const wchar_t c = text[i];
        if (c != L'&') {
            out.push_back(c);
            continue;
        }
        const std::wstring_view rest(text + i + 1, size - i - 1);
        const auto semicolon = rest.find(L';');
        // A missing semicolon, an empty name or one longer than 12 characters fails the whole
        // text.
        if (semicolon == std::wstring_view::npos || semicolon == 0 || semicolon > 12)
            return false;
        const std::wstring_view entity = rest.substr(0, semicolon);
        // Lands on the semicolon, and the loop's ++i steps past it: for &amp;x at i = 0, semicolon
        // is 3, i becomes 4 and the next round reads x at 5.
        i += semicolon + 1;
        if (entity == L"amp")
            out.push_back(L'&');
        else if (entity == L"lt")
            out.push_back(L'<');
        else if (entity == L"gt")
            out.push_back(L'>');
        else if (entity == L"quot")
            out.push_back(L'"');
        else if (entity == L"apos")
            out.push_back(L'\'');
        else if (entity[0] == L'#') {
            // &#65; and &#x41; both give A. With nothing after the mark the digits are empty and
            // the reference is refused below.
            const bool hex = entity.size() > 1 && (entity[1] == L'x' || entity[1] == L'X');
            const std::string digits = Narrow(entity.substr(hex ? 2 : 1));
            unsigned long code = 0;
            const auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
                code == 0 || code > 0x10FFFF)
                return false;
            out.push_back(static_cast<wchar_t>(code));
        } else {
            return false;
        }
    }
    return true;
}

// Refuses document type declarations and nesting deeper than kMaxDepth
// before the parser sees the text.
bool CheckShape(std::wstring_view text)
{
    // A light scan that leaves the matching of tag names to the parser. It has to run first
    // because the parser and BuildTree recurse once per level, so the depth limit also bounds
    // their use of the stack.
    int depth = 0;
    std::size_t i = 0;
    auto skipTo = [&](std::wstring_view end) {
        const auto at = text.find(end, i);
        if (at == std::wstring_view::npos)
            return false;
        i = at + end.size();
        return true;
    };
    while (i < text.size()) {
        if (text[i] != L'<') {
            ++i;
            continue;
        }
        const std::wstring_view rest = text.substr(i);
        // Comments and CDATA sections are jumped over whole, since a tag inside them opens no
        // element. Both tests must stand before the one for other declarations, which would refuse
        // them.
        if (rest.starts_with(L"<!--")) {
            if (!skipTo(L"-->"))
                return false;
        } else if (rest.starts_with(L"<![CDATA[")) {
            if (!skipTo(L"]]>"))
                return false;
        } else if (rest.starts_with(L"<?")) {
            if (!skipTo(L"?>"))
                return false;
        } else if (rest.starts_with(L"<!")) {
            return false; // a document type or other declaration
        } else if (rest.starts_with(L"</")) {
            --depth;
            if (!skipTo(L">"))
                return false;
        } else {
            // A closing bracket inside a quoted attribute value doesn't end the tag, so the scan
            // remembers which quote character is open; the other kind of quote inside it is plain
            // text.
            wchar_t quote = 0;
            std::size_t j = i + 1;
            for (; j < text.size(); ++j) {
                const wchar_t c = text[j];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == L'"' || c == L'\'') {
                    quote = c;
                } else if (c == L'>') {
                    break;
                }
            }
            if (j >= text.size())
                return false;
            // A slash just before the closing bracket means the element closes itself and adds no
            // level; the test order matters, as depth is raised only when the first test holds.
            // 256 nested open elements pass and the 257th start tag fails.
            if (text[j - 1] != L'/' && ++depth > kMaxDepth)
                return false;
            i = j + 1;
        }
    }
    return true;
}

using RxNode = rx::xml_node<wchar_t>;

// Copies the parser's nodes into the property tree, recursing for each child element. On false the
// target may be half filled and must be thrown away.
bool BuildTree(const RxNode& source, pt::wptree& target)
{
    pt::wptree* attributes = nullptr;
    for (auto* attribute = source.first_attribute(); attribute; attribute = attribute->next_attribute()) {
        const std::wstring name(attribute->name(), attribute->name_size());
        if (!IsElementName(name))
            return false; // the parser lets names through that XML does not allow
        if (!attributes)
            attributes = &target.push_back({kAttributes, pt::wptree()})->second;
        else if (attributes->find(name) != attributes->not_found())
            return false; // an attribute given twice
        std::wstring value;
        if (!DecodeEntities(attribute->value(), attribute->value_size(), value))
            return false;
        attributes->push_back({name, pt::wptree(value)});
    }
    // Text and CDATA pieces are joined in document order, also across child elements: a, then
    // CDATA b, then c gives abc.
    std::wstring data;
    bool hasElements = false;
    for (auto* child = source.first_node(); child; child = child->next_sibling()) {
        switch (child->type()) {
        case rx::node_element: {
            hasElements = true;
            std::wstring name(child->name(), child->name_size());
            if (!IsElementName(name))
                return false;
            auto added = target.push_back({std::move(name), pt::wptree()});
            if (!BuildTree(*child, added->second))
                return false;
            break;
        }
        case rx::node_data: {
            std::wstring decoded;
            if (!DecodeEntities(child->value(), child->value_size(), decoded))
                return false;
            data += decoded;
            break;
        }
        // CDATA is taken as it stands: &amp; inside it is five characters of text, so it must not
        // go through DecodeEntities.
        case rx::node_cdata:
            data.append(child->value(), child->value_size());
            break;
        default:
            break;
        }
    }
    // Indentation between child elements is not text of the element.
    if (hasElements && Trim(data).empty())
        data.clear();
    target.data() = std::move(data);
    return true;
}

// Parses the text into a document holding one root element.
bool ParseDocument(std::wstring_view text, pt::wptree& document)
{
    if (!CheckShape(text))
        return false;
    try {
        // The parser works inside the buffer, needs a zero at its end and leaves its nodes
        // pointing into it. So the text is copied, and the copy has to live until BuildTree has
        // finished.
        std::vector<wchar_t> buffer(text.begin(), text.end());
        buffer.push_back(0);
        rx::xml_document<wchar_t> parsed;
        // The first flag leaves entities to DecodeEntities; translating twice would turn &amp;lt;
        // into a less-than sign. The second makes the parser refuse a closing tag whose name
        // differs from the opening one, which it otherwise lets through.
        parsed.parse<rx::parse_no_entity_translation | rx::parse_validate_closing_tags>(buffer.data());
        const RxNode* root = nullptr;
        for (auto* node = parsed.first_node(); node; node = node->next_sibling()) {
            if (node->type() == rx::node_element) {
                if (root)
                    return false; // two root elements
                root = node;
            } else if (node->type() == rx::node_data || node->type() == rx::node_cdata) {
                if (!Trim(std::wstring_view(node->value(), node->value_size())).empty())
                    return false; // text outside the root
            }
        }
        if (!root)
            return false;
        std::wstring name(root->name(), root->name_size());
        if (!IsElementName(name))
            return false;
        auto added = document.push_back({std::move(name), pt::wptree()});
        return BuildTree(*root, added->second);
    } catch (...) {
        // The parser reports malformed text by throwing; that ends here as false, which Parse
        // returns as E_INVALIDARG.
        return false;
    }
}

// ---------------------------------------------------------------------------
// Writing a document

void WriteElement(std::wstring& out, const std::wstring& name, const pt::wptree& element, int indent)
{
    // Two spaces per level. Leaf text follows its start tag directly with no added white space;
    // indentation goes only into elements with children, where BuildTree drops it again if there
    // is no other text.
    out.append(static_cast<std::size_t>(indent) * 2, L' ');
    out += L'<';
    out += name;
    // The first pass writes the attributes and learns whether there are element children, which
    // decides between the short form and a closing tag. The children wait for the second pass, as
    // the start tag must be finished first.
    bool hasElements = false;
    for (const auto& [key, child] : element) {
        if (key == kAttributes) {
            for (const auto& [attributeName, value] : child) {
                out += L' ';
                out += attributeName;
                out += L"=\"";
                AppendXmlEscaped(out, value.data(),
                                 kXmlEscapeQuotes | kXmlEscapeControls | kXmlEscapeTabsAndLineFeeds);
                out += L'"';
            }
        } else {
            hasElements = true;
        }
    }
    if (!hasElements && element.data().empty()) {
        out += L"/>\n";
        return;
    }
    out += L'>';
    // Tabs and line feeds stay literal in text, unlike in attributes, but a carriage return goes
    // out as &#13; because an XML reader would turn it into a line feed.
    AppendXmlEscaped(out, element.data(), kXmlEscapeControls);
    if (hasElements) {
        out += L'\n';
        for (const auto& [key, child] : element)
            if (key != kAttributes)
                WriteElement(out, key, child, indent + 1);
        out.append(static_cast<std::size_t>(indent) * 2, L' ');
    }
    out += L"</";
    out += name;
    out += L">\n";
}

// ---------------------------------------------------------------------------
// The element object

struct Document {
    pt::wptree tree; // the root element is its only child
};

// One object stands for one element and can both read and write it. The objects share the
// Document: those that AddObject and ReadChildObject make for a child point deeper into the same
// tree. Children are addressed by their position among the element children, and that position is
// what FindElement returns and the Read methods take.
class XmlElementData final : public platform::PlatformObject<IXMLSerializeData> {
public:
    XmlElementData(std::shared_ptr<Document> document, pt::wptree* element, std::wstring name,
                   ScopePtr scope) noexcept
        : document_(std::move(document)), element_(element), name_(std::move(name)),
          scope_(std::move(scope))
    {
    }

    // The root element of a new document to write into; it declares the
    // instance and schema namespaces that typed children use.
    static HRESULT NewRoot(std::wstring_view name, IXMLSerializeData** out)
    {
        CLEAR_OUT_OR_RETURN(out);
        RETURN_HR_IF(E_INVALIDARG, !IsElementName(name));
        return kavo::Boundary([&]() -> HRESULT {
            auto document = std::make_shared<Document>();
            pt::wptree& root = document->tree.push_back({std::wstring(name), pt::wptree()})->second;
            pt::wptree& attributes = root.push_back({kAttributes, pt::wptree()})->second;
            attributes.push_back({L"xmlns:xsi", pt::wptree(c_xml_ns_xsi)});
            attributes.push_back({L"xmlns:xs", pt::wptree(c_xml_ns_xs)});
            // The scope is built after the two declarations are in place, so xsi and xs resolve on
            // the root and, through its scope, in its children.
            auto* data = new XmlElementData(document, &root, std::wstring(name), ScopeOf(root, nullptr));
            *out = data;
            return S_OK;
        });
    }

    static HRESULT Parse(std::wstring_view text, IXMLSerializeData** out)
    {
        CLEAR_OUT_OR_RETURN(out);
        return kavo::Boundary([&]() -> HRESULT {
            auto document = std::make_shared<Document>();
            if (!ParseDocument(text, document->tree))
                return E_INVALIDARG;
            // ParseDocument has left exactly one child, so front is the root; its declarations
            // form the outermost scope.
            auto& [name, root] = document->tree.front();
            *out = new XmlElementData(document, &root, name, ScopeOf(root, nullptr));
            return S_OK;
        });
    }

    std::wstring Text() const
    {
        std::wstring out;
        WriteElement(out, name_, *element_, 0);
        return out;
    }

    // The element's own type
    HRESULT SetTypeName(BSTR typeName) override
    {
        // Name and namespace may be set in either order, as each setter rewrites the attributes
        // from both values. On a new root, SetTypeName alone writes the type as Name, and a later
        // SetTypeNamespace turns it into typens:Name.
        return kavo::Boundary([&] {
            typeName_ = ArgView(typeName);
            UpdateTypeAttributes();
            return S_OK;
        });
    }
    HRESULT SetTypeNamespace(BSTR typeNamespace) override
    {
        return kavo::Boundary([&] {
            typeNamespace_ = ArgView(typeNamespace);
            hasTypeNamespace_ = true;
            UpdateTypeAttributes();
            return S_OK;
        });
    }
    // An element without xsi:type gives an empty name, which XmlDeserializeObject takes as the
    // sign to use its caller's type name.
    HRESULT GetTypeName(BSTR* typeName) override
    {
        CLEAR_OUT_OR_RETURN(typeName);
        return kavo::Boundary([&] { return CopyToBstr(ReadType(*element_, scope_.get()).local, typeName); });
    }
    HRESULT GetTypeNamespace(BSTR* typeNamespace) override
    {
        CLEAR_OUT_OR_RETURN(typeNamespace);
        return kavo::Boundary([&] { return CopyToBstr(ReadType(*element_, scope_.get()).uri, typeNamespace); });
    }

    HRESULT GetElementCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        return kavo::Boundary([&] {
            *count = static_cast<LONG>(Children().size());
            return S_OK;
        });
    }
    HRESULT GetElementName(LONG index, BSTR* name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return kavo::Boundary([&]() -> HRESULT {
            const auto* child = Child(index);
            RETURN_HR_IF_NULL(E_INVALIDARG, child);
            return CopyToBstr(child->first, name);
        });
    }
    // Gives the first child of that name, compared with its prefix included. A missing one is
    // S_FALSE with index -1, which passes SUCCEEDED, so callers have to look at the index or the
    // exact code.
    HRESULT FindElement(BSTR name, LONG* index) override
    {
        RETURN_IF_NULL_OUT(index);
        *index = -1;
        RETURN_HR_IF_NULL(E_INVALIDARG, name);
        return kavo::Boundary([&]() -> HRESULT {
            const std::wstring_view wanted = ArgView(name);
            const auto& children = Children();
            for (std::size_t i = 0; i < children.size(); ++i) {
                if (children[i]->first == wanted) {
                    *index = static_cast<LONG>(i);
                    return S_OK;
                }
            }
            return S_FALSE;
        });
    }

    // Reading
    HRESULT ReadText(LONG index, BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        return kavo::Boundary([&]() -> HRESULT {
            const auto* child = Child(index);
            RETURN_HR_IF_NULL(E_INVALIDARG, child);
            // Only the child's own text, untrimmed; the text of elements below it is not included.
            return CopyToBstr(child->second.data(), text);
        });
    }
    HRESULT ReadBoolean(LONG index, VARIANT_BOOL* value) override
    {
        return ReadParsed(index, value, [](std::wstring_view text, VARIANT_BOOL& out) {
            return ParseBoolean(text, out);
        });
    }
    // The number is parsed wide and checked against the limits of a short before it is narrowed,
    // so 40000 gives E_FAIL and not a wrapped value.
    HRESULT ReadShort(LONG index, SHORT* value) override
    {
        return ReadParsed(index, value, [](std::wstring_view text, SHORT& out) {
            LONGLONG v = 0;
            if (!ParseInteger(text, std::numeric_limits<SHORT>::min(), std::numeric_limits<SHORT>::max(), v))
                return false;
            out = static_cast<SHORT>(v);
            return true;
        });
    }
    HRESULT ReadInteger(LONG index, LONG* value) override
    {
        return ReadParsed(index, value, [](std::wstring_view text, LONG& out) {
            LONGLONG v = 0;
            if (!ParseInteger(text, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), v))
                return false;
            out = static_cast<LONG>(v);
            return true;
        });
    }
    HRESULT ReadInt64(LONG index, LONGLONG* value) override
    {
        return ReadParsed(index, value, [](std::wstring_view text, LONGLONG& out) {
            // Doubles reach only 2^63 exactly; the bound keeps the cast defined.
            return ParseInteger(text, -9223372036854775808.0L, 9223372036854775807.0L, out);
        });
    }
    HRESULT ReadFloat(LONG index, float* value) override
    {
        return ReadParsed(index, value, [](std::wstring_view text, float& out) { return ParseFloat(text, out); });
    }
    HRESULT ReadDouble(LONG index, double* value) override
    {
        return ReadParsed(index, value, [](std::wstring_view text, double& out) { return ParseFloat(text, out); });
    }
    HRESULT ReadDate(LONG index, DATE* value) override
    {
        return ReadParsed(index, value, [](std::wstring_view text, DATE& out) { return ParseDate(text, out); });
    }
    HRESULT GetElementType(LONG index, BSTR* typeNamespace, BSTR* typeName) override
    {
        RETURN_IF_NULL_OUT(typeNamespace);
        RETURN_IF_NULL_OUT(typeName);
        *typeNamespace = nullptr;
        *typeName = nullptr;
        return kavo::Boundary([&]() -> HRESULT {
            const auto* child = Child(index);
            RETURN_HR_IF_NULL(E_INVALIDARG, child);
            // The child's own declarations are added before its type is resolved, because the
            // type's prefix may be declared on the same element.
            const ScopePtr scope = ScopeOf(child->second, scope_);
            const ResolvedName type = ReadType(child->second, scope.get());
            // Both strings are made before either is handed out, so running out of memory on the
            // second leaves both outputs null.
            BString uri(type.uri);
            BString local(type.local);
            *typeNamespace = uri.detach();
            *typeName = local.detach();
            return S_OK;
        });
    }
    HRESULT ReadObject(LONG index, BSTR typeNamespace, BSTR typeName, IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        return kavo::Boundary([&]() -> HRESULT {
            auto* child = Child(index);
            RETURN_HR_IF_NULL(E_INVALIDARG, child);
            (void)typeNamespace; // type names are the same in every namespace version
            return ReadChildObject(*child, ArgView(typeName), object);
        });
    }
    HRESULT ReadVariant(LONG index, VARIANT* value) override
    {
        RETURN_IF_NULL_OUT(value);
        return kavo::Boundary([&]() -> HRESULT {
            auto* child = Child(index);
            RETURN_HR_IF_NULL(E_INVALIDARG, child);
            Variant result;
            RETURN_IF_FAILED(ReadChildVariant(*child, result));
            // value must hold a valid VARIANT on entry, since its old content is cleared here.
            // That happens only once the new value is read, so a failed read leaves it as it was.
            VariantClear(value);
            result.detach(value);
            return S_OK;
        });
    }

    // Writing
    HRESULT AddText(BSTR name, BSTR text) override
    {
        return AddLeaf(name, [&] { return std::wstring(ArgView(text)); });
    }
    HRESULT AddBoolean(BSTR name, VARIANT_BOOL value) override
    {
        return AddLeaf(name, [&] { return std::wstring(value ? L"true" : L"false"); });
    }
    HRESULT AddShort(BSTR name, SHORT value) override
    {
        return AddLeaf(name, [&] { return std::to_wstring(value); });
    }
    HRESULT AddInteger(BSTR name, LONG value) override
    {
        return AddLeaf(name, [&] { return std::to_wstring(value); });
    }
    HRESULT AddInt64(BSTR name, LONGLONG value) override
    {
        return AddLeaf(name, [&] { return std::to_wstring(value); });
    }
    HRESULT AddFloat(BSTR name, float value) override
    {
        return AddLeaf(name, [&] { return FloatText(value); });
    }
    HRESULT AddDouble(BSTR name, double value) override
    {
        return AddLeaf(name, [&] { return FloatText(value); });
    }
    HRESULT AddDate(BSTR name, DATE value) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring text;
            // Checked before AddLeaf is reached, so a date that can't be converted adds no
            // element.
            RETURN_HR_IF(E_INVALIDARG, !DateText(value, text));
            return AddLeaf(name, [&] { return std::move(text); });
        });
    }
    HRESULT AddNil(BSTR name) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            pt::wptree* child = nullptr;
            RETURN_IF_FAILED(NewChild(name, child));
            // put reads the point as a path separator and creates the attribute holder on the way,
            // so this ends as xsi:nil below kAttributes. NewRoot declares the xsi prefix.
            child->put(std::wstring(kAttributes) + L".xsi:nil", L"true");
            return S_OK;
        });
    }
    HRESULT AddObject(BSTR name, IUnknown* object) override
    {
        // A null object is written as nil and not skipped, so the child keeps its place in the
        // list; ReadObject answers it with null and S_OK.
        if (!object)
            return AddNil(name);
        return kavo::Boundary([&]() -> HRESULT {
            // The object's own XML interface is tried first, the name of a data type second. Both
            // come before NewChild, so an object with neither leaves the document unchanged.
            auto serializable = QueryAs<IXMLSerialize>(object);
            if (!serializable)
                serializable = NameObjectOfDataType(object);
            RETURN_HR_IF_NULL(E_NOINTERFACE, serializable);
            pt::wptree* child = nullptr;
            RETURN_IF_FAILED(NewChild(name, child));
            // The child is written through an object of its own on the same document. It has no
            // attributes yet, so ScopeOf returns this element's scope unchanged.
            auto data = ComPtr<XmlElementData>::attach(
                new XmlElementData(document_, child, std::wstring(ArgView(name)), ScopeOf(*child, scope_)));
            const HRESULT hr = serializable->Serialize(data.get());
            // Serialize was handed the child's object, so the failed child is still the last one
            // here; without the removal a half-written element would stay in the document.
            if (FAILED(hr))
                RemoveLastChild();
            return hr;
        });
    }
    HRESULT AddVariant(BSTR name, VARIANT value) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            const VARTYPE vt = value.vt;
            if (vt == VT_EMPTY || vt == VT_NULL)
                return AddNil(name);
            // VT_DISPATCH can go the same way, since IDispatch derives from IUnknown and both
            // pointers share one place in the VARIANT. A null pointer comes out as nil.
            if (vt == VT_UNKNOWN || vt == VT_DISPATCH)
                return AddObject(name, value.punkVal);
            const wchar_t* schemaType = SchemaTypeOf(vt);
            RETURN_HR_IF_NULL(DISP_E_BADVARTYPE, schemaType);
            std::wstring text;
            // The text is complete before NewChild runs, so an unsupported type or a failed date
            // adds nothing.
            switch (vt) {
            case VT_BOOL:
                text = value.boolVal ? L"true" : L"false";
                break;
            case VT_R4:
                text = FloatText(value.fltVal);
                break;
            case VT_R8:
                text = FloatText(value.dblVal);
                break;
            case VT_DATE:
                RETURN_HR_IF(E_INVALIDARG, !DateText(value.date, text));
                break;
            case VT_BSTR:
                text = BstrView(value.bstrVal);
                break;
            case VT_I1:
                text = std::to_wstring(static_cast<int>(value.cVal));
                break;
            case VT_UI1:
                text = std::to_wstring(static_cast<unsigned>(value.bVal));
                break;
            case VT_I2:
                text = std::to_wstring(value.iVal);
                break;
            case VT_UI2:
                text = std::to_wstring(value.uiVal);
                break;
            case VT_I4:
            case VT_INT:
                text = std::to_wstring(value.lVal);
                break;
            case VT_UI4:
            case VT_UINT:
                text = std::to_wstring(value.ulVal);
                break;
            case VT_I8:
                text = std::to_wstring(value.llVal);
                break;
            case VT_UI8:
                text = std::to_wstring(value.ullVal);
                break;
            default:
                return DISP_E_BADVARTYPE;
            }
            pt::wptree* child = nullptr;
            RETURN_IF_FAILED(NewChild(name, child));
            child->data() = std::move(text);
            // The type lets ReadChildVariant restore the kind of value: a VT_I2 of 7 is written as
            // text 7 with type xs:short and comes back as VT_I2. The xs prefix is the one NewRoot
            // declares.
            child->put(std::wstring(kAttributes) + L".xsi:type", std::wstring(L"xs:") + schemaType);
            return S_OK;
        });
    }

private:
    using Entry = pt::wptree::value_type;

    ~XmlElementData() override = default;

    // The element children, in document order (attributes left out).
    const std::vector<Entry*>& Children()
    {
        // The tree has no access by index, so the list is built on first use and again after a
        // change. Code that adds or erases a child has to clear childrenValid_, or the list would
        // miss an element or point at an erased one.
        if (!childrenValid_) {
            children_.clear();
            for (auto& entry : *element_)
                if (entry.first != kAttributes)
                    children_.push_back(&entry);
            childrenValid_ = true;
        }
        return children_;
    }
    Entry* Child(LONG index)
    {
        const auto& children = Children();
        // Null stands for an index out of range, which callers report as E_INVALIDARG. The -1 that
        // FindElement gives for a missing child can thus be passed to a Read method without a
        // check.
        if (index < 0 || static_cast<std::size_t>(index) >= children.size())
            return nullptr;
        return children[static_cast<std::size_t>(index)];
    }

    // Shared frame of the typed readers. E_INVALIDARG means no child at the index, E_FAIL means
    // text that parse refuses, an empty element included. value is written on success only.
    template <class T, class Parse>
    HRESULT ReadParsed(LONG index, T* value, Parse parse)
    {
        RETURN_IF_NULL_OUT(value);
        return kavo::Boundary([&]() -> HRESULT {
            const auto* child = Child(index);
            RETURN_HR_IF_NULL(E_INVALIDARG, child);
            T parsed{};
            RETURN_HR_IF(E_FAIL, !parse(child->second.data(), parsed));
            *value = parsed;
            return S_OK;
        });
    }

    static ResolvedName ReadType(const pt::wptree& element, const NamespaceScope* scope)
    {
        const std::wstring* type = InstanceAttribute(element, scope, L"type");
        if (!type)
            return {};
        // An unbound prefix isn't an error here: other:Point yields an empty uri and the local
        // name Point, which is enough to look up a class, as that goes by the bare name.
        ResolvedName resolved = Resolve(Trim(*type), scope);
        if (!resolved.resolved)
            resolved.uri.clear();
        return resolved;
    }

    HRESULT ReadChildObject(Entry& child, std::wstring_view typeName, IUnknown** object)
    {
        const ScopePtr scope = ScopeOf(child.second, scope_);
        if (IsNil(child.second, scope.get()))
            return S_OK;
        const ResolvedName type = ReadType(child.second, scope.get());
        // The type in the document wins; typeName serves only an element without one. The
        // namespace plays no part in choosing the class.
        const std::wstring name = type.local.empty() ? std::wstring(typeName) : type.local;
        CLSID clsid{};
        RETURN_IF_FAILED(XmlTypeToClassID(name.c_str(), &clsid));
        ComPtr<IXMLSerialize> created;
        RETURN_IF_FAILED(OxCreateInstance(clsid, created));
        // The child's object gets the scope with the child's own declarations already added, so
        // prefixes declared on it resolve while Deserialize reads. The caller receives the created
        // object only after that succeeds.
        auto data = ComPtr<XmlElementData>::attach(new XmlElementData(document_, &child.second, child.first, scope));
        RETURN_IF_FAILED(created->Deserialize(data.get()));
        return QueryTo<IUnknown>(created, object);
    }

    HRESULT ReadChildVariant(Entry& child, Variant& result)
    {
        const ScopePtr scope = ScopeOf(child.second, scope_);
        // result is left as the caller made it. VT_EMPTY, VT_NULL and a null object are all
        // written as nil, so they can't be told apart on reading.
        if (IsNil(child.second, scope.get()))
            return S_OK;
        const ResolvedName type = ReadType(child.second, scope.get());
        const std::wstring& text = child.second.data();
        // Without a type there is nothing to convert by, so 12 comes back as a string.
        if (type.local.empty()) {
            result = Variant::FromString(text);
            return S_OK;
        }
        // A type outside the XML Schema namespace names a class. detach hands the object's
        // reference over to the VARIANT, so it is not released twice.
        if (type.uri != c_xml_ns_xs) {
            ComPtr<IUnknown> object;
            RETURN_IF_FAILED(ReadChildObject(child, type.local, object.put()));
            VARIANT& v = result.get();
            v.vt = VT_UNKNOWN;
            v.punkVal = object.detach();
            return S_OK;
        }
        const VARTYPE vt = VarTypeOfSchema(type.local);
        VARIANT& v = result.get();
        LONGLONG whole = 0;
        ULONGLONG unsignedWhole = 0;
        // The VARIANT's vt is set only after the switch, so a text that fails to parse returns
        // before result is tagged with a type whose field was not filled.
        switch (vt) {
        case VT_BOOL: {
            VARIANT_BOOL b = 0;
            RETURN_HR_IF(E_FAIL, !ParseBoolean(text, b));
            v.boolVal = b;
            break;
        }
        case VT_I1:
            RETURN_HR_IF(E_FAIL, !ParseInteger(text, -128, 127, whole));
            v.cVal = static_cast<signed char>(whole);
            break;
        case VT_I2:
            RETURN_HR_IF(E_FAIL, !ParseInteger(text, -32768, 32767, whole));
            v.iVal = static_cast<SHORT>(whole);
            break;
        case VT_I4:
            RETURN_HR_IF(E_FAIL, !ParseInteger(text, std::numeric_limits<LONG>::min(),
                                                std::numeric_limits<LONG>::max(), whole));
            v.lVal = static_cast<LONG>(whole);
            break;
        case VT_I8:
            RETURN_HR_IF(E_FAIL, !ParseInteger(text, -9223372036854775808.0L, 9223372036854775807.0L, whole));
            v.llVal = whole;
            break;
        case VT_UI1:
            // The bound is the largest value of the target type, so the cast loses nothing: 255
            // passes and 256 fails.
            RETURN_HR_IF(E_FAIL, !ParseUnsigned(text, 0xFF, unsignedWhole));
            v.bVal = static_cast<BYTE>(unsignedWhole);
            break;
        case VT_UI2:
            RETURN_HR_IF(E_FAIL, !ParseUnsigned(text, 0xFFFF, unsignedWhole));
            v.uiVal = static_cast<USHORT>(unsignedWhole);
            break;
        case VT_UI4:
            RETURN_HR_IF(E_FAIL, !ParseUnsigned(text, 0xFFFFFFFFu, unsignedWhole));
            v.ulVal = static_cast<ULONG>(unsignedWhole);
            break;
        case VT_UI8:
            RETURN_HR_IF(E_FAIL, !ParseUnsigned(text, ~0ull, unsignedWhole));
            v.ullVal = unsignedWhole;
            break;
        case VT_R4: {
            float f = 0;
            RETURN_HR_IF(E_FAIL, !ParseFloat(text, f));
            v.fltVal = f;
            break;
        }
        case VT_R8: {
            double d = 0;
            RETURN_HR_IF(E_FAIL, !ParseFloat(text, d));
            v.dblVal = d;
            break;
        }
        case VT_DATE: {
            DATE d = 0;
            RETURN_HR_IF(E_FAIL, !ParseDate(text, d));
            v.date = d;
            break;
        }
        // FromString sets the type along with the text, so this case returns at once and skips the
        // shared assignment of vt.
        case VT_BSTR:
            result = Variant::FromString(text);
            return S_OK;
        default:
            return E_FAIL; // a schema type without a VARIANT form
        }
        v.vt = vt;
        return S_OK;
    }

    HRESULT NewChild(BSTR name, pt::wptree*& child)
    {
        const std::wstring_view view = ArgView(name);
        RETURN_HR_IF(E_INVALIDARG, !IsElementName(view));
        // Names need not be unique: a repeated name adds a second child. The pointer handed back
        // stays good while further children are added, because the tree keeps each in its own
        // node.
        child = &element_->push_back({std::wstring(view), pt::wptree()})->second;
        childrenValid_ = false;
        return S_OK;
    }
    // Takes off the newest child, so it is right only after a NewChild that succeeded and must not
    // run on an element without children.
    void RemoveLastChild()
    {
        auto last = element_->end();
        --last;
        element_->erase(last);
        childrenValid_ = false;
    }
    // A leaf child holding the text that makeText gives. The text is made
    // inside the boundary and before the child is added, so running out of
    // memory adds nothing and throws nothing.
    template <class MakeText>
    HRESULT AddLeaf(BSTR name, MakeText makeText)
    {
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring text = makeText();
            pt::wptree* child = nullptr;
            RETURN_IF_FAILED(NewChild(name, child));
            child->data() = std::move(text);
            return S_OK;
        });
    }

    // Keeps xsi:type (and the binding of its prefix) in step with the type
    // name and namespace set so far.
    void UpdateTypeAttributes()
    {
        pt::wptree* attributes = nullptr;
        // A missing holder is put in front of the children, where BuildTree places it as well. The
        // cached child list stays valid, because it leaves attributes out and no element moves.
        if (auto found = element_->find(kAttributes); found != element_->not_found())
            attributes = &found->second;
        else
            attributes = &element_->push_front({kAttributes, pt::wptree()})->second;
        // Overwrites a value that exists: both setters run this method, and pushing again would
        // give the element the same attribute twice, which BuildTree refuses on reading.
        auto set = [&](const std::wstring& key, const std::wstring& value) {
            if (auto at = attributes->find(key); at != attributes->not_found())
                at->second.data() = value;
            else
                attributes->push_back({key, pt::wptree(value)});
        };
        // When an outer element already binds typens to the same namespace, it isn't declared
        // again; a different namespace is declared here and hides the outer one.
        const std::wstring* inherited = scope_ ? scope_->Find(kTypePrefix) : nullptr;
        const bool declare = hasTypeNamespace_ && (!inherited || *inherited != typeNamespace_);
        if (declare)
            set(std::wstring(L"xmlns:") + kTypePrefix, typeNamespace_);
        if (!typeName_.empty()) {
            // The prefix is used only when typens is bound: declared just now, inherited, or
            // present from an earlier call. Without a binding the bare name is written, since the
            // prefix would not resolve on reading.
            const bool prefixed = declare || inherited || attributes->find(std::wstring(L"xmlns:") + kTypePrefix) !=
                                                               attributes->not_found();
            set(L"xsi:type", prefixed ? std::wstring(kTypePrefix) + L":" + typeName_ : typeName_);
        }
    }

    std::shared_ptr<Document> document_;
    // A plain pointer into the tree of document_, which keeps it alive; valid while the node stays
    // in the tree, whose nodes don't move when others are added.
    pt::wptree* element_;
    std::wstring name_;
    ScopePtr scope_; // for a written element: the bindings of its parent
    std::wstring typeName_;
    std::wstring typeNamespace_;
    bool hasTypeNamespace_ = false;
    std::vector<Entry*> children_;
    bool childrenValid_ = false;
};

} // namespace

// Ampersands and angle brackets are escaped whatever the flags; quotes and apostrophes only on
// request, as they matter inside attribute values. In the switch, continue moves on to the next
// character, while break leads to the control character test below.
void AppendXmlEscaped(std::wstring& out, std::wstring_view text, unsigned flags)
{
    for (const wchar_t c : text) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            continue;
        case L'<':
            out += L"&lt;";
            continue;
        case L'>':
            out += L"&gt;";
            continue;
        case L'"':
            if (flags & kXmlEscapeQuotes) {
                out += L"&quot;";
                continue;
            }
            break;
        case L'\'':
            if (flags & kXmlEscapeApostrophes) {
                out += L"&apos;";
                continue;
            }
            break;
        default:
            break;
        }
        // References keep carriage returns and other control characters, and
        // in attributes tabs and line feeds, through a reader's line-end and
        // attribute normalisation.
        const bool tabOrLineFeed = c == L'\t' || c == L'\n';
        // Tabs and line feeds answer to their own flag: with kXmlEscapeControls alone a carriage
        // return becomes &#13; but a tab stays as it is, and with kXmlEscapeTabsAndLineFeeds the
        // tab becomes &#9; too.
        if (tabOrLineFeed ? (flags & kXmlEscapeTabsAndLineFeeds) != 0 : c < 0x20 && (flags & kXmlEscapeControls) != 0) {
            out += L"&#";
            out += std::to_wstring(static_cast<unsigned>(c));
            out += L';';
        } else {
            out += c;
        }
    }
}

HRESULT XmlSerializeObject(IUnknown* object, const wchar_t* elementName, BSTR* xml)
{
    CLEAR_OUT_OR_RETURN(xml);
    RETURN_HR_IF_NULL(E_POINTER, object);
    auto serializable = QueryAs<IXMLSerialize>(object);
    RETURN_HR_IF_NULL(E_NOINTERFACE, serializable);
    ComPtr<IXMLSerializeData> data;
    // The order is fixed: the writer makes the root, Serialize fills it, and only then is the text
    // made. elementName has to pass IsElementName; null or empty gives E_INVALIDARG.
    RETURN_IF_FAILED(CreateXmlWriter(elementName, data.put()));
    RETURN_IF_FAILED(serializable->Serialize(data.get()));
    return XmlDataToText(data.get(), xml);
}

HRESULT XmlDeserializeObject(const wchar_t* xml, const wchar_t* typeName, REFIID riid, void** object)
{
    CLEAR_OUT_OR_RETURN(object);
    RETURN_HR_IF_NULL(E_POINTER, xml);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IXMLSerializeData> data;
        RETURN_IF_FAILED(CreateXmlReader(xml, data.put()));
        BString rootType;
        RETURN_IF_FAILED(data->GetTypeName(rootType.put()));
        // The type on the root decides the class; typeName, which may be null, fills in only when
        // there is none.
        const std::wstring name = rootType.empty() ? std::wstring(ArgView(typeName)) : rootType.str();
        CLSID clsid{};
        RETURN_IF_FAILED(XmlTypeToClassID(name.c_str(), &clsid));
        ComPtr<IXMLSerialize> created;
        RETURN_IF_FAILED(OxCreateInstance(clsid, created));
        RETURN_IF_FAILED(created->Deserialize(data.get()));
        // Asked for last, so the caller gets an object only after it has been read; if riid isn't
        // supported, created lets it go.
        return created->QueryInterface(riid, object);
    });
}

// Fills the caller's object in place and doesn't look at the root's type, so the caller has to
// know that the text fits. The text is parsed first, so malformed text leaves the object
// unchanged.
HRESULT XmlDeserializeInto(const wchar_t* xml, IUnknown* object)
{
    RETURN_HR_IF_NULL(E_POINTER, xml);
    RETURN_HR_IF_NULL(E_POINTER, object);
    auto serializable = QueryAs<IXMLSerialize>(object);
    RETURN_HR_IF_NULL(E_NOINTERFACE, serializable);
    ComPtr<IXMLSerializeData> data;
    RETURN_IF_FAILED(CreateXmlReader(xml, data.put()));
    return serializable->Deserialize(data.get());
}

HRESULT CreateXmlWriter(const wchar_t* elementName, IXMLSerializeData** data)
{
    return XmlElementData::NewRoot(ArgView(elementName), data);
}

HRESULT XmlDataToText(IXMLSerializeData* data, BSTR* xml)
{
    CLEAR_OUT_OR_RETURN(xml);
    // Text can be made only from an XmlElementData; null or another implementation of the
    // interface gives E_INVALIDARG. The object of a child gives just that child's text.
    auto* element = dynamic_cast<XmlElementData*>(data);
    RETURN_HR_IF_NULL(E_INVALIDARG, element);
    return kavo::Boundary([&] { return CopyToBstr(element->Text(), xml); });
}

HRESULT CreateXmlReader(const wchar_t* xml, IXMLSerializeData** data)
{
    RETURN_HR_IF_NULL(E_POINTER, xml);
    // The text is copied into a tree before this returns, so xml needn't outlive the call.
    return XmlElementData::Parse(ArgView(xml), data);
}

