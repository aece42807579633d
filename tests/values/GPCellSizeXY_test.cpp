// The cell size value: numbers and raster data connections as text (on a
// GeoTIFF the test writes), copies, older documents and the type's kinds.
#include "values/GPCellSizeXY.h"

#include "elemfound/XmlSerialize.h"
#include "gridscope/GeoUtil.h"
#include "oxbase/OxCreateInstance.h"
#include "values/GPDouble.h"
#include "oxbase/Variant.h"
#include "support/GeoTiff.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPMessage.h"

#include <gtest/gtest.h>

namespace {

using namespace kavo::testing;
using kavo::GPCellSizeXY;
using kavo::GPCellSizeXYType;

// Accepts any interface of the value and asks for the size interface itself. The -1 start values
// stand out if a getter fails to write, since refused texts leave 0.
std::pair<double, double> SizesOf(IUnknown* value)
{
    auto size = QueryAs<IGPCellSizeXY>(value);
    std::pair<double, double> sizes{-1, -1};
    EXPECT_EQ(S_OK, size->get_X(&sizes.first));
    EXPECT_EQ(S_OK, size->get_Y(&sizes.second));
    return sizes;
}

class GPCellSizeXYTest : public ::testing::Test {
protected:
    ScopedValueClasses classes_;
};

TEST_F(GPCellSizeXYTest, NumberTexts)
{
    struct Case {
        const wchar_t* text;
        LONG code;
        std::pair<double, double> sizes;
        const wchar_t* printed;
    };
    // A single number serves for both directions, and tokens after the second are ignored. For "-5
    // -1e309" the second number lies beyond the range of a double, whose largest magnitude is
    // about 1.8e308, so the whole text is refused.
    const Case cases[] = {
        {L"30", 0, {30, 30}, L"30 30"},
        {L"30 40", 0, {30, 40}, L"30 40"},
        {L"30 40 50", 0, {30, 40}, L"30 40"},
        {L"abc", 835, {0, 0}, L""},
        // A second token that is no number, or out of range, is not a copy
        // of the first.
        {L"30 abc", 835, {0, 0}, L""},
        {L"-5 -1e309", 835, {0, 0}, L""},
        {L"", 835, {0, 0}, L""},
    };
    for (const Case& c : cases) {
        auto value = New<GPCellSizeXY, IGPValue>();
        LONG code = -1;
        // A refused text still returns S_OK. The refusal shows in the message code, 835 here, and
        // in the sizes going to 0 with nothing printed.
        EXPECT_EQ(S_OK, SetText(value.get(), c.text, code)) << c.text;
        EXPECT_EQ(c.code, code) << c.text;
        EXPECT_EQ(c.sizes, SizesOf(value.get())) << c.text;
        EXPECT_EQ(c.printed, TextOf(value.get())) << c.text;
        ComPtr<IRaster> raster;
        // Having no raster is a normal answer: the call succeeds and leaves the pointer null.
        EXPECT_EQ(S_OK, QueryAs<IGPCellSizeXY2>(value.get())->get_Raster(raster.put()));
        EXPECT_FALSE(raster);
    }
}

TEST_F(GPCellSizeXYTest, ARasterDataConnectionGivesTheRastersCellSize)
{
    ScopedFolder folder;
    // The cell is 30 by 40, unequal on purpose, so that swapped directions would show in the check
    // of the sizes.
    WriteGeoTiff(folder.path() / "dem.tif", {4, 3, 500000, 4000120, 30, 40, 32633});
    // The connection is plain XML text naming a folder and a dataset in it, and it goes in through
    // the same SetText as the number texts.
    const std::wstring connection = L"<DataConnection><WorkspacePath>" + folder.path().wstring() +
                                    L"</WorkspacePath><Dataset>dem.tif</Dataset></DataConnection>";
    auto value = New<GPCellSizeXY, IGPValue>();
    LONG code = -1;
    EXPECT_EQ(S_OK, SetText(value.get(), connection.c_str(), code));
    EXPECT_EQ(0, code);
    EXPECT_EQ((std::pair<double, double>{30, 40}), SizesOf(value.get()));
    ComPtr<IRaster> raster;
    ASSERT_EQ(S_OK, QueryAs<IGPCellSizeXY2>(value.get())->get_Raster(raster.put()));
    EXPECT_TRUE(raster);

    // A copy takes the sizes and keeps its own raster (none).
    auto copy = New<GPCellSizeXY, IGPValue>();
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(value.get()).get()));
    // The two are equal although one holds a raster and the other does not, so comparison goes by
    // the sizes.
    EXPECT_TRUE(Equal(copy.get(), value.get()));
    ComPtr<IRaster> copied;
    ASSERT_EQ(S_OK, QueryAs<IGPCellSizeXY2>(copy.get())->get_Raster(copied.put()));
    EXPECT_FALSE(copied);

    // A connection to a dataset that is no raster reads as numbers: refused.
    const std::wstring missing = L"<DataConnection><WorkspacePath>" + folder.path().wstring() +
                                 L"</WorkspacePath><Dataset>none.tif</Dataset></DataConnection>";
    // The value still holds 30 and 40 from the first connection. The refused text must clear them,
    // not leave the old sizes behind.
    EXPECT_EQ(S_OK, SetText(value.get(), missing.c_str(), code));
    EXPECT_EQ(835, code);
    EXPECT_TRUE(IsEmptyValue(value.get()));
}

