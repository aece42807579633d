// GPReport and GPReportType: a report of the current project or a report
// file (".rptx"), held as its name string, path and the document-model
// thread whose project holds it; and its data type.
#pragma once

#include "tables/TableKinds.h"
#include "values/DataType.h"
#include "values/ProjectItemValue.h"
#include "veltraxis/IGPReport.h"
#include "veltraxis/IGxFilterInfo.h"

namespace kavo {

// Empty while its path is empty; the text is the name string. Stream form
// version 1 (documents of the newer line only): the base's part, name
// string, path, thread id. XML form: type "GPReport"; the base's part, then
// "Namestring" and "Path" unless empty.
class GPReport final : public ProjectItemValue<GPReport, IGPReport> {
    KAVO_INTERFACES(GPReport, IGPValue, IGPDescribe, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPReport, IGPValueExpression, IDocumentVersionSupport)
    KAVO_IDENTITY(kGPReportIdentity)

public:
    explicit GPReport(IUnknown* outer) : ProjectItemValue(outer) {}

    static constexpr auto Members() { return ItemMembers(); }
    // The project's report of the name.
    static constexpr projectitem::Finder FindInProject =
        &projectitem::FindWith<IGPReport, &IGPUtilitiesImpl::GetReportCIMDef>;

private:
    ~GPReport() override = default;
};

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
