/*
 * Describes a tool's output table from its inputs, and stores, copies and compares the settings
 * that steer this. UpdateDerivedOutput gets the path, mode and table element ready through the
 * shared base, then DeriveTable clones, generates fields, settles the object id and puts the
 * fields, in that order, since each step reads the fields or the object-id name the one before
 * left. Load and Assign read into locals and set the two field members only after both values were
 * obtained.
 */
#include "fields/GPTableSchema.h"

#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "fields/SchemaFields.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/INames.h"
#include "toolrunner/GPCoreUtils.h"
#include "toolrunner/IGPParameter.h"

namespace kavo {

HRESULT GPTableSchema::UpdateDerivedOutput(BSTR toolName, IGPParameter* output, IArray* parameters,
                                           IGPEnvironmentManager* environments)
{
    RETURN_HR_IF(E_POINTER, !output || !parameters);
    return Boundary([&]() -> HRESULT {
        Inputs inputs;
        ComPtr<IUnknown> table;
        LONG mode = 0;
        RETURN_IF_FAILED(PrepareOutputTable(toolName, output, parameters, environments, inputs, table, mode));
        // An output with no table element is not an error: there is nothing to describe yet,
        // though its path may already have been updated.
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
    BString catalogPath;
    ComPtr<IFields> derived;
    // The test is against S_OK, not for failure, because S_FALSE also has to stop here: without a
    // catalog path no dataset can be named.
    if (const HRESULT begun = BeginDerive(output, outputTable.get(), outputElement.get(), inputs, catalogPath, derived);
        begun != S_OK)
        return begun;

    // The input tables: every table of a value table's first column, or the
    // first input's own.
    ComPtr<IArray> inputTables;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, inputTables));
    const auto tables = TablesOfInput(utilities_.get(), inputs.first.get());
    std::wstring objectIdName;
    for (const auto& table : tables) {
        RETURN_IF_FAILED(inputTables->Add(table.get()));
        // The first table that names an object-id field decides: names of "", "OID" and "FID" in
        // table order give "OID".
        if (objectIdName.empty())
            objectIdName = ObjectIdFieldName(table.get());
    }
    IUnknown* firstInputTable = tables.empty() ? nullptr : tables.front().get();
    auto secondTable = TableOfValue(utilities_.get(), inputs.second.get());

    ComPtr<IName> name;
    // A failed open does not return at once. GenerateFields then gets no dataset name and hands
    // the status back, the object id and fields are still put on the output, and the caller sees
    // the failure at the end.
    HRESULT status = utilities_ ? utilities_->OpenDatasetFromDataElement(catalogPath.get(), name.put()) : E_FAIL;
    status = GenerateFields(environments, mode, inputTables.get(), secondTable.get(),
                            QueryAs<IDatasetName>(name.get()).get(), GPCoreUtils::kTableOutput, derived, status);

    // This must come before SetObjectId, because it may change objectIdName to FID and SetObjectId
    // writes that name to the output.
    if (QueryAs<IDEDbaseTable>(output))
        RETURN_IF_FAILED(NameObjectIdFid(derived.get(), objectIdName));

    RETURN_IF_FAILED(SetObjectId(outputTable.get(), objectIdName, mode, firstInputTable));
    RETURN_IF_FAILED(PutDerivedFields(outputTable.get(), derived));
    return status;
}

HRESULT GPTableSchema::Save(IStream* stream, BOOL clearDirty)
{
    return SaveSchema(stream, clearDirty, [&] { return SaveFieldsPart(stream, clearDirty); });
}

HRESULT GPTableSchema::Load(IStream* stream)
{
    return LoadSchema(stream, [&]() -> HRESULT {
        LONG rule = -1;
        ComPtr<IFields> additional;
        RETURN_IF_FAILED(LoadFieldsPart(stream, rule, additional));
        // The members change only after both reads succeed, so a failed read cannot leave a new
        // rule beside old additional fields.
        fieldsRule_ = rule;
        additionalFields_ = std::move(additional);
        return S_OK;
    });
}

HRESULT GPTableSchema::Assign(IClone* source)
{
    ComPtr<IGPTableSchema> schema;
    RETURN_IF_FAILED(AssignFrom(source, schema));
    LONG rule = -1;
    ComPtr<IFields> copy;
    RETURN_IF_FAILED(CopyFieldsPart(schema.get(), rule, copy));
    fieldsRule_ = rule;
    additionalFields_ = std::move(copy);
    return S_OK;
}

HRESULT GPTableSchema::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_HR_IF(E_POINTER, !other || !equal);
    // An object of another kind is a valid question with the answer false, not an error.
    auto schema = QueryAs<IGPTableSchema>(other);
    *equal = schema && EqualBase(other) && EqualFieldsPart(schema.get()) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace kavo
