#include "ExistsCommand.h"

#include "com/casefold.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IWorkspace.h"
#include "veltraxis/IDEUtilities.h"

#include <string>

namespace host {
namespace {

// The platform's data element types a name may also stand for.
constexpr struct {
    const wchar_t* name;
    const CLSID* clsid;
} kElementTypes[] = {
    {L"DEFile", &CLSID_DEFileType},
    {L"DEFolder", &CLSID_DEFolderType},
    {L"DEWorkspace", &CLSID_DEWorkspaceType},
};

// The data type of the name: the library's of that name, else the
// platform's data element type.
HRESULT DataTypeOfName(const std::wstring& name, ComPtr<IGPDataType>& type)
{
    ComPtr<IGPDataTypeFactory> types;
    if (SUCCEEDED(OxCreateInstance(CLSID_GPDataTypeFactory, types)) && types &&
        SUCCEEDED(types->GetDataType(BString(name).get(), type.put())) && type)
        return S_OK;
    for (const auto& row : kElementTypes)
        if (kavo::EqualsNoCase(name, row.name))
            return OxCreateInstance(*row.clsid, nullptr, CLSCTX_ALL, IGPDataType::iid, type.put_void());
    return E_FAIL;
}

} // namespace

void PrintExistsUsage(std::FILE* err)
{
    std::fputs("  exists PATH [--type NAME]                  whether a catalog path names existing data\n", err);
}

int RunExists(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring text, typeName;
    const bool typed = args.size() == 3 && args[1] == "--type";
    if ((args.size() != 1 && !typed) || !WideFromUtf8(args[0], text) || (typed && !WideFromUtf8(args[2], typeName))) {
        std::fputs("error: exists takes one path of valid text and, after --type, a data type's name\n", err);
        return 2;
    }
    if (FAILED(StorefoundRegisterClasses())) {
        std::fputs("error: the workspace factories cannot be registered\n", err);
        return 1;
    }
    ComPtr<IDEUtilitiesImpl> utilities;
    if (FAILED(OxCreateInstance(CLSID_DEUtilities, utilities)) || !utilities) {
        std::fputs("error: the data element utilities cannot be had\n", err);
        return 1;
    }
    ComPtr<IGPDataType> type;
    if (typed) {
        if (FAILED(DataTypeOfName(typeName, type)) || !type) {
            std::fprintf(err, "error: no data type is named '%s'\n", Utf8FromWide(typeName).c_str());
            return 1;
        }
    }
    VARIANT_BOOL exists = VARIANT_FALSE;
    const HRESULT status = utilities->CatalogPathExists(BString(text).get(), type.get(), &exists);
    std::fprintf(out, "%s\t(0x%08lX)\n", exists != VARIANT_FALSE ? "exists" : "does not exist",
                 static_cast<unsigned long>(static_cast<unsigned>(status)));
    return 0;
}

} // namespace host
