// Any text through the service path resolution, the image service address
// and the service address opening, over a working folder that holds a
// server connection file: no crash, no leak, nothing written, nothing
// opened, and a name only for a scene service address of the text or a path
// below the folder's connection file.
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "cloudlink/ServerConnections.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/PropertySet.h"
#include "server/ClassFactory.h"
#include "storefound/ITable.h"
#include "utilities/core/GPUtilities.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The server address stored in the connection file. The fuzz loop compares it with a wide literal
// of the same address, so the two must change together.
constexpr char kServer[] = "https://fuzz.test/server";

// Uses the throwing iterator, so a folder that can't be read ends the run instead of giving a
// short count.
std::size_t EntriesOf(const std::filesystem::path& folder)
{
    std::size_t count = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        ++count;
    return count;
}

// The server address the name's connection holds.
std::wstring ServerOf(IName* name)
{
    // A resolved name must also be a server object name; one of another kind fails here, before
    // its connection is asked for.
    auto object = QueryAs<IServerObjectName>(name);
    FUZZ_CHECK(object.get() != nullptr);
    ComPtr<IRudServerConnectionName> connection;
    ComPtr<IPropertySet> properties;
    FUZZ_CHECK(object->get_ServerConnectionName(connection.put()) == S_OK && connection);
    FUZZ_CHECK(connection->get_ConnectionProperties(properties.put()) == S_OK);
    return TextProperty(properties.get(), L"URL");
}

} // namespace

void fuzztarget::WriteSeeds(Seeds& seeds)
{
    // Whole texts of both sorts: web addresses, with and without blanks around them, and paths
    // through the connection file with its extension, without it, or with a service after it.
    for (const wchar_t* text : {
             L"https://h/server/rest/services/Hosted/Buildings/SceneServer",
             L"  http://h/rest/services/a/b/SceneServer/layers/0 ",
             L"SceneServer/server/Roads.MapServer",
             L"SceneServer/server/Transport/Roads.ImageServer",
             L"SceneServer/server.rud",
             L"SceneServer\\server",
             L"   https://h/site/rest/services/dem/ImageServer",
         })
        seeds.Add(Text::Utf16, text);
    seeds.Words(Text::Utf16, {L"/SceneServer", L"/rest/", L"/services/", L"https://", L"http://", L".rud",
                              L".MapServer", L".GPServer", L"/ImageServer", L"\\", L"/"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built before the other statics, since it makes itself the working folder that relative texts
    // resolve against.
    static const fuzztarget::ScratchFolder folder("ServicePath_fuzz");
    // The baseline for the closing check, counted once the folder and its file exist: 2 entries.
    // The stream is a temporary, so the file is flushed and closed before the count.
    static const std::size_t entries = [] {
        std::filesystem::create_directories(folder.Root() / "SceneServer");
        std::ofstream(folder.Root() / "SceneServer" / "server.rud")
            << "<ServerConnection><Properties><Property name=\"URL\">" << kServer
            << "</Property></Properties></ServerConnection>";
        return EntriesOf(folder.Root());
    }();
    // The utilities object, alive for the process.
    static kavo::GPUtilities* utilities = [] {
        // The class must be registered before CoCreateInstance can find it. The downcast below
        // holds because this factory makes that very class, and the reference in "made" is never
        // released, which keeps the object alive.
        IClassFactory* factory = new kavo::SingletonClassFactory<kavo::GPUtilities>();
        CoRegisterPlatformClass(CLSID_GPUtilities, factory);
        factory->Release();
        IGPUtilitiesImpl* made = nullptr;
        FUZZ_CHECK(CoCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_INPROC_SERVER, IGPUtilitiesImpl::iid,
                                    reinterpret_cast<void**>(&made)) == S_OK);
        return static_cast<kavo::GPUtilities*>(made);
    }();

    const std::vector<std::wstring> texts = fuzztarget::Utf16Texts(data, size);
    // At most eight texts are tried, which bounds the work of one input.
    for (std::size_t i = 0; i < texts.size() && i < 8; ++i) {
        const std::wstring& text = texts[i];
        // The resolution drops a "/rest" segment before it tells an address
        // from a path, so "https:/rest//h" is an address.
        std::wstring withoutRest = text;
        if (const std::size_t at = withoutRest.find(L"/rest/"); at != std::wstring::npos && at > 0)
            withoutRest.erase(at, 5);
        const bool web =
            kavo::StartsWithNoCase(withoutRest, L"http://") || kavo::StartsWithNoCase(withoutRest, L"https://");
        // Texts that are neither web addresses nor inside the folder skip the resolution, which
        // could otherwise reach the machine's own files.
        if (web || fuzztarget::StaysInside(text)) {
            ComPtr<IName> name;
            const HRESULT resolved = utilities->ResolveServicePath(BString(text).get(), name.put());
            FUZZ_CHECK(SUCCEEDED(resolved) == (name.get() != nullptr));
            // Tests the original text, slash included: "SceneServer/server.rud" has no slash
            // before the word, so it must fail with E_FAIL.
            if (!kavo::ContainsNoCase(text, L"/SceneServer"))
                FUZZ_CHECK(resolved == E_FAIL);
            if (name) {
                const std::wstring server = ServerOf(name.get());
                if (web)
                    FUZZ_CHECK(kavo::EndsWithNoCase(server, L"/services/") && !server.empty());
                else
                    FUZZ_CHECK(server == L"https://fuzz.test/server");
            }
        }

        std::wstring address;
        // Runs for every text, even those kept from the resolution. Normalizing may shorten an
        // address but never lengthen it.
        if (kavo::GPUtilities::NormalizedImageServiceAddress(text, address)) {
            FUZZ_CHECK(kavo::StartsWithNoCase(address, L"http"));
            FUZZ_CHECK(address.size() <= text.size());
        }

        ComPtr<IDataset> dataset;
        FUZZ_CHECK(utilities->GetServiceDataConnection(BString(text).get(), dataset.put()) == S_FALSE);
        FUZZ_CHECK(!dataset);
    }
    // Checked once after all texts, so an entry left behind by any of them shows here.
    FUZZ_CHECK(EntriesOf(folder.Root()) == entries);
    return 0;
}
