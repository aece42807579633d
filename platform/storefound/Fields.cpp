// The field and the field collection.
#include "storefound/IField.h"

#include "GeometryDef.h"
#include "Persist.h"
#include "StorefoundObjects.h"
#include "WhereClause.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/IGPValue.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "storefound/StorefoundTypes.h"

#include <string>
#include <vector>

namespace {

using storefound::Lit;

// Save writes this version for a field that has no geometry definition.
constexpr SHORT kFieldVersion = 1;
// A shape field's form: the first version's, then its geometry definition.
constexpr SHORT kShapeFieldVersion = 2;
// The collection's form has its own version, apart from that of the fields inside it.
constexpr SHORT kFieldsVersion = 1;

// A type code counts as known when it lies between the two end codes, both included. put_Type,
// Load and Deserialize rely on this test, so a new type beyond either end is refused by them until
// the range is moved.
bool IsFieldType(LONG type) { return type >= kavoFieldTypeSmallInteger && type <= kavoFieldTypeTimestampOffset; }

// VARIANT_TRUE is -1, yet a caller or a stream may hand over 1 or another nonzero value. Same
// compares flags with ==, so the setters and Load bring such values to -1 first; 1 and -1 would
// otherwise count as different.
VARIANT_BOOL Flag(VARIANT_BOOL value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// The length is passed on explicitly, so text with embedded null characters keeps its full length,
// and empty text gives an allocated zero-length string rather than null.
HRESULT CopyText(const std::wstring& text, BSTR* out)
{
    RETURN_IF_NULL_OUT(out);
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // SysAllocStringLen reports failure by null alone, which is turned into an error code here.
    return *out ? S_OK : E_OUTOFMEMORY;
}

// One column's description, changed through the setters, the stream form, the XML form or Assign.
// The two readers and Assign first build the new state aside and then take it over, so bad input
// leaves the properties as they were. A new property has to be added to CopyFrom, ReadFrom and
// Same as well as to both forms, or copies and comparisons will miss it.
class Field final
    : public platform::PersistentObject<
          platform::PlatformObject<IField, IFieldEdit, IClone, IPersistStream,
                                   platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize, IGPValue>,
          platform::FixedClass<CLSID_Field>, platform::DirtyAnswer::Always, platform::SizeAnswer::None> {
public:
    // The name, read without a copy by the collection's look-up.
    const std::wstring& NameText() const noexcept { return name_; }

    // IField
    HRESULT get_Name(BSTR* name) override { return CopyText(name_, name); }
    // The alias is the name until one is set.
    HRESULT get_AliasName(BSTR* alias) override { return CopyText(alias_.empty() ? name_ : alias_, alias); }
    HRESULT get_Type(LONG* type) override { return Give(type_, type); }
    HRESULT get_Required(VARIANT_BOOL* required) override { return Give(required_, required); }
    HRESULT get_Length(LONG* length) override { return Give(length_, length); }
    HRESULT get_Precision(LONG* precision) override { return Give(precision_, precision); }
    HRESULT get_Scale(LONG* scale) override { return Give(scale_, scale); }
    HRESULT get_IsNullable(VARIANT_BOOL* nullable) override { return Give(nullable_, nullable); }
    HRESULT get_Editable(VARIANT_BOOL* editable) override { return Give(editable_, editable); }
    HRESULT get_DefaultValue(VARIANT* value) override
    {
        RETURN_IF_NULL_OUT(value);
        return default_.CopyTo(value);
    }
    // The object held is handed out itself, not a copy, as with the raster definition below;
    // IsEqual depends on that identity.
    HRESULT get_Domain(IUnknown** domain) override { return domain_.copy_to(domain); }
    HRESULT get_RasterDef(IUnknown** rasterDef) override { return rasterDef_.copy_to(rasterDef); }
    HRESULT get_GeometryDef(IGeometryDef** geometryDef) override { return geometryDef_.copy_to(geometryDef); }

    // IFieldEdit
    HRESULT put_Name(BSTR name) override { ++edits_; return SetText(name_, name); }
    // A null or empty alias removes the one that was set, and get_AliasName then answers with the
    // name again.
    HRESULT put_AliasName(BSTR alias) override { ++edits_; return SetText(alias_, alias); }
    HRESULT put_Type(LONG type) override
    {
        // The change is counted before the argument is checked, here and in the other setters, so
        // a refused call moves the count too although the value stays.
        ++edits_;
        RETURN_HR_IF(E_INVALIDARG, !IsFieldType(type));
        type_ = type;
        return S_OK;
    }
    HRESULT put_Required(VARIANT_BOOL required) override { ++edits_; return Take(required_, Flag(required)); }
    // Zero is accepted as a length, a precision or a scale; a negative number is refused and the
    // old value stays.
    HRESULT put_Length(LONG length) override { ++edits_; return TakeSize(length_, length); }
    HRESULT put_Precision(LONG precision) override { ++edits_; return TakeSize(precision_, precision); }
    HRESULT put_Scale(LONG scale) override { ++edits_; return TakeSize(scale_, scale); }
    HRESULT put_IsNullable(VARIANT_BOOL nullable) override { ++edits_; return Take(nullable_, Flag(nullable)); }
    HRESULT put_Editable(VARIANT_BOOL editable) override { ++edits_; return Take(editable_, Flag(editable)); }
    HRESULT put_DefaultValue(VARIANT value) override
    {
        ++edits_;
        // Building or assigning the value may throw, and an exception must not cross a COM method,
        // hence the boundary around it.
        return kavo::Boundary([&] {
            default_ = Variant(value);
            return S_OK;
        });
    }
    // Null takes the domain away. The object is kept as given, since two fields have equal domains
    // only when both hold the same object.
    HRESULT putref_Domain(IUnknown* domain) override { ++edits_; return Take(domain_, ComPtr<IUnknown>(domain)); }
    HRESULT putref_RasterDef(IUnknown* rasterDef) override
    {
        ++edits_;
        return Take(rasterDef_, ComPtr<IUnknown>(rasterDef));
    }
    HRESULT putref_GeometryDef(IGeometryDef* geometryDef) override
    {
        ++edits_;
        // Unlike the domain and the raster definition, the geometry definition goes through
        // CopyGeometryDef instead of being stored as the pointer that came in.
        return kavo::Boundary([&] { return storefound::CopyGeometryDef(geometryDef, geometryDef_); });
    }

    // IPersistStream: version, name, alias, type, length, precision, scale,
    // the three flags and the default value. Domain and raster definition
    // belong to other libraries and are not part of the form.
    HRESULT Load(IStream* stream) override
    {
        ++edits_;
        RETURN_IF_NULL_OUT(stream);
        // Everything is read into locals and checked before the first member is touched. A stream
        // that breaks off in the middle therefore leaves the field's properties unchanged, though
        // the edit has been counted.
        return kavo::Boundary([&]() -> HRESULT {
            SHORT version = 0;
            // The newer of the two field versions is the limit here, as this method reads both
            // forms.
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kShapeFieldVersion));
            std::wstring name, alias;
            LONG type = 0, length = 0, precision = 0, scale = 0;
            SHORT nullable = 0, required = 0, editable = 0;
            Variant value;
            // The || operators run from left to right and stop at the first failure, so the order
            // of the calls is the order of the values in the stream. It has to match Save exactly;
            // a failed read is reported as E_FAIL whatever its own code was.
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamReadText(stream, name)) || FAILED(OxStreamReadText(stream, alias)));
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, type)) || FAILED(OxStreamRead(stream, length)) ||
                                     FAILED(OxStreamRead(stream, precision)) || FAILED(OxStreamRead(stream, scale)));
            // Nullable comes before required, both here and in Save. The two have the same size,
            // so a swap on one side would go unnoticed and exchange their meanings.
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, nullable)) || FAILED(OxStreamRead(stream, required)) ||
                                     FAILED(OxStreamRead(stream, editable)) || FAILED(value.Read(stream)));
            // Stream data has to keep the same rules that the setters enforce: a known type and no
            // negative sizes.
            RETURN_HR_IF(E_FAIL, !IsFieldType(type) || length < 0 || precision < 0 || scale < 0);
            // A version 1 form ends with the default value, so this pointer stays null and the
            // assignment below drops any definition the field had before.
            ComPtr<IGeometryDef> geometryDef;
            if (version >= kShapeFieldVersion)
                RETURN_FAIL_IF_FAILED(storefound::ReadGeometryDef(stream, geometryDef));
            // From here on the new state is taken over. Domain and raster definition are left out,
            // so a field that already holds them still does after a load.
            name_ = std::move(name);
            alias_ = std::move(alias);
            type_ = type;
            length_ = length;
            precision_ = precision;
            scale_ = scale;
            nullable_ = Flag(nullable);
            required_ = Flag(required);
            editable_ = Flag(editable);
            default_ = std::move(value);
            geometryDef_ = std::move(geometryDef);
            return S_OK;
        });
    }
    // A field without a geometry definition keeps the first version's form.
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_IF_NULL_OUT(stream);
        // The version depends on the content: 1 without a geometry definition, 2 with one. Load
        // decides by this number whether a definition follows the default value, so it must agree
        // with the last line of this method.
        RETURN_IF_FAILED(OxStreamWrite(stream, geometryDef_ ? kShapeFieldVersion : kFieldVersion));
        RETURN_IF_FAILED(OxStreamWriteText(stream, name_));
        RETURN_IF_FAILED(OxStreamWriteText(stream, alias_));
        // The order is type, length, precision, scale, as Load reads them. They are all LONG
        // values, so a changed order would load without an error and give wrong sizes.
        for (LONG number : {type_, length_, precision_, scale_})
            RETURN_IF_FAILED(OxStreamWrite(stream, number));
        // The flags are written as SHORT, the width that Load reads them back with.
        for (VARIANT_BOOL flag : {nullable_, required_, editable_})
            RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(flag)));
        RETURN_IF_FAILED(default_.Write(stream));
        return geometryDef_ ? storefound::WriteGeometryDef(stream, geometryDef_.get()) : S_OK;
    }

    // IXMLSerialize: type "Field".
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        RETURN_IF_FAILED(storefound::XmlSetType(data, L"Field"));
        RETURN_IF_FAILED(storefound::XmlAddText(data, L"Name", name_));
        RETURN_IF_FAILED(data->AddInteger(Lit(L"Type"), type_));
        RETURN_IF_FAILED(data->AddBoolean(Lit(L"IsNullable"), nullable_));
        RETURN_IF_FAILED(data->AddInteger(Lit(L"Length"), length_));
        RETURN_IF_FAILED(data->AddInteger(Lit(L"Precision"), precision_));
        RETURN_IF_FAILED(data->AddInteger(Lit(L"Scale"), scale_));
        RETURN_IF_FAILED(data->AddBoolean(Lit(L"Required"), required_));
        RETURN_IF_FAILED(data->AddBoolean(Lit(L"Editable"), editable_));
        // The alias is written only when one was set. Writing the name in its place would turn it
        // into a fixed alias on reading, which would no longer follow a later change of the name.
        if (!alias_.empty())
            RETURN_IF_FAILED(storefound::XmlAddText(data, L"AliasName", alias_));
        // An empty default has no element at all, and Deserialize takes the absence as an empty
        // value.
        if (!default_.IsEmpty())
            RETURN_IF_FAILED(data->AddVariant(Lit(L"DefaultValue"), default_.get()));
        return geometryDef_ ? SerializeGeometryDef(data) : S_OK;
    }
    // Absent elements keep the start values; an unknown type code is refused.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        ++edits_;
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring name, alias;
            // These start values equal those of a new field. They are not the field's present
            // values: an element that is absent resets its property, so XML without an AliasName
            // also clears an alias set earlier.
            LONG type = kavoFieldTypeInteger, length = 0, precision = 0, scale = 0;
            VARIANT_BOOL nullable = VARIANT_TRUE, required = VARIANT_FALSE, editable = VARIANT_TRUE;
            RETURN_IF_FAILED(storefound::XmlReadTextIf(data, L"Name", name));
            RETURN_IF_FAILED(storefound::XmlReadTextIf(data, L"AliasName", alias));
            RETURN_IF_FAILED(storefound::XmlReadLongIf(data, L"Type", type));
            RETURN_IF_FAILED(storefound::XmlReadLongIf(data, L"Length", length));
            RETURN_IF_FAILED(storefound::XmlReadLongIf(data, L"Precision", precision));
            RETURN_IF_FAILED(storefound::XmlReadLongIf(data, L"Scale", scale));
            RETURN_IF_FAILED(storefound::XmlReadBoolIf(data, L"IsNullable", nullable));
            RETURN_IF_FAILED(storefound::XmlReadBoolIf(data, L"Required", required));
            RETURN_IF_FAILED(storefound::XmlReadBoolIf(data, L"Editable", editable));
            // The same check as in Load, made before anything is stored.
            RETURN_HR_IF(E_FAIL, !IsFieldType(type) || length < 0 || precision < 0 || scale < 0);
            Variant value;
            LONG index = -1;
            // The index found here is what ReadVariant needs; any answer but S_OK means there is
            // no default, and the value stays empty.
            if (data->FindElement(Lit(L"DefaultValue"), &index) == S_OK) {
                RETURN_IF_FAILED(data->ReadVariant(index, value.put()));
                // A default has to be plain data, so an object pointer in its place fails the
                // whole read.
                RETURN_HR_IF(E_FAIL, value.vt() == VT_UNKNOWN || value.vt() == VT_DISPATCH);
            }
            ComPtr<IGeometryDef> geometryDef;
            // Without a definition in the XML this succeeds and leaves the pointer null, which
            // clears the field's old definition below.
            RETURN_IF_FAILED(DeserializeGeometryDef(data, geometryDef));
            // Nothing below can be reached with half-read data, as every failure has already
            // returned. Domain and raster definition keep their objects, as in Load.
            name_ = std::move(name);
            alias_ = std::move(alias);
            type_ = type;
            length_ = length;
            precision_ = precision;
            scale_ = scale;
            nullable_ = nullable;
            required_ = required;
            editable_ = editable;
            default_ = std::move(value);
            geometryDef_ = std::move(geometryDef);
            return S_OK;
        });
    }

    // IGPValue: a field is a value whose text is its name, so that domains
    // can test it and choice lists offer it as a code.
    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    // A field always counts as filled, even when its name is the empty string.
    HRESULT IsEmpty(VARIANT_BOOL* empty) override { return Give(VARIANT_FALSE, empty); }
    HRESULT Empty() override { return E_NOTIMPL; }
    HRESULT GetAsText(BSTR* text) override { return CopyText(name_, text); }
    // The name cannot be changed through the value interface; put_Name is the way to do it.
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }

    // IClone
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&] {
            // The smart pointer owns the new object until detach hands it to the caller, so an
            // exception while copying frees it. The copy's own edit count starts at zero.
            ComPtr<Field> field = ComPtr<Field>::attach(new Field);
            field->CopyFrom(*this);
            *copy = static_cast<IClone*>(field.detach());
            return S_OK;
        });
    }
    HRESULT Assign(IClone* source) override
    {
        ++edits_;
        RETURN_IF_NULL_OUT(source);
        // The source may be any implementation that answers IField, not just this class; anything
        // else is refused as an invalid argument.
        ComPtr<IField> field = QueryAs<IField>(source);
        RETURN_HR_IF(E_INVALIDARG, !field);
        return kavo::Boundary([&]() -> HRESULT {
            // The source is read into a spare field first. Should one of its getters fail halfway,
            // this field has not yet been touched, and assigning a field to itself works as well.
            ComPtr<Field> read = ComPtr<Field>::attach(new Field);
            RETURN_IF_FAILED(read->ReadFrom(field.get()));
            CopyFrom(*read);
            return S_OK;
        });
    }
    // Every property but domain and raster definition, which compare by
    // identity; names exactly.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        // The answer is set to false before anything else can fail. An object that is no field is
        // simply unequal, with S_OK, while a null one is an error.
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        RETURN_IF_NULL_OUT(other);
        ComPtr<IField> field = QueryAs<IField>(other);
        if (!field)
            return S_OK;
        return kavo::Boundary([&]() -> HRESULT {
            // Reading the other side into a spare Field lets Same compare members directly,
            // whichever class the other object has.
            ComPtr<Field> read = ComPtr<Field>::attach(new Field);
            RETURN_IF_FAILED(read->ReadFrom(field.get()));
            *equal = Same(*read) ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = IsSameObject(other, static_cast<IClone*>(this)) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

public:
    // Fields::Generation adds this to its own count, so a field need not know which lists hold it.
    unsigned Edits() const noexcept { return edits_; }

private:
    // Private, so the object cannot live on the stack or be deleted from outside; its reference
    // count ends it.
    ~Field() override = default;

    // A shape field's definition as children of its own: "GeometryType",
    // "HasZ", "HasM" and "SpatialReferenceText" (when it has one).
    HRESULT SerializeGeometryDef(IXMLSerializeData* data)
    {
        // Everything is fetched from the definition before the first element is added, so a
        // failing getter leaves no part of the definition in the XML.
        LONG type = 0;
        VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
        RETURN_IF_FAILED(geometryDef_->get_GeometryType(&type));
        RETURN_IF_FAILED(geometryDef_->get_HasZ(&hasZ));
        RETURN_IF_FAILED(geometryDef_->get_HasM(&hasM));
        std::wstring text;
        RETURN_IF_FAILED(storefound::DefinitionText(geometryDef_.get(), text));
        RETURN_IF_FAILED(data->AddInteger(Lit(L"GeometryType"), type));
        RETURN_IF_FAILED(data->AddBoolean(Lit(L"HasZ"), hasZ));
        RETURN_IF_FAILED(data->AddBoolean(Lit(L"HasM"), hasM));
        // A definition without reference text gets no element, and the reader then starts from an
        // empty text.
        return text.empty() ? S_OK : storefound::XmlAddText(data, L"SpatialReferenceText", text);
    }
    static HRESULT DeserializeGeometryDef(IXMLSerializeData* data, ComPtr<IGeometryDef>& geometryDef)
    {
        // GeometryType marks the presence of a definition. Without it the other three elements are
        // not looked at, and the result is success with the pointer left null.
        LONG index = -1;
        if (data->FindElement(Lit(L"GeometryType"), &index) != S_OK)
            return S_OK;
        LONG type = 0;
        VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
        std::wstring text;
        RETURN_IF_FAILED(storefound::XmlReadLongIf(data, L"GeometryType", type));
        RETURN_IF_FAILED(storefound::XmlReadBoolIf(data, L"HasZ", hasZ));
        RETURN_IF_FAILED(storefound::XmlReadBoolIf(data, L"HasM", hasM));
        RETURN_IF_FAILED(storefound::XmlReadTextIf(data, L"SpatialReferenceText", text));
        return storefound::GeometryDefOfText(type, hasZ, hasM, std::move(text), geometryDef);
    }

    // The common body of the simple getters. Value and target must have exactly the same type, as
    // T is deduced from both, so a narrowing copy does not compile.
    template <class T>
    static HRESULT Give(const T& value, T* out)
    {
        RETURN_IF_NULL_OUT(out);
        *out = value;
        return S_OK;
    }
    // The common body of setters that accept any value; the argument is moved in, which spares a
    // further reference count change for smart pointers.
    template <class T>
    static HRESULT Take(T& member, T value)
    {
        member = std::move(value);
        return S_OK;
    }
    // The check comes before the assignment, so a refused size leaves the old one in place.
    static HRESULT TakeSize(LONG& member, LONG value)
    {
        RETURN_HR_IF(E_INVALIDARG, value < 0);
        member = value;
        return S_OK;
    }
    static HRESULT SetText(std::wstring& member, BSTR text)
    {
        return kavo::Boundary([&] {
            // A null BSTR stands for the empty string. SysStringLen gives the stored length, so
            // text is not cut at an embedded null character.
            member.assign(text ? text : L"", text ? SysStringLen(text) : 0);
            return S_OK;
        });
    }

    // Takes over every property but not edits_, which counts this object's own changes; taking the
    // other's number could set the count back to an earlier value. Domain, raster definition and
    // geometry definition are shared with the other field, not duplicated.
    void CopyFrom(const Field& other)
    {
        name_ = other.name_;
        alias_ = other.alias_;
        type_ = other.type_;
        length_ = other.length_;
        precision_ = other.precision_;
        scale_ = other.scale_;
        nullable_ = other.nullable_;
        required_ = other.required_;
        editable_ = other.editable_;
        default_ = other.default_;
        domain_ = other.domain_;
        rasterDef_ = other.rasterDef_;
        geometryDef_ = other.geometryDef_;
    }
    // Reads another field through its interface (any implementation).
    HRESULT ReadFrom(IField* field)
    {
        // A getter that fails partway leaves the members read so far changed, so the callers run
        // this on a fresh Field and throw it away on failure.
        BString name, alias;
        RETURN_IF_FAILED(field->get_Name(name.put()));
        RETURN_IF_FAILED(field->get_AliasName(alias.put()));
        name_ = name.view();
        // get_AliasName answers with the name when no alias is set, so an alias equal to the name
        // is stored as none. With name "ID" and alias "ID", alias_ stays empty, and after a rename
        // to "CODE" the alias reads "CODE" too.
        alias_ = alias.view() == name.view() ? std::wstring() : std::wstring(alias.view());
        RETURN_IF_FAILED(field->get_Type(&type_));
        RETURN_IF_FAILED(field->get_Length(&length_));
        RETURN_IF_FAILED(field->get_Precision(&precision_));
        RETURN_IF_FAILED(field->get_Scale(&scale_));
        RETURN_IF_FAILED(field->get_IsNullable(&nullable_));
        RETURN_IF_FAILED(field->get_Required(&required_));
        RETURN_IF_FAILED(field->get_Editable(&editable_));
        RETURN_IF_FAILED(field->get_DefaultValue(default_.put()));
        RETURN_IF_FAILED(field->get_Domain(domain_.put()));
        ComPtr<IGeometryDef> geometryDef;
        RETURN_IF_FAILED(field->get_GeometryDef(geometryDef.put()));
        // Goes through CopyGeometryDef, as putref_GeometryDef does, rather than keeping the
        // pointer that the other field gave out.
        RETURN_IF_FAILED(storefound::CopyGeometryDef(geometryDef.get(), geometryDef_));
        return field->get_RasterDef(rasterDef_.put());
    }
    // Aliases are compared as a caller would see them: a field named "ID" without an alias equals
    // one named "ID" whose alias was set to "ID". Names differ here by case alone, although
    // FindField ignores case.
    bool Same(const Field& other) const
    {
        return name_ == other.name_ && (alias_.empty() ? name_ : alias_) == (other.alias_.empty() ? other.name_ : other.alias_) &&
               type_ == other.type_ && length_ == other.length_ && precision_ == other.precision_ &&
               scale_ == other.scale_ && nullable_ == other.nullable_ && required_ == other.required_ &&
               editable_ == other.editable_ && default_ == other.default_ &&
               IsSameObject(domain_.get(), other.domain_.get()) && IsSameObject(rasterDef_.get(), other.rasterDef_.get()) &&
               storefound::SameGeometryDef(geometryDef_.get(), other.geometryDef_.get());
    }

    // Counts the changes made to the field, for the fields' generation.
    unsigned edits_ = 0;
    std::wstring name_;
    // Empty means that no alias is set and the name is used.
    std::wstring alias_;
    // The start values from here to editable_ are repeated in Deserialize for absent elements;
    // change them together.
    LONG type_ = kavoFieldTypeInteger;
    LONG length_ = 0;
    LONG precision_ = 0;
    LONG scale_ = 0;
    VARIANT_BOOL nullable_ = VARIANT_TRUE;
    VARIANT_BOOL required_ = VARIANT_FALSE;
    VARIANT_BOOL editable_ = VARIANT_TRUE;
    Variant default_;
    // Neither this nor the raster definition is written by Save or Serialize, so a field read into
    // a new object has none.
    ComPtr<IUnknown> domain_;
    ComPtr<IUnknown> rasterDef_;
    // Copies share a definition: no one changes it through the field.
    ComPtr<IGeometryDef> geometryDef_;
};

// An ordered list of fields from any implementation, held in two vectors of equal length. Position
// i of own_ speaks of position i of fields_, so whatever changes one has to change the other.
// Reading and copying build a complete new list first and exchange it in one step through
// FollowFields.
class Fields final
    : public platform::PersistentObject<
          platform::PlatformObject<IFields, IFieldsEdit, IClone, IPersistStream,
                                   platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize>,
          platform::FixedClass<CLSID_Fields>, platform::DirtyAnswer::Always, platform::SizeAnswer::None>,
      public storefound::FieldsGenerationSource {
public:
    // IFields
    HRESULT get_FieldCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(fields_.size());
        return S_OK;
    }
    HRESULT get_Field(LONG index, IField** field) override
    {
        // The caller gets the list's own field, not a copy, so changes made through it are changes
        // to this list.
        CLEAR_OUT_OR_RETURN(field);
        RETURN_HR_IF(E_INVALIDARG, !InRange(index));
        return fields_[static_cast<std::size_t>(index)].copy_to(field);
    }
    HRESULT FindField(BSTR name, LONG* index) override
    {
        // A name that is not found is no error: the answer is S_OK with index -1.
        RETURN_IF_NULL_OUT(index);
        *index = -1;
        // A null name is looked up as the empty string, and the stored length is used, without a
        // copy of the text.
        const std::wstring_view wanted(name ? name : L"", name ? SysStringLen(name) : 0);
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            // The platform's own fields are read in place; others through
            // their name.
            if (const Field* own = own_[i]) {
                // Folding keeps lengths: other lengths differ at once.
                const std::wstring& text = own->NameText();
                if (text.size() == wanted.size() && kavo::EqualsNoCase(text, wanted)) {
                    *index = static_cast<LONG>(i);
                    // Names may occur more than once, as AddField does not check them; the lowest
                    // index wins.
                    break;
                }
                continue;
            }
            // A field of another kind whose name cannot be read is passed over, and the search
            // goes on.
            BString fieldName;
            if (SUCCEEDED(fields_[i]->get_Name(fieldName.put())) && kavo::EqualsNoCase(fieldName.view(), wanted)) {
                *index = static_cast<LONG>(i);
                break;
            }
        }
        return S_OK;
    }

    // IFieldsEdit
    HRESULT AddField(IField* field) override
    {
        ++edits_;
        RETURN_IF_NULL_OUT(field);
        return kavo::Boundary([&] {
            // Room in own_ is made before either list grows. If this or emplace_back throws, both
            // lists still have their old length, and the push_back below cannot throw for want of
            // memory.
            own_.reserve(fields_.size() + 1);
            fields_.emplace_back(field);
            // Null for another implementation of IField. The raw pointer needs no reference of its
            // own, since the entry in fields_ keeps the object alive.
            own_.push_back(dynamic_cast<const Field*>(field));
            return S_OK;
        });
    }
    HRESULT putref_Field(LONG index, IField* field) override
    {
        ++edits_;
        RETURN_IF_NULL_OUT(field);
        RETURN_HR_IF(E_INVALIDARG, !InRange(index));
        fields_[static_cast<std::size_t>(index)] = ComPtr<IField>(field);
        // Has to follow the exchange above at once: the old pointer in own_ may already refer to a
        // destroyed field.
        own_[static_cast<std::size_t>(index)] = dynamic_cast<const Field*>(field);
        return S_OK;
    }
    HRESULT DeleteField(IField* field) override
    {
        ++edits_;
        for (auto it = fields_.begin(); it != fields_.end(); ++it)
            if (IsSameObject(it->get(), field)) {
                // own_ goes first because the position is computed from the iterator, which the
                // erase in fields_ makes invalid.
                own_.erase(own_.begin() + (it - fields_.begin()));
                fields_.erase(it);
                // One entry is removed per call, so a field that was added twice remains in the
                // list once.
                return S_OK;
            }
        // A field that is not in the list gives S_FALSE, which still passes a SUCCEEDED test.
        return S_FALSE;
    }
    HRESULT DeleteAllFields() override
    {
        ++edits_;
        fields_.clear();
        own_.clear();
        return S_OK;
    }

    // IPersistStream: version, count, each field as a persisted object.
    HRESULT Load(IStream* stream) override
    {
        ++edits_;
        RETURN_IF_NULL_OUT(stream);
        return kavo::Boundary([&]() -> HRESULT {
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kFieldsVersion));
            LONG count = 0;
            // A count of zero is valid and gives an empty list; a negative one is a damaged
            // stream.
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, count)) || count < 0);
            // The vector grows as fields arrive and is not reserved from the stream's count, so a
            // huge false count does not by itself claim memory.
            std::vector<ComPtr<IField>> read;
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IField> field;
                RETURN_IF_FAILED(LoadObject(stream, {CLSID_Field}, field));
                RETURN_HR_IF(E_FAIL, !field);
                read.push_back(std::move(field));
            }
            // Reached only when every field has been read; a failure earlier leaves the present
            // list in place.
            FollowFields(read);
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_IF_NULL_OUT(stream);
        RETURN_IF_FAILED(OxStreamWrite(stream, kFieldsVersion));
        // The cast fixes the width in the stream to the LONG that Load reads.
        RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(fields_.size())));
        for (const auto& field : fields_)
            RETURN_IF_FAILED(SaveObject(stream, field.get(), clearDirty));
        return S_OK;
    }

    // IXMLSerialize: type "Fields", one "Field" child per field.
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        RETURN_IF_FAILED(storefound::XmlSetType(data, L"Fields"));
        for (const auto& field : fields_)
            RETURN_IF_FAILED(data->AddObject(Lit(L"Field"), field.get()));
        return S_OK;
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        ++edits_;
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            LONG count = 0;
            RETURN_IF_FAILED(data->GetElementCount(&count));
            // The namespace of this element's own type is passed on for reading each child.
            BString typeNamespace;
            RETURN_IF_FAILED(data->GetTypeNamespace(typeNamespace.put()));
            std::vector<ComPtr<IField>> read;
            for (LONG i = 0; i < count; ++i) {
                BString name;
                RETURN_IF_FAILED(data->GetElementName(i, name.put()));
                // Elements with another name are skipped rather than refused. XML without any
                // Field element therefore gives an empty list and S_OK.
                if (name.view() != L"Field")
                    continue;
                ComPtr<IUnknown> object;
                RETURN_IF_FAILED(data->ReadObject(i, typeNamespace.get(), Lit(L"Field"), object.put()));
                ComPtr<IField> field = QueryAs<IField>(object.get());
                RETURN_HR_IF(E_FAIL, !field);
                read.push_back(std::move(field));
            }
            FollowFields(read);
            return S_OK;
        });
    }

    // IClone: the copy holds copies of the fields.
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<Fields> fields = ComPtr<Fields>::attach(new Fields);
            // The new collection copies through the public interface of this one, so Clone and
            // Assign share one path. On failure the smart pointer frees the unfinished collection.
            RETURN_IF_FAILED(fields->CopyFieldsOf(static_cast<IFields*>(this)));
            *copy = static_cast<IClone*>(fields.detach());
            return S_OK;
        });
    }
    HRESULT Assign(IClone* source) override
    {
        ++edits_;
        RETURN_IF_NULL_OUT(source);
        ComPtr<IFields> fields = QueryAs<IFields>(source);
        RETURN_HR_IF(E_INVALIDARG, !fields);
        // The source is fully copied before the old list is let go, so assigning a collection to
        // itself works; its fields are then new objects, and pointers fetched earlier no longer
        // belong to the list.
        return CopyFieldsOf(fields.get());
    }
    // Equal counts and the fields equal position by position.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        RETURN_IF_NULL_OUT(other);
        ComPtr<IFields> fields = QueryAs<IFields>(other);
        LONG count = 0;
        // Something that is no field collection, or cannot tell its count, is unequal rather than
        // an error.
        if (!fields || FAILED(fields->get_FieldCount(&count)) || count != static_cast<LONG>(fields_.size()))
            return S_OK;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> theirs;
            // A field that the other collection fails to hand out is an error for the caller,
            // while a comparison that fails further down counts as unequal.
            RETURN_IF_FAILED(fields->get_Field(i, theirs.put()));
            ComPtr<IClone> mine = QueryAs<IClone>(fields_[static_cast<std::size_t>(i)].get());
            ComPtr<IClone> theirClone = QueryAs<IClone>(theirs.get());
            VARIANT_BOOL same = VARIANT_FALSE;
            if (!mine || !theirClone || FAILED(mine->IsEqual(theirClone.get(), &same)) || !same)
                return S_OK;
        }
        *equal = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = IsSameObject(other, static_cast<IClone*>(this)) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // FieldsGenerationSource: changes whenever the list or one of its fields
    // changes.
    unsigned Generation() const noexcept override
    {
        // The list's own count and those of its own fields are added up. With 3 changes to the
        // list and fields edited 4 and 2 times the answer is 9, and one more put_Length on either
        // field makes it 10.
        unsigned generation = edits_;
        for (const Field* own : own_)
            if (own)
                generation += own->Edits();
        return generation;
    }

