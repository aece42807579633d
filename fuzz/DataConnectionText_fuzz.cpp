// Feeds arbitrary text to the document model's text reader and, for what it
// reads as a data connection, to the raster road of the connection and, as
// a "CIMDATA=" path, to the feature class and table names of a path. No
// exception may escape; a text is read as a data connection or a layer
// definition, or refused with E_INVALIDARG and nothing handed out; a
// connection's raster opens or is refused, and nothing but a plain local
// path reaches GDAL; a name comes only with success. The names run in a
// working folder of their own, and only for connections that name no path.
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "dataelements/DEUtilities.h"

#include "com/com.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "gridfound/Raster.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "viewfound/Tavrin.h"

#include <cstdint>
#include <string>

using fuzztarget::Text;

namespace {

struct Names {
    Names() : folder("data-connection-text-fuzz"), object(new kavo::DEUtilities(nullptr))
    {
        FUZZ_CHECK(StorefoundRegisterClasses() == S_OK);
    }
    ~Names()
    {
        object->Release();
        StorefoundUnregisterClasses();
    }
    fuzztarget::ScratchFolder folder;
    kavo::DEUtilities* object;
};

Names& TheNames()
{
    static Names names;
    return names;
}

} // namespace

// The text the library writes for connections: to a raster of a folder, to
// names that must be escaped, and to paths the raster road refuses.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    ComPtr<IXmlTextSerializer> serializer;
    FUZZ_CHECK(OxCreateInstance(CLSID_XmlTextSerializer, serializer) == S_OK);
    struct Connection {
        const wchar_t* workspace;
        const wchar_t* dataset;
    };
    for (const Connection& made : {Connection{L"/data/dem", L"dem.tif"}, Connection{L"C:\\rasters & <more>", L"a'b\".img"},
                                   Connection{L"/vsicurl/https://127.0.0.1/x", L"y.tif"},
                                   Connection{L"/tmp/veltraxis-none", L"../../etc/passwd"}}) {
        ComPtr<ICIMDataConnection> connection;
        FUZZ_CHECK(CreateDataConnection(BString(made.workspace).get(), BString(made.dataset).get(),
                                                   connection.put()) == S_OK);
        BString text;
        FUZZ_CHECK(serializer->WriteToText(QueryAs<IXMLSerialize>(connection.get()).get(), nullptr, nullptr,
                                                      text.put()) == S_OK);
        seeds.Add(Text::Characters, text.view());
    }
    // The same texts as paths of feature classes, tables and rasters.
    for (const wchar_t* typed : {L"<DataConnection><WorkspacePath>w.gdb</WorkspacePath><Dataset>roads</Dataset>"
                                 L"<ParentDataset>water</ParentDataset><DatasetType>5</DatasetType></DataConnection>",
                                 L"<DataConnection><WorkspacePath>c.gpkg</WorkspacePath><Dataset>t</Dataset>"
                                 L"<DatasetType>10</DatasetType></DataConnection>",
                                 L"<DataConnection><WorkspacePath>r</WorkspacePath><Dataset>d</Dataset>"
                                 L"<DatasetType>11</DatasetType></DataConnection>"})
        seeds.Add(Text::Characters, typed);
    seeds.Words(Text::Characters, {L"<DatasetType>", L"<ParentDataset>", L"CIMDATA="});
    seeds.Words(Text::Characters, {L"<DataConnection>", L"<WorkspacePath>", L"<Dataset>", L"</Dataset>", L"/vsi",
                                   L"https://", L".tif", L"&amp;", L"&#x", L"<!DOCTYPE", L"<![CDATA[", L"xsi:type="});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        std::wstring text;
        for (std::size_t i = 0; i < size; ++i)
            text += static_cast<wchar_t>(data[i]);
        ComPtr<IXmlTextSerializer> serializer;
        FUZZ_CHECK(OxCreateInstance(CLSID_XmlTextSerializer, serializer) == S_OK);
        ComPtr<IUnknown> object;
        const HRESULT hr = serializer->ReadFromText(BString(text).get(), 0, 0, object.put());
        FUZZ_CHECK(hr == S_OK || hr == E_INVALIDARG || hr == E_OUTOFMEMORY);
        FUZZ_CHECK((hr == S_OK) == bool(object));
        auto connection = QueryAs<ICIMDataConnection>(object.get());
        FUZZ_CHECK((hr == S_OK) == (connection || QueryAs<ICIMLayerDefinition>(object.get()) ||
                                    QueryAs<IPropertySet>(object.get())));
        if (!connection)
            return 0;
        const std::wstring path = L"CIMDATA=" + text;
        if (fuzztarget::ConnectionTextNamesNoPath(path)) {
            Names& names = TheNames();
            for (auto make : {&kavo::DEUtilities::CreateFeatureClassName, &kavo::DEUtilities::CreateTableName}) {
                ComPtr<IName> name;
                const HRESULT made = (names.object->*make)(BString(path).get(), name.put());
                FUZZ_CHECK(made == S_OK ? bool(name) : !name);
            }
            FUZZ_CHECK(names.folder.IsEmpty());
            names.object->ResetCaches(1);
        }
        ComPtr<IRaster> raster;
        const HRESULT opened = Tavrin::GetRasterFromDataConnection(connection.get(), raster.put());
        FUZZ_CHECK(SUCCEEDED(opened) == bool(raster));
    } catch (...) {
        FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
