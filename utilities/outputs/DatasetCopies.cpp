// Copies of the data behind a value at a new catalog path: rasters through
// the tool runner's raster copy tools, tables and feature classes created
// with checked fields and filled through one bulk insert in a transaction.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/safearray.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "elemfound/RasterKinds.h"
#include "elemfound/TableElement.h"
#include "geometry/ISpatialReference.h"
#include "gridfound/Raster.h"
#include "gridfound/RasterCompression.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/FeatureClassCreation.h"
#include "storefound/IField.h"
#include "storefound/IFieldChecker.h"
#include "storefound/IRecordSet.h"
#include "storefound/ITable.h"
#include "storefound/ITransactions.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GPCoreUtils.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/ToolRunner.h"
#include "veltraxis/IGPFieldInfo.h"
#include "veltraxis/IGPRecordSet.h"

#include <cwchar>
#include <string>
#include <vector>

namespace kavo {
namespace {

// The status of a copy whose target already holds a dataset.
constexpr HRESULT kTargetExists = MakeHresult(0x80040404u);

constexpr wchar_t kCompressionEnvironment[] = L"Compression";
constexpr wchar_t kExtentEnvironment[] = L"extent";


// A local path: no URL, none of GDAL's virtual file systems or driver
// prefixes (a drive letter's colon aside).
bool IsLocalTarget(std::wstring_view path)
{
    if (path.empty() || path.find(L"://") != std::wstring_view::npos || StartsWithNoCase(path, L"/vsi") ||
        StartsWithNoCase(path, L"\\vsi"))
        return false;
    const std::size_t colon = path.find(L':');
    return colon == std::wstring_view::npos || colon == 1;
}

// "'TYPE'#suffix": the raster dataset's compression type in quotes, then
// " #" or the value's quality; empty when the dataset tells no type.
std::wstring CompressionText(IGPValue* value, IUnknown* dataset)
{
    auto compression = QueryAs<IRasterCompression>(dataset);
    BString type;
    if (!compression || FAILED(compression->get_CompressionType(type.put())))
        return {};
    std::wstring suffix = L" #";
    LONG quality = 0;
    if (auto carried = QueryAs<IRasterCompressionQuality>(value);
        carried && carried->get_CompressionQuality(&quality) == S_OK) {
        wchar_t number[16];
        std::swprintf(number, std::size(number), L" %d", static_cast<int>(quality));
        suffix = number;
    }
    wchar_t text[256];
    std::swprintf(text, std::size(text), L"'%ls'%ls", type.c_str(), suffix.c_str());
    return text;
}

// The tool runner's settings a raster copy changes, to put back afterwards.
struct RunnerState {
    Variant compression;
    Variant extent;
    VARIANT_BOOL temporaryMapLayers = VARIANT_FALSE;
    VARIANT_BOOL addOutputsToMap = VARIANT_FALSE;
    VARIANT_BOOL logHistory = VARIANT_FALSE;

