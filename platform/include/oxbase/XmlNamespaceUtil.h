// The type namespace of the XML document being written. Classes whose XML
// form depends on the document's version ask it; a writer that writes for
// an older document names that document's namespace for as long as it
// writes, on its thread.
#pragma once

#include <string>

struct IXMLSerializeData;

// The namespaces of the 9.0 and 9.2 documents.
inline constexpr wchar_t c_xml_ns_kavo_90[] = L"http://www.kavo.com/schemas/Terrix/9.0";
inline constexpr wchar_t c_xml_ns_kavo_92[] = L"http://www.kavo.com/schemas/Terrix/9.2";

namespace XmlNamespaceUtil {

// The namespace of the document that data belongs to: the one the
// innermost DocumentNamespaceScope of this thread names, else the current
// namespace c_xml_ns_kavo.
std::wstring GetDocumentNamespace(IXMLSerializeData* data);

// Names the namespace of the documents written on this thread while it
// lives; scopes nest.
class DocumentNamespaceScope {
public:
    explicit DocumentNamespaceScope(std::wstring documentNamespace);
    ~DocumentNamespaceScope();
    DocumentNamespaceScope(const DocumentNamespaceScope&) = delete;
    DocumentNamespaceScope& operator=(const DocumentNamespaceScope&) = delete;

private:
    std::wstring namespace_;
    const DocumentNamespaceScope* outer_;

    friend std::wstring GetDocumentNamespace(IXMLSerializeData* data);
};

} // namespace XmlNamespaceUtil
