// Name objects: the persistent description of an object (a data type, a
// tool function) that can be opened into the object itself.
#pragma once

#include "com/com_ptr.h"
#include "com/stream.h"
#include "com/unknown.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/IName.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/String.h"

#include <array>

struct IUID;

struct IGPName : IUnknown {
    static constexpr IID iid = MakeGuid("{17A47938-E1ED-4D82-A1D1-D274465FCBC4}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_DisplayName(BSTR* name) = 0;
    virtual HRESULT put_DisplayName(BSTR name) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT put_Description(BSTR description) = 0;
    virtual HRESULT get_Category(BSTR* category) = 0;
    virtual HRESULT put_Category(BSTR category) = 0;
    // The factory that opens the name (slot 11), created from its class
    // identifier when none was given.
    virtual HRESULT get_Factory(IUnknown** factory) = 0;
    virtual HRESULT putref_Factory(IUnknown* factory) = 0;

protected:
    ~IGPName() = default;
};

// Marks a name object that describes a data type.
struct IGPDataTypeName : IUnknown {
    static constexpr IID iid = MakeGuid("{DF228952-8E0A-408E-9873-CE8341EF7D57}");

protected:
    ~IGPDataTypeName() = default;
};

// The platform's name object of a data type that a data type factory
// creates by name.
inline constexpr CLSID CLSID_GPDataTypeName = MakeGuid("{960CB02A-8CAF-442B-ACF7-6B6256FC19F9}");

// The name base of the data element core library: name, display name,
// description and category, and the factory that opens the name, kept as a
// reference and as its class identifier (an IUID), so that a stored name
// finds its factory again. IUnknown's methods, GetClassID and Open come from
// the class that derives from it.
//
// Stream part: a 16-bit version (1), the four texts in the text form, then
// the factory's identifier in the object form (the null identifier when
// there is none); only the unique-identifier class is read back. XML part:
// text children "Name", "DisplayName", "Description" and "Category", and
// "FactoryCLSID" (the braced identifier) when there is one.
class GPName : public IName,
               public IGPName,
               public IXMLSerialize,
               public platform::PersistentObject<IPersistStream, platform::LeafClass, platform::DirtyAnswer::Tracked> {
public:
    GPName(const GPName&) = delete;
    GPName& operator=(const GPName&) = delete;

    // IName: the name string is the name.
    HRESULT put_NameString(BSTR text) override;
    HRESULT get_NameString(BSTR* text) override;

    // IGPName. Every setter marks the name changed. get_Factory resolves the
    // factory first and answers S_FALSE with none when there is none to
    // have; putref_Factory records the factory's identifier through
    // RecordFactoryClass.
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_DisplayName(BSTR* name) override;
    HRESULT put_DisplayName(BSTR name) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT put_Description(BSTR description) override;
    HRESULT get_Category(BSTR* category) override;
    HRESULT put_Category(BSTR category) override;
    HRESULT get_Factory(IUnknown** factory) override;
    HRESULT putref_Factory(IUnknown* factory) override;

    // IPersistStream: S_OK while changed; the size the class's own Save
    // writes now. Load and Save read and write the base's part and leave the
    // changed mark alone: the class's own Load and Save end with
    // LoadComplete or SaveComplete. Load stores nothing until the whole part
    // is read, and drops the factory reference.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // IXMLSerialize: the base's part (absent texts read as empty ones).
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

protected:
    GPName() noexcept;
    virtual ~GPName();

    // Makes sure the factory reference is set: S_OK with one, created from
    // the stored identifier when needed; S_FALSE when there is neither; the
    // creation's failure otherwise.
    HRESULT ResolveFactory();
    // Records the identifier of the factory just set: by default the
    // factory's class identifier (IClassID, else IPersist); nothing changes
    // when the factory tells none.
    virtual HRESULT RecordFactoryClass();

    void SetModified() noexcept { dirty_ = true; }
    HRESULT LoadComplete() noexcept;
    HRESULT SaveComplete(BOOL clearDirty) noexcept;

    String name_;
    String displayName_;
    String description_;
    String category_;
    ComPtr<IUnknown> factory_;
    ComPtr<IUID> factoryClass_;

private:
    // The four texts of the base's part, in their stored order; a part read
    // whole replaces them and the factory's identifier (the factory
    // reference is dropped).
    using PartTexts = std::array<String, 4>;
    std::array<String*, 4> Texts() noexcept;
    void TakePart(PartTexts& texts, ComPtr<IUID> factoryClass) noexcept;
};
