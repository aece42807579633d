// The raster data value carrying a GeoTIFF GDAL writes: its stream and XML
// round trips, formats compared without case, its empty text, a copy of
// its own, and what older documents receive.
#include "layers/GPRasterData.h"

#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/RasterFixtures.h"
#include "support/ScopedClassList.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The fixture builds its ScopedClassList from this array. XML is read back by the class name
// GPRasterData rather than by a C++ type.
const ListedClass kClasses[] = {Listed<GPRasterData>(), Listed<GPRasterDataType>(false)};

// GoogleTest builds a new fixture for each test, so values and registrations made in one test do
// not reach the next.
class RasterDataValues : public ::testing::Test {
protected:
    static ComPtr<IGPRasterData> NewData() { return New<GPRasterData, IGPRasterData>(); }
    // A data object holding the bytes of the landcover GeoTIFF.
    ComPtr<IGDSData> GeoTiffData() const
    {
        // The stream is not tested for opening: a missing file yields an empty vector, which the
        // size check below reports. Binary mode keeps the bytes untranslated.
        std::ifstream file(std::filesystem::path(samples_.landcover), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // EXPECT rather than ASSERT, because ASSERT macros return without a value and so cannot
        // stand in a function that returns one.
        EXPECT_GT(bytes.size(), 100u);
        ComPtr<IGDSData> data;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_WexData, data));
        EXPECT_EQ(S_OK, data->put_Name(BString(L"landcover.tif").get()));
        EXPECT_EQ(S_OK, data->SetBytes(static_cast<ULONG>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data())));
        return data;
    }
    // Gives 0 both for a value without a data object and for one whose data object has no bytes.
    static ULONG SizeOf(IGPRasterData* value)
    {
        ComPtr<IGDSData> data;
        EXPECT_EQ(S_OK, value->get_Data(data.put()));
        ULONG size = 0;
        if (data) {
            EXPECT_EQ(S_OK, data->get_Size(&size));
        }
        return size;
    }

    // Members are built in this order and destroyed in reverse, so the class list goes before the
    // value classes. The samples are held by reference and must outlive the fixture.
    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};
    const RasterSamples& samples_ = SharedRasterSamples();
};

TEST_F(RasterDataValues, AGeoTiffTravelsThroughStreamAndXml)
{
    // A new value counts as empty although it already reports the format "tif", so the format
    // plays no part in emptiness.
    auto value = NewData();
    EXPECT_TRUE(IsEmptyValue(value.get()));
    EXPECT_EQ(L"tif", TextOf(value.get(), &IGPRasterData::get_Format));
    const auto data = GeoTiffData();
    ASSERT_EQ(S_OK, value->putref_Data(data.get()));
    // Upper case on purpose: it differs from the default "tif", so reading back exactly "TIF"
    // proves the format was stored. Equal alone would not show this, since it ignores case.
    ASSERT_EQ(S_OK, value->put_Format(BString(L"TIF").get()));
    EXPECT_FALSE(IsEmptyValue(value.get()));
    EXPECT_EQ(L"", TextOf(value.get()));
    ULONG size = 0;
    ASSERT_EQ(S_OK, data->get_Size(&size));

    teststreams::Bytes bytes = SavedBytes(value.get());
    auto fromStream = NewData();
    ASSERT_EQ(S_OK, LoadFrom(fromStream.get(), bytes));
    ComPtr<IGPValue> fromXml;
    ASSERT_EQ(S_OK, XmlDeserializeObject(XmlOf(value.get(), L"Value").c_str(), L"GPRasterData", IGPValue::iid,
                                         fromXml.put_void()));
    // Both copies pass the same checks. Equality is asked in both directions because each call
    // runs the comparison from a different object.
    for (IUnknown* copy : {static_cast<IUnknown*>(fromStream.get()), static_cast<IUnknown*>(fromXml.get())}) {
        auto read = QueryAs<IGPRasterData>(copy);
        ASSERT_TRUE(read);
        EXPECT_EQ(size, SizeOf(read.get()));
        EXPECT_EQ(L"TIF", TextOf(read.get(), &IGPRasterData::get_Format));
        EXPECT_TRUE(Equal(copy, value.get()));
        EXPECT_TRUE(Equal(value.get(), copy));
    }
    // The remaining bytes are those that loaded above, so the first byte alone causes the refusal.
    bytes[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(NewData().get(), bytes));
}