    void Save(IGPToolRunner* runner, IGPToolRunnerSettings* settings)
    {
        (void)runner->GetEnvironmentValue(BString(kCompressionEnvironment).get(), compression.put());
        (void)runner->GetEnvironmentValue(BString(kExtentEnvironment).get(), extent.put());
        (void)runner->get_TemporaryMapLayers(&temporaryMapLayers);
        (void)runner->get_AddOutputsToMap(&addOutputsToMap);
        if (settings)
            (void)settings->get_LogHistory(&logHistory);
    }
    void Restore(IGPToolRunner* runner, IGPToolRunnerSettings* settings) const
    {
        (void)runner->SetEnvironmentValue(BString(kCompressionEnvironment).get(), compression.get());
        (void)runner->SetEnvironmentValue(BString(kExtentEnvironment).get(), extent.get());
        (void)runner->put_TemporaryMapLayers(temporaryMapLayers);
        (void)runner->put_AddOutputsToMap(addOutputsToMap);
        if (settings)
            (void)settings->put_LogHistory(logHistory);
    }
};

// The text variants of the tool's parameters.
HRESULT TextParameters(std::initializer_list<std::wstring_view> texts, SAFEARRAY*& array)
{
    array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, array);
    LONG index = 0;
    for (const std::wstring_view text : texts) {
        Variant element = Variant::FromString(text);
        const HRESULT put = SafeArrayPutElement(array, &index, &element.get());
        if (FAILED(put)) {
            SafeArrayDestroy(array);
            array = nullptr;
            return put;
        }
        ++index;
    }
    return S_OK;
}

// The field info of a feature layer or table view value; none otherwise.
ComPtr<IGPFieldInfo> FieldInfoOf(IGPValue* value)
{
    ComPtr<IGPFieldInfo> info;
    if (auto layer = QueryAs<IGPFeatureLayer>(value)) {
        if (FAILED(layer->get_FieldInfo(info.put())))
            info.reset();
    } else if (auto view = QueryAs<IGPTableView>(value)) {
        if (FAILED(view->get_FieldInfo(info.put())))
            info.reset();
    }
    return info;
}

LONG TypeOf(IField* field)
{
    LONG type = -1;
    return field && SUCCEEDED(field->get_Type(&type)) ? type : -1;
}

// The fields a copy is made of, in the source's order: each a clone, those
// the field info lists kept only when visible with a new name (which they
// take), and the source field each came from.
struct CopiedFields {
    ComPtr<IFields> fields;
    std::vector<std::wstring> sourceNames;
};

HRESULT CopyFields(IFields* source, IGPFieldInfo* info, CopiedFields& copied)
{
    ComPtr<IFieldsEdit> edit;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_Fields, edit)) || !edit);
    LONG count = 0;
    RETURN_IF_FAILED(source->get_FieldCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        RETURN_IF_FAILED(source->get_Field(i, field.put()));
        BString name;
        RETURN_IF_FAILED(field->get_Name(name.put()));
        ComPtr<IField> clone;
        RETURN_IF_FAILED(CopyOf(field.get(), clone, CopyPolicy::Refuse));
        LONG position = -1;
        if (info && info->FindField(name.get(), &position) == S_OK && position >= 0) {
            VARIANT_BOOL visible = VARIANT_FALSE;
            BString newName;
            if (FAILED(info->get_Visible(position, &visible)) || visible == VARIANT_FALSE ||
                FAILED(info->get_NewFieldName(position, newName.put())) || newName.view().empty())
                continue;
            auto renamed = clone.query<IFieldEdit>();
            RETURN_HR_IF_NULL(E_FAIL, renamed);
            RETURN_IF_FAILED(renamed->put_Name(newName.get()));
        }
        RETURN_IF_FAILED(edit->AddField(clone.get()));
        copied.sourceNames.emplace_back(name.view());
    }
    return edit.query_to(copied.fields.put());
}

// The workspace, the name and the feature dataset of a copy's target: a
// path a workspace holds as it is, or "<folder>.gdb/<feature dataset>/<name>"
// for a feature class inside one of a file geodatabase's feature datasets.
HRESULT OpenOutputPlace(std::wstring_view target, ComPtr<IWorkspace>& workspace, BString& name,
                        BString& featureDataset)
{
    const HRESULT plain = OpenWorkspaceOfPath(std::wstring(target).c_str(), workspace.put(), name.put());
    if (SUCCEEDED(plain))
        return plain;
    const std::size_t last = target.find_last_of(L"\\/");
    const std::size_t inner = last == std::wstring_view::npos || last == 0
                                  ? std::wstring_view::npos
                                  : target.find_last_of(L"\\/", last - 1);
    if (inner == std::wstring_view::npos || inner + 1 == last ||
        !EndsWithNoCase(target.substr(0, inner), L".gdb"))
        return plain;
    const std::wstring outside = std::wstring(target.substr(0, inner)) + std::wstring(target.substr(last));
    RETURN_IF_FAILED(OpenWorkspaceOfPath(outside.c_str(), workspace.put(), name.put()));
    featureDataset = BString(target.substr(inner + 1, last - inner - 1));
    return S_OK;
}

