// The XY, Z and M domain values on real spatial references: their texts
// (also under a comma locale and as the path of a dataset filled from a
// GeoPackage), their setters, copies, and stream and XML forms.
#include "values/GPXYDomain.h"

#include "com/locale.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "support/DataFixtures.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Picks the class under test in NewValue(). The order of the names also fixes the number printed
// in the test traces: 0 for XY, 1 for Z, 2 for M.
enum class Kind { XY, Z, M };

// Hands out any of the three classes through IGPValue, so one table can drive them all. The return
// after the switch is reached only by a number that is none of the enumerators, and then gives a
// null pointer.
ComPtr<IGPValue> NewValue(Kind kind)
{
    switch (kind) {
    case Kind::XY:
        return New<GPXYDomain, IGPValue>();
    case Kind::Z:
        return New<GPZDomain, IGPValue>();
    case Kind::M:
        return New<GPMDomain, IGPValue>();
    }
    return {};
}

// Finds which domain a value is by asking for its faces in turn, XY, then Z. What is neither is
// taken to be an M domain without a further test, so the last branch would go through a null
// pointer for any other kind of value. Pass only what NewValue() makes or one of the three
// classes.
ComPtr<ISpatialReference> HeldBy(IUnknown* value)
{
    ComPtr<ISpatialReference> sr;
    if (const auto xy = QueryAs<IGPXYDomain>(value))
        EXPECT_EQ(S_OK, xy->get_SpatialReference(sr.put()));
    else if (const auto z = QueryAs<IGPZDomain>(value))
        EXPECT_EQ(S_OK, z->get_SpatialReference(sr.put()));
    else
        EXPECT_EQ(S_OK, QueryAs<IGPMDomain>(value)->get_SpatialReference(sr.put()));
    return sr;
}

// Makes the spatial reference through the factory, because a test needs a real one that it can
// then give a grid of its own. Failures are recorded with EXPECT, since ASSERT cannot be used in a
// function that returns a value.
ComPtr<ISpatialReference> Wgs84()
{
    ComPtr<ISpatialReferenceFactory> factory;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_SpatialReferenceFactory, factory));
    ComPtr<ISpatialReference> sr;
    EXPECT_EQ(S_OK, factory->CreateFromCode(4326, sr.put()));
    return sr;
}

// Narrows each wchar_t to one char without any conversion. That holds for ASCII only, which is all
// that the texts put into the traces contain.
std::string Utf8(const wchar_t* text) { return std::string(text, text + wcslen(text)); }

// gtest builds a new fixture for each test, so both scopes open before the body runs and close
// after it. Being declared last, utilities_ is the first to go, while classes_ still stands.
class DomainValueTest : public ::testing::Test {
protected:
    ScopedValueClasses classes_;
    ScopedUtilitiesDoubles utilities_;
};

struct TextCase {
    Kind kind;
    const wchar_t* text;
    const wchar_t* readBack; // null: the value is empty
    // The code that SetText hands back beside its HRESULT. 0 stands for a text that raised no
    // message, which includes some texts that leave the value empty.
    LONG code;
};

// A text that cannot be read is not a failed call: SetText answers S_OK in all these cases and the
// trouble shows only in the code, 829 for XY and 826 for Z and M. The four XY numbers run xmin,
// ymin, xmax, ymax, so "5 0 1 10" has xmin 5 above xmax 1.
TEST_F(DomainValueTest, TextsReadAndWriteTheirNumbers)
{
    const TextCase cases[] = {
        {Kind::XY, L"0 0 1000 2000", L"0 0 1000 2000", 0},
        {Kind::XY, L"-5.5 -10 +20 30.25", L"-5.5 -10 20 30.25", 0},
        {Kind::XY, L"5", nullptr, 0},             // under two characters: emptied
        {Kind::XY, L"1 2", nullptr, 829},         // a missing number
        {Kind::XY, L"0 0 abc 1", nullptr, 829},   // no number
        {Kind::XY, L"5 0 1 10", nullptr, 829},    // xmin above xmax: refused by the grid
        {Kind::XY, L"nowhere", nullptr, 0},       // no dataset there: unchanged
        {Kind::Z, L"-100 5000", L"-100 5000", 0},
        {Kind::Z, L"-100", nullptr, 826},
        {Kind::Z, L"5000 -100", nullptr, 826},
        {Kind::Z, L"low high", nullptr, 0},       // neither numbers nor a path: empty
        {Kind::Z, L"", nullptr, 0},
        {Kind::M, L"0 10", L"0 10", 0},
        {Kind::M, L"0 x", nullptr, 826},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.kind) << " '" << Utf8(c.text) << "'");
        ComPtr<IGPValue> value = NewValue(c.kind);
        // Starts at -1, which no case expects, so a SetText that left the code alone would not
        // pass for one that reported 0.
        LONG code = -1;
        EXPECT_EQ(S_OK, SetText(value.get(), c.text, code));
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.readBack == nullptr, IsEmptyValue(value.get()));
        EXPECT_EQ(c.readBack ? c.readBack : L"", TextOf(value.get()));
    }
}