TEST_F(GPCellSizeXYTest, OlderDocumentsHoldTheAnalysisCellSizeWithXOnly)
{
    auto value = New<GPCellSizeXY, IDocumentVersionSupport>();
    ASSERT_EQ(S_OK, QueryAs<IGPCellSizeXY>(value.get())->put_X(30));
    // Y differs from X so that the older form shows which one it keeps: 30 survives and 40 is
    // lost.
    ASSERT_EQ(S_OK, QueryAs<IGPCellSizeXY>(value.get())->put_Y(40));
    VARIANT_BOOL supported = VARIANT_TRUE;
    // The flag starts true and has to turn false, then true again for version 5, so both calls
    // must write it.
    ASSERT_EQ(S_OK, value->IsSupportedAtVersion(4, &supported));
    EXPECT_FALSE(supported);
    ASSERT_EQ(S_OK, value->IsSupportedAtVersion(5, &supported));
    EXPECT_TRUE(supported);
    ComPtr<IUnknown> older;
    ASSERT_EQ(S_OK, value->ConvertToSupportedObject(4, older.put()));
    auto analysis = QueryAs<IAnalysisCellSize>(older.get());
    ASSERT_TRUE(analysis);
    Variant held;
    ASSERT_EQ(S_OK, analysis->get_Value(held.put()));
    // The older object holds its size as a variant, here a double with the value of X.
    EXPECT_EQ(VT_R8, held.vt());
    EXPECT_EQ(30, held.get().dblVal);

    // The type follows the same border as the value, so a version 4 document gets a replacement
    // for both.
    auto type = New<GPCellSizeXYType, IDocumentVersionSupport>();
    ASSERT_EQ(S_OK, type->IsSupportedAtVersion(4, &supported));
    EXPECT_FALSE(supported);
    ComPtr<IUnknown> olderType;
    ASSERT_EQ(S_OK, type->ConvertToSupportedObject(4, olderType.put()));
    EXPECT_TRUE(olderType);
}

TEST_F(GPCellSizeXYTest, StoredFormsNeedBothSizes)
{
    auto value = New<GPCellSizeXY, IGPValue>();
    LONG code = -1;
    ASSERT_EQ(S_OK, SetText(value.get(), L"30 40", code));
    auto loaded = New<GPCellSizeXY, IGPValue>();
    // The binary round trip must bring back both sizes, as Equal compares the loaded value with
    // the saved one.
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(value.get())));
    EXPECT_TRUE(Equal(value.get(), loaded.get()));
    std::wstring xml = XmlOf(value.get(), L"Value");
    const auto y = xml.find(L"<Y>");
    ASSERT_NE(std::wstring::npos, y);
    // Cuts the whole Y element out: the length runs from the start of <Y> to the end of </Y>,
    // whose closing tag is four characters long.
    xml.erase(y, xml.find(L"</Y>") + 4 - y);
    auto read = New<GPCellSizeXY, IGPValue>();
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(xml.c_str(), read.get()));
    // X was read before the missing Y was noticed, so a failed read leaves the value partly
    // filled. Callers should go by the status and not by the contents.
    EXPECT_EQ(30, SizesOf(read.get()).first);
}

TEST_F(GPCellSizeXYTest, TheTypeTakesCellSizesAndRastersButNotNumbers)
{
    auto type = New<GPCellSizeXYType, IGPDataType>();
    // Maps the message to a yes or no. The flag starts as an error, so an IsError that writes
    // nothing would count as a refusal.
    auto check = [&](IGPValue* value) {
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, type->ValidateValue(value, nullptr, message.put()));
        VARIANT_BOOL error = VARIANT_TRUE;
        EXPECT_EQ(S_OK, message->IsError(&error));
        return error == VARIANT_FALSE;
    };
    EXPECT_TRUE(check(New<GPCellSizeXY, IGPValue>().get()));
    ComPtr<IGPValue> number;
    ASSERT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPDouble, number));
    // A number value is refused even though the text "30" is accepted by the cell size value: the
    // type judges the kind of value, not whether it could be converted.
    EXPECT_FALSE(check(number.get()));
}

} // namespace