// What a table copy made and holds open, undone when it fails: the load
// mode switched off, the transaction rolled back, the new output deleted,
// so that a retry finds the target free.
class CopyInProgress {
public:
    ~CopyInProgress()
    {
        if (!output_)
            return;
        cursor_.reset();
        if (auto load = output_.query<IFeatureClassLoad>(); load && loadMode_)
            (void)load->put_LoadOnlyMode(VARIANT_FALSE);
        if (transaction_)
            (void)transaction_->AbortTransaction();
        transaction_.reset();
        if (auto dataset = output_.query<IDataset>())
            (void)dataset->Delete();
    }

    void Made(ComPtr<ITable> output) { output_ = std::move(output); }
    void Started(ComPtr<ITransactionsObject> transaction) { transaction_ = std::move(transaction); }
    void Loading() { loadMode_ = true; }
    void Inserting(ComPtr<ICursor> cursor) { cursor_ = std::move(cursor); }

    // The rows are in: flushed, committed and the load mode off; from here
    // the output stays.
    HRESULT Finish()
    {
        if (cursor_)
            RETURN_IF_FAILED(cursor_->Flush());
        cursor_.reset();
        if (transaction_)
            RETURN_IF_FAILED(transaction_->CommitTransaction());
        transaction_.reset();
        if (auto load = output_.query<IFeatureClassLoad>(); load && loadMode_) {
            loadMode_ = false;
            RETURN_IF_FAILED(load->put_LoadOnlyMode(VARIANT_FALSE));
        }
        output_.reset();
        return S_OK;
    }

private:
    ComPtr<ITable> output_;
    ComPtr<ITransactionsObject> transaction_;
    ComPtr<ICursor> cursor_;
    bool loadMode_ = false;
};

// One output field fed from one source field.
struct FieldFeed {
    LONG source;
    LONG output;
};

} // namespace

HRESULT GPUtilities::put_MatchingFlag(VARIANT_BOOL flag)
{
    datasetCopies_.matchingFlag = flag == VARIANT_TRUE ? 1 : 0;
    return S_OK;
}

HRESULT GPUtilities::get_MatchingFlag(VARIANT_BOOL* flag)
{
    RETURN_IF_NULL_OUT(flag);
    *flag = datasetCopies_.matchingFlag == 1 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPUtilities::TableOfValue(IGPValue* value, ITable** table)
{
    CLEAR_OUT_OR_RETURN(table);
    RETURN_HR_IF_NULL(E_POINTER, value);
    return Boundary([&]() -> HRESULT {
        // A record set that holds its rows (no source path) hands out its
        // own table.
        if (auto records = QueryAs<IGPRecordSet2>(value)) {
            BString source;
            auto impl = QueryAs<IGPRecordSetImpl>(value);
            if (!impl || FAILED(impl->get_SourcePath(source.put())) || source.view().empty()) {
                ComPtr<IRecordSet> held;
                RETURN_IF_FAILED(records->get_RecordSet(held.put()));
                RETURN_HR_IF_NULL(E_INVALIDARG, held);
                return held->get_Table(table);
            }
        }
        BString text;
        if (SUCCEEDED(value->GetAsText(text.put())) && IsInMemoryCatalogPath(text.view())) {
            ComPtr<IWorkspace> workspace;
            RETURN_IF_FAILED(GetInMemoryWorkspace(workspace.put()));
            auto tables = workspace.query<IFeatureWorkspace>();
            RETURN_HR_IF_NULL(E_NOINTERFACE, tables);
            return tables->OpenTable(BString(text.view().substr(kInMemoryPrefixLength)).get(), table);
        }
        return GetQueryFilterOfLayerEx(value, table, nullptr);
    });
}

HRESULT GPUtilities::CopyDataset(IGPValue* source, VARIANT_BOOL applyOutputEnvironments, BSTR targetPath)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    // Only a local path is written to.
    RETURN_HR_IF(E_INVALIDARG, !IsLocalTarget(BstrView(targetPath)));
    if (QueryAs<IDERasterDataset>(source))
        return CopyRasterDataset(source, targetPath);
    return CopyTableDataset(source, applyOutputEnvironments, targetPath);
}

