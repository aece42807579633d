// Any bytes as a server connection file (".rud"), read through the
// connection utility's two readers, then the connection it names opened
// and walked (root services, folders, a service lookup, its connection
// text): no crash, no leak, nothing written beside the file, and readers
// that agree on what the file holds.
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "cloudlink/ServerConnections.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// One folder and one connection utility object serve all runs. The two interface pointers are
// declared after the folder, so at exit they are destroyed first and the folder is removed last.
struct Scratch {
    Scratch() : folder("server-connection-file-fuzz")
    {
        FUZZ_CHECK(SUCCEEDED(OxCreateInstance(CLSID_ServerConnectionUtility, reader)) && reader);
        // Asked of the object created above rather than of a new one, so both readers are two
        // interfaces of the same object.
        entries = reader.query<IServerConnectionEntryReader>();
        FUZZ_CHECK(static_cast<bool>(entries));
    }
    fuzztarget::ScratchFolder folder;
    ComPtr<IServerConnectionFileReader> reader;
    ComPtr<IServerConnectionEntryReader> entries;
};

// Built on the first call and kept until the process exits, when the folder is removed. Later runs
// get the same folder and readers, so a run must leave nothing behind but its input file.
Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

// Every service of an enumeration, each name read.
void WalkServices(IEnumServerObjectName* names)
{
    // A null enumeration or a failing Reset ends the walk without a complaint, as a damaged
    // catalog may give either.
    if (!names || FAILED(names->Reset()))
        return;
    // The first answer other than S_OK, or a null name with S_OK, ends the loop.
    for (ComPtr<IServerObjectName> name; names->Next(name.put()) == S_OK && name;) {
        BString text, type, url;
        // A listed service must give its name and type. Its URL is only read, and a failure there
        // is accepted.
        FUZZ_CHECK(SUCCEEDED(name->get_Name(text.put())) && SUCCEEDED(name->get_Type(type.put())));
        (void)name->get_URL(url.put());
    }
}

// Each interface is asked for on its own, because the opened object may offer one and not another;
// a missing one skips its block. Failing calls only shorten the walk, so what stops a run here is
// a service without a name or type, or a lookup that answers S_OK without a URL.
void Walk(IUnknown* opened)
{
    if (const auto connection = QueryAs<IServerConnection>(opened)) {
        ComPtr<IEnumServerObjectName> root;
        if (SUCCEEDED(connection->get_ServerObjectNames(root.put())))
            WalkServices(root.get());
    }
    if (const auto catalog = QueryAs<IServerFolderCatalog>(opened)) {
        ComPtr<IEnumServerFolder> folders;
        if (SUCCEEDED(catalog->get_Folders(folders.put())) && folders && SUCCEEDED(folders->Reset()))
            for (ComPtr<IServerFolder> folder; folders->Next(folder.put()) == S_OK && folder;) {
                BString name;
                (void)folder->get_Name(name.put());
                ComPtr<IEnumServerService> services;
                if (SUCCEEDED(folder->get_Services(services.put())) && services && SUCCEEDED(services->Reset()))
                    for (ComPtr<IServerService> service; services->Next(service.put()) == S_OK && service;) {
                        BString text;
                        (void)service->get_URL(text.put());
                    }
                // The same folder is listed a second way, by its name through the connection
                // itself. The result of get_Name is ignored, so this call also runs with whatever
                // a failed read left in the name.
                if (const auto byFolder = QueryAs<IServerConnectionFolders>(opened)) {
                    ComPtr<IEnumServerObjectName> inFolder;
                    if (SUCCEEDED(byFolder->GetFolderServerObjectNames(name.get(), inFolder.put())))
                        WalkServices(inFolder.get());
                }
            }
    }
    // The service asked for is fixed, and the first seed's catalog holds it in its Transport
    // folder, so that seed has an entry for the lookup to find. Other inputs may fail here freely.
    if (const auto lookup = QueryAs<IServerConnectionLookup>(opened)) {
        BString url;
        const HRESULT status =
            lookup->GetServiceURL(0, BString(L"Transport/Roads").get(), BString(L"MapServer").get(), 0, url.put());
        // The pointer is tested, not the length: S_OK with a null string stops the run, while any
        // other status passes.
        FUZZ_CHECK(status != S_OK || url.get());
    }
}

} // namespace

