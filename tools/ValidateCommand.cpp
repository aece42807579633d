/*
 * Turns each PARAM word into a parameter object, puts them in an array and has the utilities
 * object validate the array against the thread's environments. Words are read completely before
 * any object is created, so a mistyped word costs nothing. The environments are shared by the
 * thread, so they are emptied before the settings go in and again on the way out. Messages are
 * matched to parameters by position, so the array, the list of words and the printed lines must
 * keep the same order.
 */
#include "ValidateCommand.h"

#include "SpatialReferenceCommands.h"

#include "com/com.h"
#include "com/utf8.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "elemfound/IGPMessage.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/IGPParameter.h"
#include "veltraxis/IGPUtilities.h"

#include <string>
#include <vector>

namespace host {
namespace {

constexpr std::string_view kDependsMark = ":depends=";

// The words of a parameter's kind and their codes.
struct KindWord {
    std::string_view word;
    LONG code;
};
constexpr KindWord kDirections[] = {{"in", kavoGPParameterDirectionInput}, {"out", kavoGPParameterDirectionOutput}};
constexpr KindWord kParameterTypes[] = {{"required", kavoGPParameterTypeRequired},
                                        {"optional", kavoGPParameterTypeOptional},
                                        {"derived", kavoGPParameterTypeDerived}};

// The words must match exactly, including case. When none matches, code is left as it was. The
// array's size is deduced, so a table can grow without a change here.
template <std::size_t N>
bool CodeOf(const KindWord (&words)[N], std::string_view word, LONG& code)
{
    for (const KindWord& entry : words)
        if (entry.word == word) {
            code = entry.code;
            return true;
        }
    return false;
}

// One parameter as written on the command line.
struct ParameterWords {
    std::wstring name;
    LONG direction = 0;
    LONG type = 0;
    std::wstring typeName;
    std::wstring text;
    std::wstring depends;
};

// Cuts the word at its first three colons only, so the text may hold colons of its own. For
// "a:in:required:T=x=y:depends=b" the colons are at 1, 4 and 13 and the rest is "T=x=y:depends=b";
// the mark is cut off, and the first '=' splits type "T" from text "x=y". On failure, read may be
// partly filled, so the caller must drop it.
bool ReadParameter(std::string_view word, ParameterWords& read)
{
    const std::size_t first = word.find(':');
    // When a colon is missing, npos is passed on instead of searched from, since npos + 1 wraps to
    // 0 and would find the first colon again.
    const std::size_t second = first == std::string_view::npos ? first : word.find(':', first + 1);
    const std::size_t third = second == std::string_view::npos ? second : word.find(':', second + 1);
    if (third == std::string_view::npos || first == 0)
        return false;
    std::string_view rest = word.substr(third + 1);
    // The last mark counts, so an earlier ":depends=" stays part of the text. A mark with no name
    // after it makes the whole word invalid.
    if (const std::size_t mark = rest.rfind(kDependsMark); mark != std::string_view::npos) {
        if (!WideFromUtf8(rest.substr(mark + kDependsMark.size()), read.depends) || read.depends.empty())
            return false;
        rest = rest.substr(0, mark);
    }
    const std::size_t equals = rest.find('=');
    return equals != std::string_view::npos && equals > 0 && WideFromUtf8(word.substr(0, first), read.name) &&
           CodeOf(kDirections, word.substr(first + 1, second - first - 1), read.direction) &&
           CodeOf(kParameterTypes, word.substr(second + 1, third - second - 1), read.type) &&
           WideFromUtf8(rest.substr(0, equals), read.typeName) && WideFromUtf8(rest.substr(equals + 1), read.text);
}

// A parameter of the library's class holding a value of the named type.
HRESULT MakeParameter(IGPDataTypeFactory* types, const ParameterWords& words, IGPParameter** made)
{
    CLSID parameterClass{};
    RETURN_IF_FAILED(CLSIDFromProgID(L"kavoGeoprocessing.GPParameter", &parameterClass));
    ComPtr<IGPParameterEdit> parameter;
    ComPtr<IGPDataType> type;
    ComPtr<IGPValue> value;
    RETURN_IF_FAILED(OxCreateInstance(parameterClass, parameter));
    RETURN_IF_FAILED(types->GetDataType(BString(words.typeName).get(), type.put()));
    RETURN_HR_IF_NULL(E_INVALIDARG, type);
    // A text the type refuses stays the value's text, for its message.
    if (FAILED(type->CreateValue(BString(words.text).get(), value.put())) || !value) {
        ComPtr<IGPMessage> refused;
        RETURN_IF_FAILED(type->CreateValue(nullptr, value.put()));
        RETURN_HR_IF_NULL(E_FAIL, value);
        (void)value->SetAsText(BString(words.text).get(), refused.put());
    }
    RETURN_IF_FAILED(parameter->put_Name(BString(words.name).get()));
    RETURN_IF_FAILED(parameter->put_DisplayName(BString(words.name).get()));
    RETURN_IF_FAILED(parameter->put_Direction(static_cast<kavoGPParameterDirection>(words.direction)));
    RETURN_IF_FAILED(parameter->put_ParameterType(static_cast<kavoGPParameterType>(words.type)));
    RETURN_IF_FAILED(parameter->putref_DataType(type.get()));
    RETURN_IF_FAILED(parameter->putref_Value(value.get()));
    if (!words.depends.empty())
        RETURN_IF_FAILED(parameter->AddDependency(BString(words.depends).get()));
    return QueryTo<IGPParameter>(parameter, made);
}

} // namespace

void PrintValidateUsage(std::FILE* err)
{
    std::fputs("  validate PARAM... [--env NAME=TEXT]...     a tool's parameters validated, each\n"
               "                                             name:in|out:required|optional|derived:TYPE=TEXT\n"
               "                                             [:depends=NAME]: name, type, code, text\n",
               err);
}

int RunValidate(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::vector<ParameterWords> read;
    std::vector<std::string_view> settings;
    // An --env value is kept as written until the environments are there to take it. It can stand
    // anywhere among the parameters, as the two lists are separate.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--env") {
            if (i + 1 >= args.size()) {
                std::fputs("error: validate: --env needs NAME=TEXT\n", err);
                return 2;
            }
            settings.push_back(args[++i]);
            continue;
        }
        ParameterWords words;
        if (!ReadParameter(args[i], words)) {
            std::fprintf(err, "error: validate: '%.*s' is not name:in|out:required|optional|derived:TYPE=TEXT\n",
                         static_cast<int>(args[i].size()), args[i].data());
            return 2;
        }
        read.push_back(std::move(words));
    }
    if (read.empty()) {
        std::fputs("error: validate needs at least one parameter\n", err);
        return 2;
    }

    ComPtr<IGPUtilities4> utilities;
    ComPtr<IGPDataTypeFactory> types;
    ComPtr<IArray> parameters;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) ||
        FAILED(OxCreateInstance(CLSID_GPDataTypeFactory, types)) ||
        FAILED(OxCreateInstance(CLSID_ArrayObject, parameters)) || !utilities || !types || !parameters) {
        std::fputs("error: the utilities, the data type factory or an array cannot be had\n", err);
        return 1;
    }
    // The thread's environments hold the settings for this tool only.
    auto environments = ToolEnvironments();
    if (environments)
        (void)environments->RemoveAll();
    // Empties the environments on every return below. It holds a plain pointer, which stays valid
    // because it is declared after the owning one and so is destroyed before it.
    struct Settings {
        IGPEnvironmentManager* environments;
        ~Settings()
        {
            if (environments)
                (void)environments->RemoveAll();
        }
    } clear{environments.get()};
    // A missing environment manager is an error only when there is a setting to store; without
    // --env the run goes on and passes null to the validation.
    for (std::string_view setting : settings)
        if (!environments || FAILED(AddToolEnvironment(environments.get(), setting))) {
            std::fprintf(err, "error: validate: the environment '%.*s' cannot be set\n",
                         static_cast<int>(setting.size()), setting.data());
            return 2;
        }
    // Added in the order of the words, which the printing below relies on. A parameter that cannot
    // be made counts as bad input, hence exit code 2.
    for (const ParameterWords& words : read) {
        ComPtr<IGPParameter> parameter;
        if (FAILED(MakeParameter(types.get(), words, parameter.put())) || FAILED(parameters->Add(parameter.get()))) {
            std::fprintf(err, "error: validate: the parameter %s cannot be made\n", Utf8FromWide(words.name).c_str());
            return 2;
        }
    }

    // The parameters carry their own values.
    ComPtr<IGPMessages> messages;
    // The same array is passed both as the parameters and as the values.
    const HRESULT status = utilities->ValidateParameters(parameters.get(), parameters.get(), VARIANT_TRUE,
                                                         VARIANT_FALSE, environments.get(), messages.put());
    LONG count = 0;
    if (FAILED(status) || !messages || FAILED(messages->get_Count(&count))) {
        std::fprintf(err, "error: ValidateParameters failed: 0x%08X\n", static_cast<unsigned>(status));
        return 1;
    }
    // Bounded by both sizes, so extra messages are not printed and read is not indexed past its
    // end. A position without a message prints zeros and an empty text.
    for (LONG i = 0; i < count && i < static_cast<LONG>(read.size()); ++i) {
        ComPtr<IGPMessage> message;
        LONG type = 0;
        LONG code = 0;
        BString text;
        if (SUCCEEDED(messages->GetMessage(i, message.put())) && message) {
            (void)message->get_Type(&type);
            (void)message->get_ErrorCode(&code);
            (void)message->get_Description(text.put());
        }
        std::fprintf(out, "%s %ld %ld %s\n", Utf8FromWide(read[static_cast<std::size_t>(i)].name).c_str(),
                     static_cast<long>(type), static_cast<long>(code), Utf8FromWide(text.view()).c_str());
    }
    return 0;
}

} // namespace host