HRESULT GPUtilities::CopyRasterDataset(IGPValue* source, BSTR targetPath)
{
    return Boundary([&]() -> HRESULT {
        // 1. The input path and the dataset behind the value.
        BString input;
        RETURN_IF_FAILED(source->GetAsText(input.put()));
        ComPtr<IUnknown> dataset;
        if (FAILED(GetLayerFileOfValue(source, dataset.put())) || !dataset) {
            ComPtr<IRaster> raster;
            if (SUCCEEDED(gridfound::OpenRaster(input.view(), raster.put())))
                dataset = ComPtr<IUnknown>(raster.get());
        }
        // 2. The compression text.
        const std::wstring compression = CompressionText(source, dataset.get());
        // 3. The tool runner and what the copy changes on it.
        ComPtr<IGPToolRunner> runner;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPToolRunner, runner)) || !runner);
        auto settings = runner.query<IGPToolRunnerSettings>();
        RunnerState saved;
        saved.Save(runner.get(), settings.get());
        // 4. The tool.
        const wchar_t* tool =
            QueryAs<IDERasterCatalog>(source) ? L"CopyRasterCatalogItems_management" : L"CopyRaster_management";
        // 5. The settings of the run.
        RETURN_IF_FAILED(runner->put_TemporaryMapLayers(VARIANT_TRUE));
        (void)runner->put_AddOutputsToMap(VARIANT_FALSE);
        if (settings)
            (void)settings->put_LogHistory(VARIANT_FALSE);
        // 6. The run, 7. and the runner as it was.
        SAFEARRAY* parameters = nullptr;
        HRESULT status = TextParameters({input.view(), BstrView(targetPath)}, parameters);
        if (SUCCEEDED(status)) {
            status = runner->SetEnvironmentValue(BString(kCompressionEnvironment).get(),
                                                 Variant::FromString(compression).get());
            if (SUCCEEDED(status))
                status = runner->Execute(BString(tool).get(), parameters, nullptr);
            SafeArrayDestroy(parameters);
        }
        saved.Restore(runner.get(), settings.get());
        return status;
    });
}

