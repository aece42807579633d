// The element base through a small element on it: the fixed and the state
// faces, the reference count, the name rules, and the path helpers; the
// stored texts of the platform's elements.
#include "TestStreams.h"

#include "elemfound/DataElementInterfaces.h"
#include "elemfound/DatasetKindElements.h"
#include "elemfound/ElementBase.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr CLSID kProbeElementClass = MakeGuid("{5A0F3C21-7B44-4E18-9D2A-6C1B0E3F4A71}");
constexpr CLSID kProbeTypeClass = MakeGuid("{5A0F3C21-7B44-4E18-9D2A-6C1B0E3F4A72}");

// Probes constructed and not yet destroyed. Tests expect 0 once their references are gone, so a
// probe leaked by one test would also upset the counts in another.
int g_live = 0;

// The smallest element the base can carry: it stores the name and path and leaves references,
// queries and name rules to the base. IDEFile is inherited but left out of the Answers list, so
// only FaceByState can grant it. Each set of rules makes a class of its own.
template <platform::ElementNameRules Rules>
class ProbeElement final
    : public platform::ElementBase<Rules, GPValue, platform::Answers<IGPValue, IClone, IDataElement>, IDEFile> {
public:
    explicit ProbeElement(bool file) noexcept
        : platform::ElementBase<Rules, GPValue, platform::Answers<IGPValue, IClone, IDataElement>, IDEFile>(
              kProbeElementClass, kProbeTypeClass),
          file_(file)
    {
        ++g_live;
    }

    HRESULT get_Type(BSTR* type) override { return CopyToBstr(L"DEProbe", type); }
    HRESULT get_Children(IArray** children) override
    {
        CLEAR_OUT_OR_RETURN(children);
        return S_OK;
    }
    // Accepts a list without keeping it.
    HRESULT putref_Children(IArray*) override { return S_OK; }

private:
    // Private, so a probe cannot live on the stack or be deleted from outside; it goes when its
    // last reference is released.
    ~ProbeElement() override { --g_live; }

    // Gives the extra face for a probe made with file set, and null for anything else. The cast
    // picks the IDEFile base, since a caller will use the pointer as that interface. No reference
    // is added here.
    IUnknown* FaceByState(REFIID riid) noexcept override
    {
        return file_ && riid == IDEFile::iid ? static_cast<IDEFile*>(this) : nullptr;
    }
    // The base gets references to the members, so the strings must live as long as the probe.
    const std::wstring& ElementName() const noexcept override { return name_; }
    const std::wstring& ElementPath() const noexcept override { return path_; }
    void SetElementName(std::wstring_view name) override { name_.assign(name); }
    void SetElementPath(std::wstring_view path) override { path_.assign(path); }

    // Constant for the object's life, because COM expects an object to answer the same query alike
    // each time.
    const bool file_;
    std::wstring name_;
    std::wstring path_;
};

constexpr platform::ElementNameRules kKeptNames{};
// Takes an unset name from the path without its trailing separator, leaves the value's empty state
// alone when a name is put, and reports no extension.
constexpr platform::ElementNameRules kPathNames{.nameFromPath = true, .nameDropsTrailing = true,
                                                .nameMarksChange = false, .pathExtension = false};

template <platform::ElementNameRules Rules>
ComPtr<IDataElement> NewProbe(bool file = false)
{
    // A new probe already counts one reference, which attach takes over without adding another.
    // The cast chooses one of the several interface bases.
    return ComPtr<IDataElement>::attach(static_cast<IDataElement*>(new ProbeElement<Rules>(file)));
}

// Takes the getter as a member pointer, so one helper reads the name, the path or the extension. A
// failed getter is reported and the test goes on.
std::wstring Text(HRESULT (IDataElement::*get)(BSTR*), IDataElement* element)
{
    BString text;
    EXPECT_EQ(S_OK, (element->*get)(text.put()));
    return text.str();
}

