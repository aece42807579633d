// The XML element reader and writer, whole documents and the XML type
// registry.
#include "com/PlatformObject.h"
#include "com/com.h"
#include "com/registry.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "platform/TestStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr CLSID kProbeClass = MakeGuid("{5F0B6A52-44C1-4C0E-9D55-3B7E2C9A1E01}");
// Differs from the namespace a probe starts with, so a nested object's namespace can be told from
// its parent's.
constexpr wchar_t kOtherNamespace[] = L"urn:probe:other";

// The BString is a temporary: B(...).get() is valid until the end of the full expression that
// calls it, so the pointer must not be stored.
BString B(const wchar_t* text) { return BString(text); }

// A small object with a text, a number and an optional child object of its
// own kind, written in a namespace of its choice.
class XmlProbe final : public platform::PlatformObject<IXMLSerialize> {
public:
    std::wstring name;
    LONG number = 0;
    // Written by Serialize and replaced by Deserialize with the namespace the element names, so a
    // test can see which one was read.
    std::wstring typeNamespace = c_xml_ns_kavo;
    // Null means that no Child element is written. The tests put another XmlProbe here, which
    // makes Serialize and Deserialize recurse.
    ComPtr<IUnknown> child;
    // Returned by Serialize after the children have been added, so a failure set here reaches the
    // writer when the element already has content.
    HRESULT serializeResult = S_OK;

    // The results of the single calls are not looked at; serializeResult alone decides what the
    // caller sees.
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        data->SetTypeName(B(L"XmlProbe").get());
        data->SetTypeNamespace(B(typeNamespace.c_str()).get());
        data->AddText(B(L"Name").get(), B(name.c_str()).get());
        data->AddInteger(B(L"Number").get(), number);
        if (child)
            data->AddObject(B(L"Child").get(), child.get());
        return serializeResult;
    }
    // Children are looked up by name, so their order does not matter and a missing one is no
    // error: without Number the field keeps its value, 0 in a new probe. A child that is present
    // but does not read as its type fails the whole object.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        LONG index = -1;
        BString text;
        if (data->FindElement(B(L"Name").get(), &index) == S_OK && FAILED(data->ReadText(index, text.put())))
            return E_FAIL;
        name = text.str();
        if (data->FindElement(B(L"Number").get(), &index) == S_OK && FAILED(data->ReadInteger(index, &number)))
            return E_FAIL;
        BString ns;
        data->GetTypeNamespace(ns.put());
        typeNamespace = ns.str();
        // The namespace and type name passed here serve an element that names no type itself. The
        // child's own Deserialize runs inside this call, and the recursion ends at an element
        // without a Child.
        if (data->FindElement(B(L"Child").get(), &index) == S_OK)
            return data->ReadObject(index, B(c_xml_ns_kavo).get(), B(L"XmlProbe").get(), child.put());
        return S_OK;
    }

private:
    // Private, so a probe cannot be put on the stack or deleted directly; its life ends through
    // its reference count.
    ~XmlProbe() override = default;
};

ComPtr<XmlProbe> NewProbe(const wchar_t* name, LONG number)
{
    auto probe = ComPtr<XmlProbe>::attach(new XmlProbe);
    probe->name = name;
    probe->number = number;
    return probe;
}

// The cast is unchecked, so the object must really be an XmlProbe. The queried reference is
// released on return, which leaves a borrowed pointer: the caller has to hold the object for as
// long as it uses the result.
XmlProbe* AsProbe(IUnknown* object) { return static_cast<XmlProbe*>(QueryAs<IXMLSerialize>(object).get()); }

