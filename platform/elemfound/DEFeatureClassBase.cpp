// The feature class element base: the table element with shapes, its
// description taken from other elements, its Describe names and JSON form.
#include "elemfound/DEFeatureClassBase.h"

#include "com/errors.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/JSONWriter.h"
#include "oxbase/OxCreateInstance.h"

#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kShapeTypeMember[] = L"shapeType";
constexpr wchar_t kShapeFieldMember[] = L"shapeFieldName";
constexpr wchar_t kHasZMember[] = L"hasZ";
constexpr wchar_t kHasMMember[] = L"hasM";
constexpr wchar_t kSpatialReferenceMember[] = L"spatialReference";

// Passes the text to the writer's raw call instead of its string call, so callers hand over
// finished JSON tokens such as 4 or true, not text that still needs quotes.
HRESULT WriteRawMember(IJSONWriter* writer, const wchar_t* name, const std::wstring& raw)
{
    return writer->WriteRawMember(BString(name).get(), BString(raw).get());
}

} // namespace

HRESULT DEFeatureClassBase::get_ShapeType(LONG* type)
{
    RETURN_IF_NULL_OUT(type);
    *type = shapeType_;
    return S_OK;
}

HRESULT DEFeatureClassBase::get_FeatureType(LONG* type)
{
    RETURN_IF_NULL_OUT(type);
    *type = 1;
    return S_OK;
}

// Describe answers "HasSpatialIndex" with its own constant, not through this getter, so the two
// must be changed together.
HRESULT DEFeatureClassBase::get_HasSpatialIndex(VARIANT_BOOL* indexed)
{
    RETURN_IF_NULL_OUT(indexed);
    *indexed = VARIANT_FALSE;
    return S_OK;
}

HRESULT DEFeatureClassBase::get_HasZ(VARIANT_BOOL* hasZ)
{
    RETURN_IF_NULL_OUT(hasZ);
    *hasZ = hasZ_;
    return S_OK;
}

HRESULT DEFeatureClassBase::get_HasM(VARIANT_BOOL* hasM)
{
    RETURN_IF_NULL_OUT(hasM);
    *hasM = hasM_;
    return S_OK;
}

HRESULT DEFeatureClassBase::put_ShapeType(LONG type)
{
    shapeType_ = type;
    return S_OK;
}

// Accepts any value and keeps none; get_FeatureType answers a constant.
HRESULT DEFeatureClassBase::put_FeatureType(LONG) { return S_OK; }

