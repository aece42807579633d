// The service path parsers reach no server: with a listener on the loopback
// address named in every address of the connection files, parsing the
// paths and building their elements leaves no connection waiting on it.
#include "dataelements/parsers/RudCatalogPathParser.h"
#include "dataelements/parsers/TaskServicesCatalogPathParser.h"
#include "dataelements/parsers/WCSCatalogPathParser.h"

#include "DEUtilitiesFixture.h"

#include "cloudlink/ServerConnections.h"
#include "com/registry.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "support/GeoTiff.h"
#include "support/ScopedClass.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;

// A listening socket on the loopback address that never accepts by itself.
class LoopbackListener {
public:
    // The address is zeroed, so its port is 0 and the system picks a free one; getsockname then
    // writes the chosen port back into the same structure. If a call fails the constructor returns
    // early and port_ stays 0, which is how a caller learns that nothing is listening.
    LoopbackListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        // The port comes back in network byte order and is stored only once bind, listen and
        // getsockname have succeeded. The socket then becomes non-blocking, because Connections
        // would otherwise hang in accept when nobody connected.
        port_ = ntohs(address.sin_port);
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~LoopbackListener()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int port() const noexcept { return port_; }
    // The connections that arrived, taken now.
    int Connections() const
    {
        int count = 0;
        // The system completes connections to a listening socket before accept is called, so a
        // client that came and went earlier still waits here. The loop takes them until accept
        // returns a negative value on the empty queue. A second call therefore counts only later
        // arrivals.
        for (int accepted; (accepted = ::accept(fd_, nullptr, nullptr)) >= 0; ++count)
            ::close(accepted);
        return count;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class ServiceParsersOfflineTest : public DEUtilitiesTest {
protected:
    ScopedFolder folder_;
    ScopedClass installed_{CLSID_RudCatalogPathParser, ScopedClass::Plain<RudCatalogPathParser>()};
};

// Takes a path through CanParse, Parse and GetDataElements on one parser object, the name made by
// Parse being the input of the last step. A failed ASSERT_ leaves only this function, so the
// calling test goes on with its next path.
template <class Parser>
void ParseAndBuild(const std::wstring& path, LONG expand)
{
    // Each wide character is narrowed on its own, which is enough for a failure message; the
    // parser gets the wide path.
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    auto parser = New<Parser, IParseNameString>();
    VARIANT_BOOL accepted = VARIANT_FALSE;
    EXPECT_EQ(S_OK, parser->CanParse(BString(path).get(), &accepted));
    EXPECT_EQ(VARIANT_TRUE, accepted);
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, parser->Parse(BString(path).get(), name.put()));
    ComPtr<IDEBrowseOptions> options;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DERetrievalOptions, options));
    options->put_ExpandLevel(expand);
    ComPtr<IDataElement> element;
    EXPECT_EQ(S_OK, QueryAs<IWorkspaceDataElements>(parser.get())->GetDataElements(name.get(), options.get(),
                                                                                      element.put()));
    EXPECT_TRUE(element);
}

TEST_F(ServiceParsersOfflineTest, ReachNoServerNamedInTheConnectionFiles)
{
    LoopbackListener listener;
    // Without a port the final count would be 0 whatever the parsers did, so the test stops here.
    ASSERT_NE(0, listener.port());
    const std::string address = "http://127.0.0.1:" + std::to_string(listener.port());
    WriteText(folder_.path() / "server.rud",
              "<ServerConnection><Properties><Property name=\"URL\">" + address +
                  "/server</Property></Properties><Catalog><Service name=\"Roads\" type=\"MapServer\" url=\"" +
                  address + "/Roads/MapServer\"/><Folder name=\"Transport\"><Service name=\"Rail\" type=\"MapServer\""
                            " url=\"" + address + "/Rail/MapServer\"/></Folder></Catalog></ServerConnection>");
    WriteText(folder_.path() / "roads.wms",
              "<GDAL_WMS><Service><ServerUrl>" + address +
                  "/wms</ServerUrl></Service><DataWindow><SizeX>8</SizeX><SizeY>8</SizeY></DataWindow></GDAL_WMS>");
    WriteText(folder_.path() / "elev.wcs", "<WCS_GDAL><ServiceURL>" + address +
                                               "/wcs</ServiceURL><Title>T</Title><CoverageName>DEM</CoverageName>"
                                               "<DataWindow><SizeX>8</SizeX><SizeY>8</SizeY></DataWindow></WCS_GDAL>");
    // The path given to TaskServicesCatalogPathParser below names no file, so the connection file
    // is named in the Servers value of the settings key.
    const std::wstring servers = (folder_.path() / "server.rud").wstring();
    HKEY key = nullptr;
    ASSERT_EQ(0, RegCreateKeyExW(HKEY_CURRENT_USER, kPortalSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                 nullptr));
    // The size is in bytes and includes the closing null: 10 characters count as 11 times the size
    // of wchar_t.
    RegSetValueExW(key, L"Servers", 0, REG_SZ, reinterpret_cast<const BYTE*>(servers.c_str()),
                   static_cast<DWORD>((servers.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    const std::wstring folder = folder_.path().wstring();
    ParseAndBuild<RudCatalogPathParser>(folder + L"/server.rud", 2);
    ParseAndBuild<RudCatalogPathParser>(folder + L"/server.rud\\Roads.MapServer", 0);
    ParseAndBuild<TaskServicesCatalogPathParser>(L"Quillon Services\\Transport\\Rail.MapServer", 0);
    ParseAndBuild<WCSCatalogPathParser>(folder + L"/roads.wms\\Layers\\Streets", 0);
    ParseAndBuild<WCSCatalogPathParser>(folder + L"/elev.wcs\\T\\DEM", 0);
    // Still reached when a path above fails, so the settings key does not stay behind for other
    // tests.
    RegDeleteTreeW(HKEY_CURRENT_USER, kPortalSettingsKey);
    EXPECT_EQ(0, listener.Connections());
}

} // namespace
