// Default output values for any input name, suffix, extension, longest
// name and set of taken names, into an output folder of the working folder
// that the "workspace" environment names. A default that is made lies
// directly inside that folder, its name holds none of the characters a
// file name may not hold, fits the longest name before its number and
// is none of the taken names; nothing is written anywhere.
#include "ClassRegistration.h"
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "dataelements/DEUtilities.h"
#include "framework/GPEnvironment.h"
#include "framework/GPParameter.h"
#include "server/ClassFactory.h"
#include "server/Unknown.h"
#include "utilities/core/GPUtilities.h"

#include "com/activation.h"
#include "elemfound/DataElement.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/IGPParameter.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/IGPGraphUtilities.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Splits an input's text into fields, so no input name, suffix or taken name can itself contain
// this character.
constexpr wchar_t kFieldSeparator = L'\x1';
constexpr std::wstring_view kRemovedInFolder = L"\"*/:<>?\\|";
// Stands in for the limit when the input's length byte is 0.
constexpr LONG kLongestName = 255;
// The most a number adds to a name: "_" and five digits.
constexpr std::size_t kNumberRoom = 6;

// The low part of the choice byte indexes this list and the quotient picks the extension, so
// changing the number of entries shifts both picks for existing inputs.
const CLSID* const kOutputTypes[] = {&CLSID_DEFeatureClassType, &CLSID_DETableType, &CLSID_DERasterDatasetType,
                                     &CLSID_DEFolderType};

// The environments of the run with an output name test that answers the
// names of its set (file parts of candidate paths) as taken.
class TakenNames final : public kavo::Unknown, public IGPEnvironmentManager, public IGPOutputNameTest {
    KAVO_INTERFACES(TakenNames, IGPEnvironmentManager, IGPOutputNameTest)

public:
    // Everything but the name test is forwarded to the inner manager, so the "workspace"
    // environment is still found through this wrapper.
    TakenNames(IGPEnvironmentManager* inner, std::set<std::wstring> taken)
        : kavo::Unknown(nullptr), inner_(inner), taken_(std::move(taken))
    {
    }
    HRESULT FindEnvironment(BSTR name, IGPEnvironment** environment) override
    {
        return inner_->FindEnvironment(name, environment);
    }
    HRESULT AddEnvironment(IGPEnvironment* environment) override { return inner_->AddEnvironment(environment); }
    HRESULT RemoveAll() override { return inner_->RemoveAll(); }
    // S_OK means taken and S_FALSE means free. Only the file part of the candidate is looked up,
    // with exact case, and the second argument is ignored.
    HRESULT TestName(BSTR path, LONG) override
    {
        return taken_.count(GPCatalogPath(BstrView(path)).GetFile()) ? S_OK : S_FALSE;
    }

private:
    // Private, so an instance can't live on the stack; it is made with new and ends through its
    // reference count.
    ~TakenNames() override = default;
    ComPtr<IGPEnvironmentManager> inner_;
    std::set<std::wstring> taken_;
};

