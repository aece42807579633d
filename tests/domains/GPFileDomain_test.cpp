/*
 * Tests a domain that holds a list of file extensions and judges file elements by it: which paths
 * pass, which code a refusal carries, and which children of an element are let through. The
 * fixture's helpers build domains and elements and turn what comes back into plain lists of texts,
 * so most expectations are a single comparison. Several tests turn on how entries get into the
 * list: adding and XML reading fold entries that differ only in case, while streams and copies
 * keep repeats. The dirty mark is followed through adding, removing, loading and cloning. The
 * classes involved are held by the fixture for the length of each test.
 */
#include "domains/GPFileDomain.h"

#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "platform/TestStreams.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPString.h"
#include "veltraxis/ValueInterfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo::testing;
using kavo::GPFileDomain;
using teststreams::Bytes;

using Texts = std::vector<std::wstring>;

class FileDomainTest : public ::testing::Test {
protected:
    // Entries go in through AddExtension, which drops a repeat that differs only in case. A test
    // that needs a list such as {a, a} therefore cannot get it here and has to load it from a
    // stream.
    ComPtr<IGPFileDomain> Domain(const Texts& extensions = {})
    {
        auto domain = New<GPFileDomain, IGPFileDomain>();
        for (const std::wstring& extension : extensions)
            EXPECT_EQ(S_OK, domain->AddExtension(BString(extension).get()));
        return domain;
    }
    // Makes a file element out of nothing but a path. The tests create no such file on disk, so
    // the text of the path is what gets judged.
    static ComPtr<IDataElement> File(const wchar_t* path)
    {
        ComPtr<IDataElement> file;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DEFile, file));
        EXPECT_EQ(S_OK, file->put_CatalogPath(BString(path).get()));
        return file;
    }
    // Reads the list through the public getters in index order, so a comparison with Texts covers
    // order and spelling as well as content.
    static Texts ExtensionsOf(IGPFileDomain* domain)
    {
        LONG count = 0;
        EXPECT_EQ(S_OK, domain->get_ExtensionCount(&count));
        Texts texts;
        for (LONG i = 0; i < count; ++i) {
            BString text;
            EXPECT_EQ(S_OK, domain->get_Extension(i, text.put()));
            texts.push_back(text.str());
        }
        return texts;
    }
    // The check's status and the code its message carries (0 for none).
    static HRESULT Check(IGPFileDomain* domain, IUnknown* value, LONG& code)
    {
        ComPtr<IGPMessage> message;
        // The value is queried for IGPValue first, and null may be given: one test passes it to
        // see how the domain answers a missing value.
        const HRESULT hr = QueryAs<IGPDomain>(domain)->CheckValue(QueryAs<IGPValue>(value).get(), message.put());
        // A pass also comes with a message, whose code is 0. The -1 stays only when no message was
        // handed out, so a test that expects 0 fails if a pass comes back without one.
        code = -1;
        if (message) {
            EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
        }
        return hr;
    }
    // The texts of an array's elements: their value texts, or for the
    // filters the strings they hold.
    static Texts TextsOf(IArray* array, bool strings = false)
    {
        Texts texts;
        LONG count = 0;
        EXPECT_EQ(S_OK, array->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> element;
            EXPECT_EQ(S_OK, array->get_Element(i, element.put()));
            // Filter arrays hold string objects that are read through IGPString::get_Value. The
            // other arrays hold values, whose own text is taken.
            texts.push_back(strings ? TextOf(QueryAs<IGPString>(element.get()).get(), &IGPString::get_Value)
                                    : TextOf(element.get()));
        }
        return texts;
    }
    static Texts FiltersOf(IGPFileDomain* domain)
    {
        ComPtr<IArray> filters;
        EXPECT_EQ(S_OK, QueryAs<IGxFilterInfo>(domain)->get_OpenGxObjectFilters(filters.put()));
        return filters ? TextsOf(filters.get(), true) : Texts{L"<none>"};
    }

    ScopedValueClasses values_;
    ScopedUtilitiesDoubles utilities_;
    ScopedClass domainClass_{CLSID_GPFileDomain, ScopedClass::Plain<GPFileDomain>()};
};

