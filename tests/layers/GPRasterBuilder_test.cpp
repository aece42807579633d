// The raster type value: a builder from each of GDAL's raster drivers, a
// name that opens none, the stream versions it reads, XML without a
// builder, and copies from an empty value.
#include "layers/GPRasterBuilder.h"

#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "oxbase/Variant.h"
#include "support/ScopedClass.h"
#include "support/ScopedClassList.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

const ListedClass kClasses[] = {Listed<GPRasterBuilder>(), Listed<GPRasterBuilderType>(false)};

// The short names of GDAL's raster drivers.
std::vector<std::wstring> RasterDriverNames()
{
    // Drivers must be registered before they are counted; otherwise the list could come back
    // empty.
    GDALAllRegister();
    std::vector<std::wstring> names;
    for (int i = 0; i < GDALGetDriverCount(); ++i) {
        GDALDriverH driver = GDALGetDriver(i);
        const char* raster = GDALGetMetadataItem(driver, GDAL_DCAP_RASTER, nullptr);
        // The item is null for a driver that does not declare the raster capability, so null is
        // tested before the comparison. Vector-only drivers drop out here.
        if (raster && EQUAL(raster, "YES")) {
            const std::string name = GDALGetDriverShortName(driver);
            // Each char is widened on its own, which is correct as long as the short names are
            // plain ASCII.
            names.emplace_back(name.begin(), name.end());
        }
    }
    return names;
}

class RasterBuilderValues : public ::testing::Test {
protected:
    static ComPtr<IGPValue> NewBuilder() { return New<GPRasterBuilder, IGPValue>(); }
    // The expectations do not stop the helper, so a name that fails to open still returns a value;
    // callers that need a builder must check for emptiness themselves.
    static ComPtr<IGPValue> BuilderOf(const wchar_t* name)
    {
        auto value = NewBuilder();
        LONG code = 0;
        EXPECT_EQ(S_OK, SetText(value.get(), name, code));
        // A code of -1 is treated as 0, so both pass and any other code fails.
        EXPECT_EQ(-1 == code ? 0 : code, 0);
        return value;
    }

    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};
};

TEST_F(RasterBuilderValues, EveryRasterDriverAndALongNameOpenABuilderThatPersists)
{
    const auto names = RasterDriverNames();
    // Without this guard an empty driver list would skip the loop and the test would pass without
    // checking a builder.
    ASSERT_GT(names.size(), 20u);
    for (const std::wstring& name : names) {
        SCOPED_TRACE(::testing::PrintToString(name));
        auto value = BuilderOf(name.c_str());
        ASSERT_FALSE(IsEmptyValue(value.get()));
        EXPECT_EQ(name, TextOf(value.get()));
        auto fromStream = NewBuilder();
        ASSERT_EQ(S_OK, LoadFrom(fromStream.get(), SavedBytes(value.get())));
        EXPECT_EQ(name, TextOf(fromStream.get()));
        // Equality is asked from both sides because each object runs its own comparison against
        // the other.
        EXPECT_TRUE(Equal(fromStream.get(), value.get()));
        EXPECT_TRUE(Equal(value.get(), fromStream.get()));
    }

    // A long name and a name in other letter case give the name as GDAL lists it.
    EXPECT_EQ(L"GTiff", TextOf(BuilderOf(L"gtiff").get()));
    // A long name stays a long name: "GeoTIFF" comes back as "GeoTIFF" and is not turned into
    // "GTiff", whereas "gtiff" above is corrected to "GTiff".
    EXPECT_EQ(L"GeoTIFF", TextOf(BuilderOf(L"GeoTIFF").get()));
    EXPECT_EQ(L"Raster Dataset", TextOf(BuilderOf(L"Raster Dataset").get()));
    EXPECT_FALSE(Equal(BuilderOf(L"GTiff").get(), BuilderOf(L"HFA").get()));

    auto value = BuilderOf(L"HFA");
    const std::wstring xml = XmlOf(value.get(), L"Value");
    EXPECT_NE(std::wstring::npos, xml.find(L"RasterBuilder"));
    // The target starts with another builder, so "HFA" can only have come from the XML.
    auto used = BuilderOf(L"GTiff");
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
    EXPECT_EQ(L"HFA", TextOf(used.get()));
    EXPECT_TRUE(Equal(used.get(), value.get()));
}

