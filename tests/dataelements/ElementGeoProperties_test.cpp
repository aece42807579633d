// The extent and spatial reference an element takes from a feature class
// GDAL wrote: what the element answers and writes, and that they stay the
// element's own, apart from the class's, from other elements of the class
// and from the element's copies, whichever of them changes.
#include "support/DataFixtures.h"
#include "platform/TestStreams.h"

#include "com/activation.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/ElementGeoCopies.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>

using kavo::testing::Samples;

namespace {

using Box = std::array<double, 4>;

// Failures here are only recorded, since EXPECT does not stop a function that returns a value;
// each test therefore asserts the result before using it.
ComPtr<IGeoDataset> OpenPoints()
{
    const ComPtr<IWorkspace> workspace = kavo::testing::WorkspaceAt(Samples().geoPackage);
    ComPtr<ITable> points;
    EXPECT_EQ(S_OK, QueryAs<IFeatureWorkspace>(workspace.get())->OpenTable(BString(L"points").get(), points.put()));
    return QueryAs<IGeoDataset>(points.get());
}

ComPtr<IDataElement> NewFeatureClassElement()
{
    ComPtr<IDataElement> element;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_DEFeatureClass, nullptr, CLSCTX_INPROC_SERVER, IDataElement::iid,
                                     element.put_void()));
    return element;
}

// A new feature class element with the class's extent and spatial
// reference copied into it.
ComPtr<IDataElement> ElementOf(IGeoDataset* featureClass)
{
    ComPtr<IDataElementBuilder> builder;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_DataElementBuilder, nullptr, CLSCTX_INPROC_SERVER,
                                     IDataElementBuilder::iid, builder.put_void()));
    auto element = NewFeatureClassElement();
    // No getter of the element is called here, so the tests decide what is asked of it first and
    // when.
    EXPECT_EQ(S_OK, QueryAs<IDataElementBuilder2>(builder.get())->CopyGeoProperties(featureClass, element.get()));
    return element;
}

// Gives back the very pointer the element answers with, so a caller can compare identities or
// change the element through it.
ComPtr<IEnvelope> ExtentOf(IUnknown* element)
{
    ComPtr<IEnvelope> extent;
    EXPECT_EQ(S_OK, QueryAs<IDEGeoDataset>(element)->get_Extent(extent.put()));
    return extent;
}

ComPtr<ISpatialReference> ReferenceOf(IUnknown* element)
{
    ComPtr<ISpatialReference> reference;
    EXPECT_EQ(S_OK, QueryAs<IDEGeoDataset>(element)->get_SpatialReference(reference.put()));
    return reference;
}

// A null extent is recorded as a failure and yields four zeros, so the run goes on without
// dereferencing it.
Box BoxOf(IEnvelope* extent)
{
    Box box{};
    EXPECT_TRUE(extent);
    if (extent) {
        EXPECT_EQ(S_OK, extent->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
    }
    return box;
}

double ToleranceOf(ISpatialReference* reference)
{
    double tolerance = 0;
    EXPECT_EQ(S_OK, QueryAs<ISpatialReferenceTolerance>(reference)->get_XYTolerance(&tolerance));
    return tolerance;
}

// Writes into the objects the element hands out and puts nothing back, so it works only while the
// getters answer with the element's own objects. Being void lets it use ASSERT, which leaves this
// function but not the calling test.
void Change(IUnknown* element, double tolerance, const Box& box)
{
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceTolerance>(ReferenceOf(element).get())->put_XYTolerance(tolerance));
    ASSERT_EQ(S_OK, ExtentOf(element)->PutCoords(box[0], box[1], box[2], box[3]));
}

// Compares by value, not by address. A failed IsEqual leaves the answer false, and the EXPECT
// still reports it, so a test that wants inequality cannot pass quietly.
bool Equal(IUnknown* a, IUnknown* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal));
    return equal != VARIANT_FALSE;
}

ComPtr<IDataElement> CloneOf(IDataElement* element)
{
    ComPtr<IClone> copy;
    EXPECT_EQ(S_OK, QueryAs<IClone>(element)->Clone(copy.put()));
    return QueryAs<IDataElement>(copy.get());
}

// An element's spatial reference tolerance and extent, compared at once.
struct Geo {
    double tolerance;
    Box box;
    // Exact comparison of doubles is right here, because the expected numbers are copied or set,
    // never computed.
    bool operator==(const Geo&) const = default;
};
// GoogleTest finds this overload by the argument's namespace and uses it to print both sides of a
// failed comparison.
void PrintTo(const Geo& geo, std::ostream* out)
{
    *out << geo.tolerance << " [" << geo.box[0] << " " << geo.box[1] << " " << geo.box[2] << " " << geo.box[3] << "]";
}
// Braces evaluate left to right, so the spatial reference is asked for before the extent.
Geo GeoOf(IUnknown* element)
{
    return {ToleranceOf(ReferenceOf(element).get()), BoxOf(ExtentOf(element).get())};
}

