#include "NetworkJob.h"
#include "MainJob.h"
#include "com/com.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "netanalysis/NetworkDataset.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "elemfound/GPLayer.h"
#include "toolrunner/GPMessage.h"
#include "veltraxis/ILayerKinds.h"

namespace host {

namespace {

// The element the value is or holds; none for a layer without one.
ComPtr<IDataElement> ElementOf(IGPValue* value)
{
    if (auto element = QueryAs<IDataElement>(value))
        return element;
    ComPtr<IDataElement> held;
    if (auto layer = QueryAs<IGPLayer>(value))
        layer->get_DataElement(held.put());
    return held;
}

void PrintModes(std::FILE* out, IDataElement* element)
{
    auto network = QueryAs<IDENetworkDataset>(element);
    ComPtr<IArray> modes;
    LONG count = 0;
    if (!network || FAILED(network->get_TravelModes(modes.put())) || !modes || FAILED(modes->get_Count(&count)))
        return;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> item;
        auto mode = SUCCEEDED(modes->get_Element(i, item.put())) ? QueryAs<ITravelMode>(item.get()) : nullptr;
        BString name;
        LONG units = 0;
        if (mode && SUCCEEDED(mode->get_Name(name.put())) && SUCCEEDED(mode->get_UnitsDomainType(&units)))
            Print(out, "mode:      ", std::wstring(name.view()) + L" (" + netanalysis::WordOfUnits(units) + L")");
    }
}

} // namespace

bool MakesNetworkSources(IGPDataType* type)
{
    return QueryAs<IGPNetworkDataSourceType>(type) != nullptr;
}

int RunNetworkValue(IGPDataType* type, const std::wstring& text, std::FILE* out, std::FILE* err)
{
    ComPtr<IGPValue> value;
    BString input(text);
    const HRESULT hr = type->CreateValue(input.get(), value.put());
    if (FAILED(hr) || !value)
        return Fail(err, "the data type made no network data source", FAILED(hr) ? hr : E_FAIL);
    const ComPtr<IDataElement> element = ElementOf(value.get());
    if (element) {
        BString kind, path;
        element->get_Type(kind.put());
        element->get_CatalogPath(path.put());
        Print(out, "element:   ", std::wstring(path.view()) + L" (" + std::wstring(kind.view()) + L")");
        VARIANT_BOOL isService = VARIANT_FALSE;
        if (auto flag = QueryAs<IDENetworkServiceFlag>(element.get()); flag && SUCCEEDED(flag->get_IsService(&isService)))
            std::fprintf(out, "service:   %s\n", isService ? "yes" : "no");
        PrintModes(out, element.get());
    } else {
        std::fputs("element:   none\n", out);
    }
    ComPtr<IGPMessage> validation;
    const HRESULT validated = type->ValidateValue(value.get(), nullptr, validation.put());
    const std::wstring problem = Problem(validation.get());
    if (FAILED(validated))
        std::fprintf(out, "validated: no (status 0x%08X)\n", static_cast<unsigned>(validated));
    else if (!problem.empty())
        Print(out, "validated: no, ", problem);
    else
        std::fputs("validated: yes\n", out);
    return kDone;
}

void PrintNetworkJobUsage(std::FILE* err)
{
    std::fputs("  value GPNetworkDataSource <text>\n"
               "        a network data source: a network folder, a map member, or a network data\n"
               "        service's https address (reached only when downloads allow its host);\n"
               "        prints the element, its travel modes and the validation.\n",
               err);
}

} // namespace host
