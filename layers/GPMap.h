// GPMap and GPLayout: a map or a layout of the project, or one a file
// names (a map file ".zozu" or ".msd", a layout file ".pagx", or an item
// inside a project file, "P.vmnd\Map1"), held as the project item's name
// string, path and thread; a map also as its type, viewing mode and
// definition code. And their data types, GPMapType and GPLayoutType.
#pragma once

#include "docmodel/ProjectRepository.h"
#include "framework/DataTypeClassIds.h"
#include "layers/MapKinds.h"
#include "toolrunner/GPDomain.h"
#include "values/DataType.h"
#include "values/ProjectItemValue.h"
#include "veltraxis/IGPMap.h"
#include "veltraxis/IGxFilterInfo.h"

#include <span>
#include <string_view>

namespace kavo {

// Empty while its path is empty; the text is the name string. Stream form
// version 1 (documents of the newer line only): the base's part, name
// string, path, thread id, definition code, map type. XML form (the base's
// type): the base's part, then "Namestring", "Path" and "MapType" (the
// type's word) unless empty. The viewing mode is kept in memory only: not
// persisted, copied, compared or reset. Copies compare name string, path
// and map type.
class GPMap final : public ProjectItemValue<GPMap, IGPMap> {
    KAVO_INTERFACES(GPMap, IGPValue, IGPDescribe, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPMap, IGPValueExpression, IDocumentVersionSupport)
    KAVO_IDENTITY(kGPMapIdentity)

public:
    explicit GPMap(IUnknown* outer) : ProjectItemValue(outer) {}

    static constexpr bool kXmlWritesType = false;
    static constexpr auto Members()
    {
        return std::tuple_cat(
            ItemMembers(),
            std::tuple{
                MemberOf(nullptr, &GPMap::definitionCode_, &IGPMap::get_DefinitionCode).ComparedBy(CompareRule::Skip),
                MemberOf(nullptr, &GPMap::mapType_, &IGPMap::get_MapType),
            });
    }
    // The project's map of the name.
    static constexpr projectitem::Finder FindInProject =
        &projectitem::FindWith<IGPMap, &IGPUtilitiesImpl::GetMapCIMDefByName>;
    void ResetMembers() noexcept;
    // A map set from the project's map takes its viewing mode too.
    void TakeUncopied(IUnknown* item) noexcept;

    // IGPDescribe: also "Type", "Basemap" for a basemap and "Map" otherwise.
    HRESULT Describe(BSTR name, VARIANT* value) override;

    // IGPMap: the members the item part does not hold.
    HRESULT get_DefinitionCode(LONG* code) override { return Get(definitionCode_, code); }
    HRESULT put_DefinitionCode(LONG code) override { return Put(definitionCode_, code); }
    HRESULT get_MapType(kavoCIMMapType* type) override;
    HRESULT put_MapType(kavoCIMMapType type) override { return Put(mapType_, static_cast<LONG>(type)); }
    HRESULT get_ViewingMode(kavoCIMMapViewingMode* mode) override;
    HRESULT put_ViewingMode(kavoCIMMapViewingMode mode) override;

    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

private:
    ~GPMap() override = default;

    LONG definitionCode_ = 0;
    LONG mapType_ = 0;
    LONG viewingMode_ = 0;
};

// The layout's form is the item part's alone (its XML form without a type
// of its own).
class GPLayout final : public ProjectItemValue<GPLayout, IGPLayout> {
    KAVO_INTERFACES(GPLayout, IGPValue, IGPDescribe, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPLayout, IGPValueExpression, IDocumentVersionSupport)
    KAVO_IDENTITY(kGPLayoutIdentity)

public:
    explicit GPLayout(IUnknown* outer) : ProjectItemValue(outer) {}

