// Default values of a tool's outputs: a free catalog path in the scratch or
// current workspace (else the input's own, else the temporary folder),
// named after the input with the tool's suffix, cleaned of what the target
// workspace does not accept, cut to the length it allows and numbered until
// no data exists under the name. Every candidate is a cleaned name without
// separators joined below the chosen workspace, so a default never lies
// outside it. Also whether a message is an error.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/DEFeatureClassBase.h"
#include "elemfound/DETableBase.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IGPMessage.h"
#include "elemfound/IGPVariable.h"
#include "elemfound/RasterKinds.h"
#include "framework/GPEnvironment.h"
#include "host/AppHost.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/IGPValue.h"
#include "oxbase/KavoOSDir.h"
#include "oxbase/OxCreateInstance.h"
#include "server/StringTable.h"
#include "storefound/FolderWorkspace.h"
#include "storefound/IDatasetLookup.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GPCoreUtility.h"
#include "toolrunner/GPCoreUtils.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/GPValueResolver.h"
#include "toolrunner/GeoprocessingUtil.h"
#include "toolrunner/IGPParameter.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/IGPValueExpression.h"
#include "toolrunner/IGPValueTable.h"
#include "toolrunner/ParseCatalogPath.h"
#include "utilities/core/UtilitiesHelpers.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/IGPGraphUtilities.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace kavo {
namespace {

// The dataset kind an output data type names, for the workspace's existence
// question: the first interface the type answers decides.
struct OutputKind {
    IID type;
    LONG kind;
};
constexpr OutputKind kOutputKinds[] = {
    {MakeGuid("{D3A432E3-8922-4835-9D23-400ABE0D36F6}"), 16},
    {MakeGuid("{445BEC21-30AF-421A-B163-E272B2E9DAF2}"), 29},
    {MakeGuid("{4A4A7C1E-7133-456B-85CF-47724861D8A3}"), 12},
    {IDEFeatureClassType::iid, 5},
    {IDETableType::iid, 10},
    {MakeGuid("{6850E61D-EDA7-45FF-9291-25AF6C10C556}"), 15},
    {MakeGuid("{64194DD6-5D01-41FA-B306-28CF8ED26076}"), 41},
    {MakeGuid("{29C69EB6-60AA-463D-9C25-0CBE856D6054}"), 22},
    {MakeGuid("{BA97439E-9387-49F7-A43B-88ABB81CE0C0}"), 4},
    {MakeGuid("{5C83A1A5-382E-4F2B-A59E-F8C645FBF36B}"), 19},
    {MakeGuid("{924FD381-F8F0-45C5-AAEA-34F2959770E6}"), 8},
    {MakeGuid("{E3894683-D749-4206-9B01-54933DB6F615}"), 24},
    {MakeGuid("{E4C66C0C-69EA-466B-84C7-EB6ACAB69490}"), 30},
    {MakeGuid("{0853EB47-69E4-4309-A8BA-5D14B356362B}"), 14},
};
constexpr LONG kAnyKind = 1;
constexpr LONG kFeatureClassKind = 5;
constexpr LONG kTableKind = 10;
constexpr LONG kRasterKind = 12;

// The longest name a workspace takes, by what its path holds, tried in
// order; any other workspace takes kLongestName.
struct NameLength {
    std::wstring_view part;
    LONG length;
};
constexpr NameLength kNameLengths[] = {
    {L".zor", 160}, {L".wex", 160}, {L".dbconn", 160}, {L".geodatabase", 128}, {L".sqlite", 128}, {L".gdb", 160},
};
constexpr LONG kLongestName = 255;
constexpr LONG kRasterNameLength = 12;
constexpr LONG kLastNumber = 99999;

// The catalog's roots of database connections, whose paths name their
// connection workspace even where no folder stands.
constexpr UINT kDatabaseConnectionsRoot = 4089;
constexpr UINT kDatabaseServersRoot = 4776;

// What a base name loses: in a plain folder the characters no file name
// holds, elsewhere every character a dataset name may not hold.
constexpr std::wstring_view kRemovedInFolder = L"\"*/:<>?\\|";
constexpr std::wstring_view kRemovedElsewhere = L" !\"#$%&()*+,-/:;<=>?@[\\]^{}|";

// Workspaces of enterprise and service databases, whose dataset names are
// qualified ("owner.name").
constexpr std::wstring_view kQualifiedWorkspaces[] = {L".zor", L".wex", L".geodatabase", L".dbconn"};
// Workspaces a dataset is made in directly.
constexpr std::wstring_view kDatasetWorkspaces[] = {L".zor", L".geodatabase", L".gdb", L".sqlite", L".gpkg"};
// The kinds of a path's workspace: local databases (1), enterprise
// databases (2), tried in order.
struct WorkspaceKind {
    std::wstring_view part;
    LONG kind;
};
constexpr WorkspaceKind kWorkspaceKinds[] = {{L".mdb", 1}, {L".gdb", 1},  {L".geodatabase", 1},
                                             {L".zor", 2}, {L".wex", 2}, {L".dbconn", 2}};
// Files that mark a coverage's folder and a grid's folder.
constexpr std::wstring_view kCoverageFiles[] = {L"tic.adf", L"dbltic.adf"};
constexpr std::wstring_view kGridBoundsFile = L"dblbnd.adf";

// Inputs that stand for a dataset themselves (not reduced to the element
// of their report source).
constexpr IID kDatasetInputs[] = {
    MakeGuid("{0111D945-785C-4E4D-88FB-BF925644A959}"), IDERasterDataset::iid,
    MakeGuid("{6EC9D0C5-C3C5-4A2C-B9B3-5959209F427C}"), MakeGuid("{B760D5FC-9D0F-4E8D-B338-EEB1560BD713}")};
// Inputs whose outputs are rasters (names of twelve characters at most).
constexpr IID kRasterInputs[] = {MakeGuid("{DC3B7FDB-CE0F-4AEE-945C-0755F89109E4}"),
                                 MakeGuid("{25EA15B1-7425-452B-8FB6-CA3F8D088129}"),
                                 MakeGuid("{BDE67D8B-BF5E-45EC-A3FD-09AC77EFE850}")};

// Output types of the multivalue kind, containers, workspaces and text
// files, as the name rules tell them apart.
constexpr IID kMultiValueKind = MakeGuid("{5CEA7586-5550-418A-A6CB-9B8E67133C43}");
constexpr IID kContainerKind = MakeGuid("{B2DFE80E-7EE0-4AAA-BEE0-498593374743}");
constexpr IID kWorkspaceKind = MakeGuid("{D23FDD2B-1986-4359-AC2B-D7BF7D582C5E}");
constexpr IID kTextFileKind = MakeGuid("{72835EFA-D940-430F-87E3-6E9B3D121023}");
constexpr IID kExtensionlessKinds[] = {MakeGuid("{D3A432E3-8922-4835-9D23-400ABE0D36F6}"), kContainerKind};
constexpr IID kUndottedKinds[] = {kMultiValueKind, kContainerKind};

constexpr std::wstring_view kRasterCatalogMember = L"OBJECTID=";

template <std::size_t N>
bool HoldsAny(std::wstring_view text, const std::wstring_view (&parts)[N])
{
    return std::any_of(std::begin(parts), std::end(parts),
                       [&](std::wstring_view part) { return ContainsNoCase(text, part); });
}

ComPtr<IGPDataType> DataTypeOf(IGPValue* value)
{
    ComPtr<IGPDataType> type;
    if (value)
        (void)value->get_DataType(type.put());
    return type;
}

std::wstring TextOf(IGPValue* value)
{
    BString text;
    if (value)
        (void)value->GetAsText(text.put());
    return text.str();
}

BString CatalogPathTextOf(IUnknown* object)
{
    BString path;
    if (const auto element = QueryAs<IDataElement>(object))
        (void)element->get_CatalogPath(path.put());
    return path;
}

std::wstring CatalogPathOf(IUnknown* object) { return CatalogPathTextOf(object).str(); }

// The catalog path of the data element an environment of that name holds.
std::wstring EnvironmentPath(IGPEnvironmentManager* environments, const BString& name)
{
    ComPtr<IGPEnvironment> environment;
    ComPtr<IGPValue> value;
    if (!environments || environments->FindEnvironment(name.get(), environment.put()) != S_OK || !environment ||
        FAILED(ReadEnvironmentValue(environment.get(), value.put())))
        return {};
    return CatalogPathOf(value.get());
}

// The input's data type is asked for only when the output's type leaves
// the kind to it.
LONG OutputKindOf(IGPDataType* output, IGPValue* inputValue)
{
    for (const OutputKind& entry : kOutputKinds)
        if (AnswersInterface(output, entry.type))
            return entry.kind;
    if (!inputValue)
        return kAnyKind;
    const auto inputType = DataTypeOf(inputValue);
    IGPDataType* const input = inputType.get();
    if (input && AnswersInterface(output, IGPFeatureLayerType::iid)) {
        if (AnswersInterface(input, IDEFeatureClassType::iid))
            return kFeatureClassKind;
        if (AnswersInterface(input, IDETableType::iid))
            return kTableKind;
    } else if (input && AnswersInterface(output, IGPTableViewType::iid) && AnswersInterface(input, IDETableType::iid)) {
        return kTableKind;
    }
    return kAnyKind;
}

LONG LongestNameIn(std::wstring_view workspace)
{
    for (const NameLength& entry : kNameLengths)
        if (ContainsNoCase(workspace, entry.part))
            return entry.length;
    return kLongestName;
}

// Whether a path is a folder that is neither a geodatabase nor a grid's,
// with the folder's entry as the test read it.
bool IsPlainFolder(std::wstring_view path, storefound::FolderEntry& entry)
{
    std::wstring bounds;
    return storefound::ReadFolderEntry(path, entry) && !ContainsNoCase(path, L".gdb") &&
           !(FileSystemPath::JoinBelow(path, kGridBoundsFile, bounds) && FileSystemPath(bounds).Exists());
}

bool IsCoverageFolder(std::wstring_view path)
{
    const FileSystemPath folder(path);
    return std::any_of(std::begin(kCoverageFiles), std::end(kCoverageFiles), [&](std::wstring_view file) {
        std::wstring marker;
        return folder.JoinBelow(file, marker) && FileSystemPath(marker).IsFile();
    });
}

std::wstring ParentOf(std::wstring_view path) { return GPCatalogPath(path).GetPath(false); }

std::wstring Without(std::wstring_view text, std::wstring_view removed)
{
    std::wstring kept;
    kept.reserve(text.size());
    for (wchar_t c : text)
        if (removed.find(c) == std::wstring_view::npos)
            kept += c;
    return kept;
}

bool StartsWithDigit(std::wstring_view name) { return !name.empty() && name.front() >= L'0' && name.front() <= L'9'; }

// The name with the suffix, the base cut so that the whole fits the longest
// name; the suffix takes at most half of it.
std::wstring NameWithSuffix(std::wstring_view base, std::wstring_view suffix, LONG longest)
{
    const std::size_t limit = static_cast<std::size_t>(std::max<LONG>(longest, 1));
    if (suffix.empty())
        return std::wstring(base.substr(0, limit));
    const std::size_t suffixRoom = std::min(suffix.size() + 1, limit / 2);
    std::wstring name(base.substr(0, limit - suffixRoom));
    name.append(L"_").append(suffix);
    return name.substr(0, limit);
}

// The candidate of number n: the name itself for 0; "%s_%d" without a
// suffix, "%s%d" with one; raster names keep twelve characters, the number
// replacing the tail of the base.
std::wstring Candidate(const std::wstring& name, LONG number, bool suffixed, bool rasterName)
{
    if (number == 0)
        return name;
    // The decimal digits of the number, written from the end.
    wchar_t buffer[12];
    wchar_t* const end = std::end(buffer);
    wchar_t* first = end;
    for (unsigned long left = static_cast<unsigned long>(number); left != 0 || first == end; left /= 10)
        *--first = static_cast<wchar_t>(L'0' + left % 10);
    const std::wstring_view digits(first, static_cast<std::size_t>(end - first));
    std::wstring candidate;
    if (rasterName) {
        candidate.assign(name, 0, kRasterNameLength - std::min<std::size_t>(digits.size(), kRasterNameLength));
    } else {
        candidate.reserve(name.size() + digits.size() + 1);
        candidate.assign(name);
        if (!suffixed)
            candidate += L'_';
    }
    candidate.append(digits);
    return candidate;
}

// The extension a ".shp" file's table has and a ".dbf" table's shapes have;
// empty for any other extension.
std::wstring_view SiblingExtension(std::wstring_view extension)
{
    if (EqualsNoCase(extension, L"shp"))
        return L"dbf";
    if (EqualsNoCase(extension, L"dbf"))
        return L"shp";
    return {};
}

// The ".dbf" of a ".shp" path and the ".shp" of a ".dbf" one; empty for any
// other path.
std::wstring ShapefileSibling(const std::wstring& path)
{
    GPCatalogPath sibling(path);
    const std::wstring extension = sibling.GetExtension(true);
    if (EqualsNoCase(extension, L".shp"))
        sibling.SetExtension(L".dbf");
    else if (EqualsNoCase(extension, L".dbf"))
        sibling.SetExtension(L".shp");
    else
        return {};
    return sibling.str();
}

} // namespace

