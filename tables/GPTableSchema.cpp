/*
 * Describes a tool's output table from the tool's inputs: its path, fields and object id settings.
 * UpdateDerivedOutput updates the path first, because DeriveTable then reads the catalog path from
 * the table element. DeriveTable takes the fields from a cloned input, a generated set or the
 * output's prior fields, steered by the fields rule. That rule and the additional fields are the
 * schema's own persistent state and travel with the base's part through Save, Load, Assign and
 * IsEqual. Save and Load must keep one order: version, base part, rule, fields object.
 */
#include "tables/GPTableSchema.h"

#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "fields/CloneFields.h"
#include "fields/SchemaFields.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/INames.h"
#include "toolrunner/GPCoreUtils.h"
#include "toolrunner/IGPParameter.h"

namespace kavo {

HRESULT GPTableSchema::get_FieldsRule(LONG* rule)
{
    RETURN_IF_NULL_OUT(rule);
    *rule = fieldsRule_;
    return S_OK;
}

HRESULT GPTableSchema::put_FieldsRule(LONG rule)
{
    fieldsRule_ = rule;
    dirty_ = true;
    return S_OK;
}

// Without additional fields the answer is S_OK with a null pointer; otherwise the caller gets a
// reference it must release.
HRESULT GPTableSchema::get_AdditionalFields(IFields** fields)
{
    RETURN_IF_NULL_OUT(fields);
    *fields = QueryAs<IFields>(additionalFields_.get()).detach();
    return S_OK;
}

// Keeps the given object itself, so later changes by the caller show here too; Assign, in
// contrast, clones the fields.
HRESULT GPTableSchema::putref_AdditionalFields(IFields* fields)
{
    additionalFields_ = ComPtr<IFields>(fields);
    dirty_ = true;
    return S_OK;
}

HRESULT GPTableSchema::UpdateDerivedOutput(BSTR toolName, IGPParameter* output, IArray* parameters,
                                           IGPEnvironmentManager* environments)
{
    RETURN_HR_IF(E_POINTER, !output || !parameters);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> value;
        RETURN_IF_FAILED(UnpackedValueOf(output, value));
        Inputs inputs;
        RETURN_IF_FAILED(CollectInputs(parameters, output, inputs));
        // A path that cannot be formed leaves the output's path as it is; the
        // fields are still derived.
        (void)UpdateOutputPath(toolName, output, environments, inputs, OutputPathOption(value.get()));
        // Fetched anew after the path step, so that the table comes from the value the output
        // holds now.
        RETURN_IF_FAILED(UnpackedValueOf(output, value));
        const LONG mode = FieldGenerationMode(fieldsRule_, cloneDependency());
        // A value without a table has nothing to derive, which counts as success.
        auto table = TableOfValue(utilities_.get(), value.get());
        if (!table)
            return S_OK;
        return DeriveTable(environments, inputs, table.get(), mode);
    });
}

