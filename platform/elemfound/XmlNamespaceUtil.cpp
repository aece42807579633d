/*
 * Holds a per-thread namespace that GetDocumentNamespace copies out, with c_xml_ns_kavo as the
 * default; each DocumentNamespaceScope sets it and restores the previous one when it ends, so
 * scopes nest.
 */
#include "elemfound/XmlNamespaceUtil.h"

#include "com/bstr.h"
#include "com/errors.h"
#include "elemfound/XmlConstants.h"

namespace XmlNamespaceUtil {
namespace {

// Only the pointer is kept, so the scope's string must outlive the scope.
thread_local const wchar_t* t_documentNamespace = nullptr;

} // namespace

HRESULT GetDocumentNamespace(IXMLSerializeData* data, BSTR* typeNamespace)
{
    RETURN_IF_NULL_OUT(typeNamespace);
    *typeNamespace = nullptr;
    RETURN_HR_IF_NULL(E_POINTER, data);
    *typeNamespace = SysAllocString(t_documentNamespace ? t_documentNamespace : c_xml_ns_kavo);
    return *typeNamespace ? S_OK : E_OUTOFMEMORY;
}

DocumentNamespaceScope::DocumentNamespaceScope(const wchar_t* typeNamespace) noexcept
    : previous_(t_documentNamespace)
{
    t_documentNamespace = typeNamespace;
}

DocumentNamespaceScope::~DocumentNamespaceScope() { t_documentNamespace = previous_; }

} // namespace XmlNamespaceUtil
