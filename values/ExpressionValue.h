// The SQL, calculator and INFO expression values and their data types. Each
// value holds one text, stored unchanged and never parsed or evaluated; the
// three differ in their identity, in the kinds their types accept, and in
// two extras: the SQL type validates multi-values, value tables and values
// of other kinds through what they hold, and the SQL and calculator types
// describe their inputs to the dialog that edits an expression
// (ExpressionSource). Only the calculator value has document-version
// support.
#pragma once

#include "values/DataType.h"
#include "values/GPString.h"
#include "values/ScalarValue.h"
#include "values/ValueKinds.h"
#include "veltraxis/IGPExpression.h"

namespace kavo {

// A text kind like the string: stream form version 1 (the base's part,
// then the text), XML form the class name as type with the text as
// "Value"; texts compare without regard to case.
struct GPSQLExpressionTraits : GPStringTraits {
    using Marker = IGPSQLExpression;
    static constexpr ClassIdentity identity = kGPSQLExpressionIdentity;
};
struct GPCalculatorExpressionTraits : GPStringTraits {
    using Marker = IGPCalculatorExpression;
    static constexpr ClassIdentity identity = kGPCalculatorExpressionIdentity;
    static constexpr kavoTerrixVersion supportedFrom = 5;
};
struct GPINFOExpressionTraits : GPStringTraits {
    using Marker = IGPINFOExpression;
    static constexpr ClassIdentity identity = kGPINFOExpressionIdentity;
};

// An expression value: a string value that also answers its kind's marker.
// Copies and comparisons take only values of the same kind, so an SQL and
// a calculator expression with one text are unequal, and neither is
// assigned from the other or from a GPString.
template <class T>
class ExpressionValue : public ScalarValue<T>, public T::Marker {
    KAVO_INTERFACES(ExpressionValue, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPVariant, IGPString, typename T::Marker)

public:
    using ScalarValue<T>::ScalarValue;

    HRESULT Assign(IClone* source) override
    {
        RETURN_HR_IF(E_INVALIDARG, !QueryAs<typename T::Marker>(source));
        return ScalarValue<T>::Assign(source);
    }

    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        if (!QueryAs<typename T::Marker>(other))
            return S_OK;
        return ScalarValue<T>::IsEqual(other, equal);
    }

protected:
    ~ExpressionValue() override = default;
};

using GPSQLExpression = ExpressionValue<GPSQLExpressionTraits>;
using GPINFOExpression = ExpressionValue<GPINFOExpressionTraits>;

// From document version 5; older documents receive a GPString with the text.
class GPCalculatorExpression final : public ExpressionValue<GPCalculatorExpressionTraits> {
    KAVO_INTERFACES(GPCalculatorExpression, IGPValue, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPVariant, IGPString, IGPCalculatorExpression, IDocumentVersionSupport)

public:
    using ExpressionValue::ExpressionValue;

private:
    ~GPCalculatorExpression() override = default;
};

// An expression type: valid for its own kind and every string-like type;
// a value is valid when it answers the kind's value marker or IGPString
// (so a GPString, or an expression of another kind, is valid too).
template <const DataTypeKind& K, class Marker>
class ExpressionType : public DataType<K, IGPStringType, Marker> {
public:
    using DataType<K, IGPStringType, Marker>::DataType;

    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override
    {
        const IID kinds[] = {Marker::iid, IGPStringType::iid};
        return this->ValidateDataTypeAccepting(other, kinds, message);
    }

    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override
    {
        const IID values[] = {K.valueInterface, IGPString::iid};
        return this->ValidateValueAccepting(value, domain, values, message);
    }

protected:
    ~ExpressionType() override = default;
};

// The text that describes the sources of the dependencies (an IArray of
// values) to an expression dialog; see ExpressionSource.h.
HRESULT DescribeExpressionSources(IUnknown* dependencies, BSTR* xml);

// An expression type whose dialog is told the sources of its inputs.
template <const DataTypeKind& K, class Marker>
class DescribingExpressionType : public ExpressionType<K, Marker>, public IGPValueUISupport {
    KAVO_INTERFACES(DescribingExpressionType, IGPDataType, IClone, IGPStringType, Marker, IGPValueUISupport)

public:
    using ExpressionType<K, Marker>::ExpressionType;

    // The value is not used: only the dependencies are described.
    HRESULT GetValueSupportXML(IGPValue*, IUnknown* dependencies, BSTR* xml) override
    {
        return DescribeExpressionSources(dependencies, xml);
    }

protected:
    ~DescribingExpressionType() override = default;
};

using GPCalculatorExpressionType = DescribingExpressionType<kGPCalculatorExpressionTypeKind, IGPCalculatorExpressionType>;
using GPINFOExpressionType = ExpressionType<kGPINFOExpressionTypeKind, IGPINFOExpressionType>;

// The SQL type validates a value through what it holds: an SQL expression
// is valid; a multi-value by its first member; a value table by the first
// layer, table or table view among its records' values; any other value by
// its own data type. Only that first member or value is looked at.
class GPSQLExpressionType final
    : public DescribingExpressionType<kGPSQLExpressionTypeKind, IGPSQLExpressionType> {
    KAVO_INTERFACES(GPSQLExpressionType, IGPDataType, IClone, IGPStringType, IGPSQLExpressionType,
                    IGPValueUISupport)

public:
    using DescribingExpressionType::DescribingExpressionType;

    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;

private:
    ~GPSQLExpressionType() override = default;

    // Follows multi-values to their first member and value tables to their
    // first table source, from the unpacked value, and says whether the
    // value reached is valid; decided is the value the domain then checks.
    // depth bounds the lists and tables followed inside one another.
    static HRESULT Decide(IGPValue* inner, IGPDomain* domain, int depth, bool& valid, ComPtr<IGPValue>& decided);
};

} // namespace kavo
