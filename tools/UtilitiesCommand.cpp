/*
 * Writes the requested settings to the user's registry, then creates the utilities object and
 * prints what it answers. All words are parsed before the registry is touched, so a bad command
 * line changes nothing there. The settings must be written before the object exists, and the guard
 * that holds them outlives the object, so they are removed after the object's pointers are
 * released. Statuses of resets and messages are printed and do not alter the exit code.
 */
#include "UtilitiesCommand.h"

#include "MainJob.h"
#include "TextInput.h"

#include "com/com.h"
#include "com/connection.h"
#include "com/registry.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPUtilities.h"

#include <string>
#include <vector>

namespace host {
namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\KAVO\\Vorlane\\Settings";

// One registry value to write: text selects between value, stored as a string, and number, stored
// as a DWORD. The member not selected keeps its default and is not read.
struct Setting {
    std::wstring name;
    bool text = false;
    DWORD number = 0;
    std::wstring value;
};

// The parsed command line. Each list keeps the order of the words, but the lists run one after
// another: settings first, then resets, then messages, however the options were mixed.
struct Request {
    std::vector<Setting> settings;
    std::vector<LONG> resets;
    std::vector<LONG> messages;
};

// Splits at the first '=', so a text may hold more of them: "Path=sz:a=b" gives the name "Path"
// and the text "a=b". Without the "sz:" mark the value has to parse as a number, and an empty name
// is refused.
bool ParseSetting(std::string_view word, Setting& setting, std::FILE* err)
{
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        std::fputs("error: --setting needs NAME=NUMBER or NAME=sz:TEXT\n", err);
        return false;
    }
    if (!DecodeArgument(word.substr(0, equals), "the setting's name", setting.name, err))
        return false;
    std::string_view value = word.substr(equals + 1);
    if (value.substr(0, 3) == "sz:") {
        setting.text = true;
        return DecodeArgument(value.substr(3), "the setting's text", setting.value, err);
    }
    if (!ParseNumber(value, setting.number)) {
        std::fputs("error: a setting's number is a 32-bit unsigned number\n", err);
        return false;
    }
    return true;
}

// Options come in pairs, and the word after an option is taken as its value whatever it looks
// like. The check for a missing value comes first, so an unknown option standing last is reported
// as needing a value.
bool Parse(std::span<const std::string_view> args, Request& request, std::FILE* err)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view option = args[i];
        if (i + 1 >= args.size()) {
            std::fprintf(err, "error: '%.*s' needs a value\n", static_cast<int>(option.size()), option.data());
            return false;
        }
        const std::string_view value = args[++i];
        if (option == "--setting") {
            Setting setting;
            if (!ParseSetting(value, setting, err))
                return false;
            request.settings.push_back(std::move(setting));
        } else if (option == "--reset" || option == "--message") {
            LONG number = 0;
            if (!ParseNumber(value, number)) {
                std::fprintf(err, "error: '%.*s' takes a 32-bit number\n", static_cast<int>(option.size()),
                             option.data());
                return false;
            }
            (option == "--reset" ? request.resets : request.messages).push_back(number);
        } else {
            std::fprintf(err, "error: unknown option '%.*s'\n", static_cast<int>(option.size()), option.data());
            return false;
        }
    }
    return true;
}

// The settings of the run, written before the object reads them and
// removed afterwards.
class RunSettings {
public:
    // The key is deleted with its subkeys before the first write too, so values left by a run that
    // ended early cannot mix with this run's. A key that does not exist is no problem here, as the
    // result is not looked at.
    RunSettings() { RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey); }
    ~RunSettings() { RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey); }
    // A copy would delete the key a second time when it is destroyed, perhaps while the object
    // still needs the settings.
    RunSettings(const RunSettings&) = delete;
    RunSettings& operator=(const RunSettings&) = delete;

    // Opens the key, or creates it on the first write, stores one value and closes the key again.
    // Answers a Win32 error code, not an HRESULT; a repeated name overwrites the earlier value.
    LONG Write(const Setting& setting)
    {
        HKEY key = nullptr;
        LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS)
            return status;
        // The size of a REG_SZ value is counted in bytes and includes the terminating null: "abc"
        // is (3 + 1) * 2 = 8 bytes.
        if (setting.text)
            status = RegSetValueExW(key, setting.name.c_str(), 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(setting.value.c_str()),
                                    static_cast<DWORD>((setting.value.size() + 1) * sizeof(wchar_t)));
        else
            status = RegSetValueExW(key, setting.name.c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&setting.number), sizeof setting.number);
        RegCloseKey(key);
        return status;
    }
};

