// The frame of the unit values: a quantity made of a number and a unit code
// (GPLinearUnit, GPArealUnit, GPTimeUnit), and of their data types. A kind
// is a traits record:
//
//   using Kind = IGP...Unit;                 the value interface
//   static constexpr ClassIdentity identity;  the value class, with its
//                                             data type class
//   static const UnitNameIndex& Names();      its unit-name table
//   static double Convert(double, LONG from, LONG to);
//   static constexpr LONG numberMessage, unitMessage;  the text reader's codes
//   static constexpr bool documentNamespace;  XML type in the document's
//                                             namespace (else c_xml_ns_kavo)
//   static std::wstring UnitsToXml(LONG);     the platform's XML unit names
//   static LONG XmlToUnits(std::wstring_view);
//   static constexpr bool readsTableNames;    XML "Units" read as table
//                                             names first
//
// The empty flag belongs to the quantity: put_Value clears it, put_Units
// leaves it, Empty sets it; a value can be empty and carry units.
#pragma once

#include "com/errors.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "server/ClassIdentity.h"
#include "values/DataType.h"
#include "values/RecordValue.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/GPMessage.h"
#include "values/UnitNames.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/ValueInterfaces.h"
#include "veltraxis/UnitInterfaces.h"

#include <string>

namespace kavo {

// The number as unit values print it: the platform's variant text of a
// double under the user's locale.
HRESULT UnitNumberText(double value, std::wstring& text);

// The text reader's outcome, applied by the value in this order: emptied
// (a leading unit name), a number, units.
struct UnitTextRead {
    bool empties = false;
    bool hasNumber = false;
    double number = 0;
    bool hasUnits = false;
    LONG units = 0;
};

// Reads "<number> <unit>": a GPParseString made by class identifier splits
// the text at blanks. Answers what SetAsText answers (S_OK, S_FALSE, or the
// failure of the tokenizer's creation or SetString) and sets the codes on
// the message as it goes.
HRESULT ReadUnitText(BSTR text, const UnitNameIndex& names, LONG numberMessage, LONG unitMessage,
                     IGPMessage* message, UnitTextRead& read);

// The XML type namespace a unit value writes: the document's, or always
// c_xml_ns_kavo; and whether "Units" is written as the table's name (the
// kind reads table names and the document is of the 9.0 namespace).
std::wstring UnitXmlNamespace(IXMLSerializeData* data, bool documentNamespace);
bool WritesTableName(const std::wstring& documentNamespace, bool readsTableNames);

// Faces: the kind's value interface first, then its further interfaces.
template <class T, class... Faces>
class UnitValue : public RecordValue<UnitValue<T, Faces...>>, public Faces... {
    using Frame = RecordValue<UnitValue<T, Faces...>>;
    using Frame::Empty;
    using Frame::EmptyFlag;
    using Frame::IsEmpty;
    using Frame::SetModified;
    using Frame::empty_;

    KAVO_INTERFACES(UnitValue, Faces..., IGPValue, IXMLSerialize, IClone, IPersistStream,
                    ::kavo::AnswerAs<IPersist, IPersistStream>)
    KAVO_IDENTITY(T::identity)

public:
    using Kind = typename T::Kind;

    // Stream form version 1 (0 read alike): the base's part, the number and
    // the units. IClone takes both as the other value hands them out (no
    // setter of this value runs). The XML form is the class's own.
    static constexpr auto Members()
    {
        return std::tuple{MemberOf(L"Value", &UnitValue::value_, &Kind::get_Value),
                          MemberOf(L"Units", &UnitValue::units_, &Kind::get_Units)};
    }

    static_assert(T::identity.clsid && T::identity.dataTypeClass, "a unit kind names its class and its data type");
    explicit UnitValue(IUnknown* outer) : Frame(outer, T::identity) {}

    // The value interface; put_Value clears the empty flag.
    HRESULT get_Value(double* value) override { return Frame::Get(value_, value); }
    HRESULT put_Value(double value) override { return Frame::Put(value_, value); }
    HRESULT get_Units(LONG* units) override { return Frame::Get(units_, units); }
    HRESULT put_Units(LONG units) override
    {
        units_ = units;
        MarkChanged();
        return S_OK;
    }
    HRESULT ConvertValue(LONG targetUnits, double* converted) override
    {
        RETURN_IF_NULL_OUT(converted);
        *converted = T::Convert(value_, units_, targetUnits);
        return S_OK;
    }

    // IGPValue
    HRESULT GetAsText(BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        VARIANT_BOOL empty = VARIANT_TRUE;
        if (FAILED(IsEmpty(&empty)) || empty != VARIANT_FALSE)
            return CopyToBstr(L"", text);
        return Boundary([&]() -> HRESULT {
            std::wstring printed;
            RETURN_IF_FAILED(UnitNumberText(value_, printed));
            printed += L' ';
            printed += T::Names().FindName(units_);
            return CopyToBstr(printed, text);
        });
    }

