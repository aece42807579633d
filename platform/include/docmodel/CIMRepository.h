// The document model's repository faces: the repository with its virtual
// part (one face, answered for both identifiers), the second repository
// face, the enumeration of its objects, a project with its path, and the
// group interface of a live group member. Operations a repository does not
// have answer E_NOTIMPL, clearing their outs, so that a repository supplies
// only what it keeps.
#pragma once

#include "com/unknown.h"
#include "docmodel/ProjectItems.h"

struct IBStringArray;
struct IEnumBSTR;
struct IEnumCIMProjectItem;

// Hands out the objects of a repository one at a time: S_OK with the next
// object, S_FALSE with none at the end.
struct IEnumCIMObject : IUnknown {
    static constexpr IID iid = MakeGuid("{79F6C2AF-E757-5EA3-A798-3AE7E96F3A21}");
    virtual HRESULT Next(IUnknown** object) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumCIMObject() = default;
};

#define VELTRAXIS_CIM_NOTIMPL_OUT(out)                                                              \
    {                                                                                              \
        if (out)                                                                                   \
            *out = nullptr;                                                                        \
        return E_NOTIMPL;                                                                          \
    }

// The repository: 23 operations from GetLayerText to GetItems, then the 11
// of its virtual part from GetDefinitionOfPath to GetVirtualCount. The
// first seven after GetLayerText take a document-model path first.
struct ICIMRepository : IUnknown {
    static constexpr IID iid = MakeGuid("{562340A6-B6C5-48A3-B912-0534FB661325}");
    // A text for the map layer of that identifier: S_OK with the text when
    // the repository knows the layer, else S_FALSE and an empty text.
    virtual HRESULT GetLayerText(LONG, BSTR* text) VELTRAXIS_CIM_NOTIMPL_OUT(text)
    // The definition at a document-model path, or null and S_FALSE.
    virtual HRESULT GetDefinition(BSTR, IUnknown** definition) VELTRAXIS_CIM_NOTIMPL_OUT(definition)
    // The definition stored under the path, or null and S_FALSE.
    virtual HRESULT GetDefinitionSet(BSTR, IUnknown** definition) VELTRAXIS_CIM_NOTIMPL_OUT(definition)
    // The map engine's object for a path or a layer's name in the current
    // map (a layer as IMELayer), or null and S_FALSE.
    virtual HRESULT GetMapEngineObject(BSTR, IUnknown** object) VELTRAXIS_CIM_NOTIMPL_OUT(object)
    // The definition at a path asked for an interface.
    virtual HRESULT QueryDefinition(BSTR, REFIID, void** object) VELTRAXIS_CIM_NOTIMPL_OUT(object)
    virtual HRESULT RemoveDefinition(BSTR) { return E_NOTIMPL; }
    virtual HRESULT HasDefinition(BSTR, VARIANT_BOOL* has)
    {
        if (has)
            *has = VARIANT_FALSE;
        return E_NOTIMPL;
    }
    virtual HRESULT GetDefinitionName(BSTR, BSTR* name) VELTRAXIS_CIM_NOTIMPL_OUT(name)
    // The project the repository holds (ICIMProject), or null and S_FALSE.
    virtual HRESULT GetProject(IUnknown** project) VELTRAXIS_CIM_NOTIMPL_OUT(project)
    virtual HRESULT GetDefinitionsOfKind(LONG, IEnumCIMObject** definitions) VELTRAXIS_CIM_NOTIMPL_OUT(definitions)
    virtual HRESULT GetObjectsOfKind(LONG, IEnumCIMObject** objects) VELTRAXIS_CIM_NOTIMPL_OUT(objects)
    // The live objects handed out for the definitions (flags 1: all).
    virtual HRESULT EnumLiveObjects(LONG, IEnumCIMObject** objects) VELTRAXIS_CIM_NOTIMPL_OUT(objects)
    // The paths of the definitions (kind 1: all).
    virtual HRESULT EnumDefinitionPaths(LONG, IEnumBSTR** paths) VELTRAXIS_CIM_NOTIMPL_OUT(paths)
    virtual HRESULT GetMapMember(IUnknown*, IUnknown** member) VELTRAXIS_CIM_NOTIMPL_OUT(member)
    // A new document-model path for the definition under the map.
    virtual HRESULT MakeDefinitionURI(IUnknown*, BSTR, BSTR* path) VELTRAXIS_CIM_NOTIMPL_OUT(path)
    // Stores the definition under the path (a plain name gets a path of
    // its own) and gives the stored definition.
    virtual HRESULT AddDefinition(IUnknown*, BSTR, IUnknown** stored) VELTRAXIS_CIM_NOTIMPL_OUT(stored)
    virtual HRESULT UpdateDefinition(IUnknown*) { return E_NOTIMPL; }
    virtual HRESULT GetDefinitionCount(LONG, LONG* count)
    {
        if (count)
            *count = 0;
        return E_NOTIMPL;
    }
    virtual HRESULT GetDefinitionAt(LONG, LONG, IUnknown** definition) VELTRAXIS_CIM_NOTIMPL_OUT(definition)
    virtual HRESULT GetMainMapPath(BSTR* path) VELTRAXIS_CIM_NOTIMPL_OUT(path)
    virtual HRESULT put_ReadOnly(VARIANT_BOOL) { return E_NOTIMPL; }
    virtual HRESULT get_ReadOnly(VARIANT_BOOL* readOnly)
    {
        if (readOnly)
            *readOnly = VARIANT_FALSE;
        return E_NOTIMPL;
    }
    // The project items of a kind (26 maps, 31 layouts, 40 reports), from
    // the first; a repository that holds no project answers E_NOTIMPL.
    virtual HRESULT GetItems(LONG, IEnumCIMProjectItem** items) VELTRAXIS_CIM_NOTIMPL_OUT(items)