struct Scratch {
    Scratch() : folder("default-output-fuzz")
    {
        // Must come before the creations below, which ask for some of these classes by their
        // identifiers.
        fuzztarget::RegisterClasses({
            {&kavo::CLSID_GPParameter, new kavo::ClassFactory<kavo::GPParameter>()},
            {&kavo::CLSID_GPEnvironment, new kavo::ClassFactory<kavo::GPEnvironment>()},
            {&CLSID_DEUtilities, new kavo::SingletonClassFactory<kavo::DEUtilities>()},
            {&CLSID_GPUtilities, new kavo::SingletonClassFactory<kavo::GPUtilities>()},
        });
        // This folder is the single entry that the check after each call expects to find in the
        // scratch folder.
        std::filesystem::create_directories(folder.Root() / "out");
        output = platform::WideFromSystem((folder.Root() / "out").native());
        FUZZ_CHECK(OxCreateInstance(CLSID_GPUtilities, utilities) == S_OK && utilities);
        ComPtr<IGeoProcessor> geoprocessor;
        FUZZ_CHECK(OxCreateInstance(CLSID_GeoProcessor, geoprocessor) == S_OK);
        FUZZ_CHECK(geoprocessor->GetEnvironments(environments.put()) == S_OK && environments);
        // Clears whatever the geoprocessor starts with, so that the "workspace" added below is the
        // environment that decides the output folder.
        environments->RemoveAll();
        ComPtr<IGPEnvironment> workspace;
        ComPtr<IGPDataType> folderType;
        ComPtr<IGPValue> folderValue;
        FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPEnvironment, workspace) == S_OK);
        FUZZ_CHECK(OxCreateInstance(CLSID_DEFolderType, folderType) == S_OK);
        FUZZ_CHECK(folderType->CreateValue(BString(output).get(), folderValue.put()) == S_OK);
        FUZZ_CHECK(workspace->put_Name(BString(L"workspace").get()) == S_OK);
        FUZZ_CHECK(workspace->putref_Value(folderValue.get()) == S_OK);
        FUZZ_CHECK(environments->AddEnvironment(workspace.get()) == S_OK);
    }
    fuzztarget::ScratchFolder folder;
    std::wstring output;
    ComPtr<IGPUtilities4> utilities;
    ComPtr<IGPEnvironmentManager> environments;
};

Scratch& TheScratch()
{
    // Built on the first input and kept for the whole process, so every input shares the same
    // folder and environments.
    static Scratch scratch;
    return scratch;
}

// Joins bytes in pairs, low byte first, and starts a new field at each separator; an odd last byte
// is dropped. The bytes 61 00 01 00 62 00 give "a" and "b".
std::vector<std::wstring> Fields(const std::uint8_t* data, std::size_t size)
{
    // Starts with one empty field, so back() is valid from the first unit and empty input still
    // yields a field.
    std::vector<std::wstring> fields(1);
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        const auto unit = static_cast<wchar_t>(data[at] | (data[at + 1] << 8));
        if (unit == kFieldSeparator)
            fields.emplace_back();
        else
            fields.back().push_back(unit);
    }
    return fields;
}

// Counts files and folders at every depth below the folder, not the folder itself.
std::size_t EntriesIn(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::recursive_directory_iterator(folder), std::filesystem::recursive_directory_iterator()));
}

} // namespace

