// The data element core library's value base class GPValue, from which
// every value class derives, with the value interface (oxbase/IGPValue.h).
#pragma once

#include "com/stream.h"
#include "com/variant.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/Clone.h"
#include "oxbase/IGPValue.h"
#include "oxbase/PersistentObject.h"

#include <functional>
#include <map>
#include <string>

struct IJSONWriter;

// Named properties of a value.
struct IGPDescribe : IUnknown {
    static constexpr IID iid = MakeGuid("{9642620C-0D17-5908-82A4-FEA19A951C0D}");
    virtual HRESULT Describe(BSTR name, VARIANT* value) = 0;

protected:
    ~IGPDescribe() = default;
};

// The value base. It keeps the value's and its data type's class
// identifiers (the addresses of the classes' constants, which outlive every
// value), the empty flag and the dirty flag, and supplies the methods that
// depend on them alone. IUnknown's methods come from the class that
// derives from it.
//
// Stream part of the base: a 16-bit version (1) and the empty flag as a
// 16-bit boolean (-1 empty, 0 not). XML part: a boolean child "IsEmpty".
class GPValue : public IGPValue,
                public IGPDescribe,
                public IClone,
                public platform::PersistentObject<IPersistStream, platform::GivenClassConstant, platform::DirtyAnswer::Own>,
                public IXMLSerialize {
public:
    GPValue(const GPValue&) = delete;
    GPValue& operator=(const GPValue&) = delete;

    // IGPValue
    HRESULT get_DataType(IGPDataType** type) override;
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT SerializeJSONObject(BSTR* json) override;
    HRESULT DeserializeJSONObject(BSTR json) override;

    // IGPDescribe: "DataType" (the type's name), "Text" (the text form),
    // "IsEmpty"; names compared without regard to case. Any other name:
    // S_FALSE and VT_EMPTY.
    HRESULT Describe(BSTR name, VARIANT* value) override;

    // IClone. Clone creates the value class and lets it Assign from this
    // one. Assign and IsEqual are the common part that the classes call
    // after their own: Assign takes the source's emptiness and marks this
    // value modified; IsEqual compares emptiness. IsIdentical: whether the
    // other is this very object (the same IUnknown); not for none.
    HRESULT Clone(IClone** copy) override;
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

    // IPersistStream: the value class's identifier, S_OK while changed, the
    // size the class's own Save writes now. Load and Save read and write the
    // base's part and leave the dirty flag alone: the class's own Load and
    // Save, which call them and then go on with the class's members, end
    // with LoadComplete or SaveComplete, so that a value whose load or save
    // fails part-way stays marked changed.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }

    // IXMLSerialize: the base's part.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

protected:
    // The identifiers are the classes' constants: the value keeps their
    // addresses (a temporary is refused).
    GPValue(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept;
    GPValue(const CLSID&&, const CLSID&) = delete;
    GPValue(const CLSID&, const CLSID&&) = delete;
    GPValue(const CLSID&&, const CLSID&&) = delete;
    virtual ~GPValue();

    // Marks the value changed and no longer empty: every setter calls it.
    void SetModified() noexcept;
    // The last step of a class's Load and Save once everything is read or
    // written: Load leaves the value clean, Save when asked to. S_OK.
    HRESULT LoadComplete() noexcept;
    HRESULT SaveComplete(BOOL clearDirty) noexcept;
    // The empty flag as the classes that keep their emptiness in it read it.
    bool EmptyFlag() const noexcept { return empty_ != 0; }
    // The base's part of a copy of a value of the same class, as Assign
    // takes it: the source's empty flag, and the copy marked changed.
    void AssignBaseOf(const GPValue& source) noexcept
    {
        empty_ = source.empty_;
        dirty_ = true;
    }

    // The JSON form with members of a class's own: the writer adds them
    // after the base's "dataType" and "value"; the reader gets the other
    // members that hold a text, number or boolean (the last of a name
    // wins, each as its text) once the value's text is applied.
    using JSONMembers = std::map<std::wstring, std::wstring>;
    using JSONMembersWriter = std::function<HRESULT(IJSONWriter*)>;
    using JSONMembersReader = std::function<HRESULT(const JSONMembers&)>;
    HRESULT SerializeJSONObjectWith(BSTR* json, const JSONMembersWriter& more);
    HRESULT DeserializeJSONObjectWith(BSTR json, const JSONMembersReader& more);

    // Hand a property out for Describe.
    static HRESULT DescribeString(const wchar_t* text, VARIANT* value);
    static HRESULT DescribeUnknown(IUnknown* object, VARIANT* value);

    platform::ClassConstant dataTypeClass_;
    SHORT empty_ = VARIANT_TRUE;
    // Set when the value changes; cleared by a whole Load, and by a Save
    // asked to. Kept beside the empty flag, where it takes no room.
    bool dirty_ = false;
};