const char* BoolText(VARIANT_BOOL value) { return value == VARIANT_TRUE ? "VARIANT_TRUE" : "VARIANT_FALSE"; }

// A label to print and the interface ID to ask for. The label is free text and need not match the
// type that supplies the ID, as the first row of the table shows.
struct NamedFace {
    const char* name;
    IID iid;
};
constexpr NamedFace kFaces[] = {
    {"IGPUtilities", IGPUtilities4::iid},
    {"IGPUtilities2", IGPUtilities2Identifier::iid},
    {"IGPUtilities3", IGPUtilities3Identifier::iid},
    {"IGPUtilities4", IGPUtilities4Identifier::iid},
    {"IGPUtilitiesImpl", IGPUtilitiesImpl::iid},
    {"IGPUtilitiesUI", IGPUtilitiesUI::iid},
    {"IGPMessageManager", IGPMessageManager::iid},
    {"IGPMessageManagerImpl", IGPMessageManagerImpl::iid},
    {"IGPGraphUtilities", IGPGraphUtilities::iid},
    {"IGPMosaicDatasetUtilities", IGPMosaicDatasetUtilities::iid},
    {"IGPRasterUtilities", IGPRasterUtilities::iid},
    {"IConnectionPointContainer", IConnectionPointContainer::iid},
};

} // namespace

void PrintUtilitiesUsage(std::FILE* err)
{
    std::fputs("  utilities [--setting NAME=NUMBER|NAME=sz:TEXT]... [--reset LEVEL]... [--message N]...\n"
               "                                             the thread's utilities object over those settings\n",
               err);
}

int RunUtilities(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    Request request;
    if (!Parse(args, request, err)) {
        PrintUtilitiesUsage(err);
        return kBadInput;
    }
    // Declared before the object's pointers, so it is destroyed after them, and its destructor
    // clears the key on every return below.
    RunSettings settings;
    for (const Setting& setting : request.settings)
        if (const LONG status = settings.Write(setting); status != ERROR_SUCCESS)
            return Fail(err, "the setting cannot be written", HRESULT_FROM_WIN32(status));

    // Created as plain IUnknown so that a face the object lacks shows up as "no" in the list
    // instead of failing the creation.
    ComPtr<IUnknown> object;
    if (const HRESULT hr = OxCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_ALL, IUnknown::iid, object.put_void());
        FAILED(hr))
        return Fail(err, "the utilities object cannot be made", hr);
    for (const NamedFace& face : kFaces) {
        ComPtr<IUnknown> reached;
        std::fprintf(out, "face %s: %s\n", face.name,
                     SUCCEEDED(object->QueryInterface(face.iid, reached.put_void())) ? "yes" : "no");
    }

    // The list above only reports; these three faces are required by the calls that follow, so a
    // missing one ends the run with a failure.
    auto internal = object.query<IGPUtilitiesImpl>();
    auto extra = object.query<IGPUtilitiesExtra>();
    auto public_ = object.query<IGPUtilities4>();
    if (!internal || !extra || !public_)
        return Fail(err, "the utilities object lacks a face", E_NOINTERFACE);
    VARIANT_BOOL flag = VARIANT_FALSE;
    extra->get_CachingEnabled(&flag);
    std::fprintf(out, "caching enabled: %s\n", flag == VARIANT_TRUE ? "yes" : "no");
    internal->get_RunGPOnlyInMainThread(&flag);
    std::fprintf(out, "run only in main thread: %s\n", BoolText(flag));
    internal->get_IsHostSide(&flag);
    std::fprintf(out, "host side: %s\n", BoolText(flag));
    // The status is kept and printed beside the flag, so a caller sees both what was answered and
    // how the call ended.
    const HRESULT running = public_->get_IsRunningInHostApplication(&flag);
    std::fprintf(out, "running in the host application: %s (%s)\n", BoolText(flag), StatusName(running).c_str());

    auto ui = object.query<IGPUtilitiesUI>();
    // A reset that fails is reported on its line and the next level is still tried.
    for (LONG level : request.resets)
        std::fprintf(out, "reset %ld: %s\n", static_cast<long>(level), StatusName(ui->ClearMemoryWorkspaces(level)).c_str());
    auto messages = object.query<IGPMessageManager>();
    for (LONG number : request.messages) {
        BString text;
        const HRESULT hr = messages->GetMessage(number, text.put());
        std::fprintf(out, "message %ld: %s\n", static_cast<long>(number), StatusName(hr).c_str());
        if (SUCCEEDED(hr))
            Print(out, "text: ", text.view());
    }
    return kDone;
}

} // namespace host
