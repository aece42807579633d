/*
 * Keeps a per-thread stack of document namespaces, linked through the scope objects themselves,
 * and answers with the innermost one or a default when no scope is open.
 */
#include "oxbase/XmlNamespaceUtil.h"

#include "oxbase/XmlNamespaces.h"

#include <utility>

namespace XmlNamespaceUtil {
namespace {

thread_local const DocumentNamespaceScope* t_innermost = nullptr;

} // namespace

DocumentNamespaceScope::DocumentNamespaceScope(std::wstring documentNamespace)
    : namespace_(std::move(documentNamespace)), outer_(t_innermost)
{
    t_innermost = this;
}

DocumentNamespaceScope::~DocumentNamespaceScope()
{
    // Scopes must end in reverse order on the thread that opened them, or this would bring back a
    // scope already gone.
    t_innermost = outer_;
}

std::wstring GetDocumentNamespace(IXMLSerializeData* data)
{
    (void)data; // every element of a document shares the document's namespace
    return t_innermost ? t_innermost->namespace_ : std::wstring(c_xml_ns_kavo);
}

} // namespace XmlNamespaceUtil
