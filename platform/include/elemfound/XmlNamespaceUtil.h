// The type namespace of the XML document being written. A document written
// for an older release names that release's namespace; a writer that makes
// one says so for the thread with a DocumentNamespaceScope, and the classes
// whose form depends on it ask GetDocumentNamespace.
#pragma once

#include "com/types.h"

struct IXMLSerializeData;

// The namespaces of the 9.0 and 9.2 desktop documents.
inline constexpr wchar_t c_xml_ns_kavo_90[] = L"http://www.kavo.com/schemas/Terrix/9.0";
inline constexpr wchar_t c_xml_ns_kavo_92[] = L"http://www.kavo.com/schemas/Terrix/9.2";

namespace XmlNamespaceUtil {

// A new BSTR with the namespace of the document that data belongs to: the
// innermost scope's on this thread, else c_xml_ns_kavo. E_POINTER for null
// arguments.
HRESULT GetDocumentNamespace(IXMLSerializeData* data, BSTR* typeNamespace);

// Names the document namespace for the calling thread while it lives; the
// text must outlive the scope. Scopes nest.
class DocumentNamespaceScope {
public:
    explicit DocumentNamespaceScope(const wchar_t* typeNamespace) noexcept;
    ~DocumentNamespaceScope();
    DocumentNamespaceScope(const DocumentNamespaceScope&) = delete;
    DocumentNamespaceScope& operator=(const DocumentNamespaceScope&) = delete;

private:
    const wchar_t* previous_;
};

} // namespace XmlNamespaceUtil
