// Copies of data kept in memory (in-memory paths, record sets holding their
// rows) into a real workspace under free names, in place of the values they
// were made from.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/ProjectItems.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPVariable.h"
#include "elemfound/TableElement.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/IGPValue.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "storefound/ITable.h"
#include "toolrunner/ElementFlag.h"
#include "toolrunner/IGPParameter.h"
#include "toolrunner/IGPValueTable.h"
#include "veltraxis/IGPRecordSet.h"

#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>

namespace kavo {
namespace {

// The name lengths of the free-name rule: the first candidate keeps this
// many characters of the source's name, the numbered ones fewer, so that
// the counter fits.
constexpr std::size_t kNameLength = 32;
constexpr std::size_t kNumberedNameLength = 28;
// The counters tried before the copy gives up and the value stays.
constexpr int kLastCounter = 99999;


std::wstring TextOf(IGPValue* value)
{
    BString text;
    if (!value || FAILED(value->GetAsText(text.put())))
        return {};
    return std::wstring(text.view());
}

// Whether a value's data lives only in this process: a record set not
// loaded from a service address, or another value on an in-memory path.
bool NeedsCopy(IGPValue* value)
{
    const std::wstring text = TextOf(value);
    if (text.empty())
        return false;
    if (auto records = QueryAs<IGPRecordSet2>(value)) {
        VARIANT_BOOL fromService = VARIANT_FALSE;
        return FAILED(records->get_HasURL(&fromService)) || fromService == VARIANT_FALSE;
    }
    return IsInMemoryCatalogPath(text);
}

// Whether a dataset stands at a catalog path: a table the path names, or a
// file or folder there.
bool DatasetExists(const std::wstring& path)
{
    ComPtr<ITable> table;
    if (SUCCEEDED(OpenTableOfPath(path.c_str(), table.put())) && table)
        return true;
    std::wstring local = path;
    for (wchar_t& c : local)
        if (c == L'\\')
            c = L'/';
    std::error_code failed;
    return std::filesystem::exists(platform::SystemFromWide(local), failed);
}

// The free target path of the rule: the workspace joined with the first
// 32 characters of the last component of the value's text, else its first
// 28 characters (its extension kept) and a counter from 0. E_INVALIDARG
// for a name that would leave the workspace ("", ".", ".."); E_FAIL when
// every counter is taken.
HRESULT FreeTargetPath(std::wstring_view workspace, std::wstring_view text, std::wstring& target)
{
    const std::size_t separator = text.find_last_of(L"\\/");
    const std::wstring_view last = separator == std::wstring_view::npos ? text : text.substr(separator + 1);
    const std::wstring_view name = last.substr(0, std::min(last.size(), kNameLength));
    RETURN_HR_IF(E_INVALIDARG, name.empty() || name == L"." || name == L"..");
    const wchar_t joint = workspace.find(L'\\') == std::wstring_view::npos &&
                                  workspace.find(L'/') != std::wstring_view::npos
                              ? L'/'
                              : L'\\';
    std::wstring base(workspace);
    if (!base.empty() && base.back() != L'\\' && base.back() != L'/')
        base += joint;
    target = base + std::wstring(name);
    if (!DatasetExists(target))
        return S_OK;
    const std::size_t dot = last.find_last_of(L'.');
    const bool hasExtension = dot != std::wstring_view::npos && dot != 0;
    const std::wstring_view extension = hasExtension ? last.substr(dot) : std::wstring_view();
    const std::wstring_view stem = hasExtension ? last.substr(0, dot) : last;
    const std::wstring prefix(stem.substr(0, std::min(stem.size(), kNumberedNameLength)));
    for (int counter = 0; counter <= kLastCounter; ++counter) {
        wchar_t numbered[64];
        std::swprintf(numbered, std::size(numbered), L"%ls%d", prefix.c_str(), counter);
        target = base + numbered + std::wstring(extension);
        if (!DatasetExists(target))
            return S_OK;
    }
    return E_FAIL;
}

// A value of the data type for the copy's path: through the value maker,
// else the path's table or raster element, else the type's own reading.
HRESULT ValueOfPath(GPUtilities& utilities, const std::wstring& path, IGPDataType* type, IGPValue** value)
{
    BString text(path);
    if (SUCCEEDED(utilities.MakeDataElementFromValue(text.get(), type, 0, value)) && *value)
        return S_OK;
    ComPtr<IDataElement> element;
    if (SUCCEEDED(utilities.MakeDataElement(text.get(), type, nullptr, element.put())) && element)
        return QueryTo<IGPValue>(element.get(), value);
    RETURN_HR_IF_NULL(E_FAIL, type);
    return type->CreateValue(text.get(), value);
}

// A new value put into a variable (the variable's own setter).
HRESULT PutIntoVariable(IGPVariable* variable, IGPValue* value) { return variable->putref_Value(value); }

// The value handed to the caller's collection under the parameter's name.
HRESULT HandToCollection(IUnknown* values, IGPParameter* parameter, IUnknown* value)
{
    auto collection = QueryAs<IPropertySet>(values);
    RETURN_HR_IF_NULL(E_NOINTERFACE, collection);
    BString name;
    RETURN_IF_FAILED(parameter->get_Name(name.put()));
    VARIANT held;
    VariantInit(&held);
    held.vt = VT_UNKNOWN;
    held.punkVal = value;
    return collection->SetProperty(name.get(), held);
}

bool IsElementReference(IUnknown* value)
{
    return static_cast<bool>(QueryAs<IGPElementFlag>(value));
}

} // namespace

bool IsInMemoryCatalogPath(std::wstring_view path) noexcept
{
    return StartsWithNoCase(path, L"in_memory\\") || StartsWithNoCase(path, L"in_memory/");
}

HRESULT GPUtilities::CopyValueToWorkspace(IGPValue* value, BSTR workspacePath, IGPValue** copy)
{
    RETURN_HR_IF_NULL(E_POINTER, value);
    CLEAR_OUT_OR_RETURN(copy);
    RETURN_HR_IF(E_INVALIDARG, BstrView(workspacePath).empty());
    return Boundary([&]() -> HRESULT {
        const std::wstring text = TextOf(value);
        if (text.empty())
            return S_FALSE;
        // The type makes the copy's value; without one the copy's path
        // still makes its table's element.
        ComPtr<IGPDataType> type;
        if (FAILED(value->get_DataType(type.put())))
            type.reset();
        std::wstring target;
        RETURN_IF_FAILED(FreeTargetPath(BstrView(workspacePath), text, target));
        RETURN_IF_FAILED(CopyDataset(value, VARIANT_FALSE, BString(target).get()));
        return ValueOfPath(*this, target, type.get(), copy);
    });
}

HRESULT GPUtilities::CopyMemoryValue(IGPValue* value, BSTR workspacePath, IGPValue** copy)
{
    RETURN_HR_IF_NULL(E_POINTER, value);
    CLEAR_OUT_OR_RETURN(copy);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(UnpackGPValue(value, unpacked.put()));
        RETURN_HR_IF_NULL(E_POINTER, unpacked);
        ComPtr<IGPValue> work;
        if (FAILED(CopyOf(unpacked.get(), work, CopyPolicy::Refuse)) || !work)
            work = unpacked;
        if (!NeedsCopy(work.get())) {
            *copy = work.detach();
            return S_OK;
        }
        BString workspace(BstrView(workspacePath));
        if (workspace.view().empty())
            (void)ProjectWorkspacePath(workspace.put());
        ComPtr<IGPValue> made;
        if (!workspace.view().empty() && CopyValueToWorkspace(work.get(), workspace.get(), made.put()) == S_OK &&
            made) {
            *copy = made.detach();
            return S_OK;
        }
        *copy = work.detach();
        return S_OK;
    });
}