    // The virtual part.
    virtual HRESULT GetDefinitionOfPath(BSTR, IUnknown** definition) VELTRAXIS_CIM_NOTIMPL_OUT(definition)
    virtual HRESULT GetMemberOfPath(BSTR, IUnknown** member) VELTRAXIS_CIM_NOTIMPL_OUT(member)
    virtual HRESULT AddDefinitionToMap(IUnknown*, BSTR, BSTR* path) VELTRAXIS_CIM_NOTIMPL_OUT(path)
    virtual HRESULT StoreDefinition(IUnknown*, BSTR, IUnknown** stored) VELTRAXIS_CIM_NOTIMPL_OUT(stored)
    virtual HRESULT GetMembersOfKind(LONG, IEnumCIMObject** members) VELTRAXIS_CIM_NOTIMPL_OUT(members)
    virtual HRESULT EnumMembersOfKind(LONG, IEnumCIMObject** members) VELTRAXIS_CIM_NOTIMPL_OUT(members)
    virtual HRESULT GetPathsOfKind(LONG, IEnumBSTR** paths) VELTRAXIS_CIM_NOTIMPL_OUT(paths)
    virtual HRESULT ClearAll() { return E_NOTIMPL; }
    // Drops the virtual content: every definition and live object.
    virtual HRESULT DiscardVirtualContent() { return E_NOTIMPL; }
    virtual HRESULT AddVirtualDefinition(IUnknown*, BSTR) { return E_NOTIMPL; }
    virtual HRESULT GetVirtualCount(LONG* count)
    {
        if (count)
            *count = 0;
        return E_NOTIMPL;
    }

protected:
    ~ICIMRepository() = default;
};

// The repository's virtual part is asked for by this identifier as well;
// it is the same face.
struct IVirtualCIMRepositoryIdentity {
    static constexpr IID iid = MakeGuid("{7CB0B45B-4932-4BF3-AA8E-090E5F14005D}");
};

// The second repository face: 20 operations; six take a document-model
// path first (TouchDefinitionPath, GetObjectOfPath, GetBinaryReference,
// RemoveBinaryReference, GetDefinitionVersion, IsDefinitionChanged).
struct ICIMRepository2 : IUnknown {
    static constexpr IID iid = MakeGuid("{62E26122-20FF-40FB-A9AA-8C85F6F7EF5F}");
    // Lets go of the live object at the path and marks its definition
    // changed.
    virtual HRESULT TouchDefinitionPath(BSTR) { return E_NOTIMPL; }
    // The object a reference text stands for.
    virtual HRESULT GetObjectOfPath(BSTR, IUnknown** object) VELTRAXIS_CIM_NOTIMPL_OUT(object)
    virtual HRESULT GetReferenceOfObject(IUnknown*, BSTR, BSTR* reference) VELTRAXIS_CIM_NOTIMPL_OUT(reference)
    virtual HRESULT AddBinaryReference(IUnknown*, BSTR, BSTR* storedName) VELTRAXIS_CIM_NOTIMPL_OUT(storedName)
    virtual HRESULT GetBinaryReference(BSTR, IUnknown** data) VELTRAXIS_CIM_NOTIMPL_OUT(data)
    virtual HRESULT RemoveBinaryReference(BSTR) { return E_NOTIMPL; }
    virtual HRESULT GetDefinitionVersion(BSTR, LONG* version)
    {
        if (version)
            *version = 0;
        return E_NOTIMPL;
    }
    virtual HRESULT IsDefinitionChanged(BSTR, VARIANT_BOOL* changed)
    {
        if (changed)
            *changed = VARIANT_FALSE;
        return E_NOTIMPL;
    }
    virtual HRESULT CollectBinaryReferences(IBStringArray** names) VELTRAXIS_CIM_NOTIMPL_OUT(names)
    virtual HRESULT BeginUpdate() { return E_NOTIMPL; }
    virtual HRESULT EndUpdate() { return E_NOTIMPL; }
    virtual HRESULT get_UpdateDepth(LONG* depth)
    {
        if (depth)
            *depth = 0;
        return E_NOTIMPL;
    }
    virtual HRESULT GetChangeCount(LONG* count)
    {
        if (count)
            *count = 0;
        return E_NOTIMPL;
    }
    virtual HRESULT ResetChanges() { return E_NOTIMPL; }
    virtual HRESULT get_Name(BSTR* name) VELTRAXIS_CIM_NOTIMPL_OUT(name)
    virtual HRESULT put_Name(BSTR) { return E_NOTIMPL; }
    virtual HRESULT get_ThreadIndex(LONG* index)
    {
        if (index)
            *index = -1;
        return E_NOTIMPL;
    }
    virtual HRESULT put_ThreadIndex(LONG) { return E_NOTIMPL; }
    virtual HRESULT Lock() { return E_NOTIMPL; }
    virtual HRESULT Unlock() { return E_NOTIMPL; }

protected:
    ~ICIMRepository2() = default;
};

#undef VELTRAXIS_CIM_NOTIMPL_OUT

// The document model's in-memory repository: definitions kept by path, a
// project with its path, the live objects handed out for definitions.
inline constexpr CLSID CLSID_CIMVirtualRepository = MakeGuid("{D7169EC1-27E4-4274-966D-CA45544E8825}");
// A map definition: ICIMDefinition (name, path) and ICIMMapDefinition.
inline constexpr CLSID CLSID_CIMMapDefinition = MakeGuid("{BE25BF13-C577-4247-86EC-2341E78A11C1}");
