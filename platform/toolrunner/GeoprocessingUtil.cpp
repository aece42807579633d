/*
 * Helpers for catalog paths, table names and quoting, plus a test for 3D object feature classes.
 * The text functions work on views without touching the disk themselves, while the last asks a
 * data element for its shape. None of them keeps state or depends on another.
 */
#include "toolrunner/GeoprocessingUtil.h"

#include "com/com_ptr.h"
#include "elemfound/DataElement.h"
#include "geometry/Geometry.h"
#include "oxbase/FileSystemPath.h"

namespace GeoprocessingUtil {

namespace {

// Characters that split or quote an item when it is read back.
constexpr std::wstring_view kQuotedCharacters = L" \t\n\v\f\r;\"'()";

} // namespace

// Empty text contains none of the characters, so the answer for it is false.
bool NeedsQuote(std::wstring_view text) noexcept
{
    return text.find_first_of(kQuotedCharacters) != std::wstring_view::npos;
}

bool BuildCatalogPath(std::wstring_view workspace, std::wstring_view name, std::wstring_view extension,
                      std::wstring& path)
{
    path.clear();
    constexpr std::wstring_view kSeparators = L"\\/";
    // Name and extension must form a single path component, so separators and the two dot names
    // are refused before joining. Since path is cleared first, the arguments must not be views
    // into it.
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(kSeparators) != std::wstring_view::npos ||
        extension.find_first_of(kSeparators) != std::wstring_view::npos)
        return false;
    std::wstring file;
    file.reserve(name.size() + 1 + extension.size());
    file.assign(name);
    // The extension is given without its dot: "roads" and "shp" make "roads.shp", and an empty
    // extension adds no dot.
    if (!extension.empty())
        file.append(L".").append(extension);
    return FileSystemPath::JoinBelow(workspace, file, path);
}

std::wstring_view SplitTableName(std::wstring_view name) noexcept
{
    const std::size_t dot = name.rfind(L'.');
    // "db.own.roads" gives "roads", but ".roads" comes back whole because its only dot is at the
    // front. The result views the caller's text and must not outlive it.
    return dot == std::wstring_view::npos || dot == 0 ? name : name.substr(dot + 1);
}

} // namespace GeoprocessingUtil

namespace GeoprocessingUtil {

// True only for a multipatch shape that also has Z values. An element of another type, or a
// property that can't be read, gives false.
bool Is3DObjectFeatureDataset(IUnknown* element) noexcept
{
    auto featureClass = QueryAs<IDEFeatureClass>(element);
    LONG shapeType = 0;
    VARIANT_BOOL hasZ = VARIANT_FALSE;
    return featureClass && SUCCEEDED(featureClass->get_ShapeType(&shapeType)) && shapeType == kavoGeometryMultiPatch &&
           SUCCEEDED(featureClass->get_HasZ(&hasZ)) && hasZ;
}

} // namespace GeoprocessingUtil