ComPtr<IDatasetExistence> GPUtilities::FolderWorkspaceExistence(const std::wstring& folder,
                                                                const storefound::FolderEntry& entry)
{
    KeptFolderWorkspace& kept = keptFolder_;
    if (kept.existence && kept.entry == entry && kept.path == folder)
        return kept.existence;
    kept.existence.reset();
    ComPtr<IWorkspaceFactory> factory;
    ComPtr<IWorkspace> workspace;
    if (FAILED(OxCreateInstance(CLSID_ShapefileWorkspaceFactory, factory)) || !factory ||
        FAILED(factory->OpenFromFile(BString(folder).get(), 0, workspace.put())))
        return {};
    auto existence = QueryAs<IDatasetExistence>(workspace.get());
    if (existence) {
        kept.path = folder;
        kept.entry = entry;
        kept.existence = existence;
    }
    return existence;
}

// What the name builder is given.
struct DefaultOutputRequest {
    ComPtr<IGPEnvironmentManager> environments;
    ComPtr<IGPOutputNameTest> nameTest;
    std::wstring suffix;
    ComPtr<IGPValue> input;
    std::wstring displayName;
    // Null: the workspace decides; empty: the input's extension stays.
    BSTR extension = nullptr;
    bool raster = false;
    LONG maxNameLength = 0;
    ComPtr<IGPDataType> outputType;
    std::wstring currentText;
};

