/*
 * Turns command words into COM values, hands them to the library's utilities object and prints
 * what comes back. Both commands check their words, build the inputs, make a single call, and
 * print its status and then its result. A failing status from that call counts as a result to
 * show, so the exit code is still 0; the other codes mean unusable words or objects that could not
 * be made. The output-sr command gathers its settings in the geoprocessor's environment manager,
 * which it empties before reading the words and again after the call.
 */
#include "SpatialReferenceCommands.h"

#include "TextInput.h"

#include "com/com.h"
#include "com/utf8.h"
#include "elemfound/IGPDomain.h"
#include "elemfound/IGPMessage.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/IGPParameter.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/IGPMultiValue.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/ValueInterfaces.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace host {
namespace {

// The library's classes the commands make values and parameters of.
constexpr CLSID kEnvironment = MakeGuid("{A422768B-9961-47C5-B42B-D6CC69A805C9}");
constexpr CLSID kDouble = MakeGuid("{374C4574-5D6E-4D77-9A67-5489C6BBE932}");
constexpr CLSID kString = MakeGuid("{6A348533-B667-4A05-ABB0-0024110D17F0}");
constexpr CLSID kMultiValue = MakeGuid("{6A34BC94-06B2-481B-B104-6663C4A344EF}");
constexpr CLSID kParameter = MakeGuid("{31D06F12-3F00-47F8-A657-3A2E4EA85FE2}");
constexpr CLSID kUtilities = MakeGuid("{59E42101-2F33-4B6D-8CEE-EED9D98D1957}");
constexpr CLSID kCoordinateSystem = MakeGuid("{B3E1D7ED-A8D6-44A7-A911-817C361B574C}");

// The cast matters because HRESULT is signed and %X takes an unsigned value. The longest text is
// "0x", eight digits and the null, 11 of the 16 characters; E_INVALIDARG, for example, reads
// 0x80070057.
std::string Hex(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// A spatial reference from an EPSG code or a WKT text.
HRESULT SpatialReferenceOf(std::string_view text, ComPtr<ISpatialReference>& sr)
{
    ComPtr<ISpatialReferenceFactory> factory;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_SpatialReferenceFactory, factory));
    LONG code = 0;
    // ParseNumber accepts only a whole word, so "4326" is a code, while "4326 " with a space after
    // it, or a number too large for LONG, goes on to be read as WKT.
    if (ParseNumber(text, code))
        return factory->CreateFromCode(code, sr.put());
    std::wstring wkt;
    RETURN_HR_IF(E_INVALIDARG, !WideFromUtf8(text, wkt));
    return factory->CreateFromText(BString(wkt).get(), sr.put(), nullptr);
}

// Answers a null pointer when the geoprocessor cannot be made. The statuses are not passed on, so
// a caller has to test the pointer before using it.
ComPtr<IGPEnvironmentManager> Environments()
{
    ComPtr<IGeoProcessor> geoprocessor;
    ComPtr<IGPEnvironmentManager> environments;
    if (SUCCEEDED(OxCreateInstance(CLSID_GeoProcessor, geoprocessor)))
        geoprocessor->GetEnvironments(environments.put());
    return environments;
}

// Both ways of adding an environment end here. The name and the value are set before the manager
// is given the environment, so a failure in either adds nothing to it.
HRESULT AddEnvironmentValue(IGPEnvironmentManager* environments, const std::wstring& name, IGPValue* value)
{
    ComPtr<IGPEnvironment> environment;
    RETURN_IF_FAILED(OxCreateInstance(kEnvironment, environment));
    RETURN_IF_FAILED(environment->put_Name(BString(name).get()));
    RETURN_IF_FAILED(environment->putref_Value(value));
    return environments->AddEnvironment(environment.get());
}