TEST_F(RasterBuilderValues, ANameThatOpensNoBuilderLeavesTheValueEmptyWith822)
{
    // The last two texts begin with a real driver name and carry something after it, so matching a
    // prefix would wrongly accept them. Each round starts from a filled value to show that the
    // failed text also clears the old builder.
    for (const wchar_t* text : {L"Nothing", L"", L"/tmp/dem.tif", L"GTiff:", L"VRT -co TILED=YES"}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(text)));
        auto value = BuilderOf(L"GTiff");
        LONG code = 0;
        // An unknown name is reported through the message code while the call itself returns S_OK.
        // Only the missing name object further down turns into a failing HRESULT.
        EXPECT_EQ(S_OK, SetText(value.get(), text, code));
        EXPECT_EQ(822, code);
        EXPECT_TRUE(IsEmptyValue(value.get()));
        EXPECT_EQ(L"", TextOf(value.get()));
    }

    // Without the raster type name object the reading fails and leaves
    // the value empty.
    auto value = BuilderOf(L"GTiff");
    // The value is filled first, since the same text could not be read once the class refuses. The
    // refusal lasts until the end of the test.
    const ScopedClass refusing(CLSID_RasterTypeName, ScopedClass::Refusing());
    LONG code = 0;
    EXPECT_EQ(E_FAIL, SetText(value.get(), L"GTiff", code));
    EXPECT_TRUE(IsEmptyValue(value.get()));
}

TEST_F(RasterBuilderValues, StreamsOfVersionsZeroToTwoReadAndNewerOnesFail)
{
    auto value = BuilderOf(L"GTiff");
    const teststreams::Bytes saved = SavedBytes(value.get());
    // The version sits in the first byte. The edits below depend on that position, so a change in
    // the stream layout should stop the test here.
    ASSERT_EQ(1, saved[0]);

    teststreams::Bytes older = saved;
    older[0] = 2;
    // Version 2 carries two more bytes after the version 1 content. With both present the stream
    // loads; with one removed it ends too early and loading fails.
    older.push_back(7);
    older.push_back(0);
    auto read = NewBuilder();
    ASSERT_EQ(S_OK, LoadFrom(read.get(), older));
    EXPECT_EQ(L"GTiff", TextOf(read.get()));
    older.pop_back();
    EXPECT_EQ(E_FAIL, LoadFrom(NewBuilder().get(), older));

    teststreams::Bytes newer = saved;
    // Nothing but the version differs from a stream that loads, so the failure comes from the
    // number 3 alone.
    newer[0] = 3;
    EXPECT_EQ(E_FAIL, LoadFrom(NewBuilder().get(), newer));

    // An empty value's stream empties a value that held a builder.
    auto used = BuilderOf(L"HFA");
    ASSERT_EQ(S_OK, LoadFrom(used.get(), SavedBytes(NewBuilder().get())));
    EXPECT_TRUE(IsEmptyValue(used.get()));
}

TEST_F(RasterBuilderValues, AStoredBuilderReadsBackOnlyANameGdalLists)
{
    // A builder's stream form with a path in place of the type's name.
    ComPtr<IStream> stream = StreamFor(370);
    // Class id, version and then name is the order in which a stored builder is read back. Only
    // the name is unusual here, so the refusal is about the name.
    ASSERT_EQ(S_OK, OxStreamWrite(stream.get(), CLSID_RasterBuilder));
    ASSERT_EQ(S_OK, OxStreamWrite(stream.get(), SHORT{1}));
    ASSERT_EQ(S_OK, String(L"/etc/passwd").Write(stream.get()));
    // Writing leaves the position at the end; without the rewind LoadObject would fail for lack of
    // data and prove nothing about the name.
    teststreams::Rewind(stream.get());
    ComPtr<IUnknown> builder;
    EXPECT_TRUE(FAILED(LoadObject(stream.get(), builder)));
    EXPECT_FALSE(builder);

    const std::wstring xml =
        L"<Value xsi:type='typens:RasterBuilder' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
        L"xmlns:typens='http://www.kavo.com/schemas/Terrix/3.7'><Name>../../dem.vrt</Name></Value>";
    ComPtr<IUnknown> read;
    EXPECT_TRUE(FAILED(XmlDeserializeObject(xml.c_str(), L"RasterBuilder", IUnknown::iid, read.put_void())));
}

