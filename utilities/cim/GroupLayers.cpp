// Group layers added to the host's open map: a group definition written as
// text and handed to the map through the main thread's utilities.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LayerDocument.h"
#include "oxbase/BString.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/OxCreateInstance.h"
#include "viewfound/LayerUtil.h"

namespace kavo {

// Makes a group layer definition, sets its flag, writes it out as XML text and gives that text to
// AddDataToMapEx, which places it and fills text. The result is the status of that last call when
// the earlier steps succeed.
HRESULT GPUtilities::CreateGroupLayerDefinition(BSTR name, BSTR group, VARIANT_BOOL flag, LONG position, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    return Boundary([&]() -> HRESULT {
        ComPtr<ICIMGroupLayerDefinition> definition;
        // A failure here is reported as E_FAIL whatever its own status, as is a success that
        // yields no definition.
        RETURN_HR_IF(E_FAIL, FAILED(LayerUtil::CreateGroupLayer(name, nullptr, 0, definition.put())) || !definition);
        const auto layer = definition.query<ICIMLayerDefinition>();
        const auto serialized = definition.query<IXMLSerialize>();
        RETURN_HR_IF(E_FAIL, !layer || !serialized);
        // The flag must be set before the definition is written out, since only the text reaches
        // the map.
        RETURN_IF_FAILED(layer->put_LayerFlag(flag));
        ComPtr<IXmlTextSerializer> writer;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_XmlTextSerializer, writer));
        RETURN_HR_IF_NULL(E_FAIL, writer);
        BString written;
        RETURN_IF_FAILED(writer->WriteToText(serialized.get(), nullptr, nullptr, written.put()));
        return AddDataToMapEx(written.get(), group, position, nullptr, text);
    });
}

// Uses no parent group, a false flag and position -1.
HRESULT GPUtilities::CreateGroupLayer(BSTR name, BSTR* text)
{
    return CreateGroupLayerDefinition(name, nullptr, VARIANT_FALSE, -1, text);
}

// Here count is handed on as the position.
HRESULT GPUtilities::CreateGroupLayerEx(BSTR name, VARIANT_BOOL flag, LONG count, BSTR* text)
{
    return CreateGroupLayerDefinition(name, nullptr, flag, count, text);
}

} // namespace kavo
