/*
 * Turns a data type into a raster value, fills it and reports on it. MakesRasterData and
 * IsDataOption answer whether a type and a word belong to this job; RunRasterDataValue does the
 * work. It creates the value, sets the text, then attaches the bytes that ReadBytes loaded, and
 * prints the format, layer description and emptiness that result. The value ends either in the
 * validate-and-reload printout or, when a document version is given, in the store for that
 * version.
 */
#include "RasterDataJob.h"

#include "LayerJob.h"
#include "MainJob.h"

#include "com/com_ptr.h"
#include "com/utf8.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "elemfound/WexData.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPMessage.h"
#include "veltraxis/IGPRasterData.h"
#include "veltraxis/IGPRasterDataLayer.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace host {
namespace {

// The file's bytes, at most the most a data object holds.
bool ReadBytes(const std::wstring& path, std::vector<BYTE>& bytes, std::FILE* err)
{
    // The error_code overloads are used so that a missing or unreachable path becomes a message
    // and not an exception.
    std::error_code error;
    const std::filesystem::path file(path);
    const auto size = std::filesystem::file_size(file, error);
    // file_size fails for a missing path, but its answer for a directory depends on the
    // implementation, so the file kind is tested as well.
    if (error || !std::filesystem::is_regular_file(file, error)) {
        std::fprintf(err, "error: --data names no file: \"%s\"\n", Utf8FromWide(path).c_str());
        return false;
    }
    // Tested before the read, so that an oversized file is turned down without being loaded into
    // memory. A file of exactly the limit passes.
    if (size > kWexDataMaxBytes) {
        std::fprintf(err, "error: the file holds more than %lu bytes\n", static_cast<unsigned long>(kWexDataMaxBytes));
        return false;
    }
    std::ifstream stream(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    // A stream that did not open has its fail bit set without the end-of-file bit and yields no
    // bytes. This test tells it from an empty file, which is accepted with zero bytes.
    if (!stream && !stream.eof()) {
        std::fprintf(err, "error: the file cannot be read: \"%s\"\n", Utf8FromWide(path).c_str());
        return false;
    }
    return true;
}

} // namespace

bool MakesRasterData(IGPDataType* type) { return static_cast<bool>(QueryAs<IGPRasterDataType>(type)); }

bool IsDataOption(std::string_view word) { return word == "--data"; }

int RunRasterDataValue(IGPDataType* type, const std::wstring& text, const std::optional<std::wstring>& dataPath,
                       std::optional<long> documentVersion, std::FILE* out, std::FILE* err)
{
    ComPtr<IGPValue> value;
    HRESULT hr = type->CreateValue(nullptr, value.put());
    auto raster = QueryAs<IGPRasterData>(value.get());
    // CreateValue can succeed with a value that lacks IGPRasterData; E_NOINTERFACE then stands in
    // for hr, so that a success code is not reported as the error.
    if (FAILED(hr) || !raster)
        return Fail(err, "the data type made no raster data value", FAILED(hr) ? hr : E_NOINTERFACE);
    // A text only empties the value.
    ComPtr<IGPMessage> message;
    if (FAILED(hr = value->SetAsText(BString(text).get(), message.put())))
        return Fail(err, "the value does not take the text", hr);
    // The data goes in after SetAsText, since setting the text empties the value and would undo
    // it.
    if (dataPath) {
        std::vector<BYTE> bytes;
        if (!ReadBytes(*dataPath, bytes, err))
            return kBadInput;
        ComPtr<IGDSData> data;
        // The chain stops at the first call that fails and leaves its status in hr for the one
        // message below. The data object is named by the file name without its folder and is
        // complete before the value receives it.
        if (FAILED(hr = OxCreateInstance(CLSID_WexData, data)) ||
            FAILED(hr = data->put_Name(BString(std::filesystem::path(*dataPath).filename().wstring()).get())) ||
            FAILED(hr = data->SetBytes(static_cast<ULONG>(bytes.size()), bytes.data())) ||
            FAILED(hr = raster->putref_Data(data.get())))
            return Fail(err, "the file's bytes cannot be carried", hr);
        std::fprintf(out, "data:      %zu bytes\n", bytes.size());
    } else {
        std::fputs("data:      none\n", out);
    }
    BString format;
    raster->get_Format(format.put());
    Print(out, "format:    ", format.view());
    if (auto layer = QueryAs<IGPLayerDescription>(value.get())) {
        ComPtr<IUnknown> description;
        layer->get_LayerDescription(description.put());
        std::fputs(description ? "layer description: held\n" : "layer description: none\n", out);
    }
    // Starts as true, so a failed IsEmpty that leaves it alone prints as "yes".
    VARIANT_BOOL empty = VARIANT_TRUE;
    value->IsEmpty(&empty);
    std::fputs(empty ? "empty:     yes\n" : "empty:     no\n", out);
    if (!documentVersion)
        return PrintValidatedAndReloaded(type, value.get(), nullptr, out, err);
    const auto version = static_cast<kavoTerrixVersion>(*documentVersion);
    PrintVersionSupport(out, value.get(), version);
    return PrintStoredFor(out, err, value.get(), version);
}

void PrintRasterDataJobUsage(std::FILE* err)
{
    std::fputs("  value <RasterDataType> <text> [--data PATH] [--document-version N]\n"
               "        a raster carried by value (GPRasterData, GPRasterDataLayer): the text only\n"
               "        empties it; --data puts the file's bytes in its data object; with\n"
               "        --document-version stores it for that document version and shows the\n"
               "        stream form chosen.\n",
               err);
}

} // namespace host