private:
    ~Fields() override = default;

    // Valid indexes run from 0 to the count minus one, so an empty list has none.
    bool InRange(LONG index) const { return index >= 0 && static_cast<std::size_t>(index) < fields_.size(); }

    // Takes the fields as the list, with which of them are the platform's
    // own; std::bad_alloc leaves the list as it was.
    void FollowFields(std::vector<ComPtr<IField>>& fields)
    {
        // The second list is finished before either member changes, as only this part can throw.
        std::vector<const Field*> own;
        own.reserve(fields.size());
        for (const ComPtr<IField>& field : fields)
            own.push_back(dynamic_cast<const Field*>(field.get()));
        // The swaps leave the old fields in the caller's vector. They are released when it goes
        // out of scope, by which time own_ no longer points at them.
        fields_.swap(fields);
        own_.swap(own);
    }

    HRESULT CopyFieldsOf(IFields* source)
    {
        return kavo::Boundary([&]() -> HRESULT {
            LONG count = 0;
            RETURN_IF_FAILED(source->get_FieldCount(&count));
            // The copies are gathered aside, so a failure at any field leaves the present list
            // whole.
            std::vector<ComPtr<IField>> copies;
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IField> field;
                RETURN_IF_FAILED(source->get_Field(i, field.put()));
                ComPtr<IClone> clone = QueryAs<IClone>(field.get());
                // A field that cannot be cloned fails the whole copy; sharing it instead would let
                // changes in one collection show in the other.
                RETURN_HR_IF(E_NOINTERFACE, !clone);
                ComPtr<IClone> copy;
                RETURN_IF_FAILED(clone->Clone(copy.put()));
                ComPtr<IField> copied = QueryAs<IField>(copy.get());
                RETURN_HR_IF(E_FAIL, !copied);
                copies.push_back(std::move(copied));
            }
            FollowFields(copies);
            return S_OK;
        });
    }

    // Counts calls that change the list itself, counted on entry like those of a field; changes
    // inside the fields are counted by the fields.
    unsigned edits_ = 0;
    // These references keep the fields alive, including those that own_ points at.
    std::vector<ComPtr<IField>> fields_;
    // For each field, the platform's own field object, read in place by the
    // look-ups; null for a field of another kind.
    std::vector<const Field*> own_;
};

// The two classes are platform classes and the XML types of their forms.
const bool g_registered = [] {
    // This runs during static initialization. In the lines below the call stands to the left of &&
    // all, so each registration is tried even after an earlier one failed; with all in front, the
    // first failure would skip the rest.
    bool all = SUCCEEDED(CoRegisterPlatformFunction(CLSID_Field, &platform::CreatePlatformObject<Field>));
    all = SUCCEEDED(CoRegisterPlatformFunction(CLSID_Fields, &platform::CreatePlatformObject<Fields>)) && all;
    all = SUCCEEDED(RegisterXmlType(L"Field", CLSID_Field)) && all;
    return SUCCEEDED(RegisterXmlType(L"Fields", CLSID_Fields)) && all;
}();

} // namespace

namespace storefound {

// Gives null for a null pointer and for a collection of another implementation, so the caller has
// to test the result. No reference is added: the pointer is good only as long as the collection is
// kept alive.
const FieldsGenerationSource* GenerationSourceOf(IFields* fields) noexcept
{
    return dynamic_cast<const Fields*>(fields);
}

} // namespace storefound
