// The map and layout values' faces, their data types' markers, and the map
// and layout domains' faces. Every setter stores its member and answers
// S_OK; every getter hands it out, E_POINTER for a null out.
#pragma once

#include "com/unknown.h"
#include "docmodel/MapTypes.h"
#include "veltraxis/ValueInterfaces.h"

struct IArray;
struct IGPValue;

inline constexpr CLSID CLSID_GPMap = MakeGuid("{BE37E34E-2B74-4D83-84BA-E29483AC37CA}");
inline constexpr CLSID CLSID_GPLayout = MakeGuid("{77E69B0C-0E78-4F90-A70C-0ABE177D4E68}");
inline constexpr CLSID CLSID_GPMapDomain = MakeGuid("{1D023050-2555-48FF-8149-58E96F661A58}");
inline constexpr CLSID CLSID_GPLayoutDomain = MakeGuid("{E003A093-CF8E-4E1E-A75A-DA442CDCFFD9}");

struct IGPMap : IUnknown {
    static constexpr IID iid = MakeGuid("{7DEACE95-9C2E-490D-8363-A5EDA61D485A}");
    // The document-model thread whose project holds the map; -1 unknown.
    virtual HRESULT put_CIMThreadID(LONG id) = 0;
    virtual HRESULT get_CIMThreadID(LONG* id) = 0;
    // The project item's document-model path.
    virtual HRESULT put_Path(BSTR path) = 0;
    virtual HRESULT get_Path(BSTR* path) = 0;
    // The number taken from the map's definition.
    virtual HRESULT get_DefinitionCode(LONG* code) = 0;
    virtual HRESULT put_DefinitionCode(LONG code) = 0;
    virtual HRESULT put_NameString(BSTR name) = 0;
    virtual HRESULT get_NameString(BSTR* name) = 0;
    virtual HRESULT get_MapType(kavoCIMMapType* type) = 0;
    virtual HRESULT put_MapType(kavoCIMMapType type) = 0;
    virtual HRESULT get_ViewingMode(kavoCIMMapViewingMode* mode) = 0;
    virtual HRESULT put_ViewingMode(kavoCIMMapViewingMode mode) = 0;

protected:
    ~IGPMap() = default;
};

struct IGPLayout : IUnknown {
    static constexpr IID iid = MakeGuid("{68935092-722C-4CF6-B4F5-1A6057D92015}");
    virtual HRESULT put_CIMThreadID(LONG id) = 0;
    virtual HRESULT get_CIMThreadID(LONG* id) = 0;
    virtual HRESULT put_Path(BSTR path) = 0;
    virtual HRESULT get_Path(BSTR* path) = 0;
    virtual HRESULT put_NameString(BSTR name) = 0;
    virtual HRESULT get_NameString(BSTR* name) = 0;

protected:
    ~IGPLayout() = default;
};

VELTRAXIS_MARKER_INTERFACE(IGPMapType, "{A0F78717-152B-4410-AC03-DA780D945454}")
VELTRAXIS_MARKER_INTERFACE(IGPLayoutType, "{FC47BFB3-33F2-40B0-8748-4D9D900C72B6}")

// The map types and viewing modes a parameter's maps may have; an empty
// list allows every one. Add appends a value not yet held, remove takes the
// first occurrence out; item readers give E_INVALIDARG outside the list.
struct IGPMapDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{D1CAFAA6-5D42-4512-91F9-2E335A600929}");
    virtual HRESULT get_MapTypeCount(LONG* count) = 0;
    virtual HRESULT get_MapType(LONG index, kavoCIMMapType* type) = 0;
    virtual HRESULT AddMapType(kavoCIMMapType type) = 0;
    virtual HRESULT RemoveMapType(kavoCIMMapType type) = 0;
    virtual HRESULT get_ViewingModeCount(LONG* count) = 0;
    virtual HRESULT get_ViewingMode(LONG index, kavoCIMMapViewingMode* mode) = 0;
    virtual HRESULT AddViewingMode(kavoCIMMapViewingMode mode) = 0;
    virtual HRESULT RemoveViewingMode(kavoCIMMapViewingMode mode) = 0;
    // The children of a container element that the domain accepts.
    virtual HRESULT FilterChildren(IGPValue* container, IArray** children) = 0;

protected:
    ~IGPMapDomain() = default;
};

struct IGPLayoutDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{B7C64E27-75F8-4AE9-AB3A-FBAD1B69E609}");
    virtual HRESULT get_MapTypeCount(LONG* count) = 0;
    virtual HRESULT get_MapType(LONG index, kavoCIMMapType* type) = 0;
    virtual HRESULT AddMapType(kavoCIMMapType type) = 0;
    virtual HRESULT RemoveMapType(kavoCIMMapType type) = 0;
    virtual HRESULT FilterChildren(IGPValue* container, IArray** children) = 0;

protected:
    ~IGPLayoutDomain() = default;
};
