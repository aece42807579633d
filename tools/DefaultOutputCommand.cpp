/*
 * Asks the geoprocessing utilities which default output value a tool would get for an input. It
 * parses the words, looks up the output's data type, and builds an output parameter holding an
 * empty value of that type. The named environments are added to the geoprocessor's manager before
 * the call, and the manager is emptied after it. The answer is printed as a status and a path.
 */
#include "DefaultOutputCommand.h"

#include "PathTypeArguments.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/IGPParameter.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/IGPUtilities.h"

#include <string>
#include <utility>
#include <vector>

namespace host {
namespace {

// The result is either a literal or the caller's buffer, so that buffer must outlive the use of
// the returned text.
const char* StatusText(HRESULT status, char* buffer, std::size_t size)
{
    if (status == S_OK)
        return "S_OK";
    if (status == S_FALSE)
        return "S_FALSE";
    std::snprintf(buffer, size, "0x%08X", static_cast<unsigned>(status));
    return buffer;
}

struct Arguments {
    std::wstring input;
    std::wstring typeName = L"DEFeatureClass";
    std::wstring suffix;
    // Kept as a list in the order given, since the option may be repeated.
    std::vector<std::pair<std::wstring, std::wstring>> environments;
};

// The first word is the input and the rest are read as pairs of option and value. An option
// without a value, an unknown option or text that is not valid UTF-8 makes the whole reading fail.
// A repeated --type or --suffix replaces the earlier one.
bool Read(std::span<const std::string_view> args, Arguments& read)
{
    if (args.empty() || !WideFromUtf8(args[0], read.input))
        return false;
    for (std::size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return false;
        std::wstring value;
        if (!WideFromUtf8(args[i + 1], value))
            return false;
        if (args[i] == "--type") {
            read.typeName = value;
        } else if (args[i] == "--suffix") {
            read.suffix = value;
        } else if (args[i] == "--env") {
            // The split is at the first equals sign, so "ws=C:/a=b" gives the name "ws" and the
            // folder "C:/a=b". An empty name is refused, but an empty folder is accepted.
            const std::size_t equals = value.find(L'=');
            if (equals == std::wstring::npos || equals == 0)
                return false;
            read.environments.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

void PrintDefaultOutputUsage(std::FILE* err)
{
    std::fputs("  default-output INPUT [--type NAME] [--suffix S] [--env NAME=DIR]...\n"
               "                                             the default value of an output for the input\n",
               err);
}

int RunDefaultOutput(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    Arguments read;
    if (!Read(args, read)) {
        std::fputs("error: default-output takes an input path, then --type NAME, --suffix S and --env NAME=DIR\n",
                   err);
        return 2;
    }
    ComPtr<IGPDataType> type;
    ComPtr<IGPDataType> folderType;
    // The type is looked up before anything else is created, so a wrong name gets its own message.
    if (FAILED(DataTypeOfName(read.typeName, type)) || !type) {
        std::fprintf(err, "error: no data type is named '%s'\n", Utf8FromWide(read.typeName).c_str());
        return 1;
    }
    // The parameter and the environment are the library's classes, found by
    // their registered names as a host finds them.
    CLSID parameterClass{};
    CLSID environmentClass{};
    ComPtr<IGPUtilities4> utilities;
    ComPtr<IGPParameterEdit> parameter;
    ComPtr<IGeoProcessor> geoprocessor;
    ComPtr<IGPEnvironmentManager> environments;
    ComPtr<IGPValue> empty;
    // The terms run from left to right and stop at the first failure, so the order matters: the
    // class identifiers are looked up before the objects made from them, and the geoprocessor
    // exists before its environments are asked for.
    if (FAILED(StorefoundRegisterClasses()) ||
        FAILED(CLSIDFromProgID(L"kavoGeoprocessing.GPParameter", &parameterClass)) ||
        FAILED(CLSIDFromProgID(L"kavoGeoprocessing.GPEnvironment", &environmentClass)) ||
        FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || FAILED(OxCreateInstance(parameterClass, parameter)) ||
        FAILED(OxCreateInstance(CLSID_GeoProcessor, geoprocessor)) ||
        FAILED(geoprocessor->GetEnvironments(environments.put())) || !environments ||
        FAILED(DataTypeOfName(L"DEFolder", folderType)) || FAILED(type->CreateValue(BString(L"").get(), empty.put())) ||
        !utilities || !parameter || !empty) {
        std::fputs("error: the utilities, a parameter or the environments cannot be had\n", err);
        return 1;
    }
    // Each environment is a new object whose value is a folder made from the text. It is named and
    // given its value before it is added to the manager.
    for (const auto& [name, folder] : read.environments) {
        ComPtr<IGPEnvironment> environment;
        ComPtr<IGPValue> value;
        if (FAILED(OxCreateInstance(environmentClass, environment)) ||
            FAILED(folderType->CreateValue(BString(folder).get(), value.put())) ||
            FAILED(environment->put_Name(BString(name).get())) || FAILED(environment->putref_Value(value.get())) ||
            FAILED(environments->AddEnvironment(environment.get()))) {
            std::fprintf(err, "error: the environment '%s' cannot be set\n", Utf8FromWide(name).c_str());
            return 1;
        }
    }
    (void)parameter->put_Direction(kavoGPParameterDirectionOutput);
    (void)parameter->putref_DataType(type.get());
    (void)parameter->putref_Value(empty.get());

    // The input as the engine makes it of the text, else the type's value.
    ComPtr<IGPValue> input;
    const BString inputText(read.input);
    // This second attempt covers an input from which the engine makes no element; its text is then
    // wrapped in a value of the output's type.
    if (FAILED(utilities->MakeDataElementFromValue(inputText.get(), nullptr, 0, input.put())) || !input)
        (void)type->CreateValue(inputText.get(), input.put());

    ComPtr<IGPValue> value;
    // The parameter passed here already has its direction, data type and empty value set, and the
    // environments are filled.
    const HRESULT status = utilities->CreateDefaultOutputValue(
        environments.get(), BString(read.suffix).get(), parameter.query<IGPParameter3>().get(), input.get(), nullptr,
        0, value.put());
    BString path;
    // Without a value the path stays empty, and the line shows the status alone.
    if (value)
        (void)value->GetAsText(path.put());
    // The longest status text is ten characters, as in 0x80004005, plus the terminator, so it
    // fits.
    char buffer[16];
    std::fprintf(out, "%s %s\n", StatusText(status, buffer, sizeof buffer), Utf8FromWide(path.view()).c_str());
    (void)environments->RemoveAll();
    // The exit code is 0 whatever status the utilities gave, so a caller has to read the printed
    // status.
    return 0;
}

} // namespace host