class XmlSerializeDataTest : public ::testing::Test {
protected:
    // Reading an object takes both steps: the type name leads to the class identifier, and the
    // identifier leads to the function that creates a probe.
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoRegisterPlatformFunction(kProbeClass, &platform::CreatePlatformObject<XmlProbe>));
        ASSERT_EQ(S_OK, RegisterXmlType(L"XmlProbe", kProbeClass));
    }
    // Undoes SetUp in reverse order, so the type name does not outlast the class it leads to.
    void TearDown() override
    {
        RevokeXmlType(L"XmlProbe");
        CoRevokePlatformClass(kProbeClass);
    }

    // The helpers that return a value use EXPECT, since an ASSERT returns without one and compiles
    // only in functions returning void.
    static ComPtr<IXMLSerializeData> Writer()
    {
        ComPtr<IXMLSerializeData> data;
        EXPECT_EQ(S_OK, CreateXmlWriter(L"Root", data.put()));
        return data;
    }
    static std::wstring Text(IXMLSerializeData* data)
    {
        BString text;
        EXPECT_EQ(S_OK, XmlDataToText(data, text.put()));
        return text.str();
    }
    // The written document read back.
    static ComPtr<IXMLSerializeData> Reread(IXMLSerializeData* data)
    {
        ComPtr<IXMLSerializeData> reader;
        // The text is a temporary that ends with this statement, while the reader is used long
        // afterwards, so nothing in the reader may still point into it.
        EXPECT_EQ(S_OK, CreateXmlReader(Text(data).c_str(), reader.put()));
        return reader;
    }
    // When the name is missing, the result stays outside the valid indexes, so the read that
    // follows fails too instead of taking another child.
    static LONG Find(IXMLSerializeData* data, const wchar_t* name)
    {
        LONG index = -1;
        EXPECT_EQ(S_OK, data->FindElement(B(name).get(), &index)) << name;
        return index;
    }
};

TEST_F(XmlSerializeDataTest, TextsSurviveTheRoundTripExactly)
{
    // Many of these texts are ones XML tends to change or refuse. A parser turns a bare carriage
    // return into a line feed unless it was written as a reference, and U+0001 and U+001F are not
    // XML 1.0 characters at all, yet they must come back.
    const std::wstring texts[] = {
        L"plain",          L" leading and trailing ", L"a&b<c>d\"e'f",   L"line\nfeed\r\nand\rreturn",
        L"tab\there",      std::wstring(L"ctl\x01\x1F"), L"caf\u00E9 \u20AC \U0001F600", L"",
        L"]]> and <!-- -->",
    };
    auto data = Writer();
    for (const auto& text : texts)
        ASSERT_EQ(S_OK, data->AddText(B(L"T").get(), B(text.c_str()).get()));
    auto reader = Reread(data.get());
    LONG count = 0;
    ASSERT_EQ(S_OK, reader->GetElementCount(&count));
    // Must stop the test on a mismatch, because the loop indexes texts by the reader's count. The
    // children all share the name T, so they can be told apart by index alone.
    ASSERT_EQ(static_cast<LONG>(std::size(texts)), count);
    for (LONG i = 0; i < count; ++i) {
        BString read;
        ASSERT_EQ(S_OK, reader->ReadText(i, read.put()));
        EXPECT_EQ(texts[i], read.str()) << i;
    }
}

