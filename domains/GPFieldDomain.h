// The field domain (the fields a field parameter allows, by type and name)
// and the field choice list (the fields of a parameter's input offered as
// choices).
#pragma once

#include "domains/ChoiceList.h"
#include "domains/DomainPattern.h"
#include "domains/EnumerationList.h"
#include "domains/TextList.h"
#include "domains/TypeArrayXml.h"
#include "elemfound/DocumentVersionSupport.h"
#include "storefound/Forward.h"
#include "toolrunner/EnumNameConverter.h"
#include "toolrunner/GPChoiceList.h"
#include "veltraxis/IGPFieldDomain.h"

namespace kavo {

// The messages of a value that is not a field, of a field whose type is not
// allowed (with the allowed types' words) and of an excluded field (with the
// excluded names).
inline constexpr LONG kNotAFieldMessage = 309;
inline constexpr LONG kFieldTypeNotAllowedMessage = 3911;
inline constexpr LONG kFieldExcludedMessage = 3913;

class GPFieldDomain final : public Domain,
                            public IGPFieldDomain,
                            public IGPFieldDomain2,
                            public IDocumentVersionSupport {
    KAVO_INTERFACES(GPFieldDomain, IGPDomain, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IGPFieldDomain, IGPFieldDomain2, IDocumentVersionSupport)

    // The allowed field types; none allows every type.
    EnumerationList types_{changed_};
    VARIANT_BOOL filterIndex_ = VARIANT_FALSE;
    VARIANT_BOOL filterIndexType_ = VARIANT_FALSE;
    // Names always accepted and always offered, and names always rejected.
    TextList keyNames_;
    TextList excludedNames_;
    VARIANT_BOOL useRasterFields_ = VARIANT_FALSE;

public:
    static constexpr ClassIdentity Identity{&CLSID_GPFieldDomain, L"GPFieldDomain"};
    explicit GPFieldDomain(IUnknown* outer) : Domain(outer, CLSID_GPFieldDomain) {}

    // IGPFieldDomain
    HRESULT get_FieldTypeCount(LONG* count) override;
    HRESULT get_FieldType(LONG index, LONG* type) override;
    HRESULT AddType(LONG type) override;
    HRESULT RemoveType(LONG type) override;
    HRESULT GetValidFields(IGPValue* value, IArray** fields) override;
    HRESULT SetFilterIndex(VARIANT_BOOL filterIndex, VARIANT_BOOL filterIndexType) override;
    HRESULT get_FilterIndex(VARIANT_BOOL* filterIndex) override;
    HRESULT get_FilterIndexType(VARIANT_BOOL* filterIndexType) override;
    HRESULT get_KeyFieldCount(LONG* count) override;
    HRESULT get_KeyField(LONG index, BSTR* name) override;
    HRESULT AddKeyField(BSTR name) override;
    HRESULT RemoveKeyField(LONG index) override;
    HRESULT get_ExcludeFieldCount(LONG* count) override;
    HRESULT get_ExcludeField(LONG index, BSTR* name) override;
    HRESULT AddExcludeField(BSTR name) override;
    HRESULT RemoveExcludeField(LONG index) override;

    // IGPFieldDomain2
    HRESULT get_UseRasterFields(VARIANT_BOOL* useRasterFields) override;
    HRESULT put_UseRasterFields(VARIANT_BOOL useRasterFields) override;

    // IDocumentVersionSupport: every version from 0 on; nothing converts.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

    // IGPDomain: S_FALSE with 309, 3911 or 3913 for a value outside.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form, version 3 (no UseRasterFields) or 4 by the document
    // version: the types, the two filter flags, the key and the excluded
    // names, UseRasterFields.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPFieldDomain"; the string arrays "TypeArray" (the
    // converter's names of the types it can name), "KeyFieldArray" and
    // "ExcludeFieldArray" when not empty; "FilterIndex" and
    // "FilterIndexType" when FilterIndex is set; "UseRasterFields". Reading
    // keeps repeated types, as the stream does, and gives a flag left out
    // its default.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: every list entry by entry as it stands and every flag
    // (UseRasterFields only from a source that answers IGPFieldDomain2);
    // equal when the other answers both faces, the lists hold the same
    // entries as often (names without regard to case) and the flags are
    // equal.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPFieldDomain() override = default;

    // The members: the types and the filter flags (a stream keeps them
    // together or not at all), then the key names from stream version 2,
    // the excluded names from 3 and UseRasterFields from 4. A copy takes
    // each list as it stands and keeps UseRasterFields from a source
    // without the second face; names compare without regard to case. The
    // XML form walks the name lists; the types and the flags are the
    // class's own there.
    // The types, named in XML by the platform's names of field types.
    static constexpr auto Types()
    {
        return std::tuple{
            ListOf(&GPFieldDomain::types_, &IGPFieldDomain::get_FieldTypeCount, &IGPFieldDomain::get_FieldType)
                .InXml(kTypeArrayElement, NamesBy<CLSID_EnumNameConverter, &IEnumNameConverter::FieldTypeName,
                                                  &IEnumNameConverter::FieldTypeFromName>())};
    }
    // The index filter and the state it asks for, in XML only while the
    // filter is on; a flag the XML leaves out is false.
    static constexpr auto IndexPair()
    {
        using Self = GPFieldDomain;
        return std::tuple{MemberOf(L"FilterIndex", &Self::filterIndex_, &IGPFieldDomain::get_FilterIndex)
                              .AsFlag()
                              .XmlWhen(&Self::filterIndex_)
                              .WhenAbsent(XmlAbsent::Empties),
                          MemberOf(L"FilterIndexType", &Self::filterIndexType_, &IGPFieldDomain::get_FilterIndexType)
                              .AsFlag()
                              .XmlWhen(&Self::filterIndex_)
                              .WhenAbsent(XmlAbsent::Empties)};
    }
    static constexpr auto Names()
    {
        using Self = GPFieldDomain;
        return std::tuple{
            TextsOf(&Self::keyNames_, &IGPFieldDomain::get_KeyFieldCount, &IGPFieldDomain::get_KeyField)
                .From(2)
                .InXml(L"KeyFieldArray"),
            TextsOf(&Self::excludedNames_, &IGPFieldDomain::get_ExcludeFieldCount, &IGPFieldDomain::get_ExcludeField)
                .From(3)
                .InXml(L"ExcludeFieldArray")};
    }
    static constexpr auto RasterFlag()
    {
        return std::tuple{
            MemberOf(L"UseRasterFields", &GPFieldDomain::useRasterFields_, &IGPFieldDomain2::get_UseRasterFields)
                .AsFlag()
                .From(4)
                .WithoutFace(FaceAbsent::Keeps)
                .WhenAbsent(XmlAbsent::Empties)};
    }
    // The stream form (read in two parts: a stream cut off among the names
    // keeps the types and the index pair), copy and comparison; the XML form
    // writes the names before the index pair.
    static constexpr auto FilterMembers() { return std::tuple_cat(Types(), IndexPair()); }
    static constexpr auto NameMembers() { return std::tuple_cat(Names(), RasterFlag()); }
    static constexpr auto Members() { return std::tuple_cat(FilterMembers(), NameMembers()); }
    static constexpr auto XmlForm() { return std::tuple_cat(Types(), Names(), IndexPair(), RasterFlag()); }

    HRESULT ChangedBy(HRESULT hr) noexcept
    {
        if (SUCCEEDED(hr))
            SetChanged();
        return hr;
    }

    // The membership test: S_OK accepted, or S_FALSE with the rejection's
    // code and argument.
    HRESULT TestField(IField* field, LONG& code, std::wstring& argument) const;
};

class GPFieldChoiceList final : public ChoiceList<GPFieldChoiceList> {
    KAVO_INTERFACES(GPFieldChoiceList, IXMLSerialize, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IGPChoiceList)
    KAVO_IDENTITY(&CLSID_GPFieldChoiceList, L"GPFieldChoiceList")

public:
    explicit GPFieldChoiceList(IUnknown* outer) : ChoiceList(outer) {}

    // IGPChoiceList: the key names of a field domain, then the fields of the
    // first dependency's dataset that its display definition shows and the
    // domain accepts.
    HRESULT GetChoices(IArray* dependencies, IGPDomain* domain, IGPCodedValueDomain** choices) override;

private:
    ~GPFieldChoiceList() override = default;
};

} // namespace kavo
