/*
 * Tests a function name object through its Open call, its stream form and its XML form. Open asks
 * the attached factory for a function by the stored name, and the factory double answers with a
 * string value holding that name, so the opened object's text shows which name reached the
 * factory. Two static switches steer the double and are shared by its instances, so the fixture
 * resets them before each test. The stream tests save a version 4 form, patch its bytes into
 * older, newer or broken forms, and load these into new and used names.
 */
#include "framework/GPFunctionName.h"

#include "com/PlatformObject.h"
#include "com/com.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"
#include "platform/TestStreams.h"
#include "support/ScopedClass.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPFunctionFactory.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <string>

namespace kavo {
namespace {

using namespace kavo::testing;

// The double reports this identifier, one test registers a class under it, and the XML test looks
// for the same text as a literal. Change the literal there together with this one.
constexpr CLSID kFactoryClass = MakeGuid("{40CC69CE-7F71-5F05-9B59-D6420AEBFC76}");

// A function factory that makes a string value holding the asked name, or
// answers what the test sets.
class FunctionFactoryDouble final : public platform::PlatformObject<IGPFunctionFactory> {
public:
    // Static because a factory created from a stored identifier is made inside Open, where a test
    // has no pointer to it. The switch reaches such an instance as well as one attached by hand.
    static inline HRESULT answer = S_OK;
    // With answer left at S_OK this gives success with a null function, a case the name has to
    // turn into a failure of its own.
    static inline bool makesNothing = false;

    // The GUID is set through IGPClassInfo, while the caller receives the same object as IUID,
    // hence the query at the end.
    HRESULT get_CLSID(IUID** clsid) override
    {
        RETURN_IF_NULL_OUT(clsid);
        ComPtr<IGPClassInfo> uid;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_UID, uid));
        RETURN_IF_FAILED(uid->SetGUID(&kFactoryClass, 0));
        return QueryTo<IUID>(uid, clsid);
    }
    HRESULT GetFunction(BSTR name, IUnknown** function) override
    {
        // Clearing comes before the early return below, so a caller sees null there and not a
        // stale pointer.
        CLEAR_OUT_OR_RETURN(function);
        // A failing answer is returned whether or not makesNothing is set, so a test may leave
        // that switch on while it changes the status.
        if (FAILED(answer) || makesNothing)
            return answer;
        auto made = New<GPString, IGPString>();
        RETURN_IF_FAILED(made->put_Value(name));
        return QueryTo<IUnknown>(made, function);
    }
    HRESULT GetFunctionNames(IEnumGPName**) override { return E_NOTIMPL; }
};

class GPFunctionNameTest : public ::testing::Test {
protected:
    GPFunctionNameTest()
    {
        // OpensThroughTheFunctionFactory ends with a failing answer and makesNothing on. Without
        // this reset, a later test in the same process could not open anything.
        FunctionFactoryDouble::answer = S_OK;
        FunctionFactoryDouble::makesNothing = false;
    }

    ScopedValueClasses classes_;

