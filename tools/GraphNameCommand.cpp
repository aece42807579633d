/*
 * Asks the utilities object for the name of a new graph output, based on a string value and a
 * suffix, and prints it. The text is first wrapped in a GPString value made through the data type
 * factory. A small container object defined here stands in for the place where the output would go
 * and answers the name tests.
 */
#include "GraphNameCommand.h"

#include "com/PlatformObject.h"
#include "com/utf8.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPMessage.h"
#include "veltraxis/IGPGraph.h"
#include "veltraxis/IGPGraphUtilities.h"
#include "veltraxis/IGPUtilities.h"

#include <string>

namespace host {
namespace {

// The output's container: it holds no names yet.
class EmptyContainer final : public platform::PlatformObject<IGPOutputNameTest> {
public:
    // Gives the same answer for every name and remembers none, so no name is ever reported as
    // present in the container.
    HRESULT TestName(BSTR, LONG) override { return S_FALSE; }
};

} // namespace

void PrintGraphNameUsage(std::FILE* err)
{
    std::fputs("  graph-name TEXT SUFFIX                     the name of a new graph output of a value's data\n", err);
}

int RunGraphName(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring text;
    std::wstring suffix;
    // The count is tested first, which keeps both indexings in range.
    if (args.size() != 2 || !WideFromUtf8(args[0], text) || !WideFromUtf8(args[1], suffix)) {
        std::fputs("error: graph-name takes a value's text and a suffix\n", err);
        PrintGraphNameUsage(err);
        return 2;
    }
    ComPtr<IGPDataTypeFactory> factory;
    ComPtr<IGPDataType> type;
    ComPtr<IGPValue> value;
    ComPtr<IGPMessage> message;
    ComPtr<IGPGraphUtilities> utilities;
    // One chain in which each call uses the object obtained before it: factory, type, value, text.
    // It stops at the first failure, and each pointer is tested besides its status before it is
    // used. All failures share one message, so the output does not tell which step failed.
    if (FAILED(OxCreateInstance(CLSID_GPDataTypeFactory, factory)) || !factory ||
        FAILED(factory->GetDataType(BString(L"GPString").get(), type.put())) || !type ||
        FAILED(type->CreateValue(nullptr, value.put())) || !value ||
        FAILED(value->SetAsText(BString(text).get(), message.put())) ||
        FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities) {
        std::fputs("error: the utilities object or a string value cannot be had\n", err);
        return 1;
    }
    ComPtr<IGPOutputNameTest> container;
    // The container is held through its interface pointer, which keeps it alive across the naming
    // call below.
    if (FAILED(platform::CreatePlatformObject<EmptyContainer>(nullptr, IGPOutputNameTest::iid, container.put_void()))) {
        std::fputs("error: the container cannot be made\n", err);
        return 1;
    }
    BString name;
    ComPtr<IGPGraph> graph;
    const HRESULT made = utilities->MakeGraphOutputName(container.get(), BString(suffix).get(), 0, value.get(),
                                                        nullptr, name.put(), graph.put());
    if (FAILED(made)) {
        std::fprintf(err, "error: no name is free (0x%08X)\n", static_cast<unsigned>(made));
        return 1;
    }
    std::string utf8;
    // The name is converted in full before printing, so a name that is not valid text gives an
    // error and exit code 1 rather than partial output.
    if (!Utf8FromWide(name.view(), utf8)) {
        std::fputs("error: the name is no valid text\n", err);
        return 1;
    }
    std::fprintf(out, "%s\n", utf8.c_str());
    return 0;
}

} // namespace host