HRESULT GPUtilities::ProjectWorkspacePath(BSTR* path)
{
    CLEAR_OUT_OR_RETURN(path);
    if (options_.contextPath.empty())
        return S_FALSE;
    auto repository = state_.currentRepository.query<ICIMRepository>();
    RETURN_HR_IF_NULL(S_FALSE, repository);
    ComPtr<IUnknown> held;
    if (FAILED(repository->GetProject(held.put())) || !held)
        return S_FALSE;
    auto project = held.query<ICIMProject>();
    RETURN_HR_IF_NULL(S_FALSE, project);
    RETURN_IF_FAILED(project->get_Path(path));
    return BstrView(*path).empty() ? S_FALSE : S_OK;
}

HRESULT GPUtilities::CopyMemoryParameterValuesTo(IArray* parameters, IUnknown* values, VARIANT_BOOL inputsOnly,
                                                 BSTR workspacePath)
{
    RETURN_HR_IF_NULL(E_POINTER, parameters);
    RETURN_HR_IF_NULL(E_POINTER, values);
    RETURN_HR_IF(E_INVALIDARG, BstrView(workspacePath).empty());
    return Boundary([&]() -> HRESULT {
        LONG count = 0;
        RETURN_IF_FAILED(parameters->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> element;
            if (FAILED(parameters->get_Element(i, element.put())))
                continue;
            auto parameter = element.query<IGPParameter3>();
            if (!parameter)
                continue;
            kavoGPParameterDirection direction = kavoGPParameterDirectionInput;
            if (inputsOnly != VARIANT_FALSE &&
                (FAILED(parameter->get_Direction(&direction)) || direction != kavoGPParameterDirectionInput))
                continue;
            // A value that cannot be copied stays as it was.
            (void)CopyParameterValue(parameter.get(), values, workspacePath);
        }
        return S_OK;
    });
}