// Four different numbers, so a swapped pair of coordinates would show in a comparison.
constexpr Box kMoved{1, 2, 3, 4};
// Tests write multiples of this, such as 5, 10, 15 and 20, so a value that leaks into another
// object tells which change it came from.
constexpr double kWide = 5.0;

TEST(ElementGeoProperties, AnswerAsTheClassWithOneOwnSpatialReferenceWhicheverIsAskedFirst)
{
    const auto points = OpenPoints();
    ASSERT_TRUE(points);
    ComPtr<IEnvelope> classExtent;
    ComPtr<ISpatialReference> classReference;
    ASSERT_EQ(S_OK, points->get_Extent(classExtent.put()));
    ASSERT_EQ(S_OK, points->get_SpatialReference(classReference.put()));
    for (const bool extentFirst : {true, false}) {
        SCOPED_TRACE(extentFirst);
        const auto element = ElementOf(points.get());
        // In the second round this stays null and the reference is the first thing asked for; the
        // identity check on the extent is then skipped.
        const auto extent = extentFirst ? ExtentOf(element.get()) : nullptr;
        const auto reference = ReferenceOf(element.get());
        ASSERT_TRUE(reference);
        EXPECT_TRUE(Equal(reference.get(), classReference.get()));
        // Equal in value yet another object. Both pointers are still held, so neither address can
        // have been reused.
        EXPECT_NE(reference.get(), classReference.get());
        // The extent is in the element's spatial reference, the same object
        // at every ask.
        const auto asked = ExtentOf(element.get());
        EXPECT_EQ(BoxOf(classExtent.get()), BoxOf(asked.get()));
        if (extent) {
            EXPECT_EQ(extent.get(), asked.get());
        }
        ComPtr<ISpatialReference> ofExtent;
        ASSERT_EQ(S_OK, asked->get_SpatialReference(ofExtent.put()));
        EXPECT_EQ(reference.get(), ofExtent.get());
        EXPECT_EQ(reference.get(), ReferenceOf(element.get()).get());
    }
}

TEST(ElementGeoProperties, StayApartFromTheClassAndFromOtherElementsBothWays)
{
    const auto points = OpenPoints();
    ASSERT_TRUE(points);
    ComPtr<IEnvelope> classExtent;
    ASSERT_EQ(S_OK, points->get_Extent(classExtent.put()));
    const Box original = BoxOf(classExtent.get());
    // The expected values come from a throwaway element, which leaves the elements under test
    // unasked until their own turn.
    const Geo copied = GeoOf(ElementOf(points.get()).get());
    ASSERT_EQ(original, copied.box);
    const double tolerance = copied.tolerance;
    // If the data already had this tolerance, the changes below would prove nothing.
    ASSERT_NE(kWide, tolerance);

    const auto first = ElementOf(points.get());
    const auto second = ElementOf(points.get());
    Change(first.get(), kWide, kMoved);
    // This is the first time the second element is asked, after the first has changed; values
    // shared until first use would show up here.
    EXPECT_EQ(copied, GeoOf(second.get()));
    Change(second.get(), kWide * 2, original);
    // The first must still hold 5 and the moved box, not the 10 and original box just written to
    // the second. The extra parentheses keep the macro from splitting at the comma inside the
    // braces.
    EXPECT_EQ((Geo{kWide, kMoved}), GeoOf(first.get()));

    // Neither changed the class, and what the class hands out changes no
    // element made before or after.
    ComPtr<ISpatialReference> classReference;
    ASSERT_EQ(S_OK, points->get_SpatialReference(classReference.put()));
    EXPECT_EQ(tolerance, ToleranceOf(classReference.get()));
    ComPtr<IEnvelope> again;
    ASSERT_EQ(S_OK, points->get_Extent(again.put()));
    EXPECT_EQ(original, BoxOf(again.get()));
    // Made before the class's objects are changed but not asked until the loop below, so it must
    // already hold values of its own.
    const auto before = ElementOf(points.get());
    ComPtr<ISpatialReference> ofExtent;
    ASSERT_EQ(S_OK, again->get_SpatialReference(ofExtent.put()));
    // The reference is reached through the extent as well as directly, with 15 here and 20 next,
    // so both ways into the class's objects are tried.
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceTolerance>(ofExtent.get())->put_XYTolerance(kWide * 3));
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceTolerance>(classReference.get())->put_XYTolerance(kWide * 4));
    ASSERT_EQ(S_OK, again->PutCoords(kMoved[0], kMoved[1], kMoved[2], kMoved[3]));
    // The second element is made only now, so it also shows that the class still supplies its
    // original values.
    for (const auto& element : {before, ElementOf(points.get())})
        EXPECT_EQ(copied, GeoOf(element.get()));
}

