// GPGraph and GPGraphType: the tool parameter value that stands for a
// graph (a chart), by its name or graph file path, with the graph data
// table that holds its series and the data element it was made from; and
// its data type, which accepts graph values and types only.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DataElement.h"
#include "elemfound/DocumentVersionSupport.h"
#include "oxbase/String.h"
#include "tables/TableKinds.h"
#include "values/DataType.h"
#include "values/RecordValue.h"
#include "veltraxis/IGPGraph.h"

namespace kavo {

// Empty exactly when the name is empty. Stream form version 1 (from
// document version 4 on; nothing is written for older documents; versions
// 0 and 1 read alike): the base's part, the name, the data table and the
// data element (object forms, each only of its own classes). XML form:
// type "GPGraph", the base's part and, unless empty, "Namestring" and the
// table and the element, both as "GPValue". Copies share the table and the
// element; names compare without regard to case, tables and elements by
// their IsEqual (two nulls equal).
class GPGraph final : public RecordValue<GPGraph>, public IGPGraph, public IDocumentVersionSupport {
    KAVO_INTERFACES(GPGraph, IGPValue, IGPDescribe, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPGraph, IDocumentVersionSupport)
    KAVO_IDENTITY(kGPGraphIdentity)

public:
    static constexpr CLSID kTableClasses[] = {CLSID_GPGraphDataTable};
    static constexpr auto Members()
    {
        return std::tuple{
            MemberOf(L"Namestring", &GPGraph::name_, &IGPGraph::get_NameString)
                .ComparedBy(CompareRule::NoCase)
                .WhenAbsent(XmlAbsent::Empties),
            MemberOf(L"GPValue", &GPGraph::table_, &IGPGraph::get_DataTable)
                .Objects({.accepted = kTableClasses, .xmlType = L"GPDataTableBase"})
                .CopiedBy(CopyRule::Share)
                .ComparedBy(CompareRule::ByIsEqual),
            MemberOf(L"GPValue", &GPGraph::element_, &IGPGraph::get_DataElement)
                .Objects({.accepted = kPlatformElementClasses, .xmlType = L"DataElement"})
                .CopiedBy(CopyRule::Share)
                .ComparedBy(CompareRule::ByIsEqual),
        };
    }
    static constexpr SaveVersionEntry kNewerLineVersions[] = {1};
    static constexpr SaveVersionEntry kOlderLineVersions[] = {-1, -1, -1, -1, 1, 1};
    static constexpr std::span<const SaveVersionEntry> kSaveVersions1{kNewerLineVersions};
    static constexpr std::span<const SaveVersionEntry> kSaveVersions2{kOlderLineVersions};

    explicit GPGraph(IUnknown* outer) noexcept : RecordValue(outer, Identity) {}

    // IGPValue. Empty keeps the data element. SetAsText asks the graph
    // service for a graph made from the text and takes it; when none comes,
    // the text becomes the name and the answer is S_FALSE. No message is
    // handed out.
    using GPValue::get_DataType;
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPGraph. The setters mark the value changed.
    HRESULT get_NameString(BSTR* name) override { return Get(name_, name); }
    HRESULT put_NameString(BSTR name) override { return Put(name_, name); }
    HRESULT get_DataTable(IGPGraphDataTable** table) override { return Get(table_, table); }
    HRESULT putref_DataTable(IGPGraphDataTable* table) override;
    HRESULT get_DataElement(IDataElement** element) override { return Get(element_, element); }
    HRESULT putref_DataElement(IDataElement* element) override { return Put(element_, element); }

    // The "GPValue" children are told apart by their XML types, in document
    // order: "GPDataTableBase" is the table, the first data element type
    // the element; others and nil children are passed over. An empty
    // value's form leaves no member from before.
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IDocumentVersionSupport: from version 4; nothing stands in below.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPGraph() override = default;

    ComPtr<IGPGraphDataTable> table_;
    String name_;
    ComPtr<IDataElement> element_;
};

class GPGraphType final : public DataType<kGPGraphTypeKind, IGPGraphType> {
public:
    using DataType::DataType;

    // Valid for a graph type only.
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    // A graph value goes to the domain, when there is one.
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPGraphType() override = default;
};

} // namespace kavo