TEST(ElementBaseTest, AnswersItsListAndItsStateFacesWithOneIdentity)
{
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file);
        const auto element = NewProbe<kKeptNames>(file);
        ComPtr<IUnknown> identity;
        ASSERT_EQ(S_OK, element->QueryInterface(IUnknown::iid, identity.put_void()));
        // Asking for IUnknown must give the same pointer whichever face is asked, as COM compares
        // objects by it. Only addresses are compared, so the temporary reference may end with the
        // statement.
        EXPECT_EQ(static_cast<IUnknown*>(QueryAs<IGPValue>(element.get()).get()), identity.get());
        EXPECT_TRUE(QueryAs<IClone>(element.get()));
        EXPECT_EQ(file, QueryAs<IDEFile>(element.get()) != nullptr);
        // Bases the list does not name are not answered.
        EXPECT_FALSE(QueryAs<IPersistStream>(element.get()));
        EXPECT_FALSE(QueryAs<IXMLSerialize>(element.get()));
        // Points at itself merely to be non-null, so the check below shows that a refused query
        // clears its out pointer.
        void* none = &none;
        EXPECT_EQ(E_NOINTERFACE, element->QueryInterface(IDEMapDocument::iid, &none));
        EXPECT_EQ(nullptr, none);
        EXPECT_EQ(E_POINTER, element->QueryInterface(IGPValue::iid, nullptr));
    }
    // The probes of both rounds are gone, so no query, granted or refused, kept a reference.
    EXPECT_EQ(0, g_live);
}

TEST(ElementBaseTest, CountsReferencesAndDeletesAtTheLastRelease)
{
    IDataElement* element = NewProbe<kKeptNames>().detach();
    EXPECT_EQ(2u, element->AddRef());
    ComPtr<IDEFile> none;
    // A refused query must not count: the Release below returns 1 only if the count stayed at 2.
    EXPECT_EQ(E_NOINTERFACE, element->QueryInterface(IDEFile::iid, none.put_void()));
    EXPECT_EQ(1u, element->Release());
    EXPECT_EQ(1, g_live);
    EXPECT_EQ(0u, element->Release());
    EXPECT_EQ(0, g_live);
}

TEST(ElementBaseTest, NameAndPathFollowTheClassRules)
{
    const auto kept = NewProbe<kKeptNames>();
    const auto fromPath = NewProbe<kPathNames>();
    for (IDataElement* element : {kept.get(), fromPath.get()}) {
        // Starts as a non-null junk pointer, so the null check proves that SetAsText cleared it.
        IGPMessage* message = reinterpret_cast<IGPMessage*>(&message);
        ASSERT_EQ(S_OK, QueryAs<IGPValue>(element)->SetAsText(BString(L"C:\\data\\roads.gdb\\").get(), &message));
        EXPECT_EQ(nullptr, message);
        EXPECT_EQ(L"C:\\data\\roads.gdb\\", Text(&IDataElement::get_CatalogPath, element));
        BString text;
        ASSERT_EQ(S_OK, QueryAs<IGPValue>(element)->GetAsText(text.put()));
        EXPECT_EQ(L"C:\\data\\roads.gdb\\", text.str());
    }
    // No name given: kept empty, or the path's last name with its trailing
    // separator dropped.
    EXPECT_EQ(L"", Text(&IDataElement::get_Name, kept.get()));
    EXPECT_EQ(L"roads.gdb", Text(&IDataElement::get_Name, fromPath.get()));
    // A given name stands; only the first rule marks the value changed.
    for (IDataElement* element : {kept.get(), fromPath.get()}) {
        const auto value = QueryAs<IGPValue>(element);
        // Empties the value first, so that putting the name is all that could mark it as filled.
        ASSERT_EQ(S_OK, value->Empty());
        ASSERT_EQ(S_OK, element->put_Name(BString(L"Streets").get()));
        EXPECT_EQ(L"Streets", Text(&IDataElement::get_Name, element));
        VARIANT_BOOL empty = VARIANT_TRUE;
        ASSERT_EQ(S_OK, value->IsEmpty(&empty));
        // The kept-name probe is no longer empty after put_Name, while the other still reports
        // empty although it holds "Streets".
        EXPECT_EQ(element == kept.get() ? VARIANT_FALSE : VARIANT_TRUE, empty);
    }
    ASSERT_EQ(S_OK, fromPath->put_CatalogPath(BString(L"C:\\data\\roads.shp").get()));
    // The path ends in ".shp", yet this probe's rules switch the path's extension off.
    EXPECT_EQ(L"", Text(&IDataElement::GetExtension, fromPath.get()));
    // A null BSTR counts as the empty text, so it clears the path instead of failing.
    ASSERT_EQ(S_OK, kept->put_CatalogPath(nullptr));
    EXPECT_EQ(L"", Text(&IDataElement::get_CatalogPath, kept.get()));
    EXPECT_EQ(E_POINTER, kept->get_Name(nullptr));
}

