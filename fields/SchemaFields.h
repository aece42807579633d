// What the table and feature schemas share when they describe an output
// table: the field-generation mode of a fields rule, the table elements of
// an input, the object-id field a shapefile or dBASE output calls "FID",
// the additional fields, and the schema base both derive from
// (TableSchemaPart) that keeps their fields rule and additional fields.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "storefound/IField.h"
#include "toolrunner/GPSchemaBase.h"
#include "veltraxis/IGPUtilities.h"

#include <string>
#include <vector>

struct IDataElement;
struct IDatasetName;
struct IDETable;
struct IEnvelope;

namespace kavo {

// The mode that copies the first input: handed on as mode 1, it also takes
// over the first input's object-id (and shape) settings.
inline constexpr LONG kCloneInputMode = 30;

// The field-generation mode of a fields rule.
LONG FieldGenerationMode(LONG fieldsRule, bool cloneDependency) noexcept;

// The option GenerateDefaultOutputPath gets for a table or feature class
// output: 12 for an INFO table, coverage feature class or coverage, else 0.
LONG OutputPathOption(IGPValue* output) noexcept;

// The table data element of a value (IGPUtilities4::GetReportDataSource);
// none when it has none.
ComPtr<IUnknown> TableOfValue(IGPUtilities4* utilities, IUnknown* value);
// The input a clone copies: the first record's first value of a value
// table with records, else the input itself.
ComPtr<IUnknown> TableToClone(IGPUtilities4* utilities, IGPValue* input);
// The table data elements of an input: its own, or for a value table those
// of the first value of every record, in order.
std::vector<ComPtr<IUnknown>> TablesOfInput(IGPUtilities4* utilities, IGPValue* input);
bool IsValueTable(IGPValue* value) noexcept;

// Whether the envelope is empty (or cannot say). UnionInto grows the
// target to cover the other (an empty one adds nothing); IntersectInto
// shrinks it to what both cover, empty when they do not meet.
bool IsEmptyEnvelope(IEnvelope* envelope);
HRESULT UnionInto(IEnvelope* target, IEnvelope* other);
HRESULT IntersectInto(IEnvelope* target, IEnvelope* other);

// The element's object-id field name; empty without one.
std::wstring ObjectIdFieldName(IUnknown* table);

// On an output that names its object-id field "FID" (marker answered),
// the derived field called objectIdName is renamed "FID", and so is
// objectIdName; a name "fid" in any case stays.
HRESULT NameObjectIdFid(IFields* derived, std::wstring& objectIdName);

// Every additional field whose name the derived fields lack is copied and
// appended; without derived fields, a new empty collection receives them.
HRESULT AppendAdditionalFields(IFields* additional, ComPtr<IFields>& derived);

// The part the table and feature schemas share: the fields rule, the
// additional fields, the output's fields before the last derivation, and
// the steps both take to describe an output table.
class TableSchemaBase : public GPSchemaBase {
protected:
    using GPSchemaBase::GPSchemaBase;

    // Stream form of the part: the fields rule, then the additional fields.
    HRESULT SaveFieldsPart(IStream* stream, BOOL clearDirty);
    static HRESULT LoadFieldsPart(IStream* stream, LONG& rule, ComPtr<IFields>& additional);

    // The other schema's fields rule and a copy of its additional fields.
    template <class Schema>
    static HRESULT CopyFieldsPart(Schema* source, LONG& rule, ComPtr<IFields>& copy)
    {
        ComPtr<IFields> additional;
        RETURN_IF_FAILED(source->get_FieldsRule(&rule));
        RETURN_IF_FAILED(source->get_AdditionalFields(additional.put()));
        return CopyOf(additional.get(), copy, CopyPolicy::Refuse);
    }
    // Whether the other schema's fields rule and additional fields are
    // these; not when it cannot tell them.
    template <class Schema>
    bool EqualFieldsPart(Schema* other)
    {
        LONG rule = -1;
        ComPtr<IFields> additional;
        return SUCCEEDED(other->get_FieldsRule(&rule)) && rule == fieldsRule_ &&
               SUCCEEDED(other->get_AdditionalFields(additional.put())) &&
               ClonesEqual(additionalFields_.get(), additional.get());
    }

    // What UpdateDerivedOutput does before either schema derives: the
    // inputs, the output's path formed by the flags (the output's path
    // stays as it is where none can be formed), the output's table element
    // (none without one) and the fields rule's generation mode.
    HRESULT PrepareOutputTable(BSTR toolName, IGPParameter* output, IArray* parameters,
                               IGPEnvironmentManager* environments, Inputs& inputs, ComPtr<IUnknown>& table,
                               LONG& mode);
    // The first steps of a derivation: keeps the output's fields, reads its
    // catalog path (S_FALSE without one) and, when the output clones its
    // input, copies the input into it and takes its fields as derived.
    HRESULT BeginDerive(IUnknown* output, IDETable* outputTable, IDataElement* outputElement, const Inputs& inputs,
                        BString& catalogPath, ComPtr<IFields>& derived);
    // Unless a cloning output keeps the default rule, the derived fields
    // are generated from the input tables for the named output; the
    // generation's status, else the status given.
    HRESULT GenerateFields(IGPEnvironmentManager* environments, LONG mode, IArray* inputTables,
                           IUnknown* secondTable, IDatasetName* datasetName, LONG outputKind,
                           ComPtr<IFields>& derived, HRESULT status);
    // The output has an object id named objectIdName; in the clone mode it
    // takes over the first input table's object-id settings.
    static HRESULT SetObjectId(IDETable* outputTable, const std::wstring& objectIdName, LONG mode,
                               IUnknown* firstInputTable);
    // The additional fields join the derived ones and the output gets them
    // (its own earlier fields under rule 6).
    HRESULT PutDerivedFields(IDETable* outputTable, ComPtr<IFields>& derived);

    LONG fieldsRule_ = -1;
    ComPtr<IFields> priorOutputFields_;
    ComPtr<IFields> additionalFields_;
};

// The fields rule and additional fields of the schema interface both
// schemas answer.
template <class Interface>
class TableSchemaPart : public TableSchemaBase, public Interface {
public:
    HRESULT get_FieldsRule(LONG* rule) override { return ReadProperty(rule, fieldsRule_); }
    HRESULT put_FieldsRule(LONG rule) override { return WriteProperty(fieldsRule_, rule); }
    HRESULT get_AdditionalFields(IFields** fields) override { return ReadProperty(fields, additionalFields_); }
    HRESULT putref_AdditionalFields(IFields* fields) override { return WriteProperty(additionalFields_, fields); }

protected:
    using TableSchemaBase::TableSchemaBase;
};

} // namespace kavo
