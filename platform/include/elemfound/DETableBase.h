// The data element core library's element bases that a value class derives
// from to be a table data element too: DataElement (name, catalog path,
// children), DEDataset (the dataset faces), DETableBase (fields and the
// object-id field), and the element type faces (IDataElementType,
// IDEDatasetType, IDETableType) that table data types list. IUnknown's
// methods come from the class that derives from them, as with GPValue.
//
// The dataset face, IDEDataset4, is declared in DataElement.h, the table
// element's face, IDEGdbTable7, in IDETable.h and the metadata face,
// IMetadata, in DataElementInterfaces.h, each with its slots.
// The three element type faces are only asked for here.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DataElement.h"
#include "elemfound/ElementBase.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "elemfound/IDETable.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/String.h"
#include "storefound/IField.h"

// The older identifiers of the dataset element family, answered by
// IDEDataset4 (elemfound/DataElement.h).
struct IDEDataset3Identifier {
    static constexpr IID iid = MakeGuid("{90532B92-762B-4D10-B2A7-C42C852991AD}");
};
struct IDEDataset2Identifier {
    static constexpr IID iid = MakeGuid("{90532B92-762B-4D10-B2A7-C420852991AD}");
};

// The geodatabase version that a table's data needs
// (toolrunner/GeodatabaseNames.h numbers the versions).
struct IGeodatabaseVersionSupportImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{43D4528B-764A-422B-B893-37590DFF6CEE}");
    virtual HRESULT get_RequiredGeodatabaseVersion(LONG* version) = 0;

protected:
    ~IGeodatabaseVersionSupportImpl() = default;
};

struct IDETableIdentifier {
    static constexpr IID iid = MakeGuid("{F35FE0CF-D9FC-4172-81F8-20CE5A553AB1}");
};

// Field information a tool attaches to a table element: slot 3 whether the
// element has any, 4 brings it up to date, 5 attaches it.
struct IDETableInfo : IUnknown {
    static constexpr IID iid = MakeGuid("{D4295E4E-01DE-4C31-96C0-1CEE76118616}");
    virtual HRESULT get_HasFieldInfos(VARIANT_BOOL* has) = 0;
    virtual HRESULT RefreshFieldInfos() = 0;
    virtual HRESULT putref_FieldInfos(IUnknown* fieldInfos) = 0;

protected:
    ~IDETableInfo() = default;
};

struct IDataElementType : IUnknown {
    static constexpr IID iid = MakeGuid("{4926A958-7885-484C-811B-2C8B12B0C1A2}");
    // A new element of the type's kind for an output at the catalog path,
    // named name (the last name of the path when name is empty).
    // E_INVALIDARG for an empty path.
    virtual HRESULT CreateOutputDataElement(BSTR catalogPath, BSTR name, IDataElement** element) = 0;

protected:
    ~IDataElementType() = default;
};
struct IDEDatasetType : IUnknown {
    static constexpr IID iid = MakeGuid("{2EA85780-A626-11D5-931D-0080C71A3226}");

protected:
    ~IDEDatasetType() = default;
};
struct IDETableType : IUnknown {
    static constexpr IID iid = MakeGuid("{694B287C-7297-4B99-BB59-C2DFAF48F6A0}");

protected:
    ~IDETableType() = default;
};

namespace platform::elemfound {

// IDataElementType::CreateOutputDataElement for elements of elementClass.
HRESULT NewOutputDataElement(REFCLSID elementClass, BSTR catalogPath, BSTR name, IDataElement** element) noexcept;

} // namespace platform::elemfound

// The element base: a value whose text is its catalog path, with a name.
// Its own stream and XML parts are not written here: the classes that
// derive from it keep what they persist.
class DataElement : public GPValue, public IDataElement, public IDataElementImpl, public platform::MetadataPart {
public:
    // IGPValue: the text is the catalog path; Empty clears name and path.
    HRESULT GetAsText(BSTR* text) override;
    HRESULT Empty() override;