TEST_F(RasterBuilderValues, XmlWithoutABuilderAndCopiesOfAnEmptyValueEmpty)
{
    auto empty = NewBuilder();
    // This value has a null builder but has not been told to be empty. The later part calls
    // Empty() instead, and the XML of both states must clear the target.
    ASSERT_EQ(S_OK, QueryAs<IGPRasterBuilder>(empty.get())->putref_RasterBuilder(nullptr));
    const std::wstring xml = XmlOf(empty.get(), L"Value");
    EXPECT_EQ(std::wstring::npos, xml.find(L"<RasterBuilder"));
    auto used = BuilderOf(L"GTiff");
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
    EXPECT_TRUE(IsEmptyValue(used.get()));
    // So does the XML of a value flagged empty.
    ASSERT_EQ(S_OK, empty->Empty());
    used = BuilderOf(L"GTiff");
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(empty.get(), L"Value").c_str(), used.get()));
    EXPECT_TRUE(IsEmptyValue(used.get()));

    auto copy = BuilderOf(L"GTiff");
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(NewBuilder().get()).get()));
    EXPECT_TRUE(IsEmptyValue(copy.get()));
    EXPECT_TRUE(Equal(copy.get(), NewBuilder().get()));
    EXPECT_TRUE(Equal(NewBuilder().get(), copy.get()));

    // A copy holds a builder of its own.
    auto source = BuilderOf(L"HFA");
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(source.get()).get()));
    ComPtr<IRasterBuilder> mine, theirs;
    ASSERT_EQ(S_OK, QueryAs<IGPRasterBuilder>(copy.get())->get_RasterBuilder(mine.put()));
    ASSERT_EQ(S_OK, QueryAs<IGPRasterBuilder>(source.get())->get_RasterBuilder(theirs.put()));
    // Different pointers together with equal values show that Assign duplicated the builder and
    // did not share it.
    EXPECT_NE(mine.get(), theirs.get());
    EXPECT_TRUE(Equal(copy.get(), source.get()));
    EXPECT_TRUE(Equal(source.get(), copy.get()));
    // Preset to 1 so that the expected 0 must have been written by get_Setting.
    LONG setting = 1;
    ASSERT_EQ(S_OK, QueryAs<IRasterBuilderSetting>(mine.get())->get_Setting(&setting));
    EXPECT_EQ(0, setting);
}

TEST_F(RasterBuilderValues, OlderDocumentsReceiveTheNullVariant)
{
    auto support = QueryAs<IDocumentVersionSupportGEN>(NewBuilder().get());
    VARIANT_BOOL supported = VARIANT_TRUE;
    // Versions 3 and 4 lie on either side of the limit: 3 is the last unsupported one and 4 the
    // first supported.
    ASSERT_EQ(S_OK, support->IsSupportedAtVersion(3, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
    ASSERT_EQ(S_OK, support->IsSupportedAtVersion(4, &supported));
    EXPECT_EQ(VARIANT_TRUE, supported);
    Variant replacement;
    // The variant starts with another type, so VT_NULL can only come from the conversion.
    replacement.put()->vt = VT_I4;
    ASSERT_EQ(S_OK, support->ConvertToSupportedObject(1, replacement.put()));
    EXPECT_EQ(VT_NULL, replacement.get().vt);

    auto type = New<GPRasterBuilderType, IGPDataType>();
    EXPECT_EQ(L"GPRasterBuilder", TextOf(type.get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Raster Type", TextOf(type.get(), &IGPDataType::get_DisplayName));
}

} // namespace
