// Any text through the split of a service address and the name of a catalog
// path, with downloads off, in an empty working folder: no crash, no leak,
// nothing written, a split that agrees with the text, no name handed out
// with a failure, and no connection reaching a listener on the loopback
// address that every "@" of the text names.
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "dataelements/DEUtilities.h"

#include "storefound/IWorkspace.h"
#include "toolrunner/GPServerUtil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace {

// A listening socket whose queue shows whether anything connected.
class Listener {
public:
    // The port is left at zero, so the system picks a free one at bind, and getsockname then reads
    // it back into the same structure. This lets several processes run side by side.
    Listener()
    {
        // Non-blocking, so that accepting from an empty queue returns at once instead of halting
        // the run in Reached.
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The order is fixed: the socket must be bound before it listens, and the port is known
        // only after that. A failing step stops the chain and the process.
        FUZZ_CHECK(socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                   ::listen(socket_, 16) == 0 &&
                   ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0);
        host_ = L"127.0.0.1:" + std::to_wstring(ntohs(address.sin_port));
    }
    ~Listener() { ::close(socket_); }
    const std::wstring& host() const { return host_; }
    // Whether a connection waits to be accepted.
    bool Reached() const
    {
        // The system completes a connection as soon as the socket listens, so one made and dropped
        // during a call still waits here. Accepting takes it off the queue.
        const int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return false;
        ::close(client);
        return true;
    }

private:
    int socket_ = -1;
    std::wstring host_;
};

// The folder is entered and the listener opened before the body registers the classes and makes
// the object.
struct Scratch {
    Scratch() : folder("service-address-fuzz")
    {
        FUZZ_CHECK(StorefoundRegisterClasses() == S_OK);
        object = new kavo::DEUtilities(nullptr);
    }
    ~Scratch()
    {
        // The object goes first, while the classes it may use are still registered.
        object->Release();
        StorefoundUnregisterClasses();
    }
    fuzztarget::ScratchFolder folder;
    Listener listener;
    // Holds the reference from construction, which the destructor gives back.
    kavo::DEUtilities* object;
};

Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

} // namespace

void fuzztarget::WriteSeeds(Seeds& seeds)
{
    // The port differs from process to process, so the seeds write "@" where the listener's
    // address goes.
    for (const wchar_t* text : {
             L"https://@/server/rest/services/Roads/MapServer",
             L"http://@/server/rest/services/Transport/Route/GPServer/execute?f=json",
             L"https://@/server/rest/services/Elev/ImageServer/WMSServer",
             L"https://@/server/services/Roads/MapServer/WMTS/",
             L"https://@/server/rest/services/Hosted/Parcels/FeatureServer",
             L"https://@/server/rest/services/Hosted/Parcels/FeatureServer/0",
             L"https://@/server/rest/services/Elev/ImageServer",
             L"https://@/kg/rest/services/Graph/KnowledgeGraphServer/Person",
             L"a.parquet",
             L"CIMWKSP=<WorkspaceConnection><WorkspaceFactory>8</WorkspaceFactory></WorkspaceConnection>",
         })
        seeds.Add(Text::Utf16, text);
    seeds.Words(Text::Utf16, {L"https://", L"http://", L"@", L"/rest/services/", L"/services/", L"MapServer",
                              L"ImageServer", L"FeatureServer", L"WMSServer", L"WMTS", L"GPServer",
                              L"KnowledgeGraphServer", L"?", L"/", L"\\", L"CIMWKSP=", L"CIMDATA="});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Scratch& scratch = TheScratch();
    // Only the first text of the input is used.
    std::wstring text = fuzztarget::Utf16Texts(data, size).front();
    for (std::size_t at = text.find(L'@'); at != std::wstring::npos; at = text.find(L'@', at))
        text.replace(at, 1, scratch.listener.host()), at += scratch.listener.host().size();

    BString address(text), name, type, server;
    if (SUCCEEDED(GPServerUtil::GetInfoFromServiceURL(address.get(), name.put(), type.put(), server.put()))) {
        FUZZ_CHECK(!name.empty() && !type.empty() && !server.empty());
        // The server part must be the text's own beginning, character for character; a change of
        // case or an added slash would fail.
        FUZZ_CHECK(text.compare(0, server.view().size(), server.view()) == 0);
    } else {
        FUZZ_CHECK(name.empty() && type.empty() && server.empty());
    }

    // Web addresses pass this test too, since they start with no separator, so they reach the call
    // below unless they hold a ".." step.
    if (fuzztarget::StaysInside(text)) {
        ComPtr<IName> found;
        const HRESULT status = scratch.object->GetNameFromPath(address.get(), nullptr, found.put());
        // A success without a name is allowed; a failure with one is not.
        FUZZ_CHECK(SUCCEEDED(status) || !found);
        // The object is shared between runs, so a call that finds no name must not leave the path
        // of an earlier one in place.
        FUZZ_CHECK(found || scratch.object->lastNamePath().empty());
        scratch.object->ResetCaches(1);
    }
    // Checked after both calls, so neither the split nor the name lookup may have connected.
    FUZZ_CHECK(!scratch.listener.Reached());
    FUZZ_CHECK(scratch.folder.IsEmpty());
    return 0;
}
