// Inside the data element stand-in: the properties of the drawing, point
// collection and building elements, and the face parts that hand them out.
// An element keeps one value per row of its kind's table; a part reaches
// them by position through the element.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/SourceDatasets.h"
#include "oxbase/BString.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/StreamHelpers.h"

#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform::elemfound {

enum class PropertyType { Short, Long, LongLong, Double, Text, Object };

template <class T>
constexpr PropertyType PropertyTypeOf() noexcept
{
    if constexpr (std::is_same_v<T, SHORT>)
        return PropertyType::Short;
    else if constexpr (std::is_same_v<T, LONG>)
        return PropertyType::Long;
    else if constexpr (std::is_same_v<T, LONGLONG>)
        return PropertyType::LongLong;
    else if constexpr (std::is_same_v<T, double>)
        return PropertyType::Double;
    else if constexpr (std::is_same_v<T, BSTR>)
        return PropertyType::Text;
    else
        return PropertyType::Object;
}

struct PropertyRow {
    const wchar_t* name;
    PropertyType type;
};

// Numbers of every width are kept as 64-bit; the object is kept in memory
// only (it has no stored form the element could vouch for).
using PropertyValue = std::variant<LONGLONG, double, std::wstring, ComPtr<IUnknown>>;

// One value per row, each the row type's empty value.
std::vector<PropertyValue> EmptyProperties(std::span<const PropertyRow> rows);

// The stream form: the rows in order, 16-bit, 32-bit and 64-bit numbers,
// doubles and texts (String form); objects are not written.
HRESULT WriteProperties(IStream* stream, std::span<const PropertyRow> rows, const std::vector<PropertyValue>& values);
HRESULT ReadProperties(IStream* stream, std::span<const PropertyRow> rows, std::vector<PropertyValue>& values);
// The XML form: one element per row under the row's name; a row absent
// from the XML keeps its empty value.
HRESULT WriteXmlProperties(IXMLSerializeData* data, std::span<const PropertyRow> rows,
                           const std::vector<PropertyValue>& values);
HRESULT ReadXmlProperties(IXMLSerializeData* data, std::span<const PropertyRow> rows,
                          std::vector<PropertyValue>& values);

// What a part needs of its element: the value at a position of the
// element's table (null when the element keeps none there) and the note
// that it changed.
class PropertyOwner {
protected:
    virtual PropertyValue* PropertyAt(std::size_t index) noexcept = 0;
    virtual void PropertyChanged() noexcept = 0;
    ~PropertyOwner() = default;

    template <class T>
    HRESULT GetProperty(std::size_t index, T* out) noexcept
    {
        RETURN_HR_IF_NULL(E_POINTER, out);
        const PropertyValue* value = PropertyAt(index);
        if constexpr (std::is_same_v<T, BSTR>) {
            *out = nullptr;
            const auto* text = value ? std::get_if<std::wstring>(value) : nullptr;
            return CopyToBstr(text ? *text : std::wstring(), out);
        } else if constexpr (std::is_same_v<T, IUnknown*>) {
            *out = nullptr;
            const auto* object = value ? std::get_if<ComPtr<IUnknown>>(value) : nullptr;
            if (object && *object)
                *out = ComPtr<IUnknown>(*object).detach();
            return S_OK;
        } else if constexpr (std::is_same_v<T, double>) {
            const auto* number = value ? std::get_if<double>(value) : nullptr;
            *out = number ? *number : 0.0;
            return S_OK;
        } else {
            const auto* number = value ? std::get_if<LONGLONG>(value) : nullptr;
            *out = number ? static_cast<T>(*number) : T{};
            return S_OK;
        }
    }
    template <class T>
    HRESULT PutProperty(std::size_t index, T given) noexcept
    {
        PropertyValue* value = PropertyAt(index);
        RETURN_HR_IF_NULL(E_NOTIMPL, value);
        return kavo::Boundary([&] {
            if constexpr (std::is_same_v<T, BSTR>)
                *value = std::wstring(BstrView(given));
            else if constexpr (std::is_same_v<T, IUnknown*>)
                *value = ComPtr<IUnknown>(given);
            else if constexpr (std::is_same_v<T, double>)
                *value = given;
            else
                *value = static_cast<LONGLONG>(given);
            PropertyChanged();
            return S_OK;
        });
    }
};

