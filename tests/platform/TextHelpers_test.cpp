// Small helpers of the foundation and geoprocessing core libraries: base
// names of paths, enclosing characters, the document namespace.
#include "elemfound/XmlConstants.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/XmlNamespaceUtil.h"
#include "toolrunner/GeoprocessingStrings.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Both slashes separate, whatever the platform. Only the last dot starts an extension, so
// "utm.33n.prj" keeps "utm.33n", and a dot in first place starts none, so ".hidden" stays whole. A
// trailing separator leaves an empty last part.
TEST(FileSystemPathTest, BaseNameIsTheLastPartWithoutItsExtension)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* base;
    };
    // The projection name with a slash in it is split like a path, and the blank after the slash
    // stays in the result.
    const Case cases[] = {
        {L"C:\\data\\WGS 1984.prj", L"WGS 1984"},
        {L"/home/u/utm.33n.prj", L"utm.33n"},
        {L"WGS 84", L"WGS 84"},
        {L"WGS 84 / UTM zone 33N", L" UTM zone 33N"},
        {L".hidden", L".hidden"},
        {L"folder\\", L""},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.base, FileSystemPath(c.path).GetBaseName()) << c.path;
}

TEST(StripOuterCharsTest, RemovesOneEnclosingPairOnly)
{
    struct Case {
        const wchar_t* text;
        wchar_t open, close;
        const wchar_t* stripped;
    };
    // Both ends must match before anything is cut. A single quote character would match as opener
    // and as closer at once, so it has to be kept: a pair needs two characters.
    const Case cases[] = {
        {L"\"abc\"", L'"', L'"', L"abc"},
        {L"((abc))", L'(', L')', L"(abc)"},
        {L"(abc", L'(', L')', L"(abc"},
        {L"abc)", L'(', L')', L"abc)"},
        {L"\"", L'"', L'"', L"\""},
        {L"()", L'(', L')', L""},
        {L"", L'(', L')', L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.stripped, GeoprocessingUtil::StripOuterChars(c.text, c.open, c.close)) << c.text;
}

TEST(XmlNamespaceUtilTest, ScopesNameTheDocumentNamespaceOnTheirThreadAndNest)
{
    EXPECT_EQ(c_xml_ns_kavo, XmlNamespaceUtil::GetDocumentNamespace(nullptr));
    {
        XmlNamespaceUtil::DocumentNamespaceScope older(c_xml_ns_kavo_90);
        EXPECT_EQ(c_xml_ns_kavo_90, XmlNamespaceUtil::GetDocumentNamespace(nullptr));
        // The join comes before the block goes on, so the outer scope is still alive while the
        // other thread looks and sees the default.
        std::thread([] { EXPECT_EQ(c_xml_ns_kavo, XmlNamespaceUtil::GetDocumentNamespace(nullptr)); }).join();
        {
            XmlNamespaceUtil::DocumentNamespaceScope inner(c_xml_ns_kavo_330);
            EXPECT_EQ(c_xml_ns_kavo_330, XmlNamespaceUtil::GetDocumentNamespace(nullptr));
        }
        // The end of the inner scope brings back the one around it, not the default.
        EXPECT_EQ(c_xml_ns_kavo_90, XmlNamespaceUtil::GetDocumentNamespace(nullptr));
    }
    EXPECT_EQ(c_xml_ns_kavo, XmlNamespaceUtil::GetDocumentNamespace(nullptr));
}

} // namespace
