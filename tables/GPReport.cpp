/*
 * Implements the data type for reports: it makes a value from text, judges types and values, and
 * supplies the browse filters. Text is tried first as the name of a project report and then as a
 * path, and validation accepts the same two forms, a report object or a file with the report
 * extension.
 */
#include "tables/GPReport.h"

#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/GPValueResolver.h"
#include "values/GPString.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/ValueInterfaces.h"

#include <array>

namespace kavo {

namespace {

constexpr wchar_t kReportFilter[] = L"kavo_browseDialogFilters_local_reports_rptx";
constexpr std::wstring_view kReportExtensions[] = {L".rptx"};
// The data type interface of data elements, whose types the report type accepts.
constexpr IID kDataElementTypeInterface = MakeGuid("{5CEA7586-5550-418A-A6CB-9B8E67133C43}");

ComPtr<IGPReport> ProjectReport(BSTR name)
{
    return QueryAs<IGPReport>(projectitem::Find(GPReport::FindInProject, name).get());
}

} // namespace

// --- GPReportType -------------------------------------------------------------------------

HRESULT GPReportType::CreateValue(BSTR text, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    // The project is asked first, so a report whose name also reads as a path is taken from the
    // project.
    if (auto report = ProjectReport(text))
        return QueryTo<IGPValue>(report, value);
    if (auto utilities = projectitem::Utilities()) {
        ComPtr<IDataElement> element;
        // A failure here is not returned; the base class gets its turn with the same text.
        if (SUCCEEDED(utilities->MakeDataElement(text, this, nullptr, element.put())) && element)
            return QueryTo<IGPValue>(element, value);
    }
    return GPDataType::CreateValue(text, value);
}

HRESULT GPReportType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    // This test is wider than ValidateValue: the type of data elements in general passes here,
    // while a value must still be a report or have the right extension.
    constexpr std::array kinds{IGPReportType::iid, kDataElementTypeInterface};
    return ValidateDataTypeAccepting(other, kinds, message);
}

HRESULT GPReportType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    RETURN_HR_IF(E_POINTER, !value || !message);
    *message = nullptr;
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    const bool valid = QueryAs<IGPReport>(unpacked.get()) || projectitem::IsFileOf(unpacked.get(), kReportExtensions);
    // The domain is consulted only for a value that already passed, and it sees the unpacked
    // value. A valid value without a domain goes on to the line below, which then reports success.
    if (valid && domain)
        return domain->CheckValue(unpacked.get(), message);
    return MakeValueErrorMessage(valid ? VARIANT_TRUE : VARIANT_FALSE, value, message);
}

HRESULT GPReportType::get_OpenGxObjectFilters(IArray** filters)
{
    CLEAR_OUT_OR_RETURN(filters);
    return Boundary([&]() -> HRESULT {
        ComPtr<IArray> list;
        ComPtr<IGPString> filter;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, list));
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPString, filter));
        BString text(kReportFilter);
        RETURN_IF_FAILED(filter->put_Value(text.get()));
        // The list is handed out only after this succeeds, so on any earlier failure the caller
        // keeps a null pointer.
        RETURN_IF_FAILED(list->Add(filter.get()));
        *filters = list.detach();
        return S_OK;
    });
}

HRESULT GPReportType::get_SaveGxObjectFilters(IArray** filters) { return get_OpenGxObjectFilters(filters); }

} // namespace kavo