HRESULT GPTableSchema::DeriveTable(IGPEnvironmentManager* environments, const Inputs& inputs, IUnknown* output,
                                   LONG mode)
{
    auto outputTable = QueryAs<IDETable>(output);
    auto outputElement = QueryAs<IDataElement>(output);
    RETURN_HR_IF(E_NOINTERFACE, !outputTable || !outputElement);
    // Taken before CloneTable can overwrite the output, since the last step may put these fields
    // back. The reset keeps a failed read from leaving the fields of an earlier call.
    priorOutputFields_.reset();
    (void)outputTable->get_Fields(priorOutputFields_.put());

    BString catalogPath;
    // Cloning and opening the dataset both need the path, so without one the table's fields stay
    // untouched; S_FALSE still passes as success.
    if (FAILED(outputElement->get_CatalogPath(catalogPath.put())) || catalogPath.empty())
        return S_FALSE;

    ComPtr<IFields> derived;
    if (cloneDependency()) {
        if (auto source = TableToClone(utilities_.get(), inputs.first.get());
            source && SUCCEEDED(CloneTable(output, source.get(), catalogPath.get())))
            (void)outputTable->get_Fields(derived.put());
    }

    // The input tables: every table of a value table's first column, or the
    // first input's own.
    ComPtr<IArray> inputTables;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, inputTables));
    const auto tables = TablesOfInput(utilities_.get(), inputs.first.get());
    // The first name that is not empty wins, though every table is added: the names "", "OID" and
    // "FID" give "OID".
    std::wstring objectIdName;
    for (const auto& table : tables) {
        RETURN_IF_FAILED(inputTables->Add(table.get()));
        if (objectIdName.empty())
            objectIdName = ObjectIdFieldName(table.get());
    }
    IUnknown* firstInputTable = tables.empty() ? nullptr : tables.front().get();
    auto secondTable = TableOfValue(utilities_.get(), inputs.second.get());

    ComPtr<IName> name;
    HRESULT status = utilities_ ? utilities_->OpenDatasetFromDataElement(catalogPath.get(), name.put()) : E_FAIL;
    auto datasetName = QueryAs<IDatasetName>(name.get());
    // Under rule -1 a clone dependency skips generation, so the cloned table's fields stay in
    // derived. In the other cases generated fields replace them, once a dataset name is at hand.
    if (datasetName && (!cloneDependency() || fieldsRule_ != -1)) {
        const LONG generation = mode == kCloneInputMode ? GPCoreUtils::kAllAttributes : mode;
        ComPtr<IFields> generated;
        status = GPCoreUtils::GenerateDEFields(utilities_.get(), environments, generation, 0, nullptr,
                                               inputTables.get(), nullptr, secondTable.get(), nullptr,
                                               datasetName.get(), nullptr, generated.put(), GPCoreUtils::kTableOutput);
        derived = std::move(generated);
    }

    if (QueryAs<IDEDbaseTable>(output))
        RETURN_IF_FAILED(NameObjectIdFid(derived.get(), objectIdName));

    BString objectIdText(objectIdName);
    RETURN_IF_FAILED(outputTable->put_HasOID(VARIANT_TRUE));
    RETURN_IF_FAILED(outputTable->put_OIDFieldName(objectIdText.get()));
    // In clone mode the first input's own name and flag replace the general ones just set, so an
    // input without object ids gives an output without them. If either cannot be read, the general
    // ones stay.
    if (mode == kCloneInputMode && firstInputTable) {
        auto input = QueryAs<IDETable>(firstInputTable);
        BString inputName;
        VARIANT_BOOL hasObjectId = VARIANT_FALSE;
        if (input && SUCCEEDED(input->get_OIDFieldName(inputName.put())) && SUCCEEDED(input->get_HasOID(&hasObjectId))) {
            RETURN_IF_FAILED(outputTable->put_OIDFieldName(inputName.get()));
            RETURN_IF_FAILED(outputTable->put_HasOID(hasObjectId));
        }
    }

    RETURN_IF_FAILED(AppendAdditionalFields(additionalFields_.get(), derived));
    // Under rule 6 the table gets back the fields it had on entry, and derived goes unused,
    // additional fields included.
    RETURN_IF_FAILED(outputTable->putref_Fields(fieldsRule_ == 6 ? priorOutputFields_.get() : derived.get()));
    // Comes from opening the dataset or, where it ran, from generating the fields; a failure there
    // is reported only after the table has been filled in.
    return status;
}

HRESULT GPTableSchema::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const SaveVersionEntry version = SaveVersion(stream);
    // With no version to write, the stream and dirty_ stay as they are.
    if (version == -1)
        return S_OK;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, static_cast<SHORT>(version))));
    RETURN_HR_IF(E_FAIL, FAILED(SaveBase(stream)));
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, fieldsRule_)));
    RETURN_HR_IF(E_FAIL, FAILED(SaveObject(stream, additionalFields_.get(), clearDirty)));
    if (clearDirty)
        dirty_ = false;
    return S_OK;
}

HRESULT GPTableSchema::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || version < 1 || version > kStreamVersion);
    RETURN_HR_IF(E_FAIL, FAILED(LoadBase(stream)));
    LONG rule = -1;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, rule)));
    // Rule and fields are read into locals, so a failed read changes neither member; the base's
    // part is already loaded by then.
    ComPtr<IFields> additional;
    RETURN_HR_IF(E_FAIL, FAILED(LoadObject(stream, {CLSID_Fields}, additional)));
    fieldsRule_ = rule;
    additionalFields_ = std::move(additional);
    dirty_ = false;
    return S_OK;
}

HRESULT GPTableSchema::Clone(IClone** copy)
{
    RETURN_IF_NULL_OUT(copy);
    *copy = nullptr;
    ComPtr<IClone> created;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPTableSchema, created)) || !created);
    RETURN_HR_IF(E_FAIL, FAILED(created->Assign(this)));
    *copy = created.detach();
    return S_OK;
}

HRESULT GPTableSchema::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto schema = QueryAs<IGPTableSchema>(source);
    RETURN_HR_IF(E_INVALIDARG, !schema);
    RETURN_IF_FAILED(AssignBase(source));
    LONG rule = -1;
    ComPtr<IFields> additional;
    ComPtr<IFields> copy;
    RETURN_IF_FAILED(schema->get_FieldsRule(&rule));
    RETURN_IF_FAILED(schema->get_AdditionalFields(additional.put()));
    RETURN_IF_FAILED(CloneFields(additional.get(), copy.put()));
    fieldsRule_ = rule;
    additionalFields_ = std::move(copy);
    return S_OK;
}

HRESULT GPTableSchema::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_HR_IF(E_POINTER, !other || !equal);
    *equal = VARIANT_FALSE;
    auto schema = QueryAs<IGPTableSchema>(other);
    LONG rule = -1;
    ComPtr<IFields> additional;
    // Any difference or failed read is an answer of "not equal" with S_OK, not an error.
    if (!schema || !EqualBase(other) || FAILED(schema->get_FieldsRule(&rule)) || rule != fieldsRule_ ||
        FAILED(schema->get_AdditionalFields(additional.put())))
        return S_OK;
    *equal = EqualByClone(additionalFields_.get(), additional.get()) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace kavo