HRESULT GPUtilities::IsErrorMessage(IUnknown* messages, LONG index, VARIANT_BOOL* isError)
{
    RETURN_IF_NULL_OUT(isError);
    RETURN_HR_IF(E_POINTER, !messages);
    *isError = VARIANT_TRUE;
    ComPtr<IGPMessage> message;
    if (index == -1) {
        message = QueryAs<IGPMessage>(messages);
    } else if (const auto list = QueryAs<IGPMessages>(messages)) {
        RETURN_IF_FAILED(list->GetMessage(index, message.put()));
    }
    LONG type = 0;
    if (message && SUCCEEDED(message->get_Type(&type)) && type < 100)
        *isError = VARIANT_FALSE;
    return S_OK;
}

LONG GPUtilities::WorkspaceKindOfPath(std::wstring_view path)
{
    for (const WorkspaceKind& entry : kWorkspaceKinds)
        if (ContainsNoCase(path, entry.part))
            return entry.kind;
    return 0;
}

HRESULT GPUtilities::CreateDefaultOutputValue(IUnknown* environments, BSTR suffix, IGPParameter3* output,
                                              IGPValue* input, BSTR extension, LONG maxNameLength, IGPValue** value)
{
    RETURN_HR_IF(E_POINTER, !environments || !output || !value);
    VARIANT_BOOL altered = VARIANT_FALSE;
    if (SUCCEEDED(output->get_Altered(&altered)) && altered == VARIANT_TRUE)
        return S_OK;
    *value = nullptr;
    return Boundary([&]() -> HRESULT {
        const auto service = QueryAs<IGPOutputService>(state_.outputService.get());
        const auto variables = QueryAs<IGPVariableManager>(environments);
        ComPtr<IGPValue> current;
        {
            ComPtr<IGPValue> held;
            if (SUCCEEDED(output->get_Value(held.put())))
                (void)UnpackGPValue(held.get(), current.put());
        }

        // Outputs the host keeps as they are.
        if (const auto provider = QueryAs<IHostServiceProvider>(environments)) {
            ComPtr<IUnknown> hosted;
            VARIANT_BOOL keep = VARIANT_FALSE;
            if (SUCCEEDED(provider->GetService(hosted.put())) && hosted && service &&
                SUCCEEDED(service->KeepText(BString(TextOf(current.get())).get(), variables.get(), &keep)) &&
                keep == VARIANT_TRUE)
                return S_OK;
        }

        // An empty input empties the output.
        ComPtr<IGPValue> source(input);
        VARIANT_BOOL empty = VARIANT_FALSE;
        if (source && SUCCEEDED(source->IsEmpty(&empty)) && empty == VARIANT_TRUE) {
            RETURN_HR_IF_NULL(E_FAIL, current);
            RETURN_IF_FAILED(current->Empty());
            return QueryTo<IGPValue>(current, value);
        }

        ComPtr<IGPDataType> outputType;
        (void)output->get_DataType(outputType.put());
        ResolveDefaultOutputInput(service.get(), variables.get(), source, outputType);

        // The input reduced to the dataset it stands for.
        std::wstring displayName;
        if (const auto table = QueryAs<IGPValueTable>(source.get())) {
            LONG records = 0;
            ComPtr<IGPValue> cell;
            if (SUCCEEDED(table->get_RecordCount(&records)) && records > 0 &&
                SUCCEEDED(table->GetValue(0, 0, cell.put())))
                source = cell;
        }
        if (const auto layer = QueryAs<IGPLayer>(source.get())) {
            ComPtr<IDataElement> element;
            BString name;
            (void)layer->get_DisplayName(name.put());
            displayName = name.str();
            (void)layer->get_DataElement(element.put());
            source = QueryAs<IGPValue>(element.get());
        } else if (const auto view = QueryAs<IGPTableView>(source.get())) {
            ComPtr<IDETable> element;
            BString name;
            (void)view->get_DisplayName(name.put());
            displayName = name.str();
            (void)view->get_DETable(element.put());
            source = QueryAs<IGPValue>(element.get());
        } else if (source && !AnswersAnyInterface(source.get(), kDatasetInputs)) {
            ComPtr<IUnknown> report;
            if (SUCCEEDED(GetReportDataSource(source.get(), report.put())) && report &&
                !CatalogPathOf(report.get()).empty())
                source = QueryAs<IGPValue>(report.get());
        }

        // A composite output takes the first member type that accepts the input.
        if (const auto composite = QueryAs<IGPCompositeDataType>(outputType.get())) {
            LONG count = 0;
            ComPtr<IGPDataType> chosen;
            (void)composite->get_Count(&count);
            for (LONG i = 0; i < count && !chosen; ++i) {
                ComPtr<IGPDataType> member;
                ComPtr<IGPMessage> message;
                VARIANT_BOOL informational = VARIANT_FALSE;
                if (SUCCEEDED(composite->get_DataType(i, member.put())) && member && source &&
                    SUCCEEDED(member->ValidateValue(source.get(), nullptr, message.put())) && message &&
                    SUCCEEDED(message->IsInformational(&informational)) && informational == VARIANT_TRUE)
                    chosen = member;
            }
            if (!chosen && count > 0)
                (void)composite->get_DataType(0, chosen.put());
            if (chosen)
                outputType = chosen;
        }

        const bool raster = source && AnswersAnyInterface(source.get(), kRasterInputs);
        DefaultOutputRequest request;
        request.environments = QueryAs<IGPEnvironmentManager>(environments);
        request.nameTest = QueryAs<IGPOutputNameTest>(environments);
        request.suffix = BstrView(suffix);
        request.input = source;
        request.displayName = displayName;
        request.extension = extension;
        request.raster = raster;
        request.maxNameLength = raster ? kRasterNameLength : maxNameLength;
        request.outputType = outputType;
        request.currentText = TextOf(current.get());

        ComPtr<IGPValue> made;
        const HRESULT built = BuildDefaultOutput(request, made.put());
        RETURN_IF_FAILED(built);
        if (built == S_FALSE)
            made = current;
        RETURN_HR_IF_NULL(E_FAIL, made);
        return QueryTo<IGPValue>(made, value);
    });
}