    HRESULT SetAsText(BSTR text, IGPMessage** message) override
    {
        RETURN_IF_FAILED(NewTextMessage(message));
        if (SysStringLen(text) == 0) {
            Empty();
            MarkChanged();
            return S_OK;
        }
        return Boundary([&]() -> HRESULT {
            UnitTextRead read;
            const HRESULT hr = ReadUnitText(text, T::Names(), T::numberMessage, T::unitMessage, *message, read);
            if (read.empties)
                Empty();
            if (read.hasNumber)
                put_Value(read.number);
            if (read.hasUnits)
                put_Units(read.units);
            if (hr == S_OK)
                MarkChanged();
            return hr;
        });
    }

    // IXMLSerialize: type the class name, the base's part, then unless the
    // value is empty "Value" (double) and "Units" (text).
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return Boundary([&]() -> HRESULT {
            const std::wstring typeNamespace = UnitXmlNamespace(data, T::documentNamespace);
            SetXmlType(data, T::identity.name, typeNamespace.c_str());
            GPValue::Serialize(data);
            if (EmptyFlag())
                return S_OK;
            XmlWriteDouble(data, L"Value", value_);
            const String units(WritesTableName(typeNamespace, T::readsTableNames)
                                   ? std::wstring(T::Names().FindName(units_))
                                   : T::UnitsToXml(units_));
            XmlWriteString(data, L"Units", units);
            return S_OK;
        });
    }

    // Emptied first; the base's part, then "Value" and "Units" when they are
    // there and readable (also when the base's part leaves the value empty).
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        Empty();
        GPValue::Deserialize(data);
        double value = 0;
        if (XmlReadDouble(data, L"Value", value) == S_OK)
            value_ = value;
        return Boundary([&]() -> HRESULT {
            BString units;
            if (XmlReadBString(data, L"Units", units) != S_OK)
                return S_OK;
            bool found = false;
            const LONG code = T::readsTableNames ? T::Names().FindCode(units.view(), found) : 0;
            units_ = found ? code : T::XmlToUnits(units.view());
            return S_OK;
        });
    }

protected:
    ~UnitValue() override = default;

    // Marks the value changed without touching the empty flag.
    void MarkChanged() noexcept
    {
        const SHORT empty = empty_;
        SetModified();
        empty_ = empty;
    }

    double value_ = 0;
    LONG units_ = 0;
};

// Data types of the unit values. They accept plain numbers where a unit
// quantity is expected, give a coded-value domain a value that carries only
// the units, and tell dialogs the unit of an empty value.
template <class T, const DataTypeKind& K, class KindMarker, class... More>
class UnitType : public DataType<K, KindMarker, IGPValueUISupport, More...> {
public:
    using DataType<K, KindMarker, IGPValueUISupport, More...>::DataType;
    using Kind = typename T::Kind;

    // Accepted: a type of this kind, a double type or a long type.
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override
    {
        static constexpr IID kinds[] = {KindMarker::iid, IGPDoubleType::iid, IGPLongType::iid};
        return this->ValidateDataTypeAccepting(other, kinds, message);
    }

    // Accepted: a value of this kind, a double or a long. A coded-value
    // domain judges a unit value by its units alone.
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override
    {
        CLEAR_OUT_OR_RETURN(message);
        RETURN_HR_IF_NULL(E_POINTER, value);
        ComPtr<IGPValue> inner;
        RETURN_IF_FAILED(this->UnpackValue(value, inner.put()));
        const auto unit = QueryAs<Kind>(inner.get());
        const bool valid = unit || QueryAs<IGPDouble>(inner.get()) || QueryAs<IGPLong>(inner.get());
        if (!valid || !domain)
            return this->MakeValueErrorMessage(valid ? VARIANT_TRUE : VARIANT_FALSE, inner.get(), message);
        if (!unit || !QueryAs<IGPCodedValueDomain>(domain))
            return domain->CheckValue(inner.get(), message);
        ComPtr<Kind> unitsOnly;
        RETURN_IF_FAILED(OxCreateInstance(*T::identity.clsid, unitsOnly));
        LONG units = 0;
        RETURN_IF_FAILED(unit->get_Units(&units));
        RETURN_IF_FAILED(unitsOnly->put_Units(units));
        return domain->CheckValue(QueryAs<IGPValue>(unitsOnly.get()).get(), message);
    }

    // "<value-support unit='Meters'/>" for an empty value of this kind;
    // S_FALSE for anything else.
    HRESULT GetValueSupportXML(IGPValue* value, IUnknown* /*context*/, BSTR* xml) override
    {
        RETURN_IF_NULL_OUT(xml);
        const auto unit = QueryAs<Kind>(value);
        VARIANT_BOOL empty = VARIANT_FALSE;
        LONG units = 0;
        if (!unit || FAILED(value->IsEmpty(&empty)) || empty == VARIANT_FALSE || FAILED(unit->get_Units(&units)))
            return S_FALSE;
        return Boundary([&] {
            return CopyToBstr(L"<value-support unit='" + std::wstring(T::Names().FindName(units)) + L"'/>", xml);
        });
    }

protected:
    ~UnitType() override = default;
};

} // namespace kavo