TEST(ElementBaseTest, PathHelpersTakeTheLastNameAndItsExtension)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* lastName;
        const wchar_t* lastNameDropped;
        const wchar_t* extension;
    };
    // Both kinds of slash separate names, and a dot counts only within the last name, so "v1.2"
    // gives no extension. For "C:\data/city.gdb\" the last name is empty unless trailing
    // separators are dropped, and the extension is empty too. A leading dot still starts an
    // extension, and a final dot gives an empty one.
    const Case cases[] = {
        {L"", L"", L"", L""},
        {L"roads.shp", L"roads.shp", L"roads.shp", L"shp"},
        {L"C:\\data\\roads.shp", L"roads.shp", L"roads.shp", L"shp"},
        {L"/data/v1.2/roads", L"roads", L"roads", L""},
        {L"C:\\data/city.gdb\\", L"", L"city.gdb", L""},
        {L"C:\\data\\a.tar.gz", L"a.tar.gz", L"a.tar.gz", L"gz"},
        {L"C:\\data\\.hidden", L".hidden", L".hidden", L"hidden"},
        {L"C:\\data\\trailing.", L"trailing.", L"trailing.", L""},
        {L"\\\\/", L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path);
        EXPECT_EQ(c.lastName, std::wstring(platform::LastNameOfPath(c.path)));
        EXPECT_EQ(c.lastNameDropped, std::wstring(platform::LastNameOfPath(c.path, true)));
        EXPECT_EQ(c.extension, std::wstring(platform::ExtensionOfPath(c.path)));
    }
}

// A stored path holding a zero unit is refused, and the element read into
// keeps what it held: the XML form ends a text at its first zero, so such a
// path could not be copied alike through both forms.
TEST(ElementBaseTest, StoredPathsWithAZeroUnitAreRefused)
{
    const CLSID* const classes[] = {&CLSID_DEFeatureClass, &CLSID_DETable, &CLSID_DEFile, &CLSID_DERasterDataset,
                                    &CLSID_DEMosaicDataset};
    const std::wstring zeroInside(L"old.gpkg/parc\0els", 16);
    // The explicit count of 17 takes in the 16 characters and the written zero, which a string
    // built from the pointer alone would lose.
    const std::wstring zeroAtEnd(L"old.gpkg/parcels\0", 17);
    for (const CLSID* elementClass : classes) {
        // The last path has no zero and must load, which shows that the zero alone causes the
        // refusals.
        for (const std::wstring& path : {zeroInside, zeroAtEnd, std::wstring(L"old.gpkg/parcels")}) {
            SCOPED_TRACE(testing::Message() << path.size() << " units, class " << elementClass->Data1);
            ComPtr<IDataElement> written;
            ASSERT_EQ(S_OK, OxCreateInstance(*elementClass, written));
            ASSERT_EQ(S_OK, written->put_CatalogPath(BString(path).get()));
            // Confirms that the zero reached the element in memory; putting and saving such a path
            // succeed, and only loading refuses it.
            ASSERT_EQ(path, Text(&IDataElement::get_CatalogPath, written.get()));
            ComPtr<IStream> stream = teststreams::NewStream();
            ASSERT_EQ(S_OK, QueryAs<IPersistStream>(written.get())->Save(stream.get(), TRUE));
            // Saving leaves the stream at its end, so without this Load would find nothing to
            // read.
            teststreams::Rewind(stream.get());

            ComPtr<IDataElement> read;
            ASSERT_EQ(S_OK, OxCreateInstance(*elementClass, read));
            // Gives the reading element a path of its own, so a refused load can be seen to leave
            // it in place.
            ASSERT_EQ(S_OK, read->put_CatalogPath(BString(L"kept.gpkg/roads").get()));
            const bool holdsZero = path.find(L'\0') != std::wstring::npos;
            EXPECT_EQ(holdsZero ? E_FAIL : S_OK, QueryAs<IPersistStream>(read.get())->Load(stream.get()));
            EXPECT_EQ(holdsZero ? L"kept.gpkg/roads" : path, Text(&IDataElement::get_CatalogPath, read.get()));
        }
    }
}

} // namespace