    // Only the name varies; the other three texts are fixed and tests compare against them
    // literally. No factory and no help are set. The checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    static ComPtr<IGPName> NewName(const wchar_t* name = L"Buffer")
    {
        auto made = New<GPFunctionName, IGPName>();
        EXPECT_EQ(S_OK, made->put_Name(BString(name).get()));
        EXPECT_EQ(S_OK, made->put_DisplayName(BString(L"Buffer Features").get()));
        EXPECT_EQ(S_OK, made->put_Description(BString(L"Makes buffers").get()));
        EXPECT_EQ(S_OK, made->put_Category(BString(L"Proximity").get()));
        return made;
    }
    static ComPtr<IUnknown> NewFactory()
    {
        // The cast names the interface whose IUnknown is handed out, and attach takes over the new
        // object's pointer without adding a reference.
        return ComPtr<IUnknown>::attach(static_cast<IGPFunctionFactory*>(new FunctionFactoryDouble));
    }
    static void SetHelp(IGPName* name, const wchar_t* file, LONG context)
    {
        auto help = QueryAs<IGPFunctionName>(name);
        EXPECT_EQ(S_OK, help->put_HelpFile(BString(file).get()));
        EXPECT_EQ(S_OK, help->put_HelpContext(context));
    }
    static std::wstring HelpFileOf(IGPName* name) { return TextOf(QueryAs<IGPFunctionName>(name).get(), &IGPFunctionName::get_HelpFile); }
    static LONG HelpContextOf(IGPName* name)
    {
        // Starting at -1 keeps a getter that writes nothing from passing for the expected 0.
        LONG context = -1;
        EXPECT_EQ(S_OK, QueryAs<IGPFunctionName>(name)->get_HelpContext(&context));
        return context;
    }
    // The text of what Open hands out (the double's function is a string
    // holding the name), or the status when Open fails.
    static HRESULT Opened(IGPName* name, std::wstring& text)
    {
        ComPtr<IUnknown> function;
        const HRESULT hr = QueryAs<IName>(name)->Open(function.put());
        // The text is overwritten on failure too, so a result from an earlier call cannot linger
        // in the caller's variable.
        text = function ? TextOf(function.get()) : L"";
        return hr;
    }
    // The name's stream form saved as version 4, with the version word
    // replaced and what follows the base's part cut away or extended.
    static teststreams::Bytes Rewritten(IGPName* name, SHORT version, const teststreams::Bytes& tail)
    {
        teststreams::Bytes bytes = SavedBytes(name);
        // Size of the help part at the end of a version 4 stream: a four-byte prefix, two bytes
        // for each character and four bytes of context. For "x.chm" that is 4 + 10 + 4 = 18 bytes.
        // Fields added to the end of the saved form must be counted here too.
        const std::size_t help = 4 + 2 * HelpFileOf(name).size() + 4;
        bytes.resize(bytes.size() - help);
        // The low byte comes first in the stream, and the high byte is already zero for version 4,
        // so one byte is enough for these small numbers.
        bytes[0] = static_cast<unsigned char>(version);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    }
    // Saves an object by itself, giving bytes that can follow the base's part as the tail passed
    // to Rewritten.
    static teststreams::Bytes ObjectForm(IUnknown* object)
    {
        auto stream = teststreams::NewStream();
        EXPECT_EQ(S_OK, SaveObject(stream.get(), object));
        return teststreams::AllBytes(stream.get());
    }
    static ComPtr<IUID> Uid(const CLSID& clsid)
    {
        ComPtr<IGPClassInfo> info;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_UID, info));
        EXPECT_EQ(S_OK, info->SetGUID(&clsid, 0));
        return info.query<IUID>();
    }
};

TEST_F(GPFunctionNameTest, OpensThroughTheFunctionFactory)
{
    auto name = NewName(L"Buffer");
    std::wstring text;
    EXPECT_EQ(E_UNEXPECTED, Opened(name.get(), text));

    // A factory that is no function factory opens nothing either.
    ASSERT_EQ(S_OK, name->putref_Factory(New<GPString, IUnknown>().get()));
    EXPECT_EQ(E_UNEXPECTED, Opened(name.get(), text));

    ASSERT_EQ(S_OK, name->putref_Factory(NewFactory().get()));
    EXPECT_EQ(S_OK, Opened(name.get(), text));
    EXPECT_EQ(L"Buffer", text);

    // The switch acts on the factory already attached. Success without a function must come out of
    // Open as E_FAIL.
    FunctionFactoryDouble::makesNothing = true;
    EXPECT_EQ(E_FAIL, Opened(name.get(), text));
    // The factory's own failure is passed on unchanged, not replaced by E_FAIL.
    FunctionFactoryDouble::answer = E_ACCESSDENIED;
    EXPECT_EQ(E_ACCESSDENIED, Opened(name.get(), text));
    // Called directly because Opened always supplies a valid out pointer.
    EXPECT_EQ(E_POINTER, QueryAs<IName>(name.get())->Open(nullptr));
}

