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

constexpr std::array<SaveVersionEntry, 1> kNewerLineVersions{1};
constexpr SHORT kStreamVersion = 1;
constexpr kavoTerrixVersion kFirstSupportedVersion = 101;
constexpr wchar_t kNameStringElement[] = L"Namestring";
constexpr wchar_t kPathElement[] = L"Path";
constexpr wchar_t kReportFilter[] = L"kavo_browseDialogFilters_local_reports_rptx";
// The data type interface of data elements, whose types the report type accepts.
constexpr IID kDataElementTypeInterface = MakeGuid("{5CEA7586-5550-418A-A6CB-9B8E67133C43}");

ComPtr<IGPUtilities4> Utilities()
{
    ComPtr<IGPUtilities4> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)))
        return {};
    return utilities;
}

// The project's report of that name, through the utilities object.
ComPtr<IGPReport> ProjectReport(BSTR name)
{
    auto utilities = Utilities();
    auto impl = QueryAs<IGPUtilitiesImpl>(utilities.get());
    ComPtr<IGPReport> report;
    if (!impl || FAILED(impl->GetReportCIMDef(name, nullptr, report.put())))
        return {};
    return report;
}

bool IsReportFile(IGPValue* value)
{
    auto element = QueryAs<IDataElement>(value);
    BString path;
    if (!QueryAs<IDEFile>(value) || !element || FAILED(element->get_CatalogPath(path.put())))
        return false;
    const std::wstring_view text = path.view();
    const auto separator = text.find_last_of(L"\\/");
    const auto name = separator == std::wstring_view::npos ? text : text.substr(separator + 1);
    const auto dot = name.find_last_of(L'.');
    return dot != std::wstring_view::npos && CompareNoCase(name.substr(dot), L".rptx") == 0;
}

} // namespace

// --- IGPValue -----------------------------------------------------------------------------

HRESULT GPReport::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = path_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPReport::Empty()
{
    RETURN_IF_FAILED(GPValue::Empty());
    path_ = L"";
    nameString_ = L"";
    cimThreadId_ = -1;
    return S_OK;
}

HRESULT GPReport::GetAsText(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    return nameString_.CopyTo(text);
}

HRESULT GPReport::SetAsText(BSTR text, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(Empty());
        if (auto report = ProjectReport(text)) {
            if (auto source = QueryAs<IClone>(report.get()); source && SUCCEEDED(Assign(source.get())))
                return S_OK;
        }
        RETURN_IF_FAILED(Empty());
        nameString_ = String::FromBSTR(text);
        SetModified();
        return S_FALSE;
    });
}

HRESULT GPReport::Describe(BSTR name, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    const std::wstring_view asked = BstrView(name);
    if (CompareNoCase(asked, L"NameString") == 0)
        return DescribeString(nameString_.c_str(), value);
    if (CompareNoCase(asked, L"Path") == 0)
        return DescribeString(path_.c_str(), value);
    return GPValue::Describe(name, value);
}

// --- IGPReport ----------------------------------------------------------------------------

HRESULT GPReport::put_CIMThreadID(LONG id)
{
    cimThreadId_ = id;
    SetModified();
    return S_OK;
}
HRESULT GPReport::get_CIMThreadID(LONG* id)
{
    RETURN_IF_NULL_OUT(id);
    *id = cimThreadId_;
    return S_OK;
}
HRESULT GPReport::put_Path(BSTR path)
{
    return Boundary([&] {
        path_ = String::FromBSTR(path);
        SetModified();
        return S_OK;
    });
}
HRESULT GPReport::get_Path(BSTR* path)
{
    RETURN_IF_NULL_OUT(path);
    return path_.CopyTo(path);
}
HRESULT GPReport::put_NameString(BSTR name)
{
    return Boundary([&] {
        nameString_ = String::FromBSTR(name);
        SetModified();
        return S_OK;
    });
}
HRESULT GPReport::get_NameString(BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    return nameString_.CopyTo(name);
}

// --- IGPValueExpression -------------------------------------------------------------------

HRESULT GPReport::get_Resolved(VARIANT_BOOL* resolved)
{
    RETURN_IF_NULL_OUT(resolved);
    *resolved = VARIANT_FALSE;
    return S_OK;
}
HRESULT GPReport::put_Resolved(VARIANT_BOOL) { return S_OK; }

HRESULT GPReport::ResolveValue(IGPVariableManager* manager, IGPValue** resolved)
{
    CLEAR_OUT_OR_RETURN(resolved);
    if (nameString_.empty())
        return S_OK;
    BString replaced;
    RETURN_IF_FAILED(GetAsText(manager, replaced.put()));
    if (replaced.empty() || nameString_.EqualsNoCase(replaced.view()))
        return S_OK;
    auto utilities = Utilities();
    RETURN_HR_IF(E_FAIL, !utilities);
    ComPtr<IGPDataType> type;
    RETURN_IF_FAILED(get_DataType(type.put()));
    return utilities->MakeDataElementFromValue(replaced.get(), type.get(), 0, resolved);
}

HRESULT GPReport::GetVariableNames(IStringArray** names)
{
    CLEAR_OUT_OR_RETURN(names);
    ComPtr<IGPValueExpressionHelper> resolver;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueResolver, resolver)) || !resolver);
    BString text(nameString_.view());
    return resolver->GetVariableNames(text.get(), names);
}