// The "outputCoordinateSystem" environment, as a tool's settings hold it: a
// coordinate system value read from the code or text.
HRESULT AddOutputCoordinateSystem(IGPEnvironmentManager* environments, std::string_view text)
{
    std::wstring wide;
    RETURN_HR_IF(E_INVALIDARG, !WideFromUtf8(text, wide));
    ComPtr<IGPValue> value;
    RETURN_IF_FAILED(OxCreateInstance(kCoordinateSystem, value));
    ComPtr<IGPMessage> message;
    // SetAsText can object in two ways: by a failing status, or by succeeding and handing back a
    // message that is an error. The check below covers the second and turns it into E_INVALIDARG;
    // no message at all counts as success.
    RETURN_IF_FAILED(value->SetAsText(BString(wide).get(), message.put()));
    VARIANT_BOOL error = VARIANT_FALSE;
    RETURN_HR_IF(E_INVALIDARG, message && SUCCEEDED(message->IsError(&error)) && error);
    return AddEnvironmentValue(environments, L"outputCoordinateSystem", value.get());
}

// An environment of the name: a number value when the text reads as one,
// else a string.
HRESULT AddEnvironment(IGPEnvironmentManager* environments, std::string_view setting)
{
    // The first equals sign divides the setting, so "a=b=c" gives the name "a" and the text "b=c".
    // A setting without the sign, or starting with it, is refused; "a=" is accepted and makes an
    // empty string value.
    const auto equals = setting.find('=');
    RETURN_HR_IF(E_INVALIDARG, equals == std::string_view::npos || equals == 0);
    std::wstring name, text;
    RETURN_HR_IF(E_INVALIDARG, !WideFromUtf8(setting.substr(0, equals), name) ||
                                   !WideFromUtf8(setting.substr(equals + 1), text));
    ComPtr<IGPValue> value;
    double number = 0;
    // The whole text must be a number: "10" becomes a double, "10 m" stays a string. Words such as
    // "inf" and "nan" are numbers to std::from_chars too, so they also become doubles.
    if (ParseNumber(setting.substr(equals + 1), number)) {
        ComPtr<IGPDouble> made;
        RETURN_IF_FAILED(OxCreateInstance(kDouble, made));
        RETURN_IF_FAILED(made->put_Value(number));
        value = QueryAs<IGPValue>(made.get());
    } else {
        ComPtr<IGPString> made;
        RETURN_IF_FAILED(OxCreateInstance(kString, made));
        RETURN_IF_FAILED(made->put_Value(BString(text).get()));
        value = QueryAs<IGPValue>(made.get());
    }
    return AddEnvironmentValue(environments, name, value.get());
}

// Tolerances, resolutions and precision come from separate interfaces that are asked for one by
// one. A reference without one of them still prints every line, with zeros for the numbers and
// "low" for the precision.
void PrintSpatialReference(ISpatialReference* sr, std::FILE* out)
{
    BString name;
    sr->get_Name(name.put());
    std::fprintf(out, "name: %s\n", Utf8FromWide(name.view()).c_str());
    auto tolerance = QueryAs<ISpatialReferenceTolerance>(sr);
    auto grids = QueryAs<ISpatialReferenceGridResolution>(sr);
    double t[3] = {}, r[3] = {};
    if (tolerance) {
        tolerance->get_XYTolerance(&t[0]);
        tolerance->get_ZTolerance(&t[1]);
        tolerance->get_MTolerance(&t[2]);
    }
    if (grids) {
        grids->get_XYResolution(VARIANT_FALSE, &r[0]);
        grids->get_ZResolution(VARIANT_FALSE, &r[1]);
        grids->get_MResolution(&r[2]);
    }
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0, mmin = 0, mmax = 0;
    // GetXYDomain fills both x limits and then both y limits, but the line below prints xmin ymin
    // xmax ymax, the order --extent takes. Keep the two orders apart when changing either.
    sr->GetXYDomain(&xmin, &xmax, &ymin, &ymax);
    sr->GetZDomain(&zmin, &zmax);
    sr->GetMDomain(&mmin, &mmax);
    // Seventeen significant digits are enough for a double to read back as the same value; the
    // price is that 0.1 shows as 0.10000000000000001.
    std::fprintf(out, "XY tolerance: %.17g\nXY resolution: %.17g\nXY domain: %.17g %.17g %.17g %.17g\n", t[0], r[0],
                 xmin, ymin, xmax, ymax);
    std::fprintf(out, "Z tolerance: %.17g\nZ resolution: %.17g\nZ domain: %.17g %.17g\n", t[1], r[1], zmin, zmax);
    std::fprintf(out, "M tolerance: %.17g\nM resolution: %.17g\nM domain: %.17g %.17g\n", t[2], r[2], mmin, mmax);
    VARIANT_BOOL high = VARIANT_FALSE;
    if (auto precision = QueryAs<ISpatialReferenceResolution>(sr))
        precision->get_IsHighPrecision(&high);
    std::fprintf(out, "precision: %s\n", high ? "high" : "low");
}