TEST_F(GPFunctionNameTest, AStoredNameFindsItsFactoryByItsIdentifier)
{
    // The registration lasts for this test. Loaded names hold just the identifier, so Open needs a
    // registered class to create the factory from. The lambda runs at once and turns the out
    // parameter into a value for the constructor.
    ScopedClass factoryClass(kFactoryClass, [] {
        IClassFactory* made = nullptr;
        EXPECT_EQ(S_OK, CreateFunctionClassFactory(&platform::CreatePlatformObject<FunctionFactoryDouble>, &made));
        return made;
    }());
    auto name = NewName(L"Clip");
    SetHelp(name.get(), L"tools.chm", 42);
    ASSERT_EQ(S_OK, name->putref_Factory(NewFactory().get()));

    // Version 4 keeps every field, read into a new name or a used one; the
    // factory itself is found again.
    auto used = NewName(L"Used");
    SetHelp(used.get(), L"used.chm", 5);
    std::wstring text;
    // The second pass loads over "Used", "used.chm" and 5, which shows that a load replaces old
    // fields and does not merge with them.
    for (auto read : {New<GPFunctionName, IGPName>(), used}) {
        ASSERT_EQ(S_OK, LoadFrom(read.get(), SavedBytes(name.get())));
        EXPECT_EQ(L"Clip", TextOf(read.get(), &IGPName::get_Name));
        EXPECT_EQ(L"Buffer Features", TextOf(read.get(), &IGPName::get_DisplayName));
        EXPECT_EQ(L"Makes buffers", TextOf(read.get(), &IGPName::get_Description));
        EXPECT_EQ(L"Proximity", TextOf(read.get(), &IGPName::get_Category));
        EXPECT_EQ(L"tools.chm", HelpFileOf(read.get()));
        EXPECT_EQ(42, HelpContextOf(read.get()));
        // The used name was changed through its setters, so the load itself has to clear the mark.
        EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(read.get())->IsDirty());
        // Neither target was given a factory, so success here means the identifier was read and
        // the class created from it.
        EXPECT_EQ(S_OK, Opened(read.get(), text));
        EXPECT_EQ(L"Clip", text);
    }

    // Version 1 carries the identifier after the base's part (here a base
    // part without one), and no help.
    auto bare = NewName(L"Erase");
    SetHelp(bare.get(), L"x.chm", 3);
    const teststreams::Bytes version1 = Rewritten(bare.get(), 1, ObjectForm(Uid(kFactoryClass).get()));
    auto old = New<GPFunctionName, IGPName>();
    // Help is filled in first so that the empty text and 0 expected below prove that a version 1
    // load resets it.
    SetHelp(old.get(), L"before.chm", 9);
    ASSERT_EQ(S_OK, LoadFrom(old.get(), version1));
    EXPECT_EQ(L"", HelpFileOf(old.get()));
    EXPECT_EQ(0, HelpContextOf(old.get()));
    EXPECT_EQ(S_OK, Opened(old.get(), text));
    EXPECT_EQ(L"Erase", text);

    // Only the unique-identifier class is read there.
    const teststreams::Bytes foreign = Rewritten(bare.get(), 1, ObjectForm(New<GPString, IUnknown>().get()));
    EXPECT_EQ(E_ACCESSDENIED, LoadFrom(New<GPFunctionName, IGPName>().get(), foreign));
}

TEST_F(GPFunctionNameTest, OlderAndNewerStreams)
{
    auto name = NewName(L"Union");
    SetHelp(name.get(), L"overlay.chm", 7);

    // Version 2: the base's part alone, help empty.
    auto read = New<GPFunctionName, IGPName>();
    SetHelp(read.get(), L"before.chm", 9);
    // With an empty tail the stream ends right after the base's part, so a load that still looked
    // for help would run out of bytes.
    ASSERT_EQ(S_OK, LoadFrom(read.get(), Rewritten(name.get(), 2, {})));
    EXPECT_EQ(L"Union", TextOf(read.get(), &IGPName::get_Name));
    EXPECT_EQ(L"", HelpFileOf(read.get()));
    EXPECT_EQ(0, HelpContextOf(read.get()));

    // A stream refused at any point leaves the name as it was: version 5
    // (before the base's part is read), one that breaks off in the help, and
    // a version 1 whose factory identifier is of another class.
    teststreams::Bytes newer = SavedBytes(name.get());
    // Everything but the version stays a valid version 4 form, so the refusal can only come from
    // the number.
    newer[0] = 5;
    teststreams::Bytes cut = SavedBytes(name.get());
    // The help part is 4 + 22 + 4 = 30 bytes for "overlay.chm", and 28 remain. The base's part is
    // still whole, so a load that stored fields as it read them would leave "Union" behind.
    cut.resize(cut.size() - 2);
    const teststreams::Bytes foreign = Rewritten(name.get(), 1, ObjectForm(New<GPString, IUnknown>().get()));
    const struct {
        const char* label;
        const teststreams::Bytes& bytes;
        HRESULT status;
    } cases[] = {{"newer", newer, E_FAIL}, {"cut", cut, E_FAIL}, {"foreign", foreign, E_ACCESSDENIED}};
    for (const auto& c : cases) {
        // A new name for each case keeps the effects of one refused load out of the next.
        auto untouched = NewName(L"Kept");
        SetHelp(untouched.get(), L"kept.chm", 1);
        EXPECT_EQ(c.status, LoadFrom(untouched.get(), c.bytes)) << c.label;
        EXPECT_EQ(L"Kept", TextOf(untouched.get(), &IGPName::get_Name)) << c.label;
        EXPECT_EQ(L"Proximity", TextOf(untouched.get(), &IGPName::get_Category)) << c.label;
        EXPECT_EQ(L"kept.chm", HelpFileOf(untouched.get())) << c.label;
        EXPECT_EQ(1, HelpContextOf(untouched.get())) << c.label;
    }
}