// The count of numbers decides how an XY text is read: four are a domain, three are x, y and
// scale. "10 20 1000" must come back as origin 10, 20 and scale 1000, unrounded, so the
// comparisons are exact.
TEST_F(DomainValueTest, AnXYTextOfThreeNumbersSetsOriginAndScale)
{
    ComPtr<IGPValue> value = NewValue(Kind::XY);
    LONG code = -1;
    ASSERT_EQ(S_OK, SetText(value.get(), L"10 20 1000", code));
    EXPECT_EQ(0, code);
    double x = 0, y = 0, scale = 0;
    ASSERT_EQ(S_OK, QueryAs<IGPXYDomain>(value.get())->GetXYOriginAndScale(&x, &y, &scale));
    EXPECT_EQ(10, x);
    EXPECT_EQ(20, y);
    EXPECT_EQ(1000, scale);
}

TEST_F(DomainValueTest, UnderACommaLocaleBothSeparatorsReadAndTheCommaIsWritten)
{
    // Only EXPECT is used from here to the reset at the end. An ASSERT that failed would return
    // from the test at once and leave the German locale set.
    SetUserDefaultLocaleForTests(LocaleNameToLCID(L"de-DE", 0));
    // The numbers are separated by the space, so the comma in "1,5 2,5" can only be a decimal
    // sign. Both texts must give 1.5 and 2.5, which a double holds exactly, and both are written
    // back with the comma.
    for (const wchar_t* text : {L"1,5 2,5", L"1.5 2.5"}) {
        ComPtr<IGPValue> value = NewValue(Kind::Z);
        LONG code = -1;
        EXPECT_EQ(S_OK, SetText(value.get(), text, code));
        EXPECT_EQ(0, code);
        double zMin = 0, zMax = 0;
        QueryAs<IGPZDomain>(value.get())->GetZDomain(&zMin, &zMax);
        EXPECT_EQ(1.5, zMin);
        EXPECT_EQ(2.5, zMax);
        EXPECT_EQ(L"1,5 2,5", TextOf(value.get()));
    }
    SetUserDefaultLocaleForTests(0);
}

TEST_F(DomainValueTest, APathTakesTheDatasetsSpatialReferenceWithThePartsPrecision)
{
    // Stands in for the lookup that turns a path into a data element. detach() passes the
    // reference on to the caller through the out pointer, and a path without an element becomes
    // E_FAIL, which the value must not pass on as its own failure: the missing path below still
    // gives S_OK and code 0.
    ScopedUtilitiesDoubles::OnMakeDataElementFromValue([](BSTR text, IGPDataType*, IGPValue** value) {
        *value = ElementOfPath(std::wstring(BstrView(text))).detach();
        return *value ? S_OK : E_FAIL;
    });
    const std::wstring zones = Samples().geoPackage + L"/zones";
    const std::wstring points = Samples().geoPackage + L"/points";

    // The Z layer gives a Z domain; the points, without Z values, leave it
    // empty, and an XY domain takes them.
    ComPtr<IGPValue> z = NewValue(Kind::Z);
    LONG code = -1;
    ASSERT_EQ(S_OK, SetText(z.get(), zones.c_str(), code));
    EXPECT_EQ(0, code);
    ASSERT_FALSE(IsEmptyValue(z.get()));
    // The name shows that the dataset's own spatial reference arrived, not just some Z numbers
    // that happen to fill the value.
    BString name;
    HeldBy(z.get())->get_Name(name.put());
    EXPECT_EQ(L"WGS 84", name.view());
    EXPECT_EQ(S_OK, SetText(z.get(), points.c_str(), code));
    EXPECT_TRUE(IsEmptyValue(z.get()));

    ComPtr<IGPValue> xy = NewValue(Kind::XY);
    ASSERT_EQ(S_OK, SetText(xy.get(), points.c_str(), code));
    EXPECT_FALSE(IsEmptyValue(xy.get()));
    // A path naming no dataset leaves an XY value as it was.
    const std::wstring before = TextOf(xy.get());
    EXPECT_EQ(S_OK, SetText(xy.get(), (Samples().geoPackage + L"/missing").c_str(), code));
    EXPECT_EQ(0, code);
    EXPECT_EQ(before, TextOf(xy.get()));
}

