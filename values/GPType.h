// The "Any value" data type, whose parameters accept every value and every
// data type and whose values are created as strings, and the diagnostic
// test object.
#pragma once

#include "values/DataType.h"
#include "values/GPString.h"
#include "veltraxis/IGPTest.h"

namespace kavo {

inline constexpr CLSID CLSID_GPType = MakeGuid("{69AED191-0644-4985-AF1E-F4C4374C4C70}");
inline constexpr CLSID CLSID_GPTest = MakeGuid("{0DF6991C-DB2B-452C-83C2-D10ADBAF3A98}");

// Its name is its own class name; its kind and value interfaces are the
// general ones, which every data type and every value answer, so the base's
// validation accepts everything.
inline constexpr DataTypeKind kGPTypeKind{
    {&CLSID_GPType, L"GPType", nullptr, nullptr, 4647},
    &GPString::Identity, 4647, 4646, 4648,
    MakeGuid("{330553E6-A5FD-11D5-A682-0008C711C8C1}"), IGPDataType::iid, IGPValue::iid, L"GPType"};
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