#define VELTRAXIS_PROPERTY_INDEX(name, type) k##name,
#define VELTRAXIS_PROPERTY_ROW(name, type) PropertyRow{L## #name, PropertyTypeOf<type>()},
#define VELTRAXIS_PROPERTY_METHODS(name, type)                                                     \
    HRESULT get_##name(type* value) override { return GetProperty(k##name, value); }               \
    HRESULT put_##name(type value) override { return PutProperty(k##name, value); }

class DrawingPart : public IDEDrawing, protected PropertyOwner {
public:
    enum : std::size_t { VELTRAXIS_DRAWING_ELEMENT_PROPERTIES(VELTRAXIS_PROPERTY_INDEX, VELTRAXIS_PROPERTY_INDEX) };
    static constexpr PropertyRow kRows[] = {
        VELTRAXIS_DRAWING_ELEMENT_PROPERTIES(VELTRAXIS_PROPERTY_ROW, VELTRAXIS_PROPERTY_ROW)};

    VELTRAXIS_DRAWING_ELEMENT_PROPERTIES(VELTRAXIS_PROPERTY_METHODS, VELTRAXIS_PROPERTY_METHODS)

protected:
    ~DrawingPart() = default;
};

class PointCollectionPart : public IDEPointCollection3, protected PropertyOwner {
public:
    enum : std::size_t {
        VELTRAXIS_POINT_COLLECTION_ELEMENT_PROPERTIES(VELTRAXIS_PROPERTY_INDEX, VELTRAXIS_PROPERTY_INDEX)
            VELTRAXIS_POINT_COLLECTION_ELEMENT2_PROPERTIES(VELTRAXIS_PROPERTY_INDEX, VELTRAXIS_PROPERTY_INDEX)
                VELTRAXIS_POINT_COLLECTION_ELEMENT3_PROPERTIES(VELTRAXIS_PROPERTY_INDEX, VELTRAXIS_PROPERTY_INDEX)
    };
    static constexpr PropertyRow kRows[] = {
        VELTRAXIS_POINT_COLLECTION_ELEMENT_PROPERTIES(VELTRAXIS_PROPERTY_ROW, VELTRAXIS_PROPERTY_ROW)
            VELTRAXIS_POINT_COLLECTION_ELEMENT2_PROPERTIES(VELTRAXIS_PROPERTY_ROW, VELTRAXIS_PROPERTY_ROW)
                VELTRAXIS_POINT_COLLECTION_ELEMENT3_PROPERTIES(VELTRAXIS_PROPERTY_ROW, VELTRAXIS_PROPERTY_ROW)};

    VELTRAXIS_POINT_COLLECTION_ELEMENT_PROPERTIES(VELTRAXIS_PROPERTY_METHODS, VELTRAXIS_PROPERTY_METHODS)
    VELTRAXIS_POINT_COLLECTION_ELEMENT2_PROPERTIES(VELTRAXIS_PROPERTY_METHODS, VELTRAXIS_PROPERTY_METHODS)
    VELTRAXIS_POINT_COLLECTION_ELEMENT3_PROPERTIES(VELTRAXIS_PROPERTY_METHODS, VELTRAXIS_PROPERTY_METHODS)

protected:
    ~PointCollectionPart() = default;
};

class BuildingPart : public IDEBuilding, protected PropertyOwner {
public:
    enum : std::size_t { VELTRAXIS_BUILDING_ELEMENT_PROPERTIES(VELTRAXIS_PROPERTY_INDEX, VELTRAXIS_PROPERTY_INDEX) };
    static constexpr PropertyRow kRows[] = {
        VELTRAXIS_BUILDING_ELEMENT_PROPERTIES(VELTRAXIS_PROPERTY_ROW, VELTRAXIS_PROPERTY_ROW)};

    VELTRAXIS_BUILDING_ELEMENT_PROPERTIES(VELTRAXIS_PROPERTY_METHODS, VELTRAXIS_PROPERTY_METHODS)

protected:
    ~BuildingPart() = default;
};

#undef VELTRAXIS_PROPERTY_INDEX
#undef VELTRAXIS_PROPERTY_ROW
#undef VELTRAXIS_PROPERTY_METHODS

} // namespace platform::elemfound
