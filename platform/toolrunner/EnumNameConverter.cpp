// The enumeration name converter as a platform class: one table of names per
// enumeration.
#include "toolrunner/EnumNameConverter.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"
#include "toolrunner/FieldTypes.h"

#include <span>
#include <string>

namespace {

// FromName and NameOf read just these two members of an entry, so another entry type with a type
// and a word, such as the field types' own, goes through the same code.
struct EnumName {
    LONG type;
    const wchar_t* word;
};

// The values have gaps, so the table is searched by value and not indexed: 5 gives "FeatureClass",
// while 6 has no entry and ends in E_INVALIDARG.
constexpr EnumName kDatasetTypes[] = {
    {4, L"FeatureDataset"},   {5, L"FeatureClass"},     {7, L"GeometricNetwork"}, {8, L"Topology"},
    {10, L"Table"},           {11, L"RelationshipClass"}, {12, L"RasterDataset"},  {14, L"Tin"},
    {15, L"CadDrawing"},      {16, L"RasterCatalog"},   {19, L"NetworkDataset"},  {20, L"Terrain"},
    {22, L"CadastralFabric"}, {24, L"Locator"},         {29, L"MosaicDataset"},   {30, L"LasDataset"},
    {38, L"ParcelDataset"},   {41, L"BuildingFile"},
};
// Zero is a real entry here, so "kavoGeometryTypeNull" gives 0 with S_OK while an unknown name
// gives 0 with E_INVALIDARG; callers must go by the result code, not by the value.
constexpr EnumName kGeometryTypes[] = {
    {0, L"Null"}, {1, L"Point"}, {2, L"Multipoint"}, {3, L"Polyline"}, {4, L"Polygon"}, {9, L"MultiPatch"},
    {13, L"Line"},
};
constexpr EnumName kFeatureTypes[] = {
    {1, L"Simple"}, {11, L"Annotation"}, {12, L"CoverageAnnotation"}, {13, L"Dimension"}, {16, L"OrientedImagery"},
};
constexpr EnumName kWorkspaceTypes[] = {
    {0, L"FileSystem"}, {1, L"LocalDatabase"}, {2, L"RemoteDatabase"},
};

// A name is the enumeration's name followed by the value's word
// ("kavoFieldTypeDouble"); it is read without regard to case.
template <class Entry>
HRESULT FromName(std::wstring_view enumeration, std::span<const Entry> names, BSTR name, LONG* value)
{
    RETURN_IF_NULL_OUT(value);
    *value = 0;
    const String text(BstrView(name));
    // The name must be longer than the enumeration's name, so a bare "kavoFieldType" is refused
    // and the word taken below has at least one character.
    if (text.length() <= enumeration.size() || !String(text.view().substr(0, enumeration.size())).EqualsNoCase(enumeration))
        return E_INVALIDARG;
    // For "kavoFieldTypeDouble" the 13 characters of "kavoFieldType" are cut off and "Double" is
    // left, which the field type table maps to 3.
    const std::wstring_view word = text.view().substr(enumeration.size());
    // The whole word must match, so "Annotation" finds 11 and is not taken for the longer
    // "CoverageAnnotation", which is 12.
    for (const Entry& entry : names)
        if (String(entry.word).EqualsNoCase(word)) {
            *value = entry.type;
            return S_OK;
        }
    return E_INVALIDARG;
}

// The reverse of FromName. The name is built with the table's own capitals, so a name read in
// another case comes back in the standard spelling. An unknown value leaves the name null.
template <class Entry>
HRESULT NameOf(std::wstring_view enumeration, std::span<const Entry> names, LONG value, BSTR* name)
{
    CLEAR_OUT_OR_RETURN(name);
    for (const Entry& entry : names)
        if (entry.type == value)
            return kavo::Boundary([&] {
                std::wstring text(enumeration);
                text += entry.word;
                return CopyToBstr(text, name);
            });
    return E_INVALIDARG;
}

constexpr std::wstring_view kDataset = L"kavoDatasetType";
constexpr std::wstring_view kGeometry = L"kavoGeometryType";
constexpr std::wstring_view kFeature = L"kavoFeatureType";
constexpr std::wstring_view kField = L"kavoFieldType";
constexpr std::wstring_view kWorkspace = L"kavoWorkspaceType";

class EnumNameConverter final : public platform::PlatformObject<IEnumNameConverter> {
public:
    HRESULT DatasetTypeFromName(BSTR name, LONG* value) override
    {
        // The entry type is spelled out because a plain array argument does not let the compiler
        // deduce the span's element type.
        return FromName<EnumName>(kDataset, kDatasetTypes, name, value);
    }
    HRESULT DatasetTypeName(LONG value, BSTR* name) override
    {
        return NameOf<EnumName>(kDataset, kDatasetTypes, value, name);
    }
    HRESULT GeometryTypeFromName(BSTR name, LONG* value) override
    {
        return FromName<EnumName>(kGeometry, kGeometryTypes, name, value);
    }
    HRESULT GeometryTypeName(LONG value, BSTR* name) override
    {
        return NameOf<EnumName>(kGeometry, kGeometryTypes, value, name);
    }
    HRESULT FeatureTypeFromName(BSTR name, LONG* value) override
    {
        return FromName<EnumName>(kFeature, kFeatureTypes, name, value);
    }
    HRESULT FeatureTypeName(LONG value, BSTR* name) override
    {
        return NameOf<EnumName>(kFeature, kFeatureTypes, value, name);
    }
    // The field types' words are the ones the text forms use.
    HRESULT FieldTypeFromName(BSTR name, LONG* value) override
    {
        // FieldTypeWords already returns a span, so the entry type is deduced here.
        return FromName(kField, GeoprocessingUtil::FieldTypeWords(), name, value);
    }
    HRESULT FieldTypeName(LONG value, BSTR* name) override
    {
        return NameOf(kField, GeoprocessingUtil::FieldTypeWords(), value, name);
    }
    HRESULT WorkspaceTypeFromName(BSTR name, LONG* value) override
    {
        return FromName<EnumName>(kWorkspace, kWorkspaceTypes, name, value);
    }
    HRESULT WorkspaceTypeName(LONG value, BSTR* name) override
    {
        return NameOf<EnumName>(kWorkspace, kWorkspaceTypes, value, name);
    }

private:
    // A private destructor keeps outside code from putting the object on the stack or deleting it
    // directly.
    ~EnumNameConverter() override = default;
};

// The initializer is there for its side effect: it registers the class under its identifier while
// the namespace-scope variables are initialized.
const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_EnumNameConverter, &platform::CreatePlatformObject<EnumNameConverter>));

} // namespace
