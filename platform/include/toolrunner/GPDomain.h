// The geoprocessing core library's domain base class GPDomain, from which
// every domain class derives, with the domain interface
// (elemfound/IGPDomain.h).
#pragma once

#include "com/stream.h"
#include "com/unknown.h"
#include "elemfound/IGPDomain.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/Clone.h"
#include "oxbase/PersistentObject.h"

// The domain base. It brings the four interfaces every domain answers, keeps
// the class identifier and the changed flag, and supplies the operations
// that depend on them alone. It writes nothing to a stream or to XML: the
// domain class writes everything. IUnknown's methods come from the class
// that derives from it.
class GPDomain : public IGPDomain,
                 public IXMLSerialize,
                 public IClone,
                 public platform::PersistentObject<IPersistStream, platform::GivenClass, platform::DirtyAnswer::Own> {
public:
    GPDomain(const GPDomain&) = delete;
    GPDomain& operator=(const GPDomain&) = delete;

    // IClone: creates the domain's class and lets the new object Assign from
    // this one; E_FAIL when the class cannot be created.
    HRESULT Clone(IClone** copy) override;

    // IPersistStream: the stored class identifier and the size that the
    // class's Save writes now come from the base; IsDirty answers from
    // changed_, which the domain classes set: S_OK while changed, S_FALSE
    // when not.
    HRESULT IsDirty() override { return changed_ ? S_OK : S_FALSE; }

protected:
    explicit GPDomain(REFCLSID classId) noexcept : PersistentObject(classId) {}
    virtual ~GPDomain() = default;

    // The value that a value stands for: a variable's value, else the value
    // itself asked for IGPValue. A null value gives S_OK and null.
    static HRESULT UnpackValue(IGPValue* value, IGPValue** inner);

    // Set by the operations that change the domain; cleared by a Save asked
    // to clear it.
    bool changed_ = false;
};
