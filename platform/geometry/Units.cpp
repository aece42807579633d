/*
 * Small read-only objects that pair a name with the numbers behind a unit or a datum. Each Make
 * function clears the caller's pointer, builds its object inside kavo::Boundary because allocation
 * can throw, and hands it out as an interface. The members are const and set once in the
 * constructor, so the getters just copy them out and need no lock. A datum also keeps a reference
 * to the spheroid built along with it.
 */
#include "Units.h"

#include "com/PlatformObject.h"
#include "oxbase/BString.h"

#include <utility>

namespace platform::geometry {
namespace {

// Shared by the numeric getters, so the null check on the caller's pointer comes before the write
// in one place.
HRESULT CopyDouble(double value, double* out)
{
    RETURN_IF_NULL_OUT(out);
    *out = value;
    return S_OK;
}

// One stored factor answers both get_ConversionFactor and get_MetersPerUnit: a unit made with
// 0.3048 gives 0.3048 from either.
class LinearUnit final : public PlatformObject<IUnit, ILinearUnit, ILinearUnitDefinition> {
public:
    LinearUnit(std::wstring name, double metersPerUnit, LONG code)
        : name_(std::move(name)), meters_(metersPerUnit), code_(code)
    {
    }

    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_ConversionFactor(double* factor) override { return CopyDouble(meters_, factor); }
    HRESULT get_MetersPerUnit(double* meters) override { return CopyDouble(meters_, meters); }
    HRESULT get_FactoryCode(LONG* code) override
    {
        RETURN_IF_NULL_OUT(code);
        *code = code_;
        return S_OK;
    }

private:
    // Private, so outside code can neither put the object on the stack nor delete it past its
    // reference count.
    ~LinearUnit() override = default;

    const std::wstring name_;
    const double meters_;
    const LONG code_;
};

class AngularUnit final : public PlatformObject<IUnit, IAngularUnit> {
public:
    AngularUnit(std::wstring name, double radiansPerUnit) : name_(std::move(name)), radians_(radiansPerUnit) {}

    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_ConversionFactor(double* factor) override { return CopyDouble(radians_, factor); }
    HRESULT get_RadiansPerUnit(double* radians) override { return CopyDouble(radians_, radians); }

private:
    ~AngularUnit() override = default;

    const std::wstring name_;
    const double radians_;
};

class Spheroid final : public PlatformObject<ISpheroid> {
public:
    Spheroid(std::wstring name, double semiMajor, double semiMinor)
        : name_(std::move(name)), semiMajor_(semiMajor), semiMinor_(semiMinor)
    {
    }

    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_SemiMajorAxis(double* axis) override { return CopyDouble(semiMajor_, axis); }
    HRESULT get_SemiMinorAxis(double* axis) override { return CopyDouble(semiMinor_, axis); }

private:
    ~Spheroid() override = default;

    const std::wstring name_;
    const double semiMajor_;
    const double semiMinor_;
};

class Datum final : public PlatformObject<IDatum> {
public:
    Datum(std::wstring name, ComPtr<ISpheroid> spheroid) : name_(std::move(name)), spheroid_(std::move(spheroid)) {}

    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    // Callers share the datum's own spheroid instead of getting a copy; it has no setters, so none
    // can change it for the others.
    HRESULT get_Spheroid(ISpheroid** spheroid) override { return spheroid_.copy_to(spheroid); }

private:
    ~Datum() override = default;

    const std::wstring name_;
    const ComPtr<ISpheroid> spheroid_;
};

} // namespace

HRESULT MakeLinearUnit(std::wstring name, double metersPerUnit, LONG code, ILinearUnit** unit)
{
    CLEAR_OUT_OR_RETURN(unit);
    return kavo::Boundary([&] {
        *unit = new LinearUnit(std::move(name), metersPerUnit, code);
        return S_OK;
    });
}

HRESULT MakeAngularUnit(std::wstring name, double radiansPerUnit, IAngularUnit** unit)
{
    CLEAR_OUT_OR_RETURN(unit);
    return kavo::Boundary([&] {
        *unit = new AngularUnit(std::move(name), radiansPerUnit);
        return S_OK;
    });
}

HRESULT MakeDatum(std::wstring name, std::wstring spheroidName, double semiMajor, double semiMinor, IDatum** datum)
{
    CLEAR_OUT_OR_RETURN(datum);
    return kavo::Boundary([&] {
        // Held by a ComPtr before the datum is allocated: if that allocation throws, the spheroid
        // is released. attach takes over the reference the new object starts with.
        auto spheroid = ComPtr<ISpheroid>::attach(new Spheroid(std::move(spheroidName), semiMajor, semiMinor));
        *datum = new Datum(std::move(name), std::move(spheroid));
        return S_OK;
    });
}

} // namespace platform::geometry