TEST_F(XmlSerializeDataTest, TypedChildrenReadBackAsWritten)
{
    auto data = Writer();
    data->AddBoolean(B(L"Yes").get(), VARIANT_TRUE);
    data->AddBoolean(B(L"No").get(), VARIANT_FALSE);
    // The smallest 32-bit value is spelled as a difference because 2147483648 itself does not fit
    // an int, and the minus sign would be applied only afterwards.
    data->AddInteger(B(L"Int").get(), -2147483647 - 1);
    data->AddInt64(B(L"Big").get(), 9223372036854775807LL);
    // 0.1 has no exact binary form, and the test later compares with plain equality, so the writer
    // must give enough digits to find the same double again; 17 significant ones are enough for
    // any double.
    data->AddDouble(B(L"Tenth").get(), 0.1);
    data->AddDouble(B(L"Nan").get(), std::numeric_limits<double>::quiet_NaN());
    data->AddDouble(B(L"Inf").get(), -std::numeric_limits<double>::infinity());
    data->AddDouble(B(L"Whole").get(), 5.0);
    // Subnormal numbers, which read past the smallest normal one.
    const double tiny = 12345 * std::numeric_limits<double>::denorm_min();
    // A multiple of the smallest step, about 6.1e-320, and exact, so it can be compared for
    // equality as well.
    data->AddDouble(B(L"Tiny").get(), tiny);
    data->AddDouble(B(L"Least").get(), -std::numeric_limits<double>::denorm_min());
    // A DATE counts days from 1899-12-30, with the time of day as the fraction, so .5 is noon.
    data->AddDate(B(L"Date").get(), 45293.5); // 2024-01-02 12:00
    auto reader = Reread(data.get());

    VARIANT_BOOL b = 0;
    EXPECT_EQ(S_OK, reader->ReadBoolean(Find(reader.get(), L"Yes"), &b));
    EXPECT_EQ(VARIANT_TRUE, b);
    // b still holds VARIANT_TRUE from the read before, so a call that succeeded without storing
    // anything would show up here.
    EXPECT_EQ(S_OK, reader->ReadBoolean(Find(reader.get(), L"No"), &b));
    EXPECT_EQ(VARIANT_FALSE, b);
    LONG l = 0;
    EXPECT_EQ(S_OK, reader->ReadInteger(Find(reader.get(), L"Int"), &l));
    EXPECT_EQ(-2147483647 - 1, l);
    LONGLONG ll = 0;
    EXPECT_EQ(S_OK, reader->ReadInt64(Find(reader.get(), L"Big"), &ll));
    EXPECT_EQ(9223372036854775807LL, ll);
    double d = 0;
    EXPECT_EQ(S_OK, reader->ReadDouble(Find(reader.get(), L"Tenth"), &d));
    EXPECT_EQ(0.1, d);
    EXPECT_EQ(S_OK, reader->ReadDouble(Find(reader.get(), L"Nan"), &d));
    // A NaN is unequal to itself, so EXPECT_EQ could not be used.
    EXPECT_TRUE(std::isnan(d));
    EXPECT_EQ(S_OK, reader->ReadDouble(Find(reader.get(), L"Inf"), &d));
    EXPECT_EQ(-std::numeric_limits<double>::infinity(), d);
    EXPECT_EQ(S_OK, reader->ReadDouble(Find(reader.get(), L"Tiny"), &d));
    EXPECT_EQ(tiny, d);
    EXPECT_EQ(S_OK, reader->ReadDouble(Find(reader.get(), L"Least"), &d));
    EXPECT_EQ(-std::numeric_limits<double>::denorm_min(), d);
    // A whole number written as a double reads as an integer.
    EXPECT_EQ(S_OK, reader->ReadInteger(Find(reader.get(), L"Whole"), &l));
    EXPECT_EQ(5, l);
    DATE date = 0;
    EXPECT_EQ(S_OK, reader->ReadDate(Find(reader.get(), L"Date"), &date));
    EXPECT_EQ(45293.5, date);
    BString text;
    // ReadText also works on a typed child and gives the text as stored, which shows the form
    // dates are written in.
    EXPECT_EQ(S_OK, reader->ReadText(Find(reader.get(), L"Date"), text.put()));
    EXPECT_EQ(L"2024-01-02T12:00:00", text.str());

    // A child that holds no value of the asked type, and an index outside.
    EXPECT_EQ(E_FAIL, reader->ReadInteger(Find(reader.get(), L"Tenth"), &l));
    // The two errors are distinct: E_FAIL for an existing child whose text, here 0.1, is no
    // integer or boolean, and E_INVALIDARG for an index outside the eleven children.
    EXPECT_EQ(E_FAIL, reader->ReadBoolean(Find(reader.get(), L"Tenth"), &b));
    EXPECT_EQ(E_INVALIDARG, reader->ReadText(99, text.put()));
    EXPECT_EQ(E_INVALIDARG, reader->ReadText(-1, text.put()));
}

TEST_F(XmlSerializeDataTest, VariantsKeepTheirTypes)
{
    // The values are picked to need their types: 4000000000 is too large for a signed 32-bit
    // integer and -5000000000 for any 32-bit one. 1.5, -2.25 and the quarter day are exact in
    // binary, so rounding plays no part in the comparison.
    const Variant values[] = {
        Variant::FromBool(true), Variant::FromI2(-7),           Variant::FromI4(123456), Variant::FromI8(-5000000000LL),
        Variant::FromUI1(200),   Variant::FromUI4(4000000000u), Variant::FromR4(1.5f),   Variant::FromR8(-2.25),
        Variant::FromString(L"text & more"), Variant::FromDate(36526.25),
    };
    auto data = Writer();
    for (const auto& value : values)
        ASSERT_EQ(S_OK, data->AddVariant(B(L"V").get(), value.get()));
    // An empty variant still takes up a child, at index 10 after the ten values, and is read back
    // from there below.
    ASSERT_EQ(S_OK, data->AddVariant(B(L"V").get(), Variant().get()));
    EXPECT_NE(std::wstring::npos, Text(data.get()).find(L"xsi:type=\"xs:long\""));
    auto reader = Reread(data.get());
    for (LONG i = 0; i < static_cast<LONG>(std::size(values)); ++i) {
        Variant read;
        ASSERT_EQ(S_OK, reader->ReadVariant(i, read.put())) << i;
        EXPECT_TRUE(read == values[i]) << i << " type " << read.vt();
    }
    // Starts out as a number, so the VT_EMPTY seen afterwards must come from the read.
    Variant empty = Variant::FromI4(1);
    EXPECT_EQ(S_OK, reader->ReadVariant(static_cast<LONG>(std::size(values)), empty.put()));
    EXPECT_EQ(VT_EMPTY, empty.vt());

    // Types without an XML form add nothing.
    VARIANT error{};
    error.vt = VT_ERROR;
    EXPECT_EQ(DISP_E_BADVARTYPE, data->AddVariant(B(L"E").get(), error));
}

