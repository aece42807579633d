/*
 * Holds the steps the table and feature schemas share for describing an output table, with
 * envelope helpers beside them. The fields rule becomes a generation mode, which steers both the
 * field generation and the source of the object-id settings. BeginDerive has to come first, since
 * it stores the output's earlier fields that PutDerivedFields gives back under rule 6;
 * GenerateFields and SetObjectId run in between. The table lookups answer a missing table with an
 * empty result instead of an error.
 */
#include "fields/SchemaFields.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/CoverageElements.h"
#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "geometry/Geometry.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "storefound/INames.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPCoreUtils.h"
#include "toolrunner/IGPValueTable.h"

#include <algorithm>
#include <array>

namespace kavo {

namespace {

struct RuleMode {
    LONG rule;
    LONG mode;
};
// Rules without a row here, such as the default -1 and rule 6, take the fallback in
// FieldGenerationMode. The array size is spelled out, so a new row needs a new count.
constexpr std::array<RuleMode, 6> kFieldsRuleModes{{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 7}}};

ComPtr<IGPValue> FirstValueOfRecord(IGPValueTable* table, LONG record)
{
    ComPtr<IGPValue> value;
    if (FAILED(table->GetValue(record, 0, value.put())))
        return {};
    return value;
}

} // namespace

// Rule 2 gives mode 3 whether or not the output clones its input. Rule -1 finds no row and gives
// kCloneInputMode when cloning, else 7.
LONG FieldGenerationMode(LONG fieldsRule, bool cloneDependency) noexcept
{
    for (const RuleMode& entry : kFieldsRuleModes) {
        if (entry.rule == fieldsRule)
            return entry.mode;
    }
    return cloneDependency ? kCloneInputMode : 7;
}

LONG OutputPathOption(IGPValue* output) noexcept
{
    return QueryAs<IDEInfoTable>(output) || QueryAs<IDECoverageFeatureClass>(output) || QueryAs<IDECoverage>(output)
               ? 12
               : 0;
}

bool IsValueTable(IGPValue* value) noexcept { return static_cast<bool>(QueryAs<IGPValueTable>(value)); }

// The result is a plain IUnknown; callers that need the table interface query for it and handle
// its absence.
ComPtr<IUnknown> TableOfValue(IGPUtilities4* utilities, IUnknown* value)
{
    ComPtr<IUnknown> table;
    if (!utilities || !value || FAILED(utilities->GetReportDataSource(value, table.put())))
        return {};
    return table;
}

ComPtr<IUnknown> TableToClone(IGPUtilities4* utilities, IGPValue* input)
{
    // Only record 0 is considered: if it has no table the answer is none, and later records are
    // not tried. A value table without records is looked up as a value itself.
    if (auto table = QueryAs<IGPValueTable>(input)) {
        LONG records = 0;
        if (SUCCEEDED(table->get_RecordCount(&records)) && records > 0)
            return TableOfValue(utilities, FirstValueOfRecord(table.get(), 0).get());
    }
    return TableOfValue(utilities, input);
}

std::vector<ComPtr<IUnknown>> TablesOfInput(IGPUtilities4* utilities, IGPValue* input)
{
    std::vector<ComPtr<IUnknown>> tables;
    auto table = QueryAs<IGPValueTable>(input);
    if (!table) {
        if (auto own = TableOfValue(utilities, input))
            tables.push_back(std::move(own));
        return tables;
    }
    LONG records = 0;
    if (FAILED(table->get_RecordCount(&records)))
        return tables;
    // Records without a table are skipped, so positions in the result need not match record
    // numbers: three records whose second has no table give two entries.
    for (LONG record = 0; record < records; ++record) {
        if (auto found = TableOfValue(utilities, FirstValueOfRecord(table.get(), record).get()))
            tables.push_back(std::move(found));
    }
    return tables;
}

std::wstring ObjectIdFieldName(IUnknown* table)
{
    auto element = QueryAs<IDETable>(table);
    BString name;
    if (!element || FAILED(element->get_OIDFieldName(name.put())))
        return {};
    return name.str();
}

HRESULT NameObjectIdFid(IFields* derived, std::wstring& objectIdName)
{
    // With no fields, no name, or a name that is already fid in some case, there is nothing to
    // rename.
    if (!derived || objectIdName.empty() || EqualsNoCase(objectIdName, L"fid"))
        return S_OK;
    BString name(objectIdName);
    LONG index = -1;
    RETURN_IF_FAILED(derived->FindField(name.get(), &index));
    // When the derived fields lack the name, objectIdName is left as it was too.
    if (index < 0)
        return S_OK;
    ComPtr<IField> field;
    RETURN_IF_FAILED(derived->get_Field(index, field.put()));
    auto edit = QueryAs<IFieldEdit>(field.get());
    RETURN_HR_IF(E_NOINTERFACE, !edit);
    BString fid(L"FID");
    RETURN_IF_FAILED(edit->put_Name(fid.get()));
    // The caller's name changes only after the field was renamed, so the two stay in step:
    // OBJECTID becomes FID in both or in neither.
    objectIdName = L"FID";
    return S_OK;
}

