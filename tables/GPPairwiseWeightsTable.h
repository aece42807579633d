// The pairwise weights table: named variables, pairwise comparisons of them
// and the weight per variable they give (the comparisons form a reciprocal
// matrix whose columns are normalised to sum 1; a variable's weight is the
// mean of its row). It is read from its text form, a text file or a table
// (see GPPairwiseWeightsTableSources.h), and its data type describes it to
// a tool dialog as positions on a 161-step scale.
//
// Stream form version 1: the base's part, the status (i16), the variable
// names, the entries (name, value, weight), the comparisons (first, second,
// value); a name is a u32 byte count b = 2·length + 4, then the UTF-16 units,
// a zero unit and one more unit of zero. XML form: "Text" (the text form,
// for two or more variables, as older readers take it), "ErrorState" (the
// status), "Valid", "ErrorArgument", then a "VariableName", "VariableValue"
// and "VariableWeight" per variable and a "ComparisonFirst",
// "ComparisonSecond" and "ComparisonValue" per comparison. The stream holds
// neither the Valid flag nor the error argument; the computed matrix and
// weights are in neither form.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/GPValue.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "tables/GPPairwiseWeightsTableText.h"
#include "tables/TableKinds.h"
#include "toolrunner/IGPValueTable.h"
#include "values/DataType.h"
#include "veltraxis/IGPPairwiseWeightsTable.h"
#include "veltraxis/IGPUtilities.h"

#include <vector>

namespace kavo {

class GPPairwiseWeightsTable final : public Unknown,
                                     public GPValue,
                                     public IGPValueTable,
                                     public IGPPairwiseWeightsTable {
    KAVO_INTERFACES(GPPairwiseWeightsTable, IGPPairwiseWeightsTable, IGPValue, IGPValueTable, IXMLSerialize,
                    IClone, IPersistStream, ::kavo::AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(kGPPairwiseWeightsTableIdentity)

public:
    explicit GPPairwiseWeightsTable(IUnknown* outer);

    // IGPValue
    using GPValue::get_DataType;
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPPairwiseWeightsTable
    HRESULT AddVariable(BSTR name, BSTR weightText) override;
    HRESULT RemoveVariable(BSTR name) override;
    HRESULT HasVariable(BSTR name, VARIANT_BOOL* held) override;
    HRESULT SetVariables(IStringArray* items) override;
    HRESULT GetVariables(IStringArray** names, IDoubleArray** values) override;
    HRESULT GetComparisons(IStringArray** first, IStringArray** second, IDoubleArray** values) override;
    HRESULT SetComparisons(IStringArray* first, IStringArray* second, IDoubleArray* values) override;
    HRESULT GetWeights(IStringArray** names, IDoubleArray** weights) override;
    HRESULT SetVariablesAndWeights(IStringArray* names, IDoubleArray* weights) override;
    HRESULT CalculateWeights(IArray** matrix, IDoubleArray** weights) override;
    HRESULT GetErrorProperties(IPropertySet** properties) override;
    HRESULT put_Valid(VARIANT_BOOL valid) override;
    HRESULT get_Valid(VARIANT_BOOL* valid) override;
    HRESULT RemoveAll() override;

    // IGPValueTable: a fixed view for table-shaped consumers, four columns
    // and a record per variable; its writes change nothing.
    HRESULT get_DataTypeCount(LONG* count) override;
    HRESULT get_DataType(LONG index, IGPDataType** type) override;
    HRESULT AddDataType(IGPDataType* type) override;
    HRESULT RemoveDataType(LONG index) override;
    HRESULT get_RecordCount(LONG* count) override;
    HRESULT GetValue(LONG row, LONG column, IGPValue** value) override;
    HRESULT SetValue(LONG row, LONG column, IGPValue* value) override;
    HRESULT AddRecord(IArray* record) override;
    HRESULT InsertRecord(LONG index, IArray* record) override;
    HRESULT ReplaceRecord(LONG index, IArray* record) override;
    HRESULT RemoveRecord(LONG index) override;
    HRESULT GetRecord(LONG index, IArray** record) override;
    HRESULT RemoveValue(IGPValue* value) override;

    // IPersistStream
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    // The reciprocal matrix and weights of the comparisons: each pair of
    // variables (i, j), i < j, takes the first comparison that names it in
    // either orientation (the reciprocal when reversed). E_FAIL, nothing
    // changed, for fewer than two variables, a pair without a comparison,
    // or a comparison taken that is not a positive finite number (the
    // comparisons passed over are not looked at).
    HRESULT ComputeWeights();

private:
    ~GPPairwiseWeightsTable() override;

    // Reads the text form, a text file or a table, as SetAsText does.
    HRESULT ReadSource(std::wstring_view text);
    HRESULT HandOutVariables(double PairwiseVariable::*number, IStringArray** names, IDoubleArray** numbers);

    PairwiseContent content_;
    std::vector<std::vector<double>> matrix_;
    std::vector<double> weights_;
    VARIANT_BOOL valid_ = VARIANT_TRUE;
    LONG status_ = kPairwiseTextForm;
    std::wstring errorArgument_;
    // Keeps the thread's utilities object alive while the value lives.
    ComPtr<IGPUtilities4> utilities_;
};

class GPPairwiseWeightsTableType final
    : public DataType<kGPPairwiseWeightsTableTypeKind, IGPValueTableType, IGPPairwiseWeightsTableType,
                      IGPValueUISupport> {
    KAVO_INTERFACES(GPPairwiseWeightsTableType, IGPPairwiseWeightsTableType, IGPValueTableType, IGPDataType, IClone,
                    IGPValueUISupport)

public:
    explicit GPPairwiseWeightsTableType(IUnknown* outer);

    // Another pairwise weights table type as the base judges it; any other
    // type as the string data type does.
    HRESULT ValidateDataType(IGPDataType* candidate, IGPMessage** message) override;

    // IGPValueTableType
    HRESULT get_Count(LONG* count) override;
    HRESULT get_DataType(LONG index, IGPDataType** type) override;
    HRESULT get_Width(LONG index, LONG* width) override;
    HRESULT get_DisplayName(LONG index, BSTR* name) override;
    HRESULT AddDataType(IGPDataType* type, BSTR displayName, LONG width, IUID* control) override;
    HRESULT RemoveDataType(LONG index) override;
    HRESULT get_ControlCLSID(LONG index, IUID** control) override;
    HRESULT put_ReadOnly(LONG index, VARIANT_BOOL readOnly) override;
    HRESULT get_ReadOnly(LONG index, VARIANT_BOOL* readOnly) override;
    using GPDataType::get_DisplayName;
    using GPDataType::get_ControlCLSID;

    // IGPValueUISupport: "<pairwise-values><Comparison names='A;B' values=
    // '1.000000;1.000000' selections='80' valid='true'></Comparison>
    // </pairwise-values>" for a pairwise weights table; S_FALSE, the out
    // null, for another kind.
    HRESULT GetValueSupportXML(IGPValue* value, IUnknown* context, BSTR* xml) override;

private:
    ~GPPairwiseWeightsTableType() override = default;
};

// The scale position 0 .. 160 of a comparison value in the dialog: 0 the
// first variable preferred 9 to 1, 80 equal preference, 160 the second
// preferred 9 to 1.
LONG SelectionPosition(double value) noexcept;

} // namespace kavo