HRESULT GPUtilities::CopyParameterValue(IGPParameter* parameter, IUnknown* values, BSTR workspacePath)
{
    // 1. The parameter's value, unpacked.
    ComPtr<IGPValue> held;
    RETURN_IF_FAILED(parameter->get_Value(held.put()));
    if (!held || IsElementReference(held.get()))
        return S_FALSE;
    auto variable = held.query<IGPVariable>();
    ComPtr<IGPValue> value;
    RETURN_IF_FAILED(UnpackGPValue(variable ? static_cast<IUnknown*>(held.get()) : parameter, value.put()));
    if (!value || TextOf(value.get()).empty())
        return S_FALSE;

    // 2. A value table: its cells copied in a copy of the table.
    if (auto original = value.query<IGPValueTable>()) {
        ComPtr<IGPValueTable> table;
        RETURN_IF_FAILED(CopyOf(original.get(), table, CopyPolicy::Fail));
        LONG rows = 0;
        LONG columns = 0;
        RETURN_IF_FAILED(table->get_RecordCount(&rows));
        RETURN_IF_FAILED(table->get_DataTypeCount(&columns));
        bool copied = false;
        for (LONG row = 0; row < rows; ++row)
            for (LONG column = 0; column < columns; ++column) {
                ComPtr<IGPValue> cell;
                if (FAILED(table->GetValue(row, column, cell.put())) || !cell || IsElementReference(cell.get()))
                    continue;
                auto cellVariable = cell.query<IGPVariable>();
                ComPtr<IGPValue> data = cell;
                if (cellVariable && (FAILED(UnpackGPValue(cell.get(), data.put())) || !data))
                    continue;
                if (!NeedsCopy(data.get()))
                    continue;
                ComPtr<IGPValue> made;
                if (CopyValueToWorkspace(data.get(), workspacePath, made.put()) != S_OK || !made)
                    continue;
                if (cellVariable)
                    RETURN_IF_FAILED(PutIntoVariable(cellVariable.get(), made.get()));
                else
                    cell = made;
                RETURN_IF_FAILED(table->SetValue(row, column, cell.get()));
                copied = true;
            }
        if (!copied)
            return S_FALSE;
        auto tableValue = table.query<IGPValue>();
        RETURN_HR_IF_NULL(E_NOINTERFACE, tableValue);
        if (variable) {
            RETURN_IF_FAILED(PutIntoVariable(variable.get(), tableValue.get()));
            return HandToCollection(values, parameter, variable.get());
        }
        return HandToCollection(values, parameter, tableValue.get());
    }

    // 3. Any other value that lives in memory; 4. the rest stays.
    if (!NeedsCopy(value.get()))
        return S_FALSE;
    ComPtr<IGPValue> made;
    const HRESULT hr = CopyValueToWorkspace(value.get(), workspacePath, made.put());
    if (hr != S_OK || !made)
        return FAILED(hr) ? hr : S_FALSE;
    if (variable) {
        RETURN_IF_FAILED(PutIntoVariable(variable.get(), made.get()));
        return HandToCollection(values, parameter, variable.get());
    }
    return HandToCollection(values, parameter, made.get());
}

HRESULT GPUtilities::CopyMemoryParameterValues(IArray* parameters, IUnknown* values, VARIANT_BOOL inputsOnly)
{
    RETURN_HR_IF_NULL(E_POINTER, parameters);
    RETURN_HR_IF_NULL(E_POINTER, values);
    return Boundary([&]() -> HRESULT {
        BString workspace;
        if (ProjectWorkspacePath(workspace.put()) != S_OK)
            return S_OK;
        return CopyMemoryParameterValuesTo(parameters, values, inputsOnly, workspace.get());
    });
}

HRESULT GPUtilities::CopyMemoryInputValues(IArray* parameters, IUnknown* values)
{
    return CopyMemoryParameterValues(parameters, values, VARIANT_TRUE);
}

} // namespace kavo
