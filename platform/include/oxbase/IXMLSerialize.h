// The XML persistence interfaces: an object writes itself into, and reads
// itself from, one element of a document through the element's reader and
// writer (IXMLSerializeData); and the registry of XML types, by which a
// class registers the type name its objects are read back under. The
// documents, their readers and writers are the data element library's
// (elemfound/XmlSerialize.h).
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

struct IXMLSerializeData;

struct IXMLSerialize : IUnknown {
    static constexpr IID iid = MakeGuid("{C8545045-6615-48E3-AF27-52A0E5FC35E2}");
    virtual HRESULT Serialize(IXMLSerializeData* data) = 0;
    virtual HRESULT Deserialize(IXMLSerializeData* data) = 0;

protected:
    ~IXMLSerialize() = default;
};

// One element of a document: the element an object is written into, or the
// element an object is read from. Child elements are numbered from 0 in
// document order; names and types are compared exactly. Text arguments are
// read up to their terminating zero, so constant wide strings may be passed.
struct IXMLSerializeData : IUnknown {
    static constexpr IID iid = MakeGuid("{50F46DEC-E384-50CF-BDE8-CF8E257E8320}");

    // The XML type of this element (written as its xsi:type).
    virtual HRESULT SetTypeName(BSTR typeName) = 0;
    virtual HRESULT SetTypeNamespace(BSTR typeNamespace) = 0;
    // The type this element was read with (empty when it has none).
    virtual HRESULT GetTypeName(BSTR* typeName) = 0;
    virtual HRESULT GetTypeNamespace(BSTR* typeNamespace) = 0;
    virtual HRESULT GetElementCount(LONG* count) = 0;
    virtual HRESULT GetElementName(LONG index, BSTR* name) = 0;
    // S_OK and the index of the first child of that name; S_FALSE and -1
    // when there is none.
    virtual HRESULT FindElement(BSTR name, LONG* index) = 0;

    // Reading children. A child that does not hold a value of the asked
    // type gives E_FAIL; an index outside the children E_INVALIDARG.
    virtual HRESULT ReadText(LONG index, BSTR* text) = 0;
    virtual HRESULT ReadBoolean(LONG index, VARIANT_BOOL* value) = 0;
    virtual HRESULT ReadShort(LONG index, SHORT* value) = 0;
    virtual HRESULT ReadInteger(LONG index, LONG* value) = 0;
    virtual HRESULT ReadInt64(LONG index, LONGLONG* value) = 0;
    virtual HRESULT ReadFloat(LONG index, float* value) = 0;
    virtual HRESULT ReadDouble(LONG index, double* value) = 0;
    virtual HRESULT ReadDate(LONG index, DATE* value) = 0;
    // The XML type the child names (empty texts when it names none).
    virtual HRESULT GetElementType(LONG index, BSTR* typeNamespace, BSTR* typeName) = 0;
    // Creates the object of the child's XML type (or, when the child names
    // none, of typeName) and lets it read the child; see the type registry
    // below. A nil child gives a null object and S_OK.
    virtual HRESULT ReadObject(LONG index, BSTR typeNamespace, BSTR typeName, IUnknown** object) = 0;
    // The child as a VARIANT of the XML Schema type it names; a child that
    // holds an object gives VT_UNKNOWN, one without a type VT_BSTR.
    virtual HRESULT ReadVariant(LONG index, VARIANT* value) = 0;

    // Adding children, in the order they are added.
    virtual HRESULT AddText(BSTR name, BSTR text) = 0;
    virtual HRESULT AddBoolean(BSTR name, VARIANT_BOOL value) = 0;
    virtual HRESULT AddShort(BSTR name, SHORT value) = 0;
    virtual HRESULT AddInteger(BSTR name, LONG value) = 0;
    virtual HRESULT AddInt64(BSTR name, LONGLONG value) = 0;
    virtual HRESULT AddFloat(BSTR name, float value) = 0;
    virtual HRESULT AddDouble(BSTR name, double value) = 0;
    virtual HRESULT AddDate(BSTR name, DATE value) = 0;
    // A child that holds nothing (xsi:nil).
    virtual HRESULT AddNil(BSTR name) = 0;
    // A child into which the object writes itself through IXMLSerialize; a
    // null object gives a nil child.
    virtual HRESULT AddObject(BSTR name, IUnknown* object) = 0;
    // A typed child holding the VARIANT (objects as by AddObject); a type
    // without an XML form gives DISP_E_BADVARTYPE and adds nothing.
    virtual HRESULT AddVariant(BSTR name, VARIANT value) = 0;

protected:
    ~IXMLSerializeData() = default;
};

// ---------------------------------------------------------------------------
// XML types
//
// An XML type name becomes a class identifier in two ways: a class that the
// platform registers here (its own classes, and the classes tests install),
// or else a library class registered under the name
// "kavoGeoprocessing.<TypeName>" (CLSIDFromProgID). A name means the same
// class in every type namespace. Type names are made of letters, digits and
// "_" only; anything else names no class. The object created must answer
// IXMLSerialize.

HRESULT RegisterXmlType(const wchar_t* typeName, REFCLSID clsid);
HRESULT RevokeXmlType(const wchar_t* typeName);
// REGDB_E_CLASSNOTREG when the name names no class.
HRESULT XmlTypeToClassID(const wchar_t* typeName, CLSID* clsid);