TEST_F(GPFunctionNameTest, XmlFormAndTheChangedMark)
{
    auto name = NewName(L"Dissolve");
    SetHelp(name.get(), L"gen.chm", 12);
    ASSERT_EQ(S_OK, name->putref_Factory(NewFactory().get()));
    const std::wstring xml = XmlOf(name.get(), L"N");
    EXPECT_NE(std::wstring::npos, xml.find(L"typens:GPFunctionName")) << xml;
    // The factory is written as its identifier, in the same text form as kFactoryClass.
    EXPECT_NE(std::wstring::npos, xml.find(L"{40CC69CE-7F71-5F05-9B59-D6420AEBFC76}")) << xml;
    auto read = New<GPFunctionName, IGPName>();
    auto used = NewName(L"Used");
    // This test registers no class for kFactoryClass, yet reading is expected to succeed.
    for (IGPName* target : {read.get(), used.get()}) {
        ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), target));
        EXPECT_EQ(L"Dissolve", TextOf(target, &IGPName::get_Name));
        EXPECT_EQ(L"gen.chm", HelpFileOf(target));
        EXPECT_EQ(12, HelpContextOf(target));
    }

    // Category and HelpContext are left out on purpose. The target still holds "Proximity" and 12
    // from the loop above, so the checks show that a missing element resets its field.
    const std::wstring withoutContext = std::wstring(L"<N xmlns:xsi=\"") + c_xml_ns_xsi + L"\" xmlns:typens=\"" +
                                        c_xml_ns_kavo + L"\" xsi:type=\"typens:GPFunctionName\">"
                                        L"<Name>Merge</Name><HelpFile>m.chm</HelpFile></N>";
    ASSERT_EQ(S_OK, XmlDeserializeInto(withoutContext.c_str(), read.get()));
    EXPECT_EQ(L"Merge", TextOf(read.get(), &IGPName::get_Name));
    EXPECT_EQ(L"", TextOf(read.get(), &IGPName::get_Category));
    EXPECT_EQ(0, HelpContextOf(read.get()));

    // The help setters mark the name changed, as the base's setters do.
    auto clean = New<GPFunctionName, IGPName>();
    // Loading gives a name with no pending change, so the S_OK from IsDirty further down can be
    // put down to put_HelpContext alone.
    ASSERT_EQ(S_OK, LoadFrom(clean.get(), SavedBytes(name.get())));
    auto persist = QueryAs<IPersistStream>(clean.get());
    EXPECT_EQ(S_FALSE, persist->IsDirty());
    EXPECT_EQ(S_OK, QueryAs<IGPFunctionName>(clean.get())->put_HelpContext(1));
    EXPECT_EQ(S_OK, persist->IsDirty());
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(S_OK, persist->GetClassID(&clsid));
    EXPECT_EQ(CLSID_GPFunctionName, clsid);
    // An empty pointer is the expected result: the class does not answer for IClone.
    EXPECT_FALSE(QueryAs<IClone>(clean.get()));
}

} // namespace
} // namespace kavo
