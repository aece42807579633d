/*
 * Deletes or renames the data behind a path given on the command line. Both commands take the same
 * course: ReadPathTypeArguments supplies the utilities object and the optional data type,
 * ValueOfPath turns the path into a value, the utilities act on that value, and PrintOutcome shows
 * the status and the collected messages. A failing status of the operation itself is only printed
 * and leaves the exit code at 0; other codes stand for what goes wrong before it.
 */
#include "DeleteRenameCommands.h"

#include "PathTypeArguments.h"

#include "com/com_ptr.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPMessageManager.h"
#include "veltraxis/IDEUtilities.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace host {
namespace {

// A relative path is taken from the current folder, as a shell user means it.
std::wstring FromCurrentFolder(const std::wstring& path)
{
    // Absolute paths and anything with "://" pass unchanged, as does an empty path. With /work as
    // the current folder, "data/a.shp" becomes "/work/data/a.shp".
    if (path.empty() || path.front() == L'/' || path.find(L"://") != std::wstring::npos)
        return path;
    // The error_code form keeps current_path from throwing; without a current folder the path
    // stays relative.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error)
        return path;
    return platform::WideFromSystem(current.native()) + L"/" + path;
}

// A file element of the text, as a tool's file parameter holds it.
HRESULT FileElementOf(const std::wstring& path, ComPtr<IDataElement>& element)
{
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DEFile, element));
    RETURN_HR_IF_NULL(E_FAIL, element);
    return element->put_CatalogPath(BString(path).get());
}

// The value of a path as a tool's parameter holds it: the element the
// utilities make of it, else, for a file that is no data, its file element.
HRESULT ValueOfPath(IDEUtilitiesImpl* utilities, const std::wstring& path, IGPDataType* type, ComPtr<IGPValue>& value)
{
    const auto face = QueryAs<IDEUtilities>(utilities);
    RETURN_HR_IF_NULL(E_NOINTERFACE, face);
    ComPtr<IDataElement> element;
    // A success status without an element counts as a failure too, so both reach the fallback
    // below.
    if (FAILED(face->MakeDataElement(BString(path).get(), nullptr, type, element.put())) || !element) {
        std::error_code error;
        // A requested type rules the fallback out, because a plain file element would pass over
        // that type. Without one, only an existing regular file qualifies; a folder or a missing
        // path ends in E_FAIL.
        RETURN_HR_IF(E_FAIL, type || !std::filesystem::is_regular_file(std::filesystem::path(Utf8FromWide(path)), error));
        RETURN_IF_FAILED(FileElementOf(path, element));
    }
    value = element.query<IGPValue>();
    return value ? S_OK : E_NOINTERFACE;
}

void PrintOutcome(HRESULT status, std::FILE* out)
{
    // The cast goes through unsigned first: widened directly to a 64-bit long, 0x80004005 would
    // print with eight leading F digits.
    std::fprintf(out, "%s\t(0x%08lX)\n", SUCCEEDED(status) ? "done" : "failed",
                 static_cast<unsigned long>(static_cast<unsigned>(status)));
    for (const toolrunner::AddedMessage& message : toolrunner::TakeAddedMessages())
        std::fprintf(out, "message %ld %ld: %s\n", static_cast<long>(message.type), static_cast<long>(message.code),
                     Utf8FromWide(message.text).c_str());
}

} // namespace

void PrintDeleteRenameUsage(std::FILE* err)
{
    std::fputs("  delete PATH [--type NAME]                  deletes the data of the path's value\n"
               "  rename FROM TO [--type NAME]               gives the data of FROM the file part of TO as its name\n",
               err);
}

int RunDelete(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    PathTypeArguments read;
    if (const int code = ReadPathTypeArguments("delete", args, err, read))
        return code;
    ComPtr<IGPValue> value;
    if (FAILED(ValueOfPath(read.utilities.get(), FromCurrentFolder(read.path), read.type.get(), value))) {
        std::fputs("error: the path gives no value\n", err);
        return 1;
    }
    // The queried interface is used unchecked because ValueOfPath has just obtained the same one
    // from the same object.
    PrintOutcome(QueryAs<IDEUtilities>(read.utilities.get())->DeleteDataElement(value.get()), out);
    return 0;
}

int RunRename(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring to;
    if (args.size() < 2 || !WideFromUtf8(args[1], to)) {
        std::fputs("error: rename takes the path, the new name of valid text and, after --type, a data type's name\n",
                   err);
        return 2;
    }
    // The new name is cut out so that the shared reader sees the word order of delete: "a b --type
    // T" is read as "a --type T".
    std::vector<std::string_view> rest{args[0]};
    rest.insert(rest.end(), args.begin() + 2, args.end());
    PathTypeArguments read;
    if (const int code = ReadPathTypeArguments("rename", rest, err, read))
        return code;
    ComPtr<IGPValue> source;
    if (FAILED(ValueOfPath(read.utilities.get(), FromCurrentFolder(read.path), read.type.get(), source))) {
        std::fputs("error: the path gives no value\n", err);
        return 1;
    }
    // Unlike the source, the new name is not joined to the current folder.
    ComPtr<IDataElement> target;
    if (FAILED(FileElementOf(to, target))) {
        std::fputs("error: the new name gives no value\n", err);
        return 1;
    }
    PrintOutcome(QueryAs<IDEUtilities>(read.utilities.get())
                     ->RenameDataElement(source.get(), target.query<IGPValue>().get()),
                 out);
    return 0;
}

} // namespace host
