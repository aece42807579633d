// The "Any value" data type, whose parameters accept every value and every
// data type and whose values are created as strings, and the diagnostic
// test object.
#pragma once

#include "values/DataType.h"
#include "values/GPString.h"
#include "values/ValueKinds.h"
#include "veltraxis/IGPTest.h"

namespace kavo {

inline constexpr CLSID CLSID_GPTest = MakeGuid("{0DF6991C-DB2B-452C-83C2-D10ADBAF3A98}");

using GPType = DataType<kGPTypeKind, IGPType>;

// Two probes; nothing is kept between calls.
class GPTest final : public Unknown, public IGPTest {
    KAVO_INTERFACES(GPTest, IGPTest)
    KAVO_IDENTITY(&CLSID_GPTest, L"GPTest")

public:
    explicit GPTest(IUnknown* outer) noexcept : Unknown(outer) {}

    // The application host object's item, handed to the out-argument; null
    // when there is no host. S_OK whatever the host answers.
    HRESULT QueryHostItem(IUnknown** item) override;
    // The function names that every function factory of the installed
    // toolboxes lists, in category and list order. A factory that cannot
    // list its functions ends the collection with its status and nothing
    // handed out; an empty collection hands out null. An array object that
    // cannot be created: its status, null out.
    HRESULT CollectCategoryItems(IArray** items) override;

private:
    ~GPTest() override = default;
};

} // namespace kavo