// An empty list lets any file through; otherwise one matching entry is enough, as "*" shows beside
// "csv". Letter case is ignored, except for the lone rawfilemode entry. The extension is taken
// from the last part of the path, so "folder.txt/a" has none. With "tif*", "TIFF" fits because the
// star may stand for "F", while "ti" is too short for the fixed part.
TEST_F(FileDomainTest, ExtensionAllowed)
{
    const struct {
        Texts extensions;
        const wchar_t* path;
        HRESULT expected;
    } cases[] = {
        {{}, L"C:\\data\\a.exe", S_OK},
        {{L"rawfilemode"}, L"a.exe", S_OK},
        // Only the single entry, exactly so written, allows every file.
        {{L"RawFileMode"}, L"a.exe", S_FALSE},
        {{L"rawfilemode", L"txt"}, L"a.exe", S_FALSE},
        {{L"rawfilemode", L"txt"}, L"notes.TXT", S_OK},
        {{L"csv", L"*"}, L"a.exe", S_OK},
        {{L"TXT"}, L"a.txt", S_OK},
        {{L"txt"}, L"folder.txt/a", S_FALSE},
        {{L"txt"}, L"no_extension", S_FALSE},
        // Patterns through the utilities object: "*" any run, "^*" a star.
        {{L"tif*"}, L"scan.TIFF", S_OK},
        {{L"tif*"}, L"scan.ti", S_FALSE},
        {{L"^*"}, L"odd.*", S_OK},
        {{L"^*"}, L"odd.x", S_FALSE},
    };
    for (const auto& c : cases) {
        // Each row gets a domain of its own, so no extension carries over from the row before.
        auto domain = Domain(c.extensions);
        LONG code = 0;
        EXPECT_EQ(c.expected, Check(domain.get(), File(c.path).get(), code)) << c.path;
        // The code follows from the status: 0 on a pass, otherwise the message for an extension
        // that is not allowed. No refusal in this table is for the kind of value.
        EXPECT_EQ(c.expected == S_OK ? 0 : kavo::kExtensionNotAllowedMessage, code) << c.path;
    }
}

TEST_F(FileDomainTest, AnEmptyFilePassesAndAValueThatIsNoFileGets815)
{
    auto domain = Domain({L"txt"});
    auto file = File(L"a.exe");
    // The path a.exe would be refused by a domain that takes only txt. Once the element is
    // emptied, there is nothing left to judge and it passes.
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(file.get())->Empty());
    LONG code = 0;
    EXPECT_EQ(S_OK, Check(domain.get(), file.get(), code));

    ComPtr<IGPValue> text;
    ASSERT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPString, text));
    // The string is refused with and without extensions. An empty list allows any file, but it
    // does not excuse a value that is no file.
    for (const Texts& extensions : {Texts{}, Texts{L"txt"}}) {
        EXPECT_EQ(S_FALSE, Check(Domain(extensions).get(), text.get(), code));
        EXPECT_EQ(kavo::kNotAFileMessage, code);
    }
    // A missing value gets an answer with a message, like a value of the wrong kind. Only the
    // missing place for the message, below, is an error in the call itself.
    EXPECT_EQ(S_FALSE, Check(domain.get(), nullptr, code));
    EXPECT_EQ(kavo::kNotAFileMessage, code);
    EXPECT_EQ(E_POINTER, QueryAs<IGPDomain>(domain.get())->CheckValue(text.get(), nullptr));
}

TEST_F(FileDomainTest, ExtensionsAreHeldOnceWithoutRegardToCaseAndEveryChangeMarksIt)
{
    auto domain = Domain();
    auto persist = QueryAs<IPersistStream>(domain.get());
    EXPECT_EQ(S_FALSE, persist->IsDirty());
    ASSERT_EQ(S_OK, domain->AddExtension(BString(L"txt").get()));
    // The save is here to clear the dirty mark, so that the S_OK from IsDirty below is owed to the
    // second add alone.
    SavedBytes(domain.get());
    ASSERT_EQ(S_OK, domain->AddExtension(BString(L"TXT").get()));
    EXPECT_EQ(S_OK, persist->IsDirty());
    // The first spelling stays: "TXT" neither joins the list nor replaces "txt".
    EXPECT_EQ((Texts{L"txt"}), ExtensionsOf(domain.get()));

    ASSERT_EQ(S_OK, domain->AddExtension(BString(L"Csv").get()));
    SavedBytes(domain.get());
    // Removing an entry that is not there succeeds and still marks the domain, so the mark means
    // that a change was asked for and not that the list differs.
    ASSERT_EQ(S_OK, domain->RemoveExtension(BString(L"doc").get()));
    EXPECT_EQ(S_OK, persist->IsDirty());
    ASSERT_EQ(S_OK, domain->RemoveExtension(BString(L"Txt").get()));
    EXPECT_EQ((Texts{L"Csv"}), ExtensionsOf(domain.get()));

    BString text;
    // One entry is left, so 1 is the first index past the end.
    EXPECT_EQ(E_INVALIDARG, domain->get_Extension(1, text.put()));
    EXPECT_EQ(E_INVALIDARG, domain->get_Extension(-1, text.put()));
    EXPECT_EQ(E_POINTER, domain->get_Extension(0, nullptr));
    EXPECT_EQ(E_POINTER, domain->get_ExtensionCount(nullptr));
}