TEST_F(XmlSerializeDataTest, FindElementFindsTheFirstChildOfTheName)
{
    auto data = Writer();
    data->AddText(B(L"A").get(), B(L"1").get());
    data->AddText(B(L"B").get(), B(L"2").get());
    data->AddText(B(L"A").get(), B(L"3").get());
    // Neither an expected index nor the -1 of a failed search, so every result below has to be
    // stored by the call.
    LONG index = 7;
    EXPECT_EQ(S_OK, data->FindElement(B(L"A").get(), &index));
    EXPECT_EQ(0, index);
    EXPECT_EQ(S_OK, data->FindElement(B(L"B").get(), &index));
    EXPECT_EQ(1, index);
    // Names are compared with regard to case. S_FALSE is a success code, so callers have to
    // compare with S_OK, as XmlProbe::Deserialize does; SUCCEEDED would let a missing child
    // through with index -1.
    EXPECT_EQ(S_FALSE, data->FindElement(B(L"a").get(), &index));
    EXPECT_EQ(-1, index);
    // Constant wide strings may stand for the name.
    EXPECT_EQ(S_OK, data->FindElement(const_cast<BSTR>(L"B"), &index));
    // The literal just passed has no length prefix in front of it as a real BSTR has, so the name
    // has to be measured up to its terminating zero.
    EXPECT_EQ(1, index);
    EXPECT_EQ(E_INVALIDARG, data->AddText(B(L"not a name").get(), B(L"x").get()));
}

TEST_F(XmlSerializeDataTest, ObjectsRecordTheirTypeAndNamespace)
{
    auto root = NewProbe(L"outer", 1);
    auto inner = NewProbe(L"inner", 2);
    inner->typeNamespace = kOtherNamespace;
    root->child = ComPtr<IUnknown>(static_cast<IXMLSerialize*>(inner.get()));

    BString xml;
    // The element is called Probe while the registered type is XmlProbe, so reading it back
    // depends on the xsi:type attribute and not on the element's name.
    ASSERT_EQ(S_OK, XmlSerializeObject(static_cast<IXMLSerialize*>(root.get()), L"Probe", xml.put()));
    const std::wstring text = xml.str();
    EXPECT_NE(std::wstring::npos, text.find(L"<Probe "));
    EXPECT_NE(std::wstring::npos, text.find(L"xsi:type=\"typens:XmlProbe\""));
    EXPECT_NE(std::wstring::npos, text.find(std::wstring(L"xmlns:typens=\"") + c_xml_ns_kavo + L"\""));
    // Both namespaces use the prefix typens. A declaration holds for its own element and what is
    // inside it, so a second one can give the prefix another meaning for the nested object.
    EXPECT_NE(std::wstring::npos, text.find(std::wstring(L"xmlns:typens=\"") + kOtherNamespace + L"\""));

    ComPtr<IUnknown> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(text.c_str(), nullptr, IUnknown::iid, read.put_void()));
    // Borrowed from read, which has to stay alive through the checks below.
    XmlProbe* outer = AsProbe(read.get());
    EXPECT_EQ(L"outer", outer->name);
    EXPECT_EQ(1, outer->number);
    EXPECT_EQ(c_xml_ns_kavo, outer->typeNamespace);
    ASSERT_TRUE(outer->child);
    XmlProbe* child = AsProbe(outer->child.get());
    EXPECT_EQ(L"inner", child->name);
    // Deserialize asked for the child with c_xml_ns_kavo, yet the namespace recorded in the
    // child's element is the one it ends up with.
    EXPECT_EQ(kOtherNamespace, child->typeNamespace);
    EXPECT_FALSE(child->child);
}

