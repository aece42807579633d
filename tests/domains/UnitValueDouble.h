// A unit value for the domain tests: a number and a unit code behind one of
// the unit interfaces, written "<number> <unit name>" as the unit values
// write themselves. Linear and areal values convert through the
// foundation's tables; a time value keeps its number.
#pragma once

#include "com/bstr.h"
#include "elemfound/GPValue.h"
#include "oxbase/Clone.h"
#include "oxbase/UnitConversion.h"
#include "server/Unknown.h"
#include "veltraxis/UnitInterfaces.h"

#include <cwchar>
#include <string>
#include <type_traits>

namespace kavo::testing {

// Unit is the interface the value answers for besides IGPValue and IClone, and each choice gives a
// separate class. Objects live on the heap and are counted: the destructor is private, so outside
// code can neither put one on the stack nor delete it, and Make and Clone hand the new object
// straight to a ComPtr.
template <class Unit>
class UnitValueDouble final : public Unknown, public IGPValue, public IClone, public Unit {
    KAVO_INTERFACES(UnitValueDouble, IGPValue, IClone, Unit)

public:
    UnitValueDouble(double number, LONG units, std::wstring name)
        : Unknown(nullptr), number_(number), units_(units), name_(std::move(name))
    {
    }

    static ComPtr<IGPValue> Make(double number, LONG units, std::wstring name)
    {
        auto made = ComPtr<UnitValueDouble>::attach(new UnitValueDouble(number, units, std::move(name)));
        // The word template is needed because the type of made depends on Unit.
        return made.template query<IGPValue>();
    }

    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        *empty = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Empty() override { return S_OK; }
    HRESULT GetAsText(BSTR* text) override
    {
        wchar_t number[64] = {};
        // %g keeps six significant digits and drops trailing zeros, so 2.50 is written "2.5" and
        // 1234567 "1.23457e+06". Tests that compare text should pick numbers that survive this.
        std::swprintf(number, std::size(number), L"%g", number_);
        // Without a unit name the space goes too: 5 gives "5", and with the name "Meters" it gives
        // "5 Meters".
        return CopyToBstr(name_.empty() ? std::wstring(number) : std::wstring(number) + L" " + name_, text);
    }
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }

    HRESULT Clone(IClone** copy) override
    {
        auto made = ComPtr<UnitValueDouble>::attach(new UnitValueDouble(number_, units_, name_));
        return QueryTo<IClone>(made, copy);
    }
    HRESULT Assign(IClone*) override { return E_NOTIMPL; }
    // Compares through the other object's Unit interface, so another class with that interface can
    // be equal. Number and code must both match exactly and nothing is converted: 1 kilometer does
    // not equal 1000 meters. An object without the interface, or one whose getters fail, is
    // unequal but still gives S_OK.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        *equal = VARIANT_FALSE;
        auto unit = QueryAs<Unit>(other);
        double number = 0.0;
        LONG units = 0;
        if (unit && SUCCEEDED(unit->get_Value(&number)) && SUCCEEDED(unit->get_Units(&units)))
            *equal = number == number_ && units == units_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        *identical = IsSameObject(other, ControllingUnknown()) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    HRESULT get_Value(double* value) override
    {
        *value = number_;
        return S_OK;
    }
    HRESULT put_Value(double value) override
    {
        number_ = value;
        return S_OK;
    }
    HRESULT get_Units(LONG* units) override
    {
        *units = units_;
        return S_OK;
    }
    // Changes the code alone; the number is not converted.
    HRESULT put_Units(LONG units) override
    {
        units_ = units;
        return S_OK;
    }
    HRESULT ConvertValue(LONG target, double* converted) override
    {
        // The branch is chosen when the class is compiled. Only areal and linear units look at
        // target; for the remaining interfaces it is ignored.
        if constexpr (std::is_same_v<Unit, IGPArealUnit>)
            *converted = ConvertArea(number_, units_, target);
        else if constexpr (std::is_same_v<Unit, IGPLinearUnit>)
            *converted = ConvertUnits(number_, units_, target);
        else
            *converted = number_;
        return S_OK;
    }

private:
    ~UnitValueDouble() override = default;

    double number_;
    LONG units_;
    std::wstring name_;
};

using LinearUnitDouble = UnitValueDouble<IGPLinearUnit>;
using ArealUnitDouble = UnitValueDouble<IGPArealUnit>;
using TimeUnitDouble = UnitValueDouble<IGPTimeUnit>;

} // namespace kavo::testing
