// Runs of reserved slots keep the operations after them at their published
// positions.
#include "cloudlink/GeodataServer.h"
#include "cloudlink/RasterServiceInfo.h"
#include "cloudlink/ServerConnections.h"
#include "cloudlink/WebServiceConnections.h"
#include "elemfound/SourceDatasets.h"
#include "support/Slots.h"

#include <gtest/gtest.h>

namespace kavo::testing {
namespace {

// A slot is a method's position in its interface, and callers built against the published layout
// depend on it. Adding or removing one reserved member moves every operation declared after it,
// which the fixed numbers here catch.
TEST(ReservedSlotsTest, OperationsAfterARunStandAtTheirSlots)
{
    struct Case {
        const char* operation;
        std::size_t slot;
        std::size_t expected;
    };
    // The first two rows pin the ends of one run: 3 to 15 is 13 slots, so GetServiceURL has to
    // stand at 16. The other rows check an operation that follows reserved slots in its own
    // interface.
    const Case cases[] = {
        {"first of a run", SlotOf(&IServerConnectionLookup::Reserved_ConnectionLookup3), 3},
        {"last of a run", SlotOf(&IServerConnectionLookup::Reserved_ConnectionLookup15), 15},
        {"GetServiceURL", SlotOf(&IServerConnectionLookup::GetServiceURL), 16},
        {"GetServerConnectionNames", SlotOf(&IServerConnectionUtility::GetServerConnectionNames), 8},
        {"GetServiceURLOfName", SlotOf(&IServerConnectionServices::GetServiceURLOfName), 13},
        {"put_ConnectionString", SlotOf(&IRudServerConnectionName2::put_ConnectionString), 7},
        {"get_ServiceInfo", SlotOf(&IImageServiceLayerInfo::get_ServiceInfo), 34},
        {"get_RasterInfo", SlotOf(&IRasterInfoHolder::get_RasterInfo), 14},
        {"get_InfoSource", SlotOf(&IImageServiceInfoSource::get_InfoSource), 11},
        {"GetQualifiedWorkspaceName", SlotOf(&IGeodataServerViews::GetQualifiedWorkspaceName), 21},
        {"get_Count of coverages", SlotOf(&ICoverageContainer::get_Count), 15},
        {"get_Usable", SlotOf(&ICoverageEntryState::get_Usable), 12},
        {"get_Low", SlotOf(&IPointCollectionMemberRange::get_Low), 41},
        {"get_High", SlotOf(&IPointCollectionMemberRange::get_High), 43},
        {"get_Paths", SlotOf(&IDatasetPaths::get_Paths), 7},
    };
    // EXPECT lets the loop finish, so one shifted run lists all the operations it moved, each by
    // name.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.slot) << c.operation;
}

} // namespace
} // namespace kavo::testing