HRESULT AppendAdditionalFields(IFields* additional, ComPtr<IFields>& derived)
{
    LONG count = 0;
    // A collection that cannot be counted is treated like an empty one, and derived may then stay
    // none.
    if (!additional || FAILED(additional->get_FieldCount(&count)) || count == 0)
        return S_OK;
    if (!derived)
        RETURN_IF_FAILED(OxCreateInstance(CLSID_Fields, derived));
    auto edit = QueryAs<IFieldsEdit>(derived.get());
    RETURN_HR_IF(E_NOINTERFACE, !edit);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        BString name;
        RETURN_IF_FAILED(additional->get_Field(i, field.put()));
        RETURN_IF_FAILED(field->get_Name(name.put()));
        LONG existing = -1;
        // The search runs on the collection that is being extended, so a name repeated among the
        // additional fields is appended once. With derived fields A and B, additional fields B, C,
        // C add only C.
        RETURN_IF_FAILED(derived->FindField(name.get(), &existing));
        if (existing >= 0)
            continue;
        // A copy is added so that the output's collection and the schema's kept fields do not
        // share one field object.
        auto source = QueryAs<IClone>(field.get());
        RETURN_HR_IF(E_NOINTERFACE, !source);
        ComPtr<IClone> copy;
        RETURN_IF_FAILED(source->Clone(copy.put()));
        auto copied = QueryAs<IField>(copy.get());
        RETURN_HR_IF(E_FAIL, !copied);
        RETURN_IF_FAILED(edit->AddField(copied.get()));
    }
    return S_OK;
}

HRESULT TableSchemaBase::SaveFieldsPart(IStream* stream, BOOL clearDirty)
{
    // LoadFieldsPart reads in this same order; changing one without the other would misread the
    // stream.
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, fieldsRule_));
    RETURN_FAIL_IF_FAILED(SaveObject(stream, additionalFields_.get(), clearDirty));
    return S_OK;
}

HRESULT TableSchemaBase::LoadFieldsPart(IStream* stream, LONG& rule, ComPtr<IFields>& additional)
{
    RETURN_FAIL_IF_FAILED(OxStreamRead(stream, rule));
    RETURN_FAIL_IF_FAILED(LoadObject(stream, {CLSID_Fields}, additional));
    return S_OK;
}

HRESULT TableSchemaBase::PrepareOutputTable(BSTR toolName, IGPParameter* output, IArray* parameters,
                                            IGPEnvironmentManager* environments, Inputs& inputs,
                                            ComPtr<IUnknown>& table, LONG& mode)
{
    ComPtr<IGPValue> value;
    RETURN_IF_FAILED(UnpackedValueOf(output, value));
    RETURN_IF_FAILED(CollectInputs(parameters, output, inputs));
    (void)UpdateOutputPath(toolName, output, environments, inputs, OutputPathOption(value.get()));
    // The value is fetched again because forming the path may have replaced it. The first fetch
    // was needed before that, to choose the path option.
    RETURN_IF_FAILED(UnpackedValueOf(output, value));
    mode = FieldGenerationMode(fieldsRule_, cloneDependency());
    table = TableOfValue(utilities_.get(), value.get());
    return S_OK;
}

HRESULT TableSchemaBase::BeginDerive(IUnknown* output, IDETable* outputTable, IDataElement* outputElement,
                                     const Inputs& inputs, BString& catalogPath, ComPtr<IFields>& derived)
{
    // The reset keeps fields of an earlier derivation from lingering if the output cannot give its
    // fields now.
    priorOutputFields_.reset();
    (void)outputTable->get_Fields(priorOutputFields_.put());
    if (FAILED(outputElement->get_CatalogPath(catalogPath.put())) || catalogPath.empty())
        return S_FALSE;
    // A failed clone is not reported: derived simply stays none and the later steps go on from
    // there.
    if (cloneDependency()) {
        if (auto source = TableToClone(utilities_.get(), inputs.first.get());
            source && SUCCEEDED(CloneTable(output, source.get(), catalogPath.get())))
            (void)outputTable->get_Fields(derived.put());
    }
    return S_OK;
}

