/*
 * Shows each layer of one of the project's maps as the layer value that the data type factory
 * makes from it. RunLayers reads its words, asks the host for the open project, lists the map's
 * layers and turns them into values one at a time. PrintValue writes each value and goes down into
 * composite layers, with ClassText naming the class on each line. The project has to be open
 * before RunLayers is called, because the words read here carry no project path.
 */
#include "LayersCommand.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/guid.h"
#include "com/memory.h"
#include "com/utf8.h"
#include "docmodel/ProjectRepository.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "veltraxis/IGPFieldInfo.h"
#include "veltraxis/IGPLayerSupport.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"
#include "viewfound/ProjectLayers.h"

#include "com/stream.h"

#include <string>
#include <vector>

namespace host {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

std::string Text(const BString& text) { return Utf8FromWide(text.view()); }


// Writes one value, then calls itself with depth + 1 for each child. A level adds two spaces, so a
// layer at depth 2 starts after four. The statuses of the name, display name and ID getters are
// not looked at: a layer that lacks one of them is still listed.
void PrintValue(IGPLayer* value, int depth, std::FILE* out)
{
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    BString name;
    BString display;
    LONG id = 0;
    value->get_NameString(name.put());
    value->get_DisplayName(display.put());
    value->get_LayerID(&id);
    BString path;
    ComPtr<IDataElement> element;
    // A value may have no data element. The pointer then stays null, and the line below says
    // "(none)", while an element that gives no path shows an empty text.
    if (SUCCEEDED(value->get_DataElement(element.put())) && element)
        element->get_CatalogPath(path.put());
    std::fprintf(out, "%s%s  name \"%s\"  display \"%s\"  id %ld\n", indent.c_str(), ClassText(value).c_str(),
                 Text(name).c_str(), Text(display).c_str(), static_cast<long>(id));
    std::fprintf(out, "%s  data element: %s\n", indent.c_str(), element ? Text(path).c_str() : "(none)");
    ComPtr<IGPFieldInfo> info;
    // Field info is printed just for values that offer IGPFeatureLayer, and then only when the
    // info object can give itself as text; otherwise the line is left out.
    auto feature = QueryAs<IGPFeatureLayer>(value);
    if (feature && SUCCEEDED(feature->get_FieldInfo(info.put())) && info) {
        BString text;
        if (auto asValue = QueryAs<IGPValue>(info.get()); asValue && SUCCEEDED(asValue->GetAsText(text.put())))
            std::fprintf(out, "%s  field info: %s\n", indent.c_str(), Text(text).c_str());
    }
    // A value that is no composite layer returns here, which is also what ends the recursion.
    auto composite = QueryAs<IGPCompositeLayer>(value);
    LONG count = 0;
    if (!composite || FAILED(composite->get_Count(&count)))
        return;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPLayer> child;
        // A child that cannot be fetched gets no line, and the exit code does not change for it.
        if (SUCCEEDED(composite->get_Layer(i, child.put())) && child)
            PrintValue(child.get(), depth + 1, out);
    }
}

} // namespace

std::string ClassText(IUnknown* value)
{
    GUID clsid{};
    // The class comes from the object itself through IPersist; an object without it is shown as
    // "?".
    auto persist = QueryAs<IPersist>(value);
    if (!persist || FAILED(persist->GetClassID(&clsid)))
        return "?";
    LPOLESTR progId = nullptr;
    std::wstring name;
    if (SUCCEEDED(ProgIDFromCLSID(clsid, &progId)) && progId)
        name = progId;
    // The caller owns the text that ProgIDFromCLSID allocates. It has been copied into name by
    // now, and CoTaskMemFree accepts null, so the call needs no test.
    CoTaskMemFree(progId);
    if (name.empty()) {
        // An identifier in braces takes 38 characters and a closing null, so 40 is enough.
        OLECHAR text[40];
        StringFromGUID2(clsid, text, 40);
        name = text;
    }
    return Utf8FromWide(name);
}

int RunLayers(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring mapName;
    bool light = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--light") {
            // "--map" is accepted only with a following word that decodes as UTF-8. If it comes
            // last, or its name does not decode, the branch below reports "--map" itself.
            light = true;
        } else if (args[i] == "--map" && i + 1 < args.size() && WideFromUtf8(args[i + 1], mapName)) {
            ++i;
        } else {
            std::fprintf(err, "error: layers cannot use '%.*s'\n", static_cast<int>(args[i].size()), args[i].data());
            PrintLayersUsage(err);
            return kBadInput;
        }
    }
    ComPtr<IVirtualCIMRepository> project;
    BString projectPath;
    auto opened = SUCCEEDED(docmodel::GetHostProject(project.put())) ? QueryAs<ICIMProjectRepository>(project.get())
                                                                     : ComPtr<ICIMProjectRepository>();
    // No project, a project object without this interface and an empty path all end the same way,
    // as bad input.
    if (!opened || FAILED(opened->get_Path(projectPath.put())) || projectPath.view().empty()) {
        std::fputs("error: layers needs --project PATH\n", err);
        PrintLayersUsage(err);
        return kBadInput;
    }
    std::vector<ComPtr<IDataset>> layers;
    if (const HRESULT hr = viewfound::MapLayersOfProject(projectPath.view(), mapName, layers); FAILED(hr)) {
        std::fprintf(err, "error: the project has no such map or cannot be read (status 0x%08X)\n",
                     static_cast<unsigned>(hr));
        return kFailed;
    }
    ComPtr<IGPUtilitiesImpl> utilities;
    ComPtr<IGPLayerSupport> support;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) ||
        FAILED(OxCreateInstance(CLSID_GPDataTypeFactory, support))) {
        std::fputs("error: the library gives no layer support\n", err);
        return kFailed;
    }
    // The flag is set after the last early return and put back to false after the loop. The loop
    // body therefore uses continue and must not return, or the flag would stay set.
    utilities->put_OptionFlag4(light ? VARIANT_TRUE : VARIANT_FALSE);
    int result = kDone;
    for (const ComPtr<IDataset>& layer : layers) {
        ComPtr<IGPLayer> value;
        const HRESULT hr = support->CreateLayerValue(layer.get(), value.put());
        if (FAILED(hr) || !value) {
            BString name;
            layer->get_Name(name.put());
            std::fprintf(out, "\"%s\": no layer value (status 0x%08X)\n", Text(name).c_str(), static_cast<unsigned>(hr));
            // One layer without a value makes the exit code 1, but the remaining layers are still
            // shown.
            result = kFailed;
            continue;
        }
        PrintValue(value.get(), 0, out);
    }
    utilities->put_OptionFlag4(VARIANT_FALSE);
    return result;
}

void PrintLayersUsage(std::FILE* err)
{
    std::fputs("  layers --project PATH [--map NAME] [--light]\n"
               "                                             each layer of the map as its layer value\n",
               err);
}

} // namespace host