// Behind the three bytes (output type and extension choice, longest name,
// unused): input names of every cleaning rule, suffixes, extensions and
// taken names.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    const std::wstring separator(1, kFieldSeparator);
    for (const std::wstring& fields :
         {std::wstring(L"roads"), L"roads" + separator + L"Clip", L"roads" + separator + L"Clip" + separator + L"roads_Clip.shp",
          L"roads" + separator + separator + L"roads.shp" + separator + L"roads_1.shp", std::wstring(L"..\\..\\etc"),
          std::wstring(L"1abc"), std::wstring(L".hidden"), std::wstring(L"a<b>|c?\"d*"), std::wstring(L"main.owner.t"),
          L"x" + separator + L"../y", std::wstring(1000, L'n') + separator + L"Suffix"}) {
        // With four types, these choices reach each type once: 0 gives type 0 and no extension, 5
        // type 1 and the empty one, 10 type 2 and "shp", 19 type 3 and the suffix's word. Their
        // longest names are 0, 35, 70 and 133.
        for (std::uint8_t choice : {0, 5, 10, 19}) {
            Bytes input = {choice, static_cast<std::uint8_t>(choice * 7), 0};
            const Bytes text = BytesOf(Text::Utf16, fields);
            input.insert(input.end(), text.begin(), text.end());
            seeds.Add(std::move(input));
        }
    }
    seeds.Words(Text::Utf16, {L"\x1", L".", L"..", L"\\", L"/", L".shp", L".dbf", L"_1", L"Clip", L"OBJECTID="});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    Scratch& scratch = TheScratch();
    const std::uint8_t choice = data[0];
    // A byte, so the limit runs from 0 to 255 and is never negative.
    const LONG longest = data[1];
    std::vector<std::wstring> fields = Fields(data + 3, size - 3);
    // Guarantees a name, a suffix and one taken name, and must precede the references below, which
    // a resize could invalidate. When the input has fewer than three fields, the taken set holds
    // just the empty string.
    fields.resize(std::max<std::size_t>(fields.size(), 3));
    const std::wstring& name = fields[0];
    const std::wstring& suffix = fields[1];
    const std::set<std::wstring> taken(fields.begin() + 2, fields.end());

    ComPtr<IGPDataType> type;
    FUZZ_CHECK(OxCreateInstance(*kOutputTypes[choice % std::size(kOutputTypes)], type) == S_OK && type);
    ComPtr<IGPValue> input;
    ComPtr<IGPValue> empty;
    // The "in/" prefix sets the input's folder apart from "out", so a default that merely kept the
    // input's path would fail the prefix check below.
    FUZZ_CHECK(type->CreateValue(BString(L"in/" + name).get(), input.put()) == S_OK && input);
    FUZZ_CHECK(type->CreateValue(BString(L"").get(), empty.put()) == S_OK && empty);
    ComPtr<IGPParameterEdit> edit;
    FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPParameter, edit) == S_OK && edit);
    FUZZ_CHECK(edit->put_Direction(kavoGPParameterDirectionOutput) == S_OK);
    FUZZ_CHECK(edit->putref_DataType(type.get()) == S_OK);
    FUZZ_CHECK(edit->putref_Value(empty.get()) == S_OK);

    // The extension: none, empty, two of the usual ones, or the suffix's
    // letters and digits (a tool's extension is a plain word).
    std::wstring word;
    // Capitals are dropped, not lowered: the suffix "Clip" gives "lip".
    std::copy_if(suffix.begin(), suffix.end(), std::back_inserter(word),
                 [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9'); });
    const std::wstring extensions[] = {L"", L"shp", L"tif", word};
    // Ranges from 0 to 4, where 0 means no extension and 1 to 4 index the list above shifted by
    // one. Choice 19 gives 19 / 4 = 4, the word; choice 20 gives 5 % 5 = 0.
    const std::size_t pick = (choice / std::size(kOutputTypes)) % 5;
    const BString extension = pick == 0 ? BString() : BString(extensions[pick - 1]);
    // Made anew for each input because the taken names differ; attach takes over the reference
    // that new created.
    auto environments = ComPtr<IGPEnvironmentManager>::attach(new TakenNames(scratch.environments.get(), taken));
    ComPtr<IGPValue> value;
    const HRESULT status =
        scratch.utilities->CreateDefaultOutputValue(environments.get(), BString(suffix).get(),
                                                    edit.query<IGPParameter3>().get(), input.get(),
                                                    pick == 0 ? nullptr : extension.get(), longest, value.put());
    // Stands before the status test so that a call that fails is also held to writing nothing.
    FUZZ_CHECK(EntriesIn(scratch.folder.Root()) == 1);
    // Making no default is an accepted outcome; the checks below apply only to a value that was
    // made.
    if (status != S_OK || !value)
        return 0;

    BString text;
    FUZZ_CHECK(value->GetAsText(text.put()) == S_OK);
    const std::wstring path = text.str();
    // The trailing slash keeps a sibling such as "out2" from passing as the output folder.
    const std::wstring prefix = scratch.output + L"/";
    FUZZ_CHECK(path.starts_with(prefix));
    const std::wstring file = path.substr(prefix.size());
    FUZZ_CHECK(!file.empty() && file.find_first_of(L"\\/") == std::wstring::npos && file != L"." && file != L"..");
    // Compares with exact case, as TestName does, so both agree on what counts as taken.
    FUZZ_CHECK(taken.count(file) == 0);
    const std::wstring stem = GPCatalogPath(file).GetBaseName();
    FUZZ_CHECK(stem.find_first_of(kRemovedInFolder) == std::wstring::npos);
    // A longest name of 35 allows a stem of 41 characters, and 0 allows 255 + 6 = 261.
    FUZZ_CHECK(stem.size() <= static_cast<std::size_t>(longest > 0 ? longest : kLongestName) + kNumberRoom);
    return 0;
}