void GPUtilities::ResolveDefaultOutputInput(IGPOutputService* service, IGPVariableManager* variables,
                                            ComPtr<IGPValue>& input, ComPtr<IGPDataType>& outputType)
{
    ComPtr<IGPValue> resolved;
    if (!service || !input || FAILED(service->ResolveOutputValue(input.get(), variables, resolved.put())) ||
        !resolved || resolved.get() == input.get())
        return;
    const auto inputType = DataTypeOf(input.get());
    const auto resolvedType = DataTypeOf(resolved.get());
    if (AnswersInterface(inputType.get(), kMultiValueKind) && !AnswersInterface(resolvedType.get(), kMultiValueKind) &&
        AnswersInterface(outputType.get(), kMultiValueKind)) {
        outputType = resolvedType;
    } else if (!AnswersInterface(inputType.get(), IGPValueTableType::iid) &&
               !AnswersInterface(outputType.get(), IGPValueTableType::iid)) {
        const BString text(TextOf(resolved.get()));
        ComPtr<IGPValue> element;
        if (SUCCEEDED(MakeDataElementFromValue(text.get(), nullptr, 0, element.put())) && element) {
            ComPtr<IGPMessage> message;
            VARIANT_BOOL error = VARIANT_FALSE;
            const auto elementType = DataTypeOf(element.get());
            if (outputType && SUCCEEDED(outputType->ValidateDataType(elementType.get(), message.put())) &&
                message && SUCCEEDED(message->IsError(&error)) && error == VARIANT_TRUE) {
                ComPtr<IGPValue> typed;
                if (SUCCEEDED(MakeDataElementFromValue(text.get(), outputType.get(), 0, typed.put())) && typed)
                    element = typed;
                else
                    outputType = elementType;
            }
            if (const auto variable = QueryAs<IGPVariable>(resolved.get()))
                (void)SetValueOfElement(element.get(), variable.get());
            else
                resolved = element;
        }
    }
    input = resolved;
}