HRESULT GPUtilities::CopyTableDataset(IGPValue* source, VARIANT_BOOL applyOutputEnvironments, BSTR targetPath)
{
    return Boundary([&]() -> HRESULT {
        // 1.-2. The host object and the source table.
        (void)EnsureAppHost();
        ComPtr<ITable> table;
        RETURN_IF_FAILED(TableOfValue(source, table.put()));
        auto sourceClass = table.query<IFeatureClass>();

        // 3. The source's fields as the field info shows them.
        ComPtr<IFields> sourceFields;
        RETURN_IF_FAILED(table->get_Fields(sourceFields.put()));
        CopiedFields shown;
        RETURN_IF_FAILED(CopyFields(sourceFields.get(), FieldInfoOf(source).get(), shown));

        // 4.-5. The output's workspace and name; nothing is written over.
        ComPtr<IWorkspace> workspace;
        BString name, featureDataset;
        RETURN_IF_FAILED(OpenOutputPlace(BstrView(targetPath), workspace, name, featureDataset));
        auto outputTables = workspace.query<IFeatureWorkspace>();
        RETURN_HR_IF_NULL(E_NOINTERFACE, outputTables);
        {
            ComPtr<ITable> existing;
            RETURN_HR_IF(kTargetExists, SUCCEEDED(outputTables->OpenTable(name.get(), existing.put())) && existing);
        }

        // 6. The fields of the output, with the object-id field and the
        // (last) geometry field noted.
        ComPtr<IFieldsEdit> outputEdit;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_Fields, outputEdit)) || !outputEdit);
        LONG count = 0;
        RETURN_IF_FAILED(shown.fields->get_FieldCount(&count));
        LONG objectIdPosition = -1;
        LONG geometryPosition = -1;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            RETURN_IF_FAILED(shown.fields->get_Field(i, field.put()));
            ComPtr<IField> clone;
            RETURN_IF_FAILED(CopyOf(field.get(), clone, CopyPolicy::Refuse));
            const LONG type = TypeOf(clone.get());
            if (type == kavoFieldTypeOID)
                objectIdPosition = i;
            if (type == kavoFieldTypeGeometry) {
                ComPtr<IGeometryDef> definition;
                RETURN_HR_IF(E_FAIL, FAILED(clone->get_GeometryDef(definition.put())) || !definition);
                geometryPosition = i;
            }
            RETURN_IF_FAILED(outputEdit->AddField(clone.get()));
        }

        // 7. The names checked against the output workspace, then the
        // output environments on the geometry definition.
        ComPtr<IFieldChecker> checker;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_FieldChecker, checker)) || !checker);
        RETURN_IF_FAILED(checker->putref_ValidateWorkspace(workspace.get()));
        ComPtr<IEnumFieldError> errors;
        ComPtr<IFields> validated;
        RETURN_IF_FAILED(checker->Validate(outputEdit.query<IFields>().get(), errors.put(), validated.put()));
        RETURN_HR_IF_NULL(E_FAIL, validated);
        if (applyOutputEnvironments != VARIANT_FALSE && geometryPosition >= 0 && sourceClass) {
            ComPtr<IField> geometryField;
            RETURN_IF_FAILED(validated->get_Field(geometryPosition, geometryField.put()));
            ComPtr<IGeometryDef> definition;
            RETURN_IF_FAILED(geometryField->get_GeometryDef(definition.put()));
            ComPtr<IGeometryDef> edited;
            RETURN_IF_FAILED(CopyOf(definition.get(), edited, CopyPolicy::Refuse));
            ComPtr<IArray> inputs;
            RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, inputs)) || !inputs);
            RETURN_IF_FAILED(inputs->Add(sourceClass.get()));
            ComPtr<ISpatialReference> reference;
            RETURN_IF_FAILED(GenerateSpatialReference(inputs.get(), nullptr, 0.0, reference.put(), nullptr, nullptr,
                                                      nullptr, nullptr, nullptr, nullptr, nullptr));
            auto environments = services_.appHost.query<IGPEnvironmentManager>();
            if (environments) {
                ComPtr<ISpatialReference> output;
                if (SUCCEEDED(GetOutputCoordinateSystem(environments.get(), reference.get(), nullptr, 0, 0, 0, 0,
                                                        nullptr, output.put())) &&
                    output)
                    reference = output;
            }
            auto definitionEdit = edited.query<IGeometryDefEdit>();
            RETURN_HR_IF_NULL(E_FAIL, definitionEdit);
            if (reference)
                RETURN_IF_FAILED(definitionEdit->putref_SpatialReference(reference.get()));
            RETURN_IF_FAILED(GetSpatialGridSizes(environments.get(), nullptr, -1.0, -1.0, 0.0, workspace.get(),
                                                 edited.get()));
            auto fieldEdit = geometryField.query<IFieldEdit>();
            RETURN_HR_IF_NULL(E_FAIL, fieldEdit);
            RETURN_IF_FAILED(fieldEdit->putref_GeometryDef(edited.get()));
        }

        // 8. The output: a feature class when there is a geometry field.
        CopyInProgress copy;
        ComPtr<ITable> output;
        if (geometryPosition >= 0) {
            ComPtr<IFeatureClass> made;
            if (featureDataset.empty())
                RETURN_IF_FAILED(outputTables->CreateFeatureClass(name.get(), validated.get(), made.put()));
            else
                RETURN_IF_FAILED(CreateFeatureClassIn(workspace.get(), featureDataset.get(), name.get(),
                                                      validated.get(), nullptr, made.put()));
            output = made.query<ITable>();
        } else {
            // A feature dataset holds feature classes only.
            RETURN_HR_IF(E_INVALIDARG, !featureDataset.empty());
            RETURN_IF_FAILED(outputTables->CreateTable(name.get(), validated.get(), output.put()));
        }
        RETURN_HR_IF_NULL(E_FAIL, output);
        copy.Made(output);

        // 9. The transaction and the source's rows.
        ComPtr<ITransactionsObject> transaction;
        RETURN_IF_FAILED(GPCoreUtils::CreateTransactionObject(output.get(), transaction.put()));
        RETURN_IF_FAILED(transaction->StartTransaction());
        copy.Started(transaction);
        ComPtr<ICursor> rows;
        RETURN_IF_FAILED(table->Search(nullptr, VARIANT_FALSE, rows.put()));

        // 10. The load mode.
        if (geometryPosition >= 0)
            if (auto load = output.query<IFeatureClassLoad>()) {
                RETURN_IF_FAILED(load->put_LoadOnlyMode(VARIANT_TRUE));
                copy.Loading();
            }

        // 11. Which source field feeds each editable output field: the
        // field of the name it was copied from, so that fields the field
        // info left out shift nothing.
        ComPtr<IFields> outputFields;
        RETURN_IF_FAILED(output->get_Fields(outputFields.put()));
        std::vector<FieldFeed> feeds;
        for (LONG i = 0; i < count; ++i) {
            if (i == objectIdPosition || i == geometryPosition)
                continue;
            ComPtr<IField> field;
            RETURN_IF_FAILED(validated->get_Field(i, field.put()));
            VARIANT_BOOL editable = VARIANT_FALSE;
            if (FAILED(field->get_Editable(&editable)) || editable == VARIANT_FALSE)
                continue;
            BString fieldName;
            RETURN_IF_FAILED(field->get_Name(fieldName.put()));
            LONG target = -1;
            LONG from = -1;
            RETURN_IF_FAILED(outputFields->FindField(fieldName.get(), &target));
            const BString sourceName(shown.sourceNames[static_cast<std::size_t>(i)]);
            RETURN_IF_FAILED(sourceFields->FindField(sourceName.get(), &from));
            if (target >= 0 && from >= 0)
                feeds.push_back({from, target});
        }
        LONG sourceShape = -1;
        LONG outputShape = -1;
        if (geometryPosition >= 0 && sourceClass) {
            BString shapeName;
            RETURN_IF_FAILED(sourceClass->get_ShapeFieldName(shapeName.put()));
            RETURN_IF_FAILED(sourceFields->FindField(shapeName.get(), &sourceShape));
            auto outputClass = output.query<IFeatureClass>();
            BString outputShapeName;
            if (outputClass && SUCCEEDED(outputClass->get_ShapeFieldName(outputShapeName.put())))
                RETURN_IF_FAILED(outputFields->FindField(outputShapeName.get(), &outputShape));
        }

        // 12. The bulk insert cursor and its buffer.
        ComPtr<ICursor> inserter;
        RETURN_IF_FAILED(output->Insert(VARIANT_TRUE, inserter.put()));
        RETURN_IF_FAILED(GPCoreUtils::SetCursorBulkCopy(inserter.get(), VARIANT_TRUE));
        copy.Inserting(inserter);
        ComPtr<IRowBuffer> buffer;
        RETURN_IF_FAILED(output->CreateRowBuffer(buffer.put()));

        // 13. Every row: its shape, its values, inserted.
        while (true) {
            ComPtr<IRow> row;
            const HRESULT next = rows->NextRow(row.put());
            RETURN_IF_FAILED(next);
            if (next != S_OK || !row)
                break;
            if (sourceShape >= 0 && outputShape >= 0) {
                Variant shape;
                RETURN_IF_FAILED(row->get_Value(sourceShape, shape.put()));
                RETURN_IF_FAILED(buffer->put_Value(outputShape, shape.get()));
            }
            for (const FieldFeed& feed : feeds) {
                Variant value;
                RETURN_IF_FAILED(row->get_Value(feed.source, value.put()));
                RETURN_IF_FAILED(buffer->put_Value(feed.output, value.get()));
            }
            RETURN_IF_FAILED(inserter->InsertRow(buffer.get(), nullptr));
        }

        // 14. Committed, the load mode off.
        return copy.Finish();
    });
}

} // namespace kavo