TEST_F(DomainValueTest, SettersRefuseBadGridsAndMissingSpatialReferencesWithoutChange)
{
    auto z = New<GPZDomain, IGPZDomain>();
    // A minimum above the maximum is refused, and so is the negative scale further down. The first
    // refusal meets an empty value and the second a filled one, so both states are seen to
    // survive.
    EXPECT_EQ(E_INVALIDARG, z->SetZDomain(5, 1));
    EXPECT_TRUE(IsEmptyValue(z.get()));
    ASSERT_EQ(S_OK, z->SetZDomain(-100, 5000));
    EXPECT_EQ(E_INVALIDARG, z->SetZOriginAndScale(0, -1));
    EXPECT_EQ(L"-100 5000", TextOf(z.get()));

    // Without a spatial reference to make, the value stays empty.
    {
        // While this stands, no object of the class can be created, so a setter called on an empty
        // value has nothing to put its numbers into and fails with E_FAIL. The block ends the
        // refusal before the getter checks below.
        ScopedClass refusing(CLSID_UnknownCoordinateSystem, ScopedClass::Refusing());
        auto xy = New<GPXYDomain, IGPXYDomain>();
        EXPECT_EQ(E_FAIL, xy->SetXYDomain(0, 1, 0, 1));
        EXPECT_TRUE(IsEmptyValue(xy.get()));
        auto refused = New<GPMDomain, IGPMDomain>();
        EXPECT_EQ(E_FAIL, refused->SetMDomain(0, 1));
    }
    // Filled with 1 so that the zeros expected from an empty value must have been written by the
    // getter. An empty value is not an error for it, but a null out pointer is.
    double outs[4] = {1, 1, 1, 1};
    auto empty = New<GPXYDomain, IGPXYDomain>();
    EXPECT_EQ(S_OK, empty->GetXYDomain(&outs[0], &outs[1], &outs[2], &outs[3]));
    EXPECT_EQ((std::vector<double>{0, 0, 0, 0}), std::vector<double>(outs, outs + 4));
    EXPECT_EQ(E_POINTER, empty->GetXYDomain(nullptr, &outs[1], &outs[2], &outs[3]));
}

