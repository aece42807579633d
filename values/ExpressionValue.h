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
#include "veltraxis/IGPExpression.h"

namespace kavo {

inline constexpr CLSID CLSID_GPSQLExpression = MakeGuid("{F966FB74-EA71-41C7-A848-8D26A71DB91A}");
inline constexpr CLSID CLSID_GPSQLExpressionType = MakeGuid("{BA73590F-5F77-47AF-AA9D-69A1489F5020}");
inline constexpr CLSID CLSID_GPCalculatorExpression = MakeGuid("{952C38A0-4CEF-488A-8C99-7D19B6F74F91}");
inline constexpr CLSID CLSID_GPCalculatorExpressionType = MakeGuid("{958E65E6-79DF-4AEF-A8E2-AB3ACEACAE9A}");
inline constexpr CLSID CLSID_GPINFOExpression = MakeGuid("{32A265A6-78D2-49A5-A65B-572973A7B6A0}");
inline constexpr CLSID CLSID_GPINFOExpressionType = MakeGuid("{B5F37D3B-59A9-45DD-8F9C-C3D8BD226D79}");

// A text kind like the string: stream form version 1 (the base's part,
// then the text), XML form the class name as type with the text as
// "Value"; texts compare without regard to case.
struct GPSQLExpressionTraits : GPStringTraits {
    using Marker = IGPSQLExpression;
    static constexpr ClassIdentity identity{.clsid = &CLSID_GPSQLExpression, .name = L"GPSQLExpression",
                                            .dataTypeClass = &CLSID_GPSQLExpressionType};
};
struct GPCalculatorExpressionTraits : GPStringTraits {
    using Marker = IGPCalculatorExpression;
    static constexpr ClassIdentity identity{.clsid = &CLSID_GPCalculatorExpression, .name = L"GPCalculatorExpression",
                                            .dataTypeClass = &CLSID_GPCalculatorExpressionType};
    static constexpr kavoTerrixVersion supportedFrom = 5;
};
struct GPINFOExpressionTraits : GPStringTraits {
    using Marker = IGPINFOExpression;
    static constexpr ClassIdentity identity{.clsid = &CLSID_GPINFOExpression, .name = L"GPINFOExpression",
                                            .dataTypeClass = &CLSID_GPINFOExpressionType};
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

inline constexpr DataTypeKind kGPSQLExpressionTypeKind{
    {&CLSID_GPSQLExpressionType, L"GPSQLExpressionType", nullptr, nullptr, 4687},
    &GPSQLExpression::Identity, 4687, 4686, 4688,
    MakeGuid("{A8C053CF-C114-418C-B9D5-449FB1482EF6}"), IGPSQLExpressionType::iid, IGPSQLExpression::iid};
inline constexpr DataTypeKind kGPCalculatorExpressionTypeKind{
    {&CLSID_GPCalculatorExpressionType, L"GPCalculatorExpressionType", nullptr, nullptr, 4104},
    &GPCalculatorExpression::Identity, 4104, 4105, 4106,
    MakeGuid("{CD56692A-4968-45D0-9D88-45E4946AB3DD}"), IGPCalculatorExpressionType::iid, IGPCalculatorExpression::iid};
inline constexpr DataTypeKind kGPINFOExpressionTypeKind{
    {&CLSID_GPINFOExpressionType, L"GPINFOExpressionType", nullptr, nullptr, 4650},
    &GPINFOExpression::Identity, 4650, 4649, 4651,
    MakeGuid("{C99DBEED-9502-4020-8AB7-58C37EF539E1}"), IGPINFOExpressionType::iid, IGPINFOExpression::iid};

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