TEST(ElementGeoProperties, CopiesStayApartBothWaysAndAfterAStoredFormIsReadIntoThem)
{
    const auto points = OpenPoints();
    ASSERT_TRUE(points);
    const Geo copied = GeoOf(ElementOf(points.get()).get());
    const Geo changedTo{kWide, kMoved};

    // Copies made before anything is asked, one changed each way.
    const auto source = ElementOf(points.get());
    // Cloned before any getter of the source has run; the copy is changed first and the source
    // read afterwards.
    const auto copy = CloneOf(source.get());
    Change(copy.get(), kWide, kMoved);
    EXPECT_EQ(copied, GeoOf(source.get()));
    const auto later = CloneOf(ElementOf(points.get()).get());
    const auto kept = CloneOf(later.get());
    // The other direction: the element that was cloned changes, and its clone must keep the copied
    // values.
    Change(later.get(), kWide, kMoved);
    EXPECT_EQ(copied, GeoOf(kept.get()));

    // The stored forms of an element never asked hold its extent and
    // spatial reference; read into a changed copy they leave its source
    // alone.
    const auto unasked = ElementOf(points.get());
    const auto changed = CloneOf(unasked.get());
    Change(changed.get(), kWide, kMoved);
    ComPtr<IStream> stream = teststreams::NewStream();
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(unasked.get())->Save(stream.get(), TRUE));
    // Saving leaves the stream positioned after the last byte written, so loading uses a new
    // stream over the same bytes.
    stream = teststreams::StreamOn(teststreams::AllBytes(stream.get()));
    const auto fromStream = CloneOf(changed.get());
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(fromStream.get())->Load(stream.get()));
    BString xml;
    // A further new element is written, so the XML too comes from one whose getters were never
    // called.
    ASSERT_EQ(S_OK, XmlSerializeObject(ElementOf(points.get()).get(), L"Element", xml.put()));
    // Like the stream's target, this starts with tolerance 5 and the moved box, so reading must
    // replace both values.
    const auto fromXml = CloneOf(changed.get());
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), fromXml.get()));
    for (const auto& read : {fromStream, fromXml}) {
        EXPECT_EQ(copied, GeoOf(read.get()));
        // Writes 10 and the original box into what was read; were anything still shared, the
        // element it was cloned from would no longer show 5 and the moved box below.
        Change(read.get(), kWide * 2, copied.box);
    }
    EXPECT_EQ(changedTo, GeoOf(changed.get()));
}

TEST(ElementGeoProperties, ASpatialReferencePutLaterLeavesTheCopiedExtentInItsOwn)
{
    const auto points = OpenPoints();
    ASSERT_TRUE(points);
    const auto element = ElementOf(points.get());
    ComPtr<ISpatialReference> other;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_UnknownCoordinateSystem, nullptr, CLSCTX_INPROC_SERVER,
                                     ISpatialReference::iid, other.put_void()));
    ASSERT_EQ(S_OK, QueryAs<IDEGeoDataset>(element.get())->putref_SpatialReference(other.get()));
    EXPECT_EQ(other.get(), ReferenceOf(element.get()).get());
    ComPtr<ISpatialReference> ofExtent;
    // The extent is asked for only after the new reference was put, so the replacement must not
    // reach an extent nobody has fetched yet.
    ASSERT_EQ(S_OK, ExtentOf(element.get())->get_SpatialReference(ofExtent.put()));
    ComPtr<ISpatialReference> classReference;
    ASSERT_EQ(S_OK, points->get_SpatialReference(classReference.put()));
    EXPECT_TRUE(Equal(classReference.get(), ofExtent.get()));
    // Shows that the two references really differ in value; without it the check above could hold
    // for either one.
    EXPECT_FALSE(Equal(other.get(), ofExtent.get()));
}

TEST(ElementGeoProperties, OwnCopiesAreMadeOfWhatACopyStillShares)
{
    const auto points = OpenPoints();
    ASSERT_TRUE(points);
    const auto source = ElementOf(points.get());
    // Held to the end of the test, so the address comparisons below are between living objects.
    const auto sourceExtent = ExtentOf(source.get());
    const auto sourceReference = ReferenceOf(source.get());
    const auto copy = CloneOf(source.get());
    // A clone of an element already asked starts out with the same extent object as its source;
    // the next call is what separates them.
    EXPECT_EQ(sourceExtent.get(), ExtentOf(copy.get()).get());
    ASSERT_EQ(S_OK, platform::elemfound::OwnGeoCopies(copy.get()));
    const auto extent = ExtentOf(copy.get());
    const auto reference = ReferenceOf(copy.get());
    EXPECT_NE(sourceExtent.get(), extent.get());
    EXPECT_NE(sourceReference.get(), reference.get());
    EXPECT_EQ(BoxOf(sourceExtent.get()), BoxOf(extent.get()));
    EXPECT_TRUE(Equal(sourceReference.get(), reference.get()));
    // Made once: the copy's own objects stay.
    ASSERT_EQ(S_OK, platform::elemfound::OwnGeoCopies(copy.get()));
    EXPECT_EQ(extent.get(), ExtentOf(copy.get()).get());

    ComPtr<IDataElement> file;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DEFile, nullptr, CLSCTX_INPROC_SERVER, IDataElement::iid,
                                     file.put_void()));
    // An element of a kind without these properties is answered with an error, not with a silent
    // success.
    EXPECT_EQ(E_NOINTERFACE, platform::elemfound::OwnGeoCopies(file.get()));
}

} // namespace