TEST_F(DomainValueTest, CopiesKeepOnlyASpatialReferenceWithThePartsPrecision)
{
    // A spatial reference value with only an XY grid: an XY domain copies
    // it, a Z domain becomes empty.
    auto source = New<GPSpatialReference, IGPSpatialReference>();
    ComPtr<ISpatialReference> sr = Wgs84();
    ASSERT_EQ(S_OK, sr->SetXYOriginAndScale(-400, -400, 1e9));
    ASSERT_EQ(S_OK, source->putref_SpatialReference(sr.get()));

    auto z = New<GPZDomain, IClone>();
    ASSERT_EQ(S_OK, QueryAs<IGPZDomain>(z.get())->SetZDomain(0, 10));
    // The assignment succeeds although the source has no Z grid. The old domain 0 to 10 must not
    // survive it, or the value would mix its own numbers with a source that has none.
    ASSERT_EQ(S_OK, z->Assign(QueryAs<IClone>(source.get()).get()));
    EXPECT_TRUE(IsEmptyValue(z.get()));

    auto xy = New<GPXYDomain, IClone>();
    ASSERT_EQ(S_OK, xy->Assign(QueryAs<IClone>(source.get()).get()));
    ASSERT_FALSE(IsEmptyValue(xy.get()));
    // The copy holds a different object from the one given to the source, so a later change to sr
    // cannot reach it.
    EXPECT_NE(sr.get(), HeldBy(xy.get()).get());
    // Only an origin and a scale were set, yet the text gives a whole domain: the minima are the
    // origin -400, and the maxima follow from the scale 1e9.
    EXPECT_EQ(L"-400 -400 9006799.25474099 9006799.25474099", TextOf(xy.get()));

    auto other = New<GPXYDomain, IClone>();
    EXPECT_FALSE(Equal(xy.get(), other.get()));
    ASSERT_EQ(S_OK, other->Assign(xy.get()));
    EXPECT_TRUE(Equal(xy.get(), other.get()));
    EXPECT_TRUE(Equal(other.get(), xy.get()));
    // A value of a foreign class is refused, unlike a spatial reference that merely lacks the
    // grid, which empties the target.
    EXPECT_EQ(E_INVALIDARG, xy->Assign(New<GPString, IClone>().get()));
    EXPECT_FALSE(Equal(z.get(), xy.get()));
}

// Each form read into a new value and into a used one (an empty source
// leaves no spatial reference behind), equal both ways.
TEST_F(DomainValueTest, StreamAndXmlFormsReadBackEqual)
{
    struct Case {
        Kind kind;
        const wchar_t* text;
        const wchar_t* used; // the text of the value read into
    };
    const Case cases[] = {
        {Kind::XY, L"0 0 1000 2000", L"5 5 10 10"}, {Kind::Z, L"-100 5000", L"1 2"}, {Kind::M, L"0 10", L"1 2"},
        {Kind::XY, L"", L"0 0 1000 2000"},          {Kind::Z, L"", L"-100 5000"},    {Kind::M, L"", L"0 10"},
    };
    for (const Case& c : cases) {
        // The label joins the text saved and the text it is read over, which together with the
        // inner loop tells which of the reads failed.
        SCOPED_TRACE(Utf8(c.text) + " over " + Utf8(c.used));
        ComPtr<IGPValue> value = NewValue(c.kind);
        LONG code = -1;
        ASSERT_EQ(S_OK, SetText(value.get(), c.text, code));
        const std::wstring xml = XmlOf(value.get(), L"Value");
        // Writing an empty value leaves the element out altogether. The reader must therefore take
        // its absence as "empty" and clear a used target, which the second half of the cases
        // checks.
        EXPECT_EQ(*c.text != 0, xml.find(L"<SpatialReference") != std::wstring::npos);

        for (bool used : {false, true}) {
            // Makes a separate target for the stream and for the XML read, so that neither can
            // lean on what the other left behind. With used set, it first gets c.used, whose
            // numbers differ from c.text in all the cases.
            const auto target = [&] {
                ComPtr<IGPValue> made = NewValue(c.kind);
                if (used) {
                    EXPECT_EQ(S_OK, SetText(made.get(), c.used, code));
                }
                return made;
            };
            ComPtr<IGPValue> loaded = target();
            ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(value.get())));
            ComPtr<IGPValue> read = target();
            ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
            // The raw pointers only borrow: loaded and read keep the values alive while the loop
            // runs. Equality is asked in both directions because each side answers with its own
            // code.
            for (IGPValue* back : {loaded.get(), read.get()}) {
                EXPECT_TRUE(Equal(value.get(), back));
                EXPECT_TRUE(Equal(back, value.get()));
                EXPECT_EQ(c.text, TextOf(back));
                EXPECT_EQ(*c.text == 0, IsEmptyValue(back));
            }
        }
    }
    // A stream of a newer version is refused.
    ComPtr<IGPValue> value = NewValue(Kind::M);
    EXPECT_EQ(E_FAIL, LoadFrom(value.get(), {0x02, 0x00}));
}

} // namespace