HRESULT GPReport::get_Variables(IArray** variables)
{
    CLEAR_OUT_OR_RETURN(variables);
    return S_OK;
}
HRESULT GPReport::putref_Variables(IArray*) { return S_OK; }

HRESULT GPReport::GetAsText(IGPVariableManager* manager, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    ComPtr<IGPValueExpressionHelper> resolver;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueResolver, resolver)) || !resolver);
    BString own(nameString_.view());
    return resolver->ResolveText(own.get(), reinterpret_cast<IUnknown*>(manager), text);
}

// --- IPersistStream -----------------------------------------------------------------------

HRESULT GPReport::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const SaveVersionEntry version =
        OxStreamGetVynSaveVersion(OxStreamGetDocumentVersion(stream), kNewerLineVersions, {});
    if (version == -1)
        return S_OK;
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(version)));
    RETURN_FAIL_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_HR_IF(E_FAIL, FAILED(nameString_.Write(stream)) || FAILED(path_.Write(stream)));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, cimThreadId_));
    return SaveComplete(clearDirty);
}

HRESULT GPReport::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || version < 1 || version > kStreamVersion);
    RETURN_FAIL_IF_FAILED(GPValue::Load(stream));
    String name;
    String path;
    LONG thread = -1;
    RETURN_HR_IF(E_FAIL, FAILED(name.Read(stream)) || FAILED(path.Read(stream)) || FAILED(OxStreamRead(stream, thread)));
    nameString_ = std::move(name);
    path_ = std::move(path);
    cimThreadId_ = thread;
    return LoadComplete();
}

// --- IXMLSerialize ------------------------------------------------------------------------

HRESULT GPReport::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(SetXmlType(data, Identity.name));
        RETURN_IF_FAILED(GPValue::Serialize(data));
        if (EmptyFlag())
            return S_OK;
        RETURN_IF_FAILED(XmlWriteString(data, kNameStringElement, nameString_));
        return XmlWriteString(data, kPathElement, path_);
    });
}

HRESULT GPReport::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(GPValue::Deserialize(data));
        if (EmptyFlag())
            return S_OK;
        String name;
        String path;
        RETURN_IF_FAILED(XmlReadString(data, kNameStringElement, name));
        RETURN_IF_FAILED(XmlReadString(data, kPathElement, path));
        nameString_ = std::move(name);
        path_ = std::move(path);
        return S_OK;
    });
}

// --- IClone -------------------------------------------------------------------------------

HRESULT GPReport::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto report = QueryAs<IGPReport>(source);
    RETURN_HR_IF(E_INVALIDARG, !report);
    BString name;
    BString path;
    LONG thread = -1;
    RETURN_IF_FAILED(report->get_NameString(name.put()));
    RETURN_IF_FAILED(report->get_Path(path.put()));
    RETURN_IF_FAILED(report->get_CIMThreadID(&thread));
    nameString_ = String::FromBSTR(name.get());
    path_ = String::FromBSTR(path.get());
    cimThreadId_ = thread;
    return GPValue::Assign(source);
}

HRESULT GPReport::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_HR_IF(E_POINTER, !other || !equal);
    *equal = VARIANT_FALSE;
    auto report = QueryAs<IGPReport>(other);
    BString name;
    BString path;
    if (!report || FAILED(report->get_NameString(name.put())) || FAILED(report->get_Path(path.put())) ||
        !nameString_.EqualsNoCase(name.view()) || !path_.EqualsNoCase(path.view()))
        return S_OK;
    return GPValue::IsEqual(other, equal);
}

// --- IDocumentVersionSupport --------------------------------------------------------------

HRESULT GPReport::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    RETURN_IF_NULL_OUT(supported);
    *supported = version >= kFirstSupportedVersion ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPReport::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    ComPtr<IUnknown> made;
    if (SUCCEEDED(OxCreateInstance(CLSID_GPString, made)))
        *replacement = made.detach();
    return S_OK;
}

// --- GPReportType -------------------------------------------------------------------------

HRESULT GPReportType::CreateValue(BSTR text, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    if (auto report = ProjectReport(text))
        return QueryTo<IGPValue>(report, value);
    if (auto utilities = Utilities()) {
        ComPtr<IDataElement> element;
        if (SUCCEEDED(utilities->MakeDataElement(text, this, nullptr, element.put())) && element)
            return QueryTo<IGPValue>(element, value);
    }
    return GPDataType::CreateValue(text, value);
}

HRESULT GPReportType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    constexpr std::array kinds{IGPReportType::iid, kDataElementTypeInterface};
    return ValidateDataTypeAccepting(other, kinds, message);
}

HRESULT GPReportType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    RETURN_HR_IF(E_POINTER, !value || !message);
    *message = nullptr;
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    const bool valid = QueryAs<IGPReport>(unpacked.get()) || IsReportFile(unpacked.get());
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
        RETURN_IF_FAILED(list->Add(filter.get()));
        *filters = list.detach();
        return S_OK;
    });
}

HRESULT GPReportType::get_SaveGxObjectFilters(IArray** filters) { return get_OpenGxObjectFilters(filters); }

} // namespace kavo