TEST_F(FileDomainTest, FiltersOfTheExtensionsInTheTable)
{
    // Filters come in the order of the extensions. "unknown" has no row in the table and is passed
    // over without an error, and "LPK" finds its row in spite of its case.
    EXPECT_EQ((Texts{L"kavo_browseDialogFilters_layers_lyrx", L"kavo_browseDialogFilters_layers_lpk"}),
              FiltersOf(Domain({L"lyrx", L"unknown", L"LPK"}).get()));
    for (const wchar_t* tasks : {L"kavoTasks", L"KAVOTASKS", L"kavotasks"})
        EXPECT_EQ((Texts{L"kavo_browseDialogFilters_taskFiles"}), FiltersOf(Domain({tasks}).get())) << tasks;
    // When no extension has a row the call still succeeds but hands out no array, which is the
    // same answer as for a domain without extensions.
    EXPECT_EQ((Texts{L"<none>"}), FiltersOf(Domain({L"unknown"}).get()));
    EXPECT_EQ((Texts{L"<none>"}), FiltersOf(Domain().get()));
    auto info = QueryAs<IGxFilterInfo>(Domain({L"xls"}).get());
    ComPtr<IArray> saved;
    ASSERT_EQ(S_OK, info->get_SaveGxObjectFilters(saved.put()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(E_POINTER, info->get_OpenGxObjectFilters(nullptr));

    // Each key has one row, whatever its case.
    const auto rows = kavo::FileBrowseFilterRows();
    // The number of rows is pinned so that one added or lost by accident shows up. Whoever changes
    // the table has to change this number too.
    ASSERT_EQ(111u, rows.size());
    // Compares each pair once, 111 * 110 / 2 = 6105 pairs. Two rows whose keys differ only in case
    // would make a lookup depend on the order of the rows.
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            EXPECT_FALSE(String(rows[i].key).EqualsNoCase(rows[j].key)) << rows[i].key;
}

TEST_F(FileDomainTest, EqualWhenBothHoldTheSameExtensionsAsOftenInAnyOrderAndCase)
{
    EXPECT_TRUE(Equal(Domain({L"a", L"b"}).get(), Domain({L"B", L"A"}).get()));
    EXPECT_FALSE(Equal(Domain({L"a"}).get(), Domain({L"a", L"b"}).get()));
    EXPECT_FALSE(Equal(Domain({L"a"}).get(), Domain({L"b"}).get()));

    // Streams keep duplicates: {a, a} and {a, b} differ both ways.
    auto twice = Domain();
    // The stream of {a, b} has 18 bytes: two for the version, four for the count, then four for
    // the length and two for the character of each extension. Index size() - 2 is therefore 16,
    // the low byte of "b".
    const Bytes stored = SavedBytes(Domain({L"a", L"b"}).get());
    Bytes doubled = stored;
    // The second extension's single character: "b" becomes "a".
    doubled[doubled.size() - 2] = 'a';
    ASSERT_EQ(S_OK, LoadFrom(twice.get(), doubled));
    ASSERT_EQ((Texts{L"a", L"a"}), ExtensionsOf(twice.get()));
    // Both directions are asked because a plain search for each entry would be fooled one way
    // round: both entries of {a, a} are found in {a, b}, and the counts are equal. Each entry has
    // to be matched as often as it occurs.
    EXPECT_FALSE(Equal(twice.get(), Domain({L"a", L"b"}).get()));
    EXPECT_FALSE(Equal(Domain({L"a", L"b"}).get(), twice.get()));

    // A copy takes the entries as they stand, so it equals its source.
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(twice.get())->Clone(copy.put()));
    EXPECT_EQ((Texts{L"a", L"a"}), ExtensionsOf(QueryAs<IGPFileDomain>(copy.get()).get()));
    EXPECT_TRUE(Equal(copy.get(), twice.get()));
    // The clone holds what its source holds but has not been saved itself, so it starts out dirty.
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(copy.get())->IsDirty());

    ComPtr<IClone> text;
    ASSERT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPString, text));
    // A source of another class is an invalid argument, while a null source is a pointer error.
    // Comparing with another class is no error and simply gives unequal.
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(twice.get())->Assign(text.get()));
    EXPECT_FALSE(Equal(twice.get(), text.get()));
    EXPECT_EQ(E_POINTER, QueryAs<IClone>(twice.get())->Assign(nullptr));
}