HRESULT GPUtilities::BuildDefaultOutput(const DefaultOutputRequest& request, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    IGPDataType* const outputType = request.outputType.get();
    const LONG kind = OutputKindOf(outputType, request.input.get());
    LONG longest = request.maxNameLength;

    // The workspace: the scratch workspace, else the current one; else the
    // input's own (below); a default needs one of them.
    static const BString scratchWorkspace(L"scratchWorkspace");
    static const BString currentWorkspace(L"workspace");
    std::wstring workspace = EnvironmentPath(request.environments.get(), scratchWorkspace);
    if (workspace.empty())
        workspace = EnvironmentPath(request.environments.get(), currentWorkspace);
    const bool ownWorkspace = !workspace.empty();
    const BString inputPath = CatalogPathTextOf(request.input.get());
    BString expanded;
    if (!inputPath.view().empty())
        (void)GPCoreUtils::ExpandMappedDrivePath(inputPath.get(), expanded.put());
    const FileSystemPath inputFile(inputPath.view().empty() ? std::wstring_view() : expanded.view());
    const std::wstring& path = inputFile.str();
    RETURN_HR_IF(E_FAIL, !ownWorkspace && path.empty());

    // The base name and extension the input gives.
    std::wstring base;
    std::wstring extension;
    const auto qualified = std::find_if(std::begin(kQualifiedWorkspaces), std::end(kQualifiedWorkspaces),
                                        [&](std::wstring_view part) { return ContainsNoCase(path, part); });
    if (qualified != std::end(kQualifiedWorkspaces) && !EndsWithNoCase(path, *qualified)) {
        const std::wstring file = inputFile.GetFile();
        const std::size_t dot = file.rfind(L'.');
        base = dot == std::wstring::npos ? file : file.substr(dot + 1);
    } else {
        base = std::wstring(GeoprocessingUtil::SplitTableName(inputFile.GetBaseName()));
        extension = inputFile.GetExtension();
        if (!extension.empty())
            extension.erase(0, 1);
    }
    if (!request.displayName.empty())
        base = request.displayName;

    // A member of a raster catalog: "RC" in a workspace, else a named row
    // next to the input.
    if (AnswersInterface(request.input.get(), IDERasterDataset::iid) && ContainsNoCase(path, kRasterCatalogMember)) {
        if (ownWorkspace) {
            base = L"RC";
        } else {
            const std::size_t at = FindNoCase(path, kRasterCatalogMember);
            std::wstring member = path.substr(0, at) + L"name='" + path.substr(at + kRasterCatalogMember.size());
            if (!request.suffix.empty())
                member.append(L"_").append(request.suffix);
            member += L"'";
            const std::wstring parent = ParentOf(path);
            const std::wstring target = FileSystemPath(parent).AppendFile(GPCatalogPath(member).GetFile());
            ComPtr<IDataElement> element;
            RETURN_IF_FAILED(MakeOutputDataElement(BString(target).get(), outputType, BString(parent).get(),
                                                   element.put()));
            RETURN_HR_IF_NULL(E_FAIL, element);
            return QueryTo<IGPValue>(element, value);
        }
    }

    // Without a workspace of its own the output goes next to the input; a
    // parent that does not exist gives the temporary folder, unless the path
    // is a database connection's.
    if (!ownWorkspace) {
        GeoprocessingUtil::CatalogPathParts parts;
        (void)GeoprocessingUtil::ParseCatalogPath(path, parts);
        workspace = ParentOf(path);
        if (!FileSystemPath(workspace).Exists()) {
            if (StartsWithNoCase(path, LoadResourceString(kDatabaseConnectionsRoot)) ||
                StartsWithNoCase(path, LoadResourceString(kDatabaseServersRoot)))
                workspace = parts.workspacePath;
            else
                RETURN_IF_FAILED(KavoOSDir::GetTempPathW(workspace));
        }
    }
    if (kind == kRasterKind && ContainsNoCase(workspace, L".gdb"))
        extension.clear();

    // An output already in this workspace keeps its value.
    if (!request.currentText.empty()) {
        GeoprocessingUtil::CatalogPathParts chosen;
        GeoprocessingUtil::CatalogPathParts current;
        (void)GeoprocessingUtil::ParseCatalogPath(workspace, chosen);
        (void)GeoprocessingUtil::ParseCatalogPath(request.currentText, current);
        if (EqualsNoCase(chosen.workspaceText, current.workspaceText) && EqualsNoCase(chosen.fourth, current.fourth) &&
            EqualsNoCase(chosen.third, current.third))
            return S_FALSE;
    }

    // Datasets are made in databases and folders: a file that is no
    // database gives its folder.
    const std::wstring_view asked = request.extension ? BstrView(request.extension) : std::wstring_view();
    storefound::FolderEntry folderEntry;
    bool plainFolder = IsPlainFolder(workspace, folderEntry);
    if (!plainFolder && !HoldsAny(workspace, kDatasetWorkspaces)) {
        workspace = ParentOf(workspace);
        plainFolder = IsPlainFolder(workspace, folderEntry);
    }
    if (kind == kRasterKind && (EqualsNoCase(asked, L"crf") || EqualsNoCase(asked, L"tif")) && !plainFolder) {
        workspace = ParentOf(workspace);
        plainFolder = IsPlainFolder(workspace, folderEntry);
    }
    RETURN_HR_IF(E_FAIL, workspace.empty());
    if (!request.extension || !asked.empty()) {
        if (plainFolder || (!ContainsNoCase(workspace, L".gdb") && FileSystemPath(workspace).IsDirectory())) {
            if (!asked.empty())
                extension = asked;
            else if (AnswersAnyInterface(outputType, kExtensionlessKinds))
                extension.clear();
            else if (kind == kRasterKind)
                extension = L"tif";
            else if (AnswersInterface(outputType, IDEFeatureClassType::iid))
                extension = L"shp";
            else if (AnswersInterface(outputType, kTextFileKind))
                extension = L"txt";
            else
                extension = L"dbf";
        } else {
            extension.clear();
        }
    }

    // The base cleaned for the workspace; the suffix too, so that no
    // character the workspace refuses comes in with it.
    const std::wstring_view removed = plainFolder ? kRemovedInFolder : kRemovedElsewhere;
    const std::wstring suffix = Without(request.suffix, removed);
    if (base != L"RC") {
        base = Without(base, removed);
        if (!AnswersAnyInterface(outputType, kUndottedKinds)) {
            base = base.substr(0, base.find(L'.'));
            if (base.empty())
                base = L"BASE";
        }
        if (!AnswersInterface(outputType, kWorkspaceKind) && StartsWithDigit(base))
            base.insert(0, L"c");
    }
    if (kind == kAnyKind) {
        const LONG workspaceKind = WorkspaceKindOfPath(workspace);
        if (workspaceKind == 1 || workspaceKind == 2) {
            ComPtr<IGPCoreUtility> support;
            BString temporary;
            if (SUCCEEDED(OxCreateInstance(CLSID_GPCoreUtility, support)) &&
                SUCCEEDED(support->GetTemporaryWorkspacePath(temporary.put())) && !temporary.view().empty()) {
                workspace = temporary.str();
                plainFolder = false;
            }
        } else if (IsCoverageFolder(workspace)) {
            workspace = ParentOf(workspace);
            plainFolder = false;
        }
    }

    // The name with its suffix, fitting the workspace's longest name.
    if (longest <= 0)
        longest = LongestNameIn(workspace);
    const bool rasterName = longest == kRasterNameLength;
    std::wstring name = NameWithSuffix(base, suffix, longest);
    if (rasterName) {
        name = FoldedText(name);
        if (StartsWithDigit(name))
            name = NameWithSuffix(L"c" + name, {}, longest);
    }

    // The first candidate under which no data exists, the workspace opened
    // once. The catalog's path road names a plain folder as a file, which
    // opens as no dataset; the files of such a folder are the datasets of
    // its own workspace, which answers for each with one look at the file
    // system.
    ComPtr<IDatasetExistence> existence;
    if (plainFolder && !extension.empty())
        existence = FolderWorkspaceExistence(workspace, folderEntry);
    if (!existence) {
        ComPtr<IDataset> opened;
        (void)GetWorkspaceFromPath(BString(workspace).get(), opened.put());
        existence = QueryAs<IDatasetExistence>(opened.get());
    }
    // The file each candidate names ends in the extension, so that its
    // shapefile sibling differs only in the extension after the last dot.
    const std::wstring_view lastExtension = std::wstring_view(extension).substr(extension.rfind(L'.') + 1);
    const std::wstring_view siblingExtension = extension.empty() ? std::wstring_view() : SiblingExtension(lastExtension);
    const bool suffixed = !suffix.empty();
    std::wstring chosenPath;
    std::wstring candidate;
    std::wstring file;
    std::wstring sibling;
    for (LONG number = 0; number <= kLastNumber && chosenPath.empty(); ++number) {
        file = Candidate(name, number, suffixed, rasterName);
        if (!GeoprocessingUtil::BuildCatalogPath(workspace, file, extension, candidate))
            return E_FAIL;
        if (!extension.empty())
            file.append(L".").append(extension);
        if (extension.empty()) {
            sibling = ShapefileSibling(candidate);
        } else if (siblingExtension.empty()) {
            sibling.clear();
        } else {
            sibling.assign(candidate, 0, candidate.size() - lastExtension.size());
            sibling.append(siblingExtension);
        }
        if (!request.currentText.empty() &&
            (EqualsNoCase(candidate, request.currentText) || (!sibling.empty() && EqualsNoCase(sibling, request.currentText))))
            return E_FAIL;
        if (request.nameTest && request.nameTest->TestName(BString(candidate).get(), 0) == S_OK)
            continue;
        VARIANT_BOOL exists = VARIANT_FALSE;
        if (!existence || FAILED(existence->DatasetExists(kind, BString(file).get(), &exists)))
            DataOfTypeExists(BString(candidate).get(), outputType, &exists);
        if (exists != VARIANT_FALSE || (!sibling.empty() && FileSystemPath(sibling).Exists()))
            continue;
        chosenPath = std::move(candidate);
    }
    RETURN_HR_IF(E_FAIL, chosenPath.empty());

    ComPtr<IDataElement> element;
    if (FAILED(MakeOutputDataElement(BString(chosenPath).get(), outputType, BString(workspace).get(),
                                     element.put())) ||
        !element)
        return E_FAIL;
    return QueryTo<IGPValue>(element, value);
}

} // namespace kavo
