/*
 * Builds GPDataFile values from a data object and three texts, then checks them through their COM
 * interfaces. The data object decides whether the value is empty; the texts only accompany it.
 * NewData makes the inner object and NewFile wraps it, and the tests send the result through text,
 * equality, Assign, stream and XML. The last test alters saved bytes and saved XML to show that a
 * different class in the data object's place makes the read fail.
 */
#include "values/GPDataFile.h"

#include "com/com.h"
#include "elemfound/WexData.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "platform/TestStreams.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kavo {
namespace {

using namespace kavo::testing;

class GPDataFileTest : public ::testing::Test {
protected:
    ScopedValueClasses classes_;

    // The checks here record a failure without stopping, so the object is returned even when a
    // setter fails. An empty list is passed on with a length of 0.
    static ComPtr<IWexData> NewData(const wchar_t* name, std::vector<BYTE> bytes)
    {
        ComPtr<IWexData> data;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_WexData, data));
        EXPECT_EQ(S_OK, data->put_Name(BString(name).get()));
        EXPECT_EQ(S_OK, data->SetBytes(static_cast<ULONG>(bytes.size()), bytes.data()));
        return data;
    }
    // The defaults let a test change one part and keep the rest equal. A null data object has to
    // be accepted with S_OK, and the texts are set regardless.
    static ComPtr<IGPDataFile> NewFile(IWexData* data, const wchar_t* file = L"C:\\data\\roads.zip",
                                       const wchar_t* dataset = L"roads", const wchar_t* type = L"FeatureClass")
    {
        auto value = New<GPDataFile, IGPDataFile>();
        EXPECT_EQ(S_OK, value->putref_Data(data));
        EXPECT_EQ(S_OK, value->put_File(BString(file).get()));
        EXPECT_EQ(S_OK, value->put_DatasetName(BString(dataset).get()));
        EXPECT_EQ(S_OK, value->put_DataType(BString(type).get()));
        return value;
    }
};

TEST_F(GPDataFileTest, HasNoTextFormAndIsEmptyWithoutData)
{
    auto file = NewFile(NewData(L"roads", {1, 2, 3}).get());
    EXPECT_FALSE(IsEmptyValue(file.get()));
    EXPECT_EQ(L"", TextOf(file.get()));
    LONG code = -1;
    // The text is not stored as a path. The call succeeds with code 0 and empties the value, File
    // included; code starts at -1, so the 0 must have been written by the call.
    EXPECT_EQ(S_OK, SetText(file.get(), L"C:\\other.zip", code));
    EXPECT_EQ(0, code);
    EXPECT_TRUE(IsEmptyValue(file.get()));
    EXPECT_EQ(L"", TextOf(file.get(), &IGPDataFile::get_File));

    // Texts alone do not make it a value, nor do they reach the XML form.
    auto textsOnly = NewFile(nullptr);
    EXPECT_TRUE(IsEmptyValue(textsOnly.get()));
    const std::wstring xml = XmlOf(textsOnly.get(), L"F");
    EXPECT_EQ(std::wstring::npos, xml.find(L"roads")) << xml;
    // This target starts with data and the dataset name "roads", so the empty name found after
    // reading shows that the XML cleared it.
    auto read = NewFile(NewData(L"x", {}).get());
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_EQ(L"", TextOf(read.get(), &IGPDataFile::get_DatasetName));

    ComPtr<IUnknown> replacement;
    ASSERT_EQ(S_OK, QueryAs<IDocumentVersionSupport>(file.get())->ConvertToSupportedObject(1, replacement.put()));
    ASSERT_TRUE(QueryAs<IGPString>(replacement.get()));
    EXPECT_EQ(L"", TextOf(replacement.get()));
    EXPECT_FALSE(QueryAs<IGPVariant>(file.get()));
}

TEST_F(GPDataFileTest, EqualityIgnoresTheCaseOfTextsAndAsksTheData)
{
    auto file = NewFile(NewData(L"roads", {1, 2, 3}).get());
    EXPECT_TRUE(Equal(file.get(), NewFile(NewData(L"roads", {1, 2, 3}).get(), L"c:\\DATA\\ROADS.ZIP").get()));
    EXPECT_FALSE(Equal(file.get(), NewFile(NewData(L"roads", {1, 2}).get()).get()));
    // A missing data object on one side alone is enough to make the values differ, although the
    // three texts match.
    EXPECT_FALSE(Equal(file.get(), NewFile(nullptr).get()));
    EXPECT_FALSE(Equal(file.get(), NewFile(NewData(L"roads", {1, 2, 3}).get(), L"other.zip").get()));

    // Assign copies the data object, not the reference.
    auto copy = New<GPDataFile, IGPDataFile>();
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(file.get()).get()));
    EXPECT_TRUE(Equal(copy.get(), file.get()));
    ComPtr<IWexData> ours, theirs;
    ASSERT_EQ(S_OK, copy->get_Data(ours.put()));
    ASSERT_EQ(S_OK, file->get_Data(theirs.put()));
    // Equal contents at different addresses show that a second data object was made.
    EXPECT_NE(ours.get(), theirs.get());
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(New<GPString, IGPString>().get()).get()));
}

TEST_F(GPDataFileTest, StreamAndXmlFormsCarryTheDataObject)
{
    auto file = NewFile(NewData(L"roads", {0x10, 0x20}).get());
    auto loaded = New<GPDataFile, IGPDataFile>();
    const teststreams::Bytes bytes = SavedBytes(file.get());
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    EXPECT_TRUE(Equal(loaded.get(), file.get()));

    const std::wstring xml = XmlOf(file.get(), L"F");
    EXPECT_NE(std::wstring::npos, xml.find(L"typens:WexData")) << xml;
    auto read = New<GPDataFile, IGPDataFile>();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_TRUE(Equal(read.get(), file.get()));

    // Without "Data" the texts are still read.
    ASSERT_EQ(S_OK, XmlDeserializeInto(L"<F><IsEmpty>false</IsEmpty><File>a.zip</File></F>", read.get()));
    // The target held data from the previous read, and the XML says IsEmpty is false. It still
    // ends up empty, because emptiness follows the data object.
    EXPECT_TRUE(IsEmptyValue(read.get()));
    EXPECT_EQ(L"a.zip", TextOf(read.get(), &IGPDataFile::get_File));
}

TEST_F(GPDataFileTest, OnlyTheDataObjectsClassIsReadBack)
{
    // A stream that names another class in the data object's place.
    auto file = NewFile(NewData(L"roads", {1}).get());
    teststreams::Bytes bytes = SavedBytes(file.get());
    const std::size_t classAt = 4; // after the version and the base's part
    const GUID other = CLSID_GPString;
    // Overwrites the 16 bytes of the class identifier in place, so the length of the stream and
    // the bytes after it stay as saved.
    std::memcpy(&bytes[classAt], &other, sizeof other);
    auto loaded = New<GPDataFile, IGPDataFile>();
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), bytes));
    EXPECT_TRUE(IsEmptyValue(loaded.get()));

    // An XML "Data" child of another type.
    const std::wstring xml = XmlOf(file.get(), L"F");
    std::wstring swapped = xml;
    // 14 is the length of "typens:WexData". The search must succeed, since replace throws when
    // given npos as its position.
    swapped.replace(swapped.find(L"typens:WexData"), 14, L"typens:GPString");
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(swapped.c_str(), loaded.get()));
    EXPECT_TRUE(IsEmptyValue(loaded.get()));
}

} // namespace
} // namespace kavo