// The codes of a parameter's domain, one a line.
void PrintOffered(IGPParameter* parameter, std::FILE* out)
{
    ComPtr<IGPDomain> domain;
    parameter->get_Domain(domain.put());
    const auto codes = QueryAs<IGPCodedValueDomain>(domain.get());
    // The count stays 0 when the domain is no coded value domain. Then "offered: 0" is printed and
    // the loop, which uses codes without a test, does not run.
    LONG count = 0;
    if (codes)
        codes->get_CodeCount(&count);
    std::fprintf(out, "offered: %ld\n", static_cast<long>(count));
    for (LONG i = 0; i < count; ++i) {
        BString name;
        codes->get_Name(i, name.put());
        std::fprintf(out, "  %s\n", Utf8FromWide(name.view()).c_str());
    }
}

} // namespace

// Gives other code the same manager that output-sr fills. It is not emptied here, so a caller who
// needs a clean start must call RemoveAll itself.
ComPtr<IGPEnvironmentManager> ToolEnvironments() { return Environments(); }

HRESULT AddToolEnvironment(IGPEnvironmentManager* environments, std::string_view setting)
{
    return AddEnvironment(environments, setting);
}

void PrintSpatialReferenceUsage(std::FILE* err)
{
    std::fputs("  output-sr [--input CODE|WKT] [--ocs CODE] [--extent \"XMIN YMIN XMAX YMAX\"] [--env NAME=VALUE]...\n"
               "                                             the output spatial reference a tool gets\n"
               "  transformations FROM TO [--chain A;B]      the geographic transformations offered, and a chain's check\n",
               err);
}

// Reads the words as pairs of option and value, applying each pair as it comes. The input
// reference and the extent are kept in local pointers, while --ocs and --env go straight into the
// environment manager.
int RunOutputSpatialReference(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    auto utilities = [] {
        ComPtr<IGPUtilities4> made;
        OxCreateInstance(kUtilities, made);
        return made;
    }();
    auto environments = Environments();
    if (!utilities || !environments) {
        std::fputs("error: the utilities object cannot be had\n", err);
        return 1;
    }
    // Whatever the manager already held would take part in the call, so it is emptied to let only
    // this command's settings count.
    environments->RemoveAll();
    ComPtr<ISpatialReference> input;
    ComPtr<IEnvelope> extent;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view word = args[i];
        // This comes before the option is recognised, so an unknown word at the end is also
        // reported as needing a value. It also keeps the read of the next word inside args.
        if (i + 1 >= args.size()) {
            std::fprintf(err, "error: %.*s needs a value\n", static_cast<int>(word.size()), word.data());
            return 2;
        }
        const std::string_view value = args[++i];
        // Starting from a failure means that an unknown option, or an extent that does not parse,
        // reaches the common error report below without a branch of its own.
        HRESULT read = E_INVALIDARG;
        if (word == "--input") {
            read = SpatialReferenceOf(value, input);
        } else if (word == "--ocs") {
            read = AddOutputCoordinateSystem(environments.get(), value);
        } else if (word == "--extent") {
            std::istringstream numbers{std::string(value)};
            double c[4] = {};
            // Exactly four numbers must be there, with nothing but white space after them: "0 0 10
            // 5" passes, "0 0 10" and "0 0 10 5 x" do not. The envelope is made only once the text
            // has passed.
            if (numbers >> c[0] >> c[1] >> c[2] >> c[3] && (numbers >> std::ws).eof() &&
                SUCCEEDED(OxCreateInstance(CLSID_Envelope, extent)))
                read = extent->PutCoords(c[0], c[1], c[2], c[3]);
        } else if (word == "--env") {
            read = AddEnvironment(environments.get(), value);
        }
        if (FAILED(read)) {
            std::fprintf(err, "error: %.*s %.*s cannot be read: %s\n", static_cast<int>(word.size()), word.data(),
                         static_cast<int>(value.size()), value.data(), Hex(read).c_str());
            environments->RemoveAll();
            return 2;
        }
    }
    // The input and the extent are still null here when their options were not given, and the call
    // receives them that way.
    ComPtr<ISpatialReference> result;
    const HRESULT status = utilities->GetOutputCoordinateSystem(environments.get(), input.get(), extent.get(), -1, -1,
                                                                -1, -1, nullptr, result.put());
    environments->RemoveAll();
    std::fprintf(out, "status: %s\n", Hex(status).c_str());
    // The printing depends on whether a reference came back, not on the status, which has its own
    // line above.
    if (result)
        PrintSpatialReference(result.get(), out);
    return 0;
}

