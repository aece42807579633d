/*
 * Reads the words "PATH [--type NAME]" for a command and readies what it needs.
 * ReadPathTypeArguments checks the words, registers the workspace classes, makes the utilities and
 * resolves the type, in that order; the first failure ends it with a message, so the result may be
 * partly filled unless 0 is returned. DataTypeOfName asks the library's factory before the table
 * of platform types.
 */
#include "PathTypeArguments.h"

#include "com/casefold.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IWorkspace.h"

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
    {L"DEFeatureClass", &CLSID_DEFeatureClassType},
    {L"DETable", &CLSID_DETableType},
};

} // namespace

HRESULT DataTypeOfName(const std::wstring& name, ComPtr<IGPDataType>& type)
{
    ComPtr<IGPDataTypeFactory> types;
    if (SUCCEEDED(OxCreateInstance(CLSID_GPDataTypeFactory, types)) && types &&
        SUCCEEDED(types->GetDataType(BString(name).get(), type.put())) && type)
        return S_OK;
    // Reached when the factory cannot be made or gives no type for the name. Case is ignored, so
    // "defile" finds DEFile.
    for (const auto& row : kElementTypes)
        if (kavo::EqualsNoCase(name, row.name))
            return OxCreateInstance(*row.clsid, nullptr, CLSCTX_ALL, IGPDataType::iid, type.put_void());
    return E_FAIL;
}

int ReadPathTypeArguments(const char* command, std::span<const std::string_view> args, std::FILE* err,
                          PathTypeArguments& read)
{
    std::wstring typeName;
    // The type is read only from exactly three words; "PATH --type" without a name is refused
    // below.
    const bool typed = args.size() == 3 && args[1] == "--type";
    if ((args.size() != 1 && !typed) || !WideFromUtf8(args[0], read.path) ||
        (typed && !WideFromUtf8(args[2], typeName))) {
        std::fprintf(err, "error: %s takes one path of valid text and, after --type, a data type's name\n", command);
        return 2;
    }
    if (FAILED(StorefoundRegisterClasses())) {
        std::fputs("error: the workspace factories cannot be registered\n", err);
        return 1;
    }
    if (FAILED(OxCreateInstance(CLSID_DEUtilities, read.utilities)) || !read.utilities) {
        std::fputs("error: the data element utilities cannot be had\n", err);
        return 1;
    }
    // Without --type this is skipped, and the type stays null in a fresh struct.
    if (typed && (FAILED(DataTypeOfName(typeName, read.type)) || !read.type)) {
        std::fprintf(err, "error: no data type is named '%s'\n", Utf8FromWide(typeName).c_str());
        return 1;
    }
    return 0;
}

} // namespace host
