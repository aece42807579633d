/*
 * Takes one value from its creation through printing to the validate-and-reload step shared with
 * the other jobs. RunMapValue asks the new value which interfaces it answers to, and that picks
 * the lines printed. OpenProjectOption works on the caller's word list and opens the project
 * through docmodel, so it has to run before a value is made whose text names an item of that
 * project.
 */
#include "MapJob.h"
#include "MainJob.h"

#include "com/com.h"
#include "docmodel/ProjectRepository.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/GPMessage.h"
#include "veltraxis/IGPMap.h"

#include <string>
#include <vector>

namespace host {
namespace {

// One body serves both IGPMap and IGPLayout, since it needs only the three getters called here.
template <class Face>
void PrintItem(std::FILE* out, Face* item)
{
    BString name, path;
    // The getter's status is not looked at, so -1 is what prints if it writes nothing.
    LONG thread = -1;
    item->get_NameString(name.put());
    item->get_Path(path.put());
    item->get_CIMThreadID(&thread);
    Print(out, "name:      ", name.view());
    Print(out, "path:      ", path.view());
    std::fprintf(out, "thread:    %ld\n", static_cast<long>(thread));
}

void PrintMap(std::FILE* out, IGPMap* map)
{
    PrintItem(out, map);
    LONG code = 0;
    kavoCIMMapType type = kavoCIMMapTypeMap;
    kavoCIMMapViewingMode mode = kavoCIMMapViewingModeMap;
    map->get_DefinitionCode(&code);
    map->get_MapType(&type);
    map->get_ViewingMode(&mode);
    std::fprintf(out, "code:      %ld\n", static_cast<long>(code));
    Print(out, "type:      ", docmodel::MapTypeWord(type));
    Print(out, "mode:      ", docmodel::ViewingModeWord(mode));
}

void PrintDocumentElement(std::FILE* out, IDataElement* element)
{
    BString path, name, kind;
    element->get_CatalogPath(path.put());
    element->get_Name(name.put());
    element->get_Type(kind.put());
    Print(out, "element:   ", path.str() + L" (" + kind.str() + L")");
    Print(out, "name:      ", name.view());
}

} // namespace

bool MakesMaps(IGPDataType* type) { return QueryAs<IGPMapType>(type) || QueryAs<IGPLayoutType>(type); }

int RunMapValue(IGPDataType* type, const std::wstring& text, IGPDomain* domain, std::FILE* out, std::FILE* err)
{
    ComPtr<IGPValue> value;
    BString input(text);
    HRESULT hr = type->CreateValue(input.get(), value.put());
    // A success status with a null value is turned into E_FAIL, so the message never reports a
    // success code as the error.
    if (FAILED(hr) || !value)
        return Fail(err, "the data type made no value", FAILED(hr) ? hr : E_FAIL);
    BString shown;
    value->GetAsText(shown.put());
    Print(out, "text:      ", shown.view());
    // The first interface that answers wins: map, then layout, then data element. A value with
    // none of them gets just its text line.
    if (auto map = value.query<IGPMap>())
        PrintMap(out, map.get());
    else if (auto layout = value.query<IGPLayout>())
        PrintItem(out, layout.get());
    else if (auto element = value.query<IDataElement>())
        PrintDocumentElement(out, element.get());
    VARIANT_BOOL empty = VARIANT_FALSE;
    // The answer counts only if the call succeeded. Data elements are left out, so the note about
    // a kept name is printed just for other values that report themselves empty.
    if (SUCCEEDED(value->IsEmpty(&empty)) && empty && !value.query<IDataElement>())
        std::fputs("kept:      the text names nothing in the project; it was kept as the name\n", out);
    return PrintValidatedAndReloaded(type, value.get(), domain, out, err);
}

// Handles the first "--project" and stops there. The words are changed only after the project has
// opened, so a false return leaves the list as it was.
bool OpenProjectOption(std::vector<std::string_view>& words, std::FILE* err)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] != "--project")
            continue;
        std::wstring path;
        // The bound is tested before words[i + 1] is read, which covers "--project" as the last
        // word.
        if (i + 1 >= words.size() || words[i + 1].empty()) {
            std::fputs("error: --project needs the path of a project file\n", err);
            return false;
        }
        if (!DecodeArgument(words[i + 1], "the project path", path, err))
            return false;
        if (const HRESULT hr = docmodel::OpenHostProject(path); FAILED(hr)) {
            std::fprintf(err, "error: the project \"%s\" does not open (status 0x%08X)\n",
                         Utf8FromWide(path).c_str(), static_cast<unsigned>(hr));
            return false;
        }
        // Removes the option and its path: with "value --project a.vmnd GPMap", i is 1, elements 1
        // and 2 go, and "value GPMap" remains.
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        return true;
    }
    // The option is not required, so a list without it is a success.
    return true;
}

void PrintMapJobUsage(std::FILE* err)
{
    std::fputs("        --project PATH (with any command) opens a project file (.vmnd) as the\n"
               "        host's project; GPMap and GPLayout values name its maps and layouts, or\n"
               "        an item of a project file (\"city.vmnd\\Scene2\").\n",
               err);
}

} // namespace host