TEST_F(FileDomainTest, StreamFormKeepsWhatItReads)
{
    auto domain = Domain({L"Txt", L"csv"});
    const Bytes stored = SavedBytes(domain.get());
    // The version takes two bytes and the count four, low byte first. Each text is its length in
    // characters followed by two bytes for each character, without a closing zero. "Txt" gives 3
    // and then T, x, t, with its case kept.
    const Bytes expected = {1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 'T', 0, 'x', 0, 't', 0, 3, 0, 0, 0, 'c', 0, 's', 0, 'v', 0};
    EXPECT_EQ(expected, stored);

    // The domain starts with an entry of its own, so the comparison below also shows that loading
    // replaces the list instead of adding to it.
    auto read = Domain({L"old"});
    ASSERT_EQ(S_OK, LoadFrom(read.get(), stored));
    EXPECT_EQ((Texts{L"Txt", L"csv"}), ExtensionsOf(read.get()));
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(read.get())->IsDirty());

    // A newer version, or a count that cannot be read, leaves the list.
    Bytes newer = stored;
    newer[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(read.get(), newer));
    // The version can be read here, but only two of the four bytes of the count are there. The old
    // list survives because it is not given up before the count is known.
    EXPECT_EQ(E_FAIL, LoadFrom(read.get(), Bytes{1, 0, 2, 0}));
    EXPECT_EQ((Texts{L"Txt", L"csv"}), ExtensionsOf(read.get()));
    // A cut text keeps the extensions read before it.
    EXPECT_EQ(E_FAIL, LoadFrom(read.get(), Bytes(stored.begin(), stored.end() - 2)));
    EXPECT_EQ((Texts{L"Txt"}), ExtensionsOf(read.get()));
    EXPECT_EQ(E_POINTER, QueryAs<IPersistStream>(read.get())->Load(nullptr));
}

TEST_F(FileDomainTest, XmlFormCollapsesEqualExtensions)
{
    // A domain without extensions writes no TypeArray element at all, not an empty one.
    EXPECT_EQ(std::wstring::npos, XmlOf(Domain().get(), L"Domain").find(L"TypeArray"));

    const std::wstring xml = XmlOf(Domain({L"txt", L"CSV"}).get(), L"Domain");
    EXPECT_NE(std::wstring::npos, xml.find(L"GPFileDomain"));
    auto read = Domain({L"old"});
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_EQ((Texts{L"txt", L"CSV"}), ExtensionsOf(read.get()));

    std::wstring doubled = xml;
    const std::wstring csv = L"<String>CSV</String>";
    // Turning CSV into TXT makes the document list txt and TXT. Reading it adds by the same rule
    // as AddExtension, so only the first is kept, whereas a stream would bring back both.
    doubled.replace(doubled.find(csv), csv.size(), L"<String>TXT</String>");
    ASSERT_EQ(S_OK, XmlDeserializeInto(doubled.c_str(), read.get()));
    EXPECT_EQ((Texts{L"txt"}), ExtensionsOf(read.get()));
    // After an XML read the domain is dirty, whereas a stream load leaves it clean.
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(read.get())->IsDirty());
}

TEST_F(FileDomainTest, AllowedChildrenAreTheFilesWithAnAllowedExtension)
{
    auto folder = File(L"C:\\data");
    ComPtr<IArray> children;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, children));
    ComPtr<IGPValue> text;
    ASSERT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPString, text));
    for (const wchar_t* path : {L"C:\\data\\a.txt", L"C:\\data\\b.csv", L"C:\\data\\c.TXT"})
        ASSERT_EQ(S_OK, children->Add(File(path).get()));
    // A child that is no file is left out quietly. It does not make the whole call fail.
    ASSERT_EQ(S_OK, children->Add(text.get()));
    ASSERT_EQ(S_OK, folder->putref_Children(children.get()));
    auto value = QueryAs<IGPValue>(folder.get());

    ComPtr<IArray> allowed;
    ASSERT_EQ(S_OK, Domain({L"txt"})->GetAllowedChildren(value.get(), allowed.put()));
    ASSERT_TRUE(allowed);
    EXPECT_EQ((Texts{L"C:\\data\\a.txt", L"C:\\data\\c.TXT"}), TextsOf(allowed.get()));
    // The pointer still held the array of the call before. With no child allowed the call succeeds
    // and the pointer ends up null, so a caller has to test it before use.
    ASSERT_EQ(S_OK, Domain({L"doc"})->GetAllowedChildren(value.get(), allowed.put()));
    EXPECT_FALSE(allowed);
    // An element without children gives the same answer as one whose children are refused, S_OK
    // and no array.
    ASSERT_EQ(S_OK, Domain()->GetAllowedChildren(QueryAs<IGPValue>(File(L"x").get()).get(), allowed.put()));
    EXPECT_FALSE(allowed);

    // A value that is no data element is a failure here, although CheckValue answers the same
    // string with a message.
    EXPECT_EQ(E_FAIL, Domain()->GetAllowedChildren(text.get(), allowed.put()));
    EXPECT_EQ(E_POINTER, Domain()->GetAllowedChildren(nullptr, allowed.put()));
    EXPECT_EQ(E_POINTER, Domain()->GetAllowedChildren(value.get(), nullptr));
}

} // namespace
