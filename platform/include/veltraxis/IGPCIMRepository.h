// The document-model repository wrapper's own face: where its content came
// from (a source repository with a flag word, or a project path), then the
// repository's operations but QueryDefinition, answered as on its
// repository face.
#pragma once

#include "com/unknown.h"
#include "docmodel/CIMRepository.h"

// Declares the class id and the abstract interface through which a caller gives the wrapper its
// content and then works with definitions. One of the two Init methods supplies the source, and
// GetSource and GetSourceProjectPath report it back. The remaining operations address definitions
// by path, by kind, or by kind and index. Results come back through the last argument, while the
// HRESULT carries only the status.
inline constexpr CLSID CLSID_GPCIMRepository = MakeGuid("{CDA636C8-5868-4D19-AB16-38632CCBCFDB}");

// The order of the methods is the binary layout that callers holding this IID rely on, so
// inserting, removing or reordering one breaks clients already built.
struct IGPCIMRepository : IUnknown {
    static constexpr IID iid = MakeGuid("{15EBA9AA-4DF9-4E88-BB11-626A908C18F3}");
    virtual HRESULT InitFromRepository(IUnknown* source, ULONG flags) = 0;
    virtual HRESULT InitFromPath(BSTR projectPath) = 0;
    virtual HRESULT GetSource(IUnknown** source, ULONG* flags) = 0;
    virtual HRESULT GetSourceProjectPath(BSTR* path) = 0;

    virtual HRESULT GetLayerText(LONG layerId, BSTR* text) = 0;
    virtual HRESULT GetDefinition(BSTR path, IUnknown** definition) = 0;
    virtual HRESULT GetDefinitionSet(BSTR path, IUnknown** definition) = 0;
    virtual HRESULT GetMapEngineObject(BSTR path, IUnknown** object) = 0;
    virtual HRESULT RemoveDefinition(BSTR path) = 0;
    virtual HRESULT HasDefinition(BSTR path, VARIANT_BOOL* has) = 0;
    virtual HRESULT GetDefinitionName(BSTR path, BSTR* name) = 0;
    virtual HRESULT GetProject(IUnknown** project) = 0;
    virtual HRESULT GetDefinitionsOfKind(LONG kind, IEnumCIMObject** definitions) = 0;
    virtual HRESULT GetObjectsOfKind(LONG kind, IEnumCIMObject** objects) = 0;
    virtual HRESULT EnumLiveObjects(LONG flags, IEnumCIMObject** objects) = 0;
    virtual HRESULT EnumDefinitionPaths(LONG kind, IEnumBSTR** paths) = 0;
    virtual HRESULT GetMapMember(IUnknown* definition, IUnknown** member) = 0;
    virtual HRESULT MakeDefinitionURI(IUnknown* definition, BSTR mapName, BSTR* path) = 0;
    // The stored object has its own out-argument, so continue with that one rather than assume it
    // is the object passed in.
    virtual HRESULT AddDefinition(IUnknown* definition, BSTR path, IUnknown** stored) = 0;
    virtual HRESULT UpdateDefinition(IUnknown* definition) = 0;
    virtual HRESULT GetDefinitionCount(LONG kind, LONG* count) = 0;
    // The index counts within one kind, so pair it with GetDefinitionCount for the same kind.
    virtual HRESULT GetDefinitionAt(LONG kind, LONG index, IUnknown** definition) = 0;
    virtual HRESULT GetMainMapPath(BSTR* path) = 0;
    virtual HRESULT put_ReadOnly(VARIANT_BOOL readOnly) = 0;
    virtual HRESULT get_ReadOnly(VARIANT_BOOL* readOnly) = 0;
    virtual HRESULT GetItems(LONG kind, IEnumCIMProjectItem** items) = 0;

protected:
    // Protected and not virtual, so a caller cannot delete through this interface and must give up
    // its reference with Release.
    ~IGPCIMRepository() = default;
};
