/*
 * Feeds service addresses to GPServerUtil::GetInfoFromServiceURL and compares the status and the
 * three texts it hands out. One test walks a table that holds accepted and refused addresses
 * alike, so a new form needs only a new row. The other covers null arguments, which the table
 * cannot express.
 */
#include "oxbase/BString.h"
#include "toolrunner/GPServerUtil.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const wchar_t* address;
    HRESULT status;
    const wchar_t* name;
    const wchar_t* type;
    const wchar_t* server;
};

constexpr AddressCase kAddresses[] = {
    {L"https://h.example/server/rest/services/Roads/MapServer", S_OK, L"Roads", L"MapServer", L"https://h.example/server"},
    {L"HTTP://h/s/REST/SERVICES/Base/Roads/featureserver/", S_OK, L"Base/Roads", L"FeatureServer", L"HTTP://h/s"},
    {L"https://h/s/rest/services/Roads/FeatureServer/3?f=json", S_OK, L"Roads", L"FeatureServer", L"https://h/s"},
    {L"https://h/s/services/Elev/ImageServer/WMSServer?request=GetCapabilities", S_OK, L"Elev", L"WMSServer",
     L"https://h/s"},
    {L"https://h/s/rest/services/Tiles/MapServer/WMTS", S_OK, L"Tiles", L"WMTS", L"https://h/s"},
    // Not a service address: no scheme, no services part, no type, too deep
    // a folder, an empty segment, a protocol on no service.
    {L"/data/rest/services/Roads/MapServer", E_FAIL, L"", L"", L""},
    {L"https://h/s/Roads/MapServer", E_FAIL, L"", L"", L""},
    {L"https://h/s/rest/services/Roads", E_FAIL, L"", L"", L""},
    {L"https://h/s/rest/services/MapServer", E_FAIL, L"", L"", L""},
    {L"https://h/s/rest/services/a/b/c/MapServer", E_FAIL, L"", L"", L""},
    {L"https://h/s/rest/services/a//MapServer", E_FAIL, L"", L"", L""},
    {L"https://h/s/rest/services/Roads/WMSServer", E_FAIL, L"", L"", L""},
    {L"https:///rest/services/Roads/MapServer", E_FAIL, L"", L"", L""},
    {L"", E_FAIL, L"", L"", L""},
};

TEST(ServiceAddresses, SplitIntoNameTypeAndServer)
{
    for (const AddressCase& c : kAddresses) {
        SCOPED_TRACE(testing::Message() << "address: " << c.address);
        // The outputs start as "old" because refused rows expect empty texts: a failing call that
        // left its outputs alone would show here.
        BString address(c.address), name(L"old"), type(L"old"), server(L"old");
        EXPECT_EQ(GPServerUtil::GetInfoFromServiceURL(address.get(), name.put(), type.put(), server.put()), c.status);
        EXPECT_EQ(name.view(), c.name);
        EXPECT_EQ(type.view(), c.type);
        EXPECT_EQ(server.view(), c.server);
    }
}

TEST(ServiceAddresses, NullOutsAndAddress)
{
    BString name, type, server;
    // A null address counts as no service address, E_FAIL, while a null output below is E_POINTER
    // even though the address itself is good.
    EXPECT_EQ(GPServerUtil::GetInfoFromServiceURL(nullptr, name.put(), type.put(), server.put()), E_FAIL);
    BString address(L"https://h/s/rest/services/Roads/MapServer");
    EXPECT_EQ(GPServerUtil::GetInfoFromServiceURL(address.get(), name.put(), nullptr, server.put()), E_POINTER);
}

} // namespace
