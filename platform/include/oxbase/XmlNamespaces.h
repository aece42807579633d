// The namespaces of the platform's XML forms.
#pragma once

// The current type namespace of the platform's XML forms, and the namespace
// of the 3.3 documents that some classes still name.
inline constexpr wchar_t c_xml_ns_kavo[] = L"http://www.kavo.com/schemas/Terrix/3.7";
// The same namespace where a caller names it in its BSTR form.
inline constexpr const wchar_t* c_bstr_xml_ns_kavo = c_xml_ns_kavo;
inline constexpr wchar_t c_xml_ns_kavo_330[] = L"http://www.kavo.com/schemas/Terrix/3.3";

// The namespaces of XML Schema that typed leaf elements refer to.
inline constexpr wchar_t c_xml_ns_xsi[] = L"http://www.w3.org/2001/XMLSchema-instance";
inline constexpr wchar_t c_xml_ns_xs[] = L"http://www.w3.org/2001/XMLSchema";