HRESULT DEFeatureClassBase::put_HasZ(VARIANT_BOOL hasZ)
{
    // Any non-zero input becomes VARIANT_TRUE, so a caller passing 1 reads back -1 and comparisons
    // with VARIANT_TRUE hold.
    hasZ_ = hasZ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DEFeatureClassBase::put_HasM(VARIANT_BOOL hasM)
{
    hasM_ = hasM ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DEFeatureClassBase::get_ShapeFieldName(BSTR* name) { return shapeFieldName_.CopyTo(name); }

HRESULT DEFeatureClassBase::put_ShapeFieldName(BSTR name)
{
    return kavo::Boundary([&] {
        shapeFieldName_ = String::FromBSTR(name);
        return S_OK;
    });
}

HRESULT DEFeatureClassBase::get_Extent(IEnvelope** extent) { return extent_.copy_to(extent); }

HRESULT DEFeatureClassBase::putref_Extent(IEnvelope* extent)
{
    // Holds the caller's own envelope, not a clone, so later changes to that object show through
    // here; null clears the extent.
    extent_ = ComPtr<IEnvelope>(extent);
    return S_OK;
}

HRESULT DEFeatureClassBase::get_SpatialReference(ISpatialReference** spatialReference)
{
    return spatialReference_.copy_to(spatialReference);
}

HRESULT DEFeatureClassBase::putref_SpatialReference(ISpatialReference* spatialReference)
{
    spatialReference_ = ComPtr<ISpatialReference>(spatialReference);
    return S_OK;
}

// Resets the shape part first and then lets the table base clear its fields, names and path, so a
// derived class needs one call for the whole chain.
HRESULT DEFeatureClassBase::Empty()
{
    shapeType_ = 0;
    hasZ_ = VARIANT_FALSE;
    hasM_ = VARIANT_FALSE;
    shapeFieldName_ = L"";
    spatialReference_.reset();
    extent_.reset();
    return DETableBase::Empty();
}

// Supplies the shape members as a callback that stops at the first member that fails to write. The
// extent is not among them, so this part of the JSON form does not carry it.
HRESULT DEFeatureClassBase::SerializeJSONObject(BSTR* json)
{
    return SerializeJSONObjectWith(json, [this](IJSONWriter* writer) -> HRESULT {
        // Written as a bare decimal, for example 4, which is the form ApplyJSONDescription parses
        // back.
        RETURN_IF_FAILED(WriteRawMember(writer, kShapeTypeMember, std::to_wstring(shapeType_)));
        RETURN_IF_FAILED(
            writer->WriteStringMember(BString(kShapeFieldMember).get(), BString(shapeFieldName_.view()).get()));
        RETURN_IF_FAILED(WriteRawMember(writer, kHasZMember, hasZ_ ? L"true" : L"false"));
        RETURN_IF_FAILED(WriteRawMember(writer, kHasMMember, hasM_ ? L"true" : L"false"));
        // A reference with no text of its own (an unknown one) is left out.
        BString wkt;
        LONG count = 0;
        // A failed export counts the same as empty text: the member is skipped and the
        // serialization still succeeds.
        if (auto text = QueryAs<ISpatialReferenceText>(spatialReference_.get());
            text && SUCCEEDED(text->ExportToText(wkt.put(), &count)) && !wkt.view().empty())
            RETURN_IF_FAILED(writer->WriteStringMember(BString(kSpatialReferenceMember).get(), wkt.get()));
        return S_OK;
    });
}

HRESULT DEFeatureClassBase::DeserializeJSONObject(BSTR json)
{
    return DeserializeJSONObjectWith(json,
                                     [this](const JSONMembers& members) { return ApplyJSONDescription(members); });
}

// The description members of the JSON form; a shape type that is no whole
// number or a spatial reference that does not read is refused.
HRESULT DEFeatureClassBase::ApplyJSONDescription(const JSONMembers& members)
{
    // Gives null for an absent member, so each block below is skipped and the present value stays.
    const auto find = [&members](const wchar_t* name) -> const std::wstring* {
        const auto found = members.find(name);
        return found == members.end() ? nullptr : &found->second;
    };
    // What can be refused is read before any of the description is set.
    LONG shapeType = shapeType_;
    if (const std::wstring* text = find(kShapeTypeMember)) {
        wchar_t* end = nullptr;
        const long type = std::wcstol(text->c_str(), &end, 10);
        // The whole text must be one number from 0 to 0x7fffffff. "4" passes; "1.5" stops at the
        // point and "4x" at the x, so both are refused. Empty text needs its own test, because
        // wcstol then leaves end on the terminator as it does after a good number.
        RETURN_HR_IF(E_INVALIDARG, text->empty() || *end != L'\0' || type < 0 || type > 0x7fffffff);
        shapeType = static_cast<LONG>(type);
    }
    // Starts from the reference already held, so JSON without this member leaves it in place when
    // the local is moved back at the end.
    ComPtr<ISpatialReference> reference = spatialReference_;
    if (const std::wstring* text = find(kSpatialReferenceMember)) {
        ComPtr<ISpatialReferenceFactory> factory;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_SpatialReferenceFactory, factory));
        ComPtr<ISpatialReference> read;
        // A factory call that succeeds but yields no object is refused just like a failed one, so
        // a stored member never turns into a null reference.
        RETURN_HR_IF(E_INVALIDARG,
                     FAILED(factory->CreateFromText(BString(*text).get(), read.put(), nullptr)) || !read);
        reference = std::move(read);
    }
    if (const std::wstring* text = find(kShapeFieldMember))
        shapeFieldName_ = std::wstring_view(*text);
    // Only the exact text "true" sets a flag; "True" or "1" reads as false. An absent member
    // leaves the flag alone, which is different from a false one.
    if (const std::wstring* text = find(kHasZMember))
        hasZ_ = *text == L"true" ? VARIANT_TRUE : VARIANT_FALSE;
    if (const std::wstring* text = find(kHasMMember))
        hasM_ = *text == L"true" ? VARIANT_TRUE : VARIANT_FALSE;
    shapeType_ = shapeType;
    spatialReference_ = std::move(reference);
    return S_OK;
}

