/*
 * Puts two questions to the utilities object and prints the answers. RunOutputName builds what
 * ValidateOutputName takes: a parameter with a display name, a value set from the path, a message,
 * and an Overwrite object that carries the flag. The message is read only after the call, to print
 * the type, code and text it then holds. RunQualify needs just the path. In both, the status of
 * the question is part of the printed line and does not change the exit code.
 */
#include "OutputNameCommand.h"

#include "com/PlatformObject.h"
#include "com/utf8.h"
#include "elemfound/IGPMessage.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/IGPParameter.h"
#include "veltraxis/IGPUtilities.h"

#include <string>

namespace host {
namespace {

// Environments that tell only whether outputs may be replaced.
class Overwrite final : public platform::PlatformObject<IGPEnvironmentOverwrite> {
public:
    explicit Overwrite(bool overwrite) : overwrite_(overwrite) {}
    HRESULT get_OverwriteOutput(VARIANT_BOOL* overwrite) override
    {
        // A null out pointer is refused with E_POINTER instead of being written through.
        if (!overwrite)
            return E_POINTER;
        *overwrite = overwrite_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    bool overwrite_;
};

// The result is either a literal or the caller's buffer, so the buffer must live until the text is
// printed. The hexadecimal form needs 11 characters with its terminator; the callers give 16.
const char* StatusText(HRESULT status, char* buffer, std::size_t size)
{
    if (status == S_OK)
        return "S_OK";
    if (status == S_FALSE)
        return "S_FALSE";
    std::snprintf(buffer, size, "0x%08X", static_cast<unsigned>(status));
    return buffer;
}

} // namespace

void PrintOutputNameUsage(std::FILE* err)
{
    std::fputs("  output-name PATH [--overwrite 0|1] [--display NAME]\n"
               "                                             an output's name validated: status, exists,\n"
               "                                             the message's type, code and text\n"
               "  qualify PATH                               a connection-file path qualified\n",
               err);
}

int RunOutputName(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring path;
    std::wstring display = L"Output";
    // Without --overwrite the validation is told that outputs may be replaced.
    bool overwrite = true;
    if (args.empty() || !WideFromUtf8(args[0], path)) {
        std::fputs("error: output-name needs a path\n", err);
        return 2;
    }
    // Options come in pairs after the path, so i steps by two: in "p --overwrite 0 --display X"
    // the names are at 1 and 3. When an option is repeated, the last value wins.
    for (std::size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            std::fputs("error: output-name: an option without its value\n", err);
            return 2;
        }
        // The --display branch has an empty body because WideFromUtf8 already stores the name
        // while the condition is tested.
        if (args[i] == "--overwrite" && (args[i + 1] == "0" || args[i + 1] == "1")) {
            overwrite = args[i + 1] == "1";
        } else if (args[i] == "--display" && WideFromUtf8(args[i + 1], display)) {
        } else {
            std::fputs("error: output-name takes --overwrite 0|1 and --display NAME\n", err);
            return 2;
        }
    }
    // The parameter and the value are the library's classes, found by their
    // registered names as a host finds them.
    CLSID parameterClass{};
    CLSID stringClass{};
    ComPtr<IGPUtilities4> utilities;
    ComPtr<IGPParameterEdit> parameter;
    ComPtr<IGPValue> value;
    ComPtr<IGPMessage> message;
    // The tests run left to right and stop at the first failure, so both class ids are resolved
    // before the objects that are created from them.
    if (FAILED(CLSIDFromProgID(L"kavoGeoprocessing.GPParameter", &parameterClass)) ||
        FAILED(CLSIDFromProgID(L"kavoGeoprocessing.GPString", &stringClass)) ||
        FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || FAILED(OxCreateInstance(parameterClass, parameter)) ||
        FAILED(OxCreateInstance(stringClass, value)) || FAILED(OxCreateInstance(CLSID_GPMessageObject, message)) ||
        !utilities || !parameter || !value || !message) {
        std::fputs("error: the utilities, a parameter, a value or a message cannot be had\n", err);
        return 1;
    }
    (void)parameter->put_DisplayName(BString(display).get());
    // Takes whatever SetAsText reports, which keeps it out of the message that is validated and
    // printed below.
    ComPtr<IGPMessage> dropped;
    (void)value->SetAsText(BString(path).get(), dropped.put());
    // attach takes over the pointer from new, so the object is released when environments goes out
    // of scope.
    auto environments = ComPtr<IGPEnvironmentOverwrite>::attach(new Overwrite(overwrite));
    VARIANT_BOOL exists = VARIANT_FALSE;
    // The temporary that query returns lives until the end of this statement, so its raw pointer
    // stays valid during the call.
    const HRESULT status = utilities->ValidateOutputName(parameter.query<IGPParameter>().get(), value.get(),
                                                         message.get(), environments.get(), &exists);
    LONG type = 0;
    LONG code = 0;
    BString text;
    (void)message->get_Type(&type);
    (void)message->get_ErrorCode(&code);
    (void)message->get_Description(text.put());
    char buffer[16];
    // VARIANT_TRUE is -1, so exists is mapped to 1 for the output.
    std::fprintf(out, "%s exists=%d %ld %ld %s\n", StatusText(status, buffer, sizeof buffer), exists ? 1 : 0,
                 static_cast<long>(type), static_cast<long>(code), Utf8FromWide(text.view()).c_str());
    return 0;
}

int RunQualify(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring path;
    // The count is tested first, so args[0] is not read when there are no words.
    if (args.size() != 1 || !WideFromUtf8(args[0], path)) {
        std::fputs("error: qualify needs one path\n", err);
        return 2;
    }
    ComPtr<IGPUtilities4> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities) {
        std::fputs("error: the utilities object cannot be had\n", err);
        return 1;
    }
    BString qualified;
    const HRESULT status = utilities->QualifyCatalogPath(BString(path).get(), qualified.put());
    char buffer[16];
    // Printed for a failed call too: the line then shows the failure status in front of whatever
    // text there is.
    std::fprintf(out, "%s %s\n", StatusText(status, buffer, sizeof buffer), Utf8FromWide(qualified.view()).c_str());
    return 0;
}

} // namespace host