TEST_F(XmlSerializeDataTest, NilAndFailedObjects)
{
    auto data = Writer();
    // A null object is written as a child of its own, not skipped, so it counts below and can be
    // read back as null.
    EXPECT_EQ(S_OK, data->AddObject(B(L"None").get(), nullptr));
    auto failing = NewProbe(L"x", 0);
    failing->serializeResult = E_ABORT;
    // By the time the probe returns E_ABORT it has already added its name and number, so the
    // writer must take the begun element out again and hand the code on unchanged.
    EXPECT_EQ(E_ABORT, data->AddObject(B(L"Bad").get(), static_cast<IXMLSerialize*>(failing.get())));
    LONG count = 0;
    data->GetElementCount(&count);
    EXPECT_EQ(1, count); // the failed child is not left half-written
    EXPECT_EQ(E_NOINTERFACE, data->AddObject(B(L"Stream").get(), teststreams::NewStream().get()));

    auto reader = Reread(data.get());
    ComPtr<IUnknown> object;
    // Reading a null object succeeds, so the result code alone does not tell a caller that there
    // is an object; the pointer has to be tested as well.
    EXPECT_EQ(S_OK, reader->ReadObject(0, B(c_xml_ns_kavo).get(), B(L"XmlProbe").get(), object.put()));
    EXPECT_FALSE(object);
}

TEST_F(XmlSerializeDataTest, ReaderTakesTheTypeItIsToldWhenTheElementNamesNone)
{
    // Item carries neither a type nor a namespace, so the names passed to ReadObject decide what
    // is created.
    const wchar_t* xml = L"<Root><Item><Name>given</Name><Number>4</Number></Item></Root>";
    ComPtr<IXMLSerializeData> reader;
    ASSERT_EQ(S_OK, CreateXmlReader(xml, reader.put()));
    ComPtr<IUnknown> object;
    ASSERT_EQ(S_OK, reader->ReadObject(0, B(c_xml_ns_kavo).get(), B(L"XmlProbe").get(), object.put()));
    EXPECT_EQ(L"given", AsProbe(object.get())->name);
    // A type nobody registered creates nothing.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, reader->ReadObject(0, B(c_xml_ns_kavo).get(), B(L"Nothing").get(), object.put()));
    // The pointer must not be left holding the probe from the first read.
    EXPECT_FALSE(object);
}

TEST_F(XmlSerializeDataTest, CharacterReferencesNameTheirCharacters)
{
    ComPtr<IXMLSerializeData> reader;
    ASSERT_EQ(S_OK, CreateXmlReader(L"<R><T>&#233;&#x20AC;&#x1F600;&lt;&amp;<![CDATA[&lt;]]></T></R>", reader.put()));
    BString text;
    ASSERT_EQ(S_OK, reader->ReadText(0, text.put()));
    // The first "<" and "&" come from references. The final "&lt;" stands in a CDATA section,
    // where references are not expanded, so it stays four characters.
    EXPECT_EQ(std::wstring(L"\u00E9\u20AC\U0001F600<&&lt;"), text.str());
}

TEST_F(XmlSerializeDataTest, ReadersRefuseDocumentsTheyMustNotRead)
{
    // Well formed, with 300 elements inside one another, so its depth is the one reason to refuse
    // it.
    std::wstring deep;
    for (int i = 0; i < 300; ++i)
        deep += L"<a>";
    for (int i = 0; i < 300; ++i)
        deep += L"</a>";
    // A document type is refused even when it declares nothing, so no document can bring entities
    // of its own. The other rows break one rule each, such as an undeclared entity, a reference to
    // no character, a repeated attribute, a wrong end tag, a second root or text outside the root.
    const std::wstring refused[] = {
        L"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>",
        L"<!DOCTYPE r><r/>",
        L"<r>&e;</r>",
        L"<r>&#0;</r>",
        L"<r>&#x110000;</r>",
        L"<r a='1' a='2'/>",
        L"<r></s>",
        L"<r/><s/>",
        L"text<r/>",
        L"<r>",
        L"",
        deep,
    };
    for (const auto& xml : refused) {
        ComPtr<IXMLSerializeData> reader;
        // The message is cut to 60 characters because the deep document has 2100.
        EXPECT_EQ(E_INVALIDARG, CreateXmlReader(xml.c_str(), reader.put())) << xml.substr(0, 60);
        EXPECT_FALSE(reader);
    }
    ComPtr<IXMLSerializeData> reader;
    // A declaration and a comment before the root are allowed, so the refusals above are not a ban
    // on everything outside the root element.
    EXPECT_EQ(S_OK, CreateXmlReader(L"<?xml version=\"1.0\"?><!-- note --><r a=\"&lt;\"/>", reader.put()));
}

