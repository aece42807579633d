// The enumeration name converter as a platform class: one table of names per
// enumeration.
#include "toolrunner/EnumNameConverter.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"

#include <charconv>
#include <span>
#include <string>

namespace {

struct EnumName {
    LONG value;
    const wchar_t* name;
};

constexpr EnumName kDatasetTypes[] = {
    {4, L"FeatureDataset"},   {5, L"FeatureClass"},     {7, L"GeometricNetwork"}, {8, L"Topology"},
    {10, L"Table"},           {11, L"RelationshipClass"}, {12, L"RasterDataset"},  {14, L"Tin"},
    {15, L"CadDrawing"},      {16, L"RasterCatalog"},   {19, L"NetworkDataset"},  {20, L"Terrain"},
    {22, L"CadastralFabric"}, {24, L"Locator"},         {29, L"MosaicDataset"},   {30, L"LasDataset"},
    {38, L"ParcelDataset"},   {41, L"BuildingFile"},
};
constexpr EnumName kGeometryTypes[] = {
    {0, L"Null"}, {1, L"Point"}, {2, L"Multipoint"}, {3, L"Polyline"}, {4, L"Polygon"}, {9, L"MultiPatch"},
    {13, L"Line"},
};
constexpr EnumName kFeatureTypes[] = {
    {1, L"Simple"}, {11, L"Annotation"}, {12, L"CoverageAnnotation"}, {13, L"Dimension"}, {16, L"OrientedImagery"},
};
constexpr EnumName kFieldTypes[] = {
    {0, L"Short"},     {1, L"Long"},     {2, L"Float"},     {3, L"Double"},      {4, L"Text"},
    {5, L"Date"},      {6, L"OID"},      {7, L"Geometry"},  {8, L"Blob"},        {9, L"Raster"},
    {10, L"Guid"},     {11, L"GlobalID"}, {12, L"Xml"},     {13, L"BigInteger"}, {14, L"DateOnly"},
    {15, L"TimeOnly"}, {16, L"TimestampOffset"},
};
constexpr EnumName kWorkspaceTypes[] = {
    {0, L"FileSystem"}, {1, L"LocalDatabase"}, {2, L"RemoteDatabase"},
};

HRESULT FromName(std::span<const EnumName> names, BSTR name, LONG* value)
{
    RETURN_IF_NULL_OUT(value);
    *value = 0;
    const std::wstring_view text = BstrView(name);
    for (const EnumName& entry : names)
        if (String(entry.name).EqualsNoCase(text)) {
            *value = entry.value;
            return S_OK;
        }
    // The digits of a value without a name.
    std::string digits;
    for (const wchar_t c : text) {
        if ((c < L'0' || c > L'9') && c != L'-')
            return E_INVALIDARG;
        digits += static_cast<char>(c);
    }
    LONG read = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), read);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return E_INVALIDARG;
    *value = read;
    return S_OK;
}

HRESULT NameOf(std::span<const EnumName> names, LONG value, BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    *name = nullptr;
    for (const EnumName& entry : names)
        if (entry.value == value)
            return CopyToBstr(entry.name, name);
    return kavo::Boundary([&] { return CopyToBstr(std::to_wstring(value), name); });
}

class EnumNameConverter final : public platform::PlatformObject<IEnumNameConverter> {
public:
    HRESULT DatasetTypeFromName(BSTR name, LONG* value) override { return FromName(kDatasetTypes, name, value); }
    HRESULT DatasetTypeName(LONG value, BSTR* name) override { return NameOf(kDatasetTypes, value, name); }
    HRESULT GeometryTypeFromName(BSTR name, LONG* value) override { return FromName(kGeometryTypes, name, value); }
    HRESULT GeometryTypeName(LONG value, BSTR* name) override { return NameOf(kGeometryTypes, value, name); }
    HRESULT FeatureTypeFromName(BSTR name, LONG* value) override { return FromName(kFeatureTypes, name, value); }
    HRESULT FeatureTypeName(LONG value, BSTR* name) override { return NameOf(kFeatureTypes, value, name); }
    HRESULT FieldTypeFromName(BSTR name, LONG* value) override { return FromName(kFieldTypes, name, value); }
    HRESULT FieldTypeName(LONG value, BSTR* name) override { return NameOf(kFieldTypes, value, name); }
    HRESULT WorkspaceTypeFromName(BSTR name, LONG* value) override { return FromName(kWorkspaceTypes, name, value); }
    HRESULT WorkspaceTypeName(LONG value, BSTR* name) override { return NameOf(kWorkspaceTypes, value, name); }

private:
    ~EnumNameConverter() override = default;
};

const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_EnumNameConverter, &platform::CreatePlatformObject<EnumNameConverter>));

} // namespace
