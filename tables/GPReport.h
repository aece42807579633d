// GPReport and GPReportType: a report of the current project or a report
// file (".rptx"), held as its name string, path and the document-model
// thread whose project holds it; and its data type.
#pragma once

#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPValue.h"
#include "oxbase/String.h"
#include "server/Unknown.h"
#include "toolrunner/IGPValueExpression.h"
#include "values/DataType.h"
#include "veltraxis/IGPReport.h"
#include "veltraxis/IGxFilterInfo.h"

namespace kavo {

inline constexpr CLSID CLSID_GPReport = MakeGuid("{6EA1215B-122D-4452-8769-7BC5714DC6E3}");
inline constexpr CLSID CLSID_GPReportType = MakeGuid("{6FA1B206-53DC-41D7-8343-710FC877E1B7}");

class GPReport final : public Unknown,
                       public GPValue,
                       public IGPReport,
                       public IGPValueExpression,
                       public IDocumentVersionSupport {
    KAVO_INTERFACES(GPReport, IGPValue, IGPDescribe, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPReport, IGPValueExpression, IDocumentVersionSupport)
    KAVO_IDENTITY(.clsid = &CLSID_GPReport, .name = L"GPReport", .dataTypeClass = &CLSID_GPReportType)

public:
    explicit GPReport(IUnknown* outer) : Unknown(outer), GPValue(*Identity.clsid, *Identity.dataTypeClass) {}

    // IGPValue: empty while the path is empty; the text is the name string.
    // Setting a text looks the report up in the project; an unknown name is
    // kept as the name string (S_FALSE, no message).
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPDescribe: "NameString" and "Path", then the value base's names.
    HRESULT Describe(BSTR name, VARIANT* value) override;

    // IGPReport
    HRESULT put_CIMThreadID(LONG id) override;
    HRESULT get_CIMThreadID(LONG* id) override;
    HRESULT put_Path(BSTR path) override;
    HRESULT get_Path(BSTR* path) override;
    HRESULT put_NameString(BSTR name) override;
    HRESULT get_NameString(BSTR* name) override;

    // IGPValueExpression
    HRESULT get_Resolved(VARIANT_BOOL* resolved) override;
    HRESULT put_Resolved(VARIANT_BOOL resolved) override;
    HRESULT ResolveValue(IGPVariableManager* manager, IGPValue** resolved) override;
    HRESULT GetVariableNames(IStringArray** names) override;
    HRESULT get_Variables(IArray** variables) override;
    HRESULT putref_Variables(IArray* variables) override;
    HRESULT GetAsText(IGPVariableManager* manager, BSTR* text) override;

    // IPersistStream: version 1, the base part, name string, path, thread
    // id; nothing for documents older than the newer line.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // IXMLSerialize: type "GPReport"; the base part, then "Namestring" and
    // "Path" unless empty.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: equality compares name string and path without regard to
    // case, not the thread id.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    // IDocumentVersionSupport: from document version 101 on; older ones get
    // an empty GPString.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

private:
    ~GPReport() override = default;

    LONG cimThreadId_ = -1;
    String path_;
    String nameString_;
};

inline constexpr DataTypeKind kGPReportTypeKind{
    {&CLSID_GPReportType, L"GPReportType", nullptr, nullptr, 4837},
    &GPReport::Identity, 4837, 4836, 4838,
    MakeGuid("{330553E6-A5FD-11D5-A682-0008C711C8C1}"), IGPReportType::iid, IGPReport::iid};

class GPReportType final : public DataType<kGPReportTypeKind, IGPReportType, IGxFilterInfo> {
    KAVO_INTERFACES(GPReportType, IGPReportType, IGxFilterInfo, IGPDataType, IClone)

public:
    using DataType::DataType;

    // A report of the project by that name, else a data element of the
    // path, else the base's value.
    HRESULT CreateValue(BSTR text, IGPValue** value) override;
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    // Valid: a report, or a file element whose path has the extension
    // ".rptx" (any case).
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;

    HRESULT get_OpenGxObjectFilters(IArray** filters) override;
    HRESULT get_SaveGxObjectFilters(IArray** filters) override;

private:
    ~GPReportType() override = default;
};

} // namespace kavo