int RunTransformations(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    // Two words, or four with "--chain" third, are the only accepted forms. The count is tested
    // before args[2] is read, so a short list is not read past its end.
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--chain")) {
        std::fputs("error: transformations takes FROM TO [--chain A;B]\n", err);
        return 2;
    }
    ComPtr<ISpatialReference> from, to;
    if (FAILED(SpatialReferenceOf(args[0], from)) || FAILED(SpatialReferenceOf(args[1], to))) {
        std::fputs("error: FROM and TO must be EPSG codes or WKT texts of coordinate systems\n", err);
        return 2;
    }
    // The objects are made before the chain is decoded, so when they cannot be had the answer is 1
    // even if the chain text is bad as well.
    ComPtr<IGPUtilities4> utilities;
    ComPtr<IGPParameter> parameter;
    ComPtr<IGPMultiValue> chain;
    ComPtr<IGPMessage> message;
    if (FAILED(OxCreateInstance(kUtilities, utilities)) || FAILED(OxCreateInstance(kParameter, parameter)) ||
        FAILED(OxCreateInstance(kMultiValue, chain)) || FAILED(OxCreateInstance(CLSID_GPMessageObject, message))) {
        std::fputs("error: the utilities object cannot be had\n", err);
        return 1;
    }
    if (args.size() == 4) {
        std::wstring text;
        if (!WideFromUtf8(args[3], text)) {
            std::fputs("error: the chain is not valid text\n", err);
            return 2;
        }
        // For "A;B", of size 3, start runs 0, 2, 4: the members are "A" and "B", and 4 ends the
        // loop. Because the test is <=, "A;" gives "A" and an empty member, and an empty chain
        // text gives one empty member.
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find(L';', start), text.size());
            ComPtr<IGPString> member;
            if (SUCCEEDED(OxCreateInstance(kString, member))) {
                member->put_Value(BString(text.substr(start, end - start)).get());
                chain->AddValue(QueryAs<IGPValue>(member.get()).get());
            }
            start = end + 1;
        }
    }
    // The parameter gets the multivalue even without --chain; it then has no members, and the
    // command only lists what is offered.
    QueryAs<IGPParameterEdit3>(parameter.get())->putref_Value(QueryAs<IGPValue>(chain.get()).get());
    // The answer comes back in three places: the status, the parameter's domain, which
    // PrintOffered lists, and the message object made above, whose code and description are
    // printed last.
    const HRESULT status = utilities->GetGeoTransformations(parameter.get(), nullptr, from.get(), to.get(), message.get());
    std::fprintf(out, "status: %s\n", Hex(status).c_str());
    PrintOffered(parameter.get(), out);
    LONG code = 0;
    BString description;
    message->get_ErrorCode(&code);
    message->get_Description(description.put());
    std::fprintf(out, "message: %ld %s\n", static_cast<long>(code), Utf8FromWide(description.view()).c_str());
    return 0;
}

} // namespace host
