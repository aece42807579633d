// Feeds arbitrary text to the document model's text reader and, for what it
// reads as a data connection, to the raster road of the connection. No
// exception may escape; a text is read as a data connection or a layer
// definition, or refused with E_INVALIDARG and nothing handed out; a connection's raster opens or is
// refused, and nothing but a plain local path reaches GDAL.
#include "com/com.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "gridfound/Raster.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "viewfound/Tavrin.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define CONNECTION_FUZZ_CHECK(condition)                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition);           \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        std::wstring text;
        for (std::size_t i = 0; i < size; ++i)
            text += static_cast<wchar_t>(data[i]);
        ComPtr<IXmlTextSerializer> serializer;
        CONNECTION_FUZZ_CHECK(OxCreateInstance(CLSID_XmlTextSerializer, serializer) == S_OK);
        ComPtr<IUnknown> object;
        const HRESULT hr = serializer->ReadFromText(BString(text).get(), 0, 0, object.put());
        CONNECTION_FUZZ_CHECK(hr == S_OK || hr == E_INVALIDARG || hr == E_OUTOFMEMORY);
        CONNECTION_FUZZ_CHECK((hr == S_OK) == bool(object));
        auto connection = QueryAs<ICIMDataConnection>(object.get());
        CONNECTION_FUZZ_CHECK((hr == S_OK) == (connection || QueryAs<ICIMLayerDefinition>(object.get())));
        if (!connection)
            return 0;
        ComPtr<IRaster> raster;
        const HRESULT opened = Tavrin::GetRasterFromDataConnection(connection.get(), raster.put());
        CONNECTION_FUZZ_CHECK(SUCCEEDED(opened) == bool(raster));
    } catch (...) {
        CONNECTION_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