    // IDataElement
    HRESULT get_Type(BSTR* type) override;
    HRESULT get_CatalogPath(BSTR* path) override;
    HRESULT put_CatalogPath(BSTR path) override;
    HRESULT get_Children(IArray** children) override;
    HRESULT putref_Children(IArray* children) override;
    HRESULT GetExtension(BSTR* extension) override;

    // IDataElementImpl: the element keeps no name object of its data.
    HRESULT get_FullName(IName** name) override;

    // IGPDescribe: "CatalogPath" and "Name", else the value base's names.
    HRESULT Describe(BSTR name, VARIANT* value) override;

    // The element's name (the last name of its catalog path, or one given).
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    const String& Name() const noexcept { return name_; }

protected:
    DataElement(REFCLSID valueClass, REFCLSID dataTypeClass, const wchar_t* typeText) noexcept
        : GPValue(valueClass, dataTypeClass), typeText_(typeText)
    {
    }
    ~DataElement() override = default;

    // Takes the other element's catalog path and name (its last name).
    HRESULT AssignElement(IDataElement* other);

private:
    const wchar_t* typeText_;
    String name_;
    String catalogPath_;
    ComPtr<IArray> children_;
};

class DEDataset : public DataElement, public IDEDataset4 {
public:
    HRESULT get_DatasetType(LONG* type) override;
    HRESULT get_Versioned(VARIANT_BOOL* versioned) override;
    HRESULT get_CanVersion(VARIANT_BOOL* canVersion) override;

protected:
    DEDataset(REFCLSID valueClass, REFCLSID dataTypeClass, const wchar_t* typeText, LONG datasetType) noexcept
        : DataElement(valueClass, dataTypeClass, typeText), datasetType_(datasetType)
    {
    }
    ~DEDataset() override = default;

private:
    LONG datasetType_;
};

// The geodatabase version a table of these fields needs: the newest for a
// field of a type only it holds (big integers, dates only, times only,
// timestamps with offset), the base version otherwise.
LONG RequiredGeodatabaseVersionOf(IFields* fields) noexcept;

// The table element: fields and the object-id field.
class DETableBase : public DEDataset,
                    public IGeodatabaseVersionSupportImpl,
                    public IDEGdbTable7,
                    public IDETableInfo {
public:
    HRESULT Empty() override;

    // IDEGdbTable7
    HRESULT get_HasOID(VARIANT_BOOL* hasOID) override;
    HRESULT put_HasOID(VARIANT_BOOL hasOID) override;
    HRESULT get_OIDFieldName(BSTR* name) override;
    HRESULT put_OIDFieldName(BSTR name) override;
    HRESULT get_Fields(IFields** fields) override;
    HRESULT putref_Fields(IFields* fields) override;

    // IDETableInfo: the field information attached, kept as given.
    HRESULT get_HasFieldInfos(VARIANT_BOOL* has) override;
    HRESULT RefreshFieldInfos() override { return S_OK; }
    HRESULT putref_FieldInfos(IUnknown* fieldInfos) override;

    // IGPDescribe: "OIDFieldName" and "HasOID" besides the element's names.
    HRESULT Describe(BSTR name, VARIANT* value) override;

    // IGeodatabaseVersionSupportImpl: RequiredGeodatabaseVersionOf its fields.
    HRESULT get_RequiredGeodatabaseVersion(LONG* version) override;

protected:
    DETableBase(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept
        : DEDataset(valueClass, dataTypeClass, L"DETable", 10)
    {
    }
    // A table element of another kind: a feature class's, for one.
    DETableBase(REFCLSID valueClass, REFCLSID dataTypeClass, const wchar_t* typeText, LONG datasetType) noexcept
        : DEDataset(valueClass, dataTypeClass, typeText, datasetType)
    {
    }
    ~DETableBase() override = default;

    // The table part taken from another element: its catalog path and name,
    // and, when it is a table element, its fields and object-id field.
    HRESULT AssignElement(IDataElement* other);

private:
    ComPtr<IFields> fields_;
    String oidFieldName_;
    VARIANT_BOOL hasOID_ = VARIANT_FALSE;
    ComPtr<IUnknown> fieldInfos_;
};
