// Builds the utilities object on a fresh thread over settings of any type,
// length and bytes, then runs any sequence of resets, flag setters, memory
// workspace getters and date texts of scalar values. Nothing may crash or
// leak, no exception may escape, and every reset answers S_OK.
#include "FuzzTarget.h"

#include "com/activation.h"
#include "com/registry.h"
#include "com/variant.h"
#include "server/ClassFactory.h"
#include "storefound/IWorkspace.h"
#include "utilities/core/GPUtilities.h"
#include "utilities/core/UtilitiesHelpers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

namespace {

using namespace kavo;

// Evaluates the condition in every build, unlike assert, so calls with effects may stand inside
// it. It aborts instead of throwing, so the catch-all handler on the worker thread cannot swallow
// a failed check.
#define UTILITIES_FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "check failed: %s\n", #condition);                                                   \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// Reads the input front to back without owning it, so the bytes must outlive the reader. Past the
// end, Byte gives zeros, which lets callers decode arguments without checking lengths.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Fills a value from the next bytes in the host's byte order, with zeros for those that are
    // missing: on a little-endian machine, a LONG read from a final 01 02 is 513. T must be
    // trivially copyable.
    template <class T>
    T Take()
    {
        T value{};
        std::uint8_t bytes[sizeof(T)] = {};
        for (auto& byte : bytes)
            byte = Byte();
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    // Unlike Take, this stops at the end of the input and returns fewer bytes than asked for,
    // without padding.
    std::vector<std::uint8_t> Bytes(std::size_t count)
    {
        std::vector<std::uint8_t> taken;
        while (count-- > 0 && !empty())
            taken.push_back(Byte());
        return taken;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The order is part of the input format: WriteSettings reads one record per name in this order,
// and Seed::Settings writes as many.
constexpr const wchar_t* kSettings[] = {L"DisableGPCaching", L"RunGPOnlyInMainThread",
                                        L"SkipMapUpdateNonExistsDataPathnames"};

// Variant types whose value is held in the variant itself.
constexpr VARTYPE kScalarTypes[] = {VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_DATE, VT_ERROR,
                                    VT_BOOL,  VT_I1,   VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8, VT_INT, VT_UINT};

// Decodes a type byte, a length byte and up to 15 data bytes for each setting. The bytes 04 04 01
// 00 00 00 store the REG_DWORD 1.
void WriteSettings(Input& input)
{
    // Clears what the previous input stored, so that a setting left out of this one is really
    // absent.
    RegDeleteTreeW(HKEY_CURRENT_USER, kUtilitiesSettingsKey);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kUtilitiesSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    for (const wchar_t* name : kSettings) {
        const DWORD type = input.Byte() % 12;
        const std::vector<std::uint8_t> bytes = input.Bytes(input.Byte() % 16);
        // Type 11 leaves the setting missing. Its length and data have been consumed by now, so
        // the next setting still starts at the right byte.
        if (type != 11)
            RegSetValueExW(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    RegCloseKey(key);
}

// Decodes and makes one call per turn until the input runs out; each turn consumes at least one
// byte, so the loop ends. The caller must hold a reference to the object throughout. Apart from
// the checks on resets and date texts, returned statuses are ignored.
void Run(GPUtilities* object, Input& input)
{
    while (!input.empty()) {
        switch (input.Byte() % 5) {
        case 0:
            UTILITIES_FUZZ_CHECK(object->ClearMemoryWorkspaces(input.Take<LONG>()) == S_OK);
            break;
        case 1: {
            // The flag comes before the byte that picks the setter, and seeds must keep that
            // order. Its two raw bytes can form values other than VARIANT_TRUE and VARIANT_FALSE.
            const VARIANT_BOOL value = input.Take<VARIANT_BOOL>();
            switch (input.Byte() % 6) {
            case 0:
                object->put_OptionFlag8(value);
                break;
            case 1:
                object->put_DataLayerOption(value);
                break;
            case 2:
                object->put_ThreadCapsuleFlagB(value);
                break;
            case 3:
                object->put_DataElementOptions(value);
                break;
            case 4:
                object->put_EditSessionFlag(value);
                break;
            default:
                // This setter takes a LONG of its own, read after the flag, which goes unused
                // here.
                object->put_IntegerOption(input.Take<LONG>());
                break;
            }
            break;
        }
        case 2: {
            // Released when the case ends, so the target keeps no workspace reference of its own
            // into later resets.
            ComPtr<IWorkspace> workspace;
            switch (input.Byte() % 3) {
            case 0:
                object->GetInMemoryWorkspace(workspace.put());
                break;
            case 1:
                object->GetMemoryWorkspace(workspace.put());
                break;
            default:
                object->GetArrowTableWorkspace(workspace.put());
                break;
            }
            break;
        }
        case 3: {
            VARIANT value;
            VariantInit(&value);
            // The type comes from the table because a pointer type such as VT_BSTR would turn the
            // raw bytes stored next into an address.
            value.vt = kScalarTypes[input.Byte() % std::size(kScalarTypes)];
            // Fills all eight bytes of the shared value, of which each type reads its own part:
            // VT_I4 sees the first four, VT_DATE the whole double.
            value.date = input.Take<double>();
            VARIANT text;
            VariantInit(&text);
            const HRESULT hr = VariantDateToText(&text, &value);
            // A failure is allowed, but success must leave a string, which the VariantClear below
            // frees.
            UTILITIES_FUZZ_CHECK(FAILED(hr) || text.vt == VT_BSTR);
            VariantClear(&text);
            break;
        }
        default: {
            VARIANT_BOOL flag = 0;
            object->get_DataElementOptionA(&flag);
            object->get_OptionFlag8(&flag);
            break;
        }
        }
    }
}

// Registers the class factory once, during static initialization, and then gives up the reference
// that came with new. A failure is just recorded here and reported when the first input runs.
const bool g_installed = [] {
    auto* factory = new SingletonClassFactory<GPUtilities>();
    const bool installed = SUCCEEDED(CoRegisterPlatformClass(CLSID_GPUtilities, factory));
    factory->Release();
    return installed;
}();

// An input: settings, then calls, each call its byte and its arguments'.
class Seed {
public:
    // Every setting a double word of the value; type 11 leaves one unset.
    static Seed Settings(DWORD value, std::uint8_t type = REG_DWORD)
    {
        // Mirrors WriteSettings: six bytes per setting, 18 in all. The value's bytes are written
        // for type 11 too, since the reader consumes them either way.
        Seed seed;
        for (std::size_t i = 0; i < std::size(kSettings); ++i) {
            seed.bytes_.insert(seed.bytes_.end(), {type, sizeof value});
            seed.Put(value);
        }
        return seed;
    }
    // Appends the value's memory as Take reads it back. The size of T decides how many bytes are
    // written, so callers name the type where a literal would otherwise go in as an int.
    template <class T>
    Seed& Put(T value)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        bytes_.insert(bytes_.end(), bytes, bytes + sizeof value);
        return *this;
    }
    Seed& Call(std::uint8_t what) { return Put(what); }
    const fuzztarget::Bytes& bytes() const { return bytes_; }

private:
    fuzztarget::Bytes bytes_;
};

} // namespace

// Each setting on and off, of the wrong type and missing, then every call:
// the resets by level, each flag setter, each memory workspace twice, and
// dates of each scalar type.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    Seed calls = Seed::Settings(1);
    for (const LONG level : {0, 1, 2, -1})
        calls.Call(0).Put(level);
    // Covers setters 0 to 4 with alternating flags. Setter 5 is added separately below because it
    // needs a LONG after its number.
    for (std::uint8_t setter = 0; setter < 5; ++setter)
        calls.Call(1).Put<VARIANT_BOOL>(setter % 2 ? VARIANT_TRUE : VARIANT_FALSE).Put(setter);
    calls.Call(1).Put<VARIANT_BOOL>(VARIANT_TRUE).Put<std::uint8_t>(5).Put<LONG>(7);
    // Runs through the three getters in two rounds, so the second round asks for workspaces that
    // were already requested.
    for (std::uint8_t workspace = 0; workspace < 6; ++workspace)
        calls.Call(2).Put<std::uint8_t>(workspace % 3);
    // The same eight bytes go in under each type, so only some types see them as the number
    // 45000.25.
    for (std::uint8_t type = 0; type < std::size(kScalarTypes); ++type)
        calls.Call(3).Put(type).Put(45000.25);
    calls.Call(4).Call(0).Put<LONG>(0);
    seeds.Add(calls.bytes());
    for (const DWORD value : {0u, 2u, 3u, 4u})
        seeds.Add(Seed::Settings(value).Call(2).Put<std::uint8_t>(0).Call(0).Put<LONG>(1).bytes());
    seeds.Add(Seed::Settings(1, REG_SZ).Call(4).bytes());
    seeds.Add(Seed::Settings(1, 11).Call(2).Put<std::uint8_t>(1).bytes());
    // A date past what a date text can hold.
    seeds.Add(Seed::Settings(0).Call(3).Put<std::uint8_t>(7).Put(1e300).bytes());
    for (const DWORD value : {1u, 3u, 4u})
        seeds.Word(Seed::Settings(value).bytes());
    // The 7 is the index of VT_DATE in kScalarTypes and must follow any reordering there. The
    // dates are the lowest an automation date can hold, one near the end of its last day, and noon
    // on day zero. No settings precede them, so each word is one complete call.
    for (const double date : {-657434.0, 2958465.99999, 0.5})
        seeds.Word(Seed().Call(3).Put<std::uint8_t>(7).Put(date).bytes());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    UTILITIES_FUZZ_CHECK(g_installed);
    Input input(data, size);
    // Must come before the thread starts, because the object created there is to be built over
    // these settings. An empty input works too: each setting reads as type 0 with no data, and no
    // calls follow.
    WriteSettings(input);
    // A new thread for each input gives it its own instance of the per-thread singleton. The
    // handler sits inside the lambda because an exception leaving a thread's function would
    // terminate the process, and the join keeps the captured input alive until the thread is done.
    std::thread([&] {
        try {
            ComPtr<IGPUtilities4> face;
            UTILITIES_FUZZ_CHECK(SUCCEEDED(CoCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_INPROC_SERVER,
                                                            IGPUtilities4::iid, face.put_void())));
            Run(dynamic_cast<GPUtilities*>(face.get()), input);
            // The target's own reference goes first, and then the factory is told to let go of its
            // instance. This happens on the same thread, as the singleton belongs to it.
            face = nullptr;
            ComPtr<ISingleton> singleton;
            UTILITIES_FUZZ_CHECK(SUCCEEDED(CoGetClassObject(CLSID_GPUtilities, CLSCTX_INPROC_SERVER, nullptr,
                                                            ISingleton::iid, singleton.put_void())));
            singleton->ReleaseInstance();
        } catch (...) {
            UTILITIES_FUZZ_CHECK(!"an exception escaped");
        }
    }).join();
    return 0;
}