// Looks the name up without regard to case, first among the shape properties and then in
// DETableBase, so a name handled here hides the same name further down the chain.
HRESULT DEFeatureClassBase::Describe(BSTR name, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    // VariantInit marks the variant empty without freeing what it held, so the caller must clear a
    // used one beforehand.
    VariantInit(value);
    const String property(BstrView(name));
    if (property.EqualsNoCase(L"ShapeFieldName"))
        return DescribeString(shapeFieldName_, value);
    // The table is rebuilt on each call, as it copies the current flag values.
    const struct {
        const wchar_t* name;
        VARIANT_BOOL flag;
    } flags[] = {{L"HasZ", hasZ_}, {L"HasM", hasM_}, {L"HasSpatialIndex", VARIANT_FALSE}};
    for (const auto& flag : flags)
        if (property.EqualsNoCase(flag.name)) {
            value->vt = VT_BOOL;
            value->boolVal = flag.flag;
            return S_OK;
        }
    if (property.EqualsNoCase(L"Extent")) {
        ComPtr<IEnvelope> extent;
        // Goes through the getter, so a class that overrides get_Extent has its own extent
        // described.
        RETURN_IF_FAILED(get_Extent(extent.put()));
        return DescribeUnknown(extent.get(), value);
    }
    if (property.EqualsNoCase(L"SpatialReference")) {
        ComPtr<ISpatialReference> reference;
        RETURN_IF_FAILED(get_SpatialReference(reference.put()));
        return DescribeUnknown(reference.get(), value);
    }
    return DETableBase::Describe(name, value);
}

// The base part goes first and refuses a null element, so the shape part is reached only with a
// real source and after the path and table parts were taken.
HRESULT DEFeatureClassBase::Assign(IDataElement* element)
{
    RETURN_IF_FAILED(DETableBase::AssignElement(element));
    return AssignFeatureClassPart(element);
}

// Takes what the source can give: a missing interface or a failing getter leaves the present
// values, and the result is still S_OK. Extent and spatial reference are shared with the source,
// not cloned.
HRESULT DEFeatureClassBase::AssignFeatureClassPart(IUnknown* other)
{
    if (auto features = QueryAs<IDEFeatureClass>(other)) {
        LONG type = 0;
        VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
        BString shapeField;
        if (SUCCEEDED(features->get_ShapeType(&type)))
            shapeType_ = type;
        if (SUCCEEDED(features->get_HasZ(&hasZ)))
            hasZ_ = hasZ ? VARIANT_TRUE : VARIANT_FALSE;
        if (SUCCEEDED(features->get_HasM(&hasM)))
            hasM_ = hasM ? VARIANT_TRUE : VARIANT_FALSE;
        // A source without a shape field name does not wipe the present one: with "Shape" held
        // here and "" there, "Shape" stays.
        if (SUCCEEDED(features->get_ShapeFieldName(shapeField.put())) && !shapeField.view().empty())
            RETURN_IF_FAILED(put_ShapeFieldName(shapeField.get()));
    }
    if (auto geo = QueryAs<IDEGeoDataset>(other)) {
        ComPtr<IEnvelope> extent;
        ComPtr<ISpatialReference> reference;
        // The extent is taken even when the source answers null, which clears ours, while the
        // spatial reference below is replaced only by a real one.
        if (SUCCEEDED(geo->get_Extent(extent.put())))
            extent_ = std::move(extent);
        if (SUCCEEDED(geo->get_SpatialReference(reference.put())) && reference)
            spatialReference_ = std::move(reference);
    }
    return S_OK;
}