void fuzztarget::WriteSeeds(Seeds& seeds)
{
    // Each seed is a whole connection file, since the target writes its input to disk unchanged.
    // They cover a catalog with a folder, a connection without a catalog, and an empty root
    // element.
    for (const char* file : {
             "<ServerConnection><Properties><Property name=\"URL\">https://gis.test/server</Property>"
             "<Property name=\"CONNECTIONTYPE\" type=\"long\">1</Property></Properties>"
             "<Catalog taskServices=\"false\"><Service name=\"Roads\" type=\"MapServer\" url=\"https://gis.test/r\"/>"
             "<Folder name=\"Transport\"><Service name=\"Transport/Roads\" type=\"MapServer\" text=\"t\"/></Folder>"
             "</Catalog></ServerConnection>",
             "<ServerConnection><Properties><Property name=\"MACHINE\">gis01</Property>"
             "<Property name=\"PASSWORD\">p</Property></Properties></ServerConnection>",
             "<?xml version=\"1.0\"?><ServerConnection/>",
         }) {
        const std::string_view text = file;
        // The view ends before the literal's closing null, so the seed holds only the text.
        seeds.Add(Bytes(text.begin(), text.end()));
    }
    for (const char* word : {"<ServerConnection>", "<Properties>", "<Property name=\"", "type=\"long\"", "<Catalog",
                             "taskServices=\"", "<Folder name=\"", "<Service name=\"", "url=\"", "text=\"",
                             "CONNECTIONTYPE", "URL", "MACHINE", "<!DOCTYPE", "&amp;"}) {
        const std::string_view text = word;
        seeds.Word(Bytes(text.begin(), text.end()));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Scratch& scratch = TheScratch();
    const std::filesystem::path file = scratch.folder.Root() / "conn.rud";
    {
        // The stream lives in its own block so that it is flushed and closed before the readers
        // open the file. Truncation matters because the name is reused: a 10-byte input after a
        // 400-byte one must leave 10 bytes, not 10 new ones and 390 old.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const BString path(file.wstring());

    ComPtr<IPropertySet> properties;
    const HRESULT read = scratch.reader->ReadConnectionFile(path.get(), properties.put());
    // Status and result must agree both ways: neither a success without properties nor a failure
    // with them is accepted.
    FUZZ_CHECK(SUCCEEDED(read) == static_cast<bool>(properties));
    ComPtr<IPropertySet> entry;
    const HRESULT entryRead = scratch.entries->ReadConnectionEntry(path.get(), entry.put());
    // Only success is compared, so the two readers may refuse a file with different failure codes.
    FUZZ_CHECK(SUCCEEDED(read) == SUCCEEDED(entryRead));
    if (properties) {
        Variant held;
        // Properties exist only if the first read succeeded, and the check above then makes the
        // second a success too, so the entry can be used here.
        FUZZ_CHECK(SUCCEEDED(entry->GetProperty(BString(L"CONNECTION").get(), held.put())) && held.vt() == VT_UNKNOWN);
        // The union member is read only after the check above has found the variant to hold an
        // object.
        const auto connection = QueryAs<IRudServerConnectionName>(held.get().punkVal);
        FUZZ_CHECK(static_cast<bool>(connection));
        BString text;
        // Text and type must be available for every file that was read, even one that sets
        // neither. Their values are not compared with the file.
        FUZZ_CHECK(SUCCEEDED(QueryAs<IRudServerConnectionName2>(connection.get())->get_ConnectionString(text.put())));
        LONG type = -1;
        FUZZ_CHECK(SUCCEEDED(QueryAs<IRudServerConnectionName3>(connection.get())->get_ConnectionType(&type)));
        ComPtr<IUnknown> opened;
        // Opening may fail for any connection; only what does open is walked.
        if (SUCCEEDED(QueryAs<IName>(connection.get())->Open(opened.put())))
            Walk(opened.get());
    }
    // The file is all the folder holds.
    std::size_t count = 0;
    // Counts the top level only, where a new subfolder would add one just as a file does. The
    // input file is overwritten, not added, so the count stays at 1 from run to run, and it is
    // checked for files the readers refused as well.
    for (auto it = std::filesystem::directory_iterator(scratch.folder.Root());
         it != std::filesystem::directory_iterator(); ++it)
        ++count;
    FUZZ_CHECK(count == 1);
    return 0;
}