HRESULT TableSchemaBase::GenerateFields(IGPEnvironmentManager* environments, LONG mode, IArray* inputTables,
                                        IUnknown* secondTable, IDatasetName* datasetName, LONG outputKind,
                                        ComPtr<IFields>& derived, HRESULT status)
{
    // In both cases the fields in derived, if there are any, are kept. A cloning output under rule
    // -1 already has its input's fields, so generating would only replace them.
    if (!datasetName || (cloneDependency() && fieldsRule_ == -1))
        return status;
    // The clone mode is known only to this code, so the generator gets kAllAttributes instead.
    // Mode 30 gets this far when a cloning output has a rule without a table row other than -1,
    // for example 6.
    const LONG generation = mode == kCloneInputMode ? GPCoreUtils::kAllAttributes : mode;
    ComPtr<IFields> generated;
    status = GPCoreUtils::GenerateDEFields(utilities_.get(), environments, generation, 0, nullptr, inputTables,
                                           nullptr, secondTable, nullptr, datasetName, nullptr, generated.put(),
                                           outputKind);
    // The result replaces the cloned fields even if the generation failed; the status tells the
    // caller.
    derived = std::move(generated);
    return status;
}

HRESULT TableSchemaBase::SetObjectId(IDETable* outputTable, const std::wstring& objectIdName, LONG mode,
                                     IUnknown* firstInputTable)
{
    BString objectIdText(objectIdName);
    // These are the defaults for every mode. In the clone mode the input's own settings overwrite
    // them below, which may also turn the object id off.
    RETURN_IF_FAILED(outputTable->put_HasOID(VARIANT_TRUE));
    RETURN_IF_FAILED(outputTable->put_OIDFieldName(objectIdText.get()));
    auto input = QueryAs<IDETable>(firstInputTable);
    if (mode != kCloneInputMode || !input)
        return S_OK;
    BString inputName;
    VARIANT_BOOL hasObjectId = VARIANT_FALSE;
    // Both settings are read before either is written, so an input that gives only one of them
    // leaves the defaults whole.
    if (FAILED(input->get_OIDFieldName(inputName.put())) || FAILED(input->get_HasOID(&hasObjectId)))
        return S_OK;
    RETURN_IF_FAILED(outputTable->put_OIDFieldName(inputName.get()));
    return outputTable->put_HasOID(hasObjectId);
}

HRESULT TableSchemaBase::PutDerivedFields(IDETable* outputTable, ComPtr<IFields>& derived)
{
    RETURN_IF_FAILED(AppendAdditionalFields(additionalFields_.get(), derived));
    // Under rule 6 the fields saved by BeginDerive go back to the output, and neither the derived
    // nor the additional fields reach it.
    return outputTable->putref_Fields(fieldsRule_ == 6 ? priorOutputFields_.get() : derived.get());
}

bool IsEmptyEnvelope(IEnvelope* envelope)
{
    // Starting from true, together with the failure test, makes an envelope that cannot answer
    // count as empty.
    VARIANT_BOOL empty = VARIANT_TRUE;
    return FAILED(envelope->get_IsEmpty(&empty)) || empty != VARIANT_FALSE;
}

// The envelope grows to cover the other one; an empty one adds nothing.
HRESULT UnionInto(IEnvelope* target, IEnvelope* other)
{
    if (IsEmptyEnvelope(other))
        return S_OK;
    double x0, y0, x1, y1, u0, v0, u1, v1;
    RETURN_IF_FAILED(other->QueryCoords(&u0, &v0, &u1, &v1));
    // An empty target has no usable bounds to compare, so it takes the other's coordinates as they
    // are.
    if (IsEmptyEnvelope(target))
        return target->PutCoords(u0, v0, u1, v1);
    RETURN_IF_FAILED(target->QueryCoords(&x0, &y0, &x1, &y1));
    // For example (0, 0, 10, 10) and (5, -5, 20, 8) give (0, -5, 20, 10).
    return target->PutCoords(std::min(x0, u0), std::min(y0, v0), std::max(x1, u1), std::max(y1, v1));
}

// The envelope shrinks to what both cover; empty when they do not meet.
HRESULT IntersectInto(IEnvelope* target, IEnvelope* other)
{
    if (IsEmptyEnvelope(target))
        return S_OK;
    if (IsEmptyEnvelope(other))
        return target->SetEmpty();
    double x0, y0, x1, y1, u0, v0, u1, v1;
    RETURN_IF_FAILED(target->QueryCoords(&x0, &y0, &x1, &y1));
    RETURN_IF_FAILED(other->QueryCoords(&u0, &v0, &u1, &v1));
    // The larger minimum and the smaller maximum bound the overlap: (0, 0, 10, 10) and (5, 5, 20,
    // 20) give (5, 5, 10, 10).
    const double xMin = std::max(x0, u0), yMin = std::max(y0, v0);
    const double xMax = std::min(x1, u1), yMax = std::min(y1, v1);
    // Envelopes that only touch pass the test and give a zero-width or zero-height result. The
    // negated form also sends a NaN bound that survived the steps above to empty, as comparisons
    // with NaN are false.
    if (!(xMin <= xMax && yMin <= yMax))
        return target->SetEmpty();
    return target->PutCoords(xMin, yMin, xMax, yMax);
}

} // namespace kavo
