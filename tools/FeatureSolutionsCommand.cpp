/*
 * Runs one of three scans over the feature class at a path and prints the ids, and the point if
 * there is one, of each result. The words are checked in full before data is opened, so bad
 * options cost no table access. The table is then opened, seen as a feature class, and its key
 * fields are looked up and gathered into an array. The chosen scan fills a result array, which is
 * printed in its own order.
 */
#include "FeatureSolutionsCommand.h"

#include "TableCommand.h"
#include "TextInput.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "geometry/Geometry.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "veltraxis/IGPFeatureSolutions.h"

#include <cmath>
#include <string>
#include <vector>

namespace host {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

// Answers the bad-input code so that a caller can print the usage and return in one statement.
int Usage(std::FILE* err)
{
    std::fputs("usage:\n", err);
    PrintFeatureSolutionsUsage(err);
    return kBadInput;
}

} // namespace

void PrintFeatureSolutionsUsage(std::FILE* err)
{
    std::fputs("  feature-solutions pairs|gaps|untouched PATH [--key FIELD]... [--distance D]\n"
               "                                             print the endpoint pairs with equal keys, the\n"
               "                                             endpoint gaps within D, or the untouched features\n"
               "                                             of a line or polygon feature class\n",
               err);
}

int RunFeatureSolutions(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    if (args.size() < 2)
        return Usage(err);
    const std::string_view scan = args[0];
    if (scan != "pairs" && scan != "gaps" && scan != "untouched")
        return Usage(err);
    std::wstring path;
    if (!WideOfWord(args[1], path)) {
        std::fputs("error: the path is not valid text\n", err);
        return kBadInput;
    }
    // Each --key adds a name, kept in the order given; a repeated --distance replaces the earlier
    // value. Only the pairs scan uses the keys and only the gaps scan uses the distance, though
    // both options are accepted with any scan.
    std::vector<std::wstring> keys;
    double distance = 0;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string_view word = args[i];
        // Every option needs a value after it. For "pairs P --key" the size is 3 and i is 2, so i
        // + 1 reaches the size and the usage is shown.
        if (i + 1 >= args.size() || (word != "--key" && word != "--distance"))
            return Usage(err);
        // Steps over the value as well: with --key at index 2 the value is read at 3, and the loop
        // goes on at 4.
        const std::string_view value = args[++i];
        if (word == "--distance") {
            // The finite test is needed besides the range test, because infinity is not below 0
            // and NaN compares false with everything.
            if (!ParseNumber(value, distance) || !std::isfinite(distance) || distance < 0) {
                std::fputs("error: --distance needs a number of 0 or more\n", err);
                return kBadInput;
            }
        } else if (!WideOfWord(value, keys.emplace_back())) {
            std::fputs("error: a field name is not valid text\n", err);
            return kBadInput;
        }
    }

    ComPtr<ITable> table;
    const HRESULT opened = OpenTableAtPath(path, table);
    if (FAILED(opened)) {
        std::fprintf(err, "error: %ls does not open: %s\n", path.c_str(), OpenProblem(opened).c_str());
        return kFailed;
    }
    // A table may open without being a feature class. That counts as bad input, as the path names
    // the wrong kind of data, while a table that does not open answers kFailed.
    ComPtr<IFeatureClass> featureClass = table.query<IFeatureClass>();
    if (!featureClass) {
        std::fprintf(err, "error: %ls is no feature class\n", path.c_str());
        return kBadInput;
    }
    ComPtr<IArray> keyFields;
    if (FAILED(OxCreateInstance(CLSID_ArrayObject, keyFields)))
        return kFailed;
    ComPtr<IFields> fields;
    if (FAILED(table->get_Fields(fields.put())))
        return kFailed;
    // The names are resolved whichever scan was chosen, so an unknown key also stops gaps and
    // untouched before they run.
    for (const std::wstring& key : keys) {
        LONG index = -1;
        ComPtr<IField> field;
        // The index starts at -1 and is tested besides the status, so a lookup that succeeds
        // without finding the field is still reported as missing.
        if (FAILED(fields->FindField(BString(key).get(), &index)) || index < 0 ||
            FAILED(fields->get_Field(index, field.put()))) {
            std::fprintf(err, "error: no field %ls\n", key.c_str());
            return kBadInput;
        }
        keyFields->Add(field.get());
    }

    ComPtr<IGPFeatureSolutions> solutions;
    // The scan runs only if this succeeds; hr then holds the scan's status, so one check below
    // covers both steps.
    HRESULT hr = OxCreateInstance(CLSID_GPFeatureSolutions, solutions);
    ComPtr<IArray> results;
    if (SUCCEEDED(hr)) {
        if (scan == "pairs")
            hr = solutions->FindEndpointPairs(featureClass.get(), nullptr, keyFields.get(), nullptr, nullptr,
                                              results.put());
        else if (scan == "gaps")
            hr = solutions->FindEndpointGaps(featureClass.get(), nullptr, nullptr, nullptr, distance, nullptr, nullptr,
                                             results.put());
        else
            hr = solutions->FindUntouchedFeatures(featureClass.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  results.put());
    }
    if (FAILED(hr)) {
        std::fprintf(err, "error: the scan failed: status 0x%08X\n", static_cast<unsigned>(hr));
        return kFailed;
    }
    LONG count = 0;
    results->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        results->get_Element(i, element.put());
        auto result = QueryAs<IGPFeatureSolutionsResult>(element.get());
        // An element without the result interface is passed over without a message.
        if (!result)
            continue;
        LONG first = -1;
        LONG second = -1;
        result->get_FirstID(&first);
        result->get_SecondID(&second);
        ComPtr<IPoint> point;
        double x = 0;
        double y = 0;
        // Only S_OK with a point prints coordinates. Any other answer, S_FALSE included, gives the
        // line with just the two ids, so readers of the output must accept two or four columns.
        if (result->get_Point(point.put()) == S_OK && point) {
            point->get_X(&x);
            point->get_Y(&y);
            std::fprintf(out, "%ld %ld %.15g %.15g\n", static_cast<long>(first), static_cast<long>(second), x, y);
        } else {
            std::fprintf(out, "%ld %ld\n", static_cast<long>(first), static_cast<long>(second));
        }
    }
    return kDone;
}

} // namespace host