    static constexpr bool kXmlWritesType = false;
    static constexpr auto Members() { return ItemMembers(); }
    // The project's layout of the name.
    static constexpr projectitem::Finder FindInProject =
        &projectitem::FindWith<IGPLayout, &IGPUtilitiesImpl::GetLayoutCIMDef>;

private:
    ~GPLayout() override = default;
};

// What the map and layout types tell apart: the values they accept, the
// files that hold them, the project's lookup and the kind of project item.
struct ProjectItemTypeKind {
    IID valueInterface;
    std::span<const std::wstring_view> fileExtensions;
    projectitem::Finder find;
    LONG itemKind;
};

// The steps the two types share.
namespace projectitemtype {

// The project's item of the text, else a data element of it, else an item
// of a project file ("P.vmnd\Map1"); none when none of them gives one.
// The status is that of handing the object out as IGPValue.
HRESULT MakeValue(const ProjectItemTypeKind& kind, IGPDataType* type, BSTR text, ComPtr<IGPValue>& value);
// Whether a data type is the own one or a file type.
bool AcceptsType(IGPDataType* other, REFIID own);
// Whether an unpacked value is the own one, or a file element of one of the
// kind's extensions or inside a project file.
bool AcceptsValue(const ProjectItemTypeKind& kind, IGPValue* unpacked);
// The verdict of the type that accepts nothing, where it can be had: a
// data type's answer and message as they are; a value's message only when
// it is no error (status: handing it out). False when it cannot be had, or
// gives no such message.
bool JudgedElsewhere(IGPDataType* other, IGPMessage** message, HRESULT& status);
bool JudgedElsewhere(IGPValue* value, IGPDomain* domain, IGPMessage** message, HRESULT& status);
// One filter, the composite maps' import.
HRESULT Filters(IArray** filters);

} // namespace projectitemtype

template <const DataTypeKind& K, class Own, const ProjectItemTypeKind& Item>
class ProjectItemDataType final : public DataType<K, Own, IGxFilterInfo> {
    KAVO_INTERFACES(ProjectItemDataType, Own, IGxFilterInfo, IGPDataType, IClone)

public:
    using DataType<K, Own, IGxFilterInfo>::DataType;

    // The first of: the project's item of the text, a data element of it,
    // an item of a project file, the data type base's value.
    HRESULT CreateValue(BSTR text, IGPValue** value) override
    {
        RETURN_IF_NULL_OUT(value);
        ComPtr<IGPValue> made;
        const HRESULT hr = projectitemtype::MakeValue(Item, this, text, made);
        if (made) {
            *value = made.detach();
            return hr;
        }
        return GPDataType::CreateValue(text, value);
    }
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override
    {
        CLEAR_OUT_OR_RETURN(message);
        RETURN_HR_IF_NULL(E_POINTER, other);
        if (projectitemtype::AcceptsType(other, Own::iid))
            return this->MakeDataTypeErrorMessage(VARIANT_TRUE, other, message);
        if (HRESULT status = S_OK; projectitemtype::JudgedElsewhere(other, message, status))
            return status;
        return this->MakeDataTypeErrorMessage(VARIANT_FALSE, other, message);
    }
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override
    {
        RETURN_HR_IF(E_POINTER, !value || !message);
        *message = nullptr;
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(this->UnpackValue(value, unpacked.put()));
        if (projectitemtype::AcceptsValue(Item, unpacked.get())) {
            if (domain)
                return domain->CheckValue(unpacked.get(), message);
            return this->MakeValueErrorMessage(VARIANT_TRUE, value, message);
        }
        if (HRESULT status = S_OK; projectitemtype::JudgedElsewhere(value, domain, message, status))
            return status;
        return this->MakeValueErrorMessage(VARIANT_FALSE, value, message);
    }
    HRESULT get_OpenGxObjectFilters(IArray** filters) override { return projectitemtype::Filters(filters); }
    HRESULT get_SaveGxObjectFilters(IArray** filters) override { return projectitemtype::Filters(filters); }

private:
    ~ProjectItemDataType() override = default;
};

inline constexpr std::wstring_view kMapFileExtensions[] = {L".zozu", L".msd", L".vmnd"};
inline constexpr std::wstring_view kLayoutFileExtensions[] = {L".pagx", L".vmnd"};
inline constexpr ProjectItemTypeKind kMapItemKind{IGPMap::iid, kMapFileExtensions, GPMap::FindInProject,
                                                  kCIMItemKindMap};
inline constexpr ProjectItemTypeKind kLayoutItemKind{IGPLayout::iid, kLayoutFileExtensions,
                                                     GPLayout::FindInProject, kCIMItemKindLayout};

using GPMapType = ProjectItemDataType<kGPMapTypeKind, IGPMapType, kMapItemKind>;
using GPLayoutType = ProjectItemDataType<kGPLayoutTypeKind, IGPLayoutType, kLayoutItemKind>;

} // namespace kavo
