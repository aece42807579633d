// GPReport and GPReportType: a report of the current project or a report
// file (".rptx"), held as its name string, path and the document-model
// thread whose project holds it; and its data type.
#pragma once

#include "values/DataType.h"
#include "values/ProjectItemValue.h"
#include "veltraxis/IGPReport.h"
#include "veltraxis/IGxFilterInfo.h"

namespace kavo {

inline constexpr CLSID CLSID_GPReport = MakeGuid("{6EA1215B-122D-4452-8769-7BC5714DC6E3}");
inline constexpr CLSID CLSID_GPReportType = MakeGuid("{6FA1B206-53DC-41D7-8343-710FC877E1B7}");

// Empty while its path is empty; the text is the name string. Stream form
// version 1 (documents of the newer line only): the base's part, name
// string, path, thread id. XML form: type "GPReport"; the base's part, then
// "Namestring" and "Path" unless empty.
class GPReport final : public ProjectItemValue<GPReport, IGPReport> {
    KAVO_INTERFACES(GPReport, IGPValue, IGPDescribe, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPReport, IGPValueExpression, IDocumentVersionSupport)
    KAVO_IDENTITY(.clsid = &CLSID_GPReport, .name = L"GPReport", .dataTypeClass = &CLSID_GPReportType)

public:
    explicit GPReport(IUnknown* outer) : ProjectItemValue(outer) {}

    static constexpr auto Members() { return ItemMembers(); }
    // The project's report of the name.
    static constexpr projectitem::Finder FindInProject =
        &projectitem::FindWith<IGPReport, &IGPUtilitiesImpl::GetReportCIMDef>;

private:
    ~GPReport() override = default;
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