TEST_F(RasterDataValues, FormatsCompareWithoutCaseAndCopiesOwnTheirData)
{
    struct Case {
        const wchar_t* first;
        const wchar_t* second;
        bool equal;
    };
    // Neither value holds data, so the format decides. An empty format equals another empty one
    // but does not stand for the default: "" against "tif" is unequal.
    for (const Case& c : {Case{L"TIF", L"tif", true}, Case{L"", L"", true}, Case{L"", L"tif", false},
                          Case{L"img", L"tif", false}}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.first) + L"|" + c.second));
        auto a = NewData();
        auto b = NewData();
        ASSERT_EQ(S_OK, a->put_Format(BString(c.first).get()));
        ASSERT_EQ(S_OK, b->put_Format(BString(c.second).get()));
        EXPECT_EQ(c.equal, Equal(a.get(), b.get()));
        EXPECT_EQ(c.equal, Equal(b.get(), a.get()));
    }

    auto value = NewData();
    // The temporary pointer to the data is gone after this statement; the value must keep the
    // object alive itself.
    ASSERT_EQ(S_OK, value->putref_Data(GeoTiffData().get()));
    ComPtr<IClone> copied;
    ASSERT_EQ(S_OK, QueryAs<IClone>(value.get())->Clone(copied.put()));
    auto copy = QueryAs<IGPRasterData>(copied.get());
    EXPECT_TRUE(Equal(copy.get(), value.get()));
    // get_Data hands out the object the copy holds, not a duplicate: the SetBytes call below
    // changes the copy, as the last comparison shows.
    ComPtr<IGDSData> own;
    ASSERT_EQ(S_OK, copy->get_Data(own.put()));
    const BYTE one = 1;
    ASSERT_EQ(S_OK, own->SetBytes(1, &one));
    // The GeoTIFF has more than 100 bytes, so a size of 1 here would mean that the copy and the
    // original share one data object.
    EXPECT_GT(SizeOf(value.get()), 1u);
    EXPECT_FALSE(Equal(copy.get(), value.get()));
}

TEST_F(RasterDataValues, TextOnlyEmptiesAndAFormatSurvivesXmlWithoutData)
{
    auto value = NewData();
    ASSERT_EQ(S_OK, value->putref_Data(GeoTiffData().get()));
    ASSERT_EQ(S_OK, value->put_Format(BString(L"img").get()));
    ComPtr<IGPMessage> message;
    // Whatever the text says, the call succeeds, hands back a message and drops the data. The
    // format "img" differs from the default, so a reset to "tif" would show.
    EXPECT_EQ(S_OK, QueryAs<IGPValue>(value.get())->SetAsText(BString(L"anything").get(), message.put()));
    EXPECT_TRUE(message);
    EXPECT_TRUE(IsEmptyValue(value.get()));
    EXPECT_EQ(L"img", TextOf(value.get(), &IGPRasterData::get_Format));

    // A value with a format and no data object keeps its format in XML.
    auto formatted = NewData();
    ASSERT_EQ(S_OK, formatted->put_Format(BString(L"png").get()));
    const std::wstring xml = XmlOf(formatted.get(), L"Value");
    // The search text has no closing bracket, so a Data element with attributes would be found
    // too.
    EXPECT_EQ(std::wstring::npos, xml.find(L"<Data"));
    ComPtr<IGPValue> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"GPRasterData", IGPValue::iid, read.put_void()));
    EXPECT_EQ(L"png", TextOf(QueryAs<IGPRasterData>(read.get()).get(), &IGPRasterData::get_Format));

    // An empty value's XML read into one holding data leaves it empty, its
    // format kept, and it writes as the empty value it is.
    auto used = NewData();
    ASSERT_EQ(S_OK, used->putref_Data(GeoTiffData().get()));
    ASSERT_EQ(S_OK, used->put_Format(BString(L"img").get()));
    // Taking the expected text from a new value keeps the last comparison independent of how the
    // XML is laid out.
    const std::wstring empty = XmlOf(NewData().get(), L"Value");
    ASSERT_EQ(S_OK, XmlDeserializeInto(empty.c_str(), used.get()));
    EXPECT_TRUE(IsEmptyValue(used.get()));
    EXPECT_EQ(0u, SizeOf(used.get()));
    EXPECT_EQ(L"img", TextOf(used.get(), &IGPRasterData::get_Format));
    EXPECT_EQ(empty, XmlOf(used.get(), L"Value"));
}

TEST_F(RasterDataValues, OlderDocumentsReceiveAnEmptyString)
{
    auto support = QueryAs<IDocumentVersionSupport>(NewData().get());
    // Starts as true so that the false expected for version 1 must be written by the call; that
    // false then serves as the opposite start for version 2.
    VARIANT_BOOL supported = VARIANT_TRUE;
    ASSERT_EQ(S_OK, support->IsSupportedAtVersion(1, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
    ASSERT_EQ(S_OK, support->IsSupportedAtVersion(2, &supported));
    EXPECT_EQ(VARIANT_TRUE, supported);
    ComPtr<IUnknown> replacement;
    // Version 1 lacks the raster data value, so the conversion yields a string value instead, and
    // none of the raster's content goes into it.
    ASSERT_EQ(S_OK, support->ConvertToSupportedObject(1, replacement.put()));
    auto text = QueryAs<IGPString>(replacement.get());
    ASSERT_TRUE(text);
    EXPECT_EQ(L"", TextOf(text.get(), &IGPString::get_Value));

    auto type = New<GPRasterDataType, IGPDataType>();
    EXPECT_EQ(L"GPRasterData", TextOf(type.get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Raster Data", TextOf(type.get(), &IGPDataType::get_DisplayName));
}

} // namespace