TEST_F(XmlSerializeDataTest, TypeNamesBecomeClassIdentifiers)
{
    CLSID clsid{};
    EXPECT_EQ(S_OK, XmlTypeToClassID(L"XmlProbe", &clsid));
    EXPECT_EQ(kProbeClass, clsid);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, XmlTypeToClassID(L"NotRegistered", &clsid));
    // clsid still held kProbeClass from the first lookup, so this shows that a failed one clears
    // it.
    EXPECT_EQ(GUID_NULL, clsid);

    // A library class registered under its name.
    const CLSID registered = MakeGuid("{0AB1C2D3-1111-4222-8333-944455556666}");
    HKEY key = nullptr;
    // The usual layout for a class name in the registry: the default value of its CLSID subkey
    // holds the identifier as text. The lookup below passes just ProbeByName, so the library part
    // in front of the dot is supplied by XmlTypeToClassID.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, L"kavoGeoprocessing.ProbeByName\\CLSID", 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const wchar_t text[] = L"{0AB1C2D3-1111-4222-8333-944455556666}";
    // The size is in bytes and includes the terminating zero, as REG_SZ data should. That is why
    // text is an array: sizeof a pointer would give the size of the pointer.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                            static_cast<DWORD>(sizeof(text))));
    RegCloseKey(key);
    EXPECT_EQ(S_OK, XmlTypeToClassID(L"ProbeByName", &clsid));
    EXPECT_EQ(registered, clsid);

    // Only plain names reach the registry.
    for (const wchar_t* name : {L"ProbeByName\\CLSID", L"Probe.ByName", L"a b", L"", L"x:y"})
        EXPECT_EQ(REGDB_E_CLASSNOTREG, XmlTypeToClassID(name, &clsid)) << name;
    // Registering is as strict about names as looking them up.
    EXPECT_EQ(E_INVALIDARG, RegisterXmlType(L"bad name", kProbeClass));
}

TEST(XmlEscapeTest, FlagsNameTheCharactersWrittenAsReferences)
{
    // The set an attribute value needs: inside quotes a bare quote would end the value, and a
    // parser turns bare tabs and line feeds into spaces.
    constexpr unsigned kAttribute = kXmlEscapeQuotes | kXmlEscapeControls | kXmlEscapeTabsAndLineFeeds;
    struct Case {
        const wchar_t* text;
        unsigned flags;
        const wchar_t* escaped;
    };
    // The characters &, < and > are escaped even with no flags. A carriage return goes with the
    // controls, not with tabs and line feeds, and an apostrophe has a flag apart from the double
    // quote.
    const Case cases[] = {
        {L"a&b<c>d", 0, L"a&amp;b&lt;c&gt;d"},
        {L"\"'", 0, L"\"'"},
        {L"\"'", kXmlEscapeQuotes, L"&quot;'"},
        {L"\"'", kXmlEscapeQuotes | kXmlEscapeApostrophes, L"&quot;&apos;"},
        {L"a\r\n\tb\x01", 0, L"a\r\n\tb\x01"},
        {L"a\r\n\tb\x01", kXmlEscapeControls, L"a&#13;\n\tb&#1;"},
        {L"a\r\n\tb\x01\"", kAttribute, L"a&#13;&#10;&#9;b&#1;&quot;"},
        {L"", kAttribute, L""},
    };
    for (const Case& c : cases) {
        // Starts with a character that would itself be escaped, to show that the function appends
        // and leaves what is already there untouched.
        std::wstring out = L">";
        AppendXmlEscaped(out, c.text, c.flags);
        EXPECT_EQ(std::wstring(L">") + c.escaped, out) << c.text << " " << c.flags;
    }
}

} // namespace
