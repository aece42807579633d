// GPCIMRepository: a document-model repository that passes every operation
// to an inner repository of its own and remembers where its content came
// from: a source repository with a flag word, or a project path.
#pragma once

#include "docmodel/CIMRepository.h"
#include "server/Unknown.h"
#include "veltraxis/IGPCIMRepository.h"

namespace kavo {

class GPCIMRepository final : public Unknown, public ICIMRepository2, public ICIMRepository, public IGPCIMRepository {
    KAVO_INTERFACES(GPCIMRepository, IGPCIMRepository, ICIMRepository, ICIMRepository2,
                    AnswerAs<IVirtualCIMRepositoryIdentity, ICIMRepository>)
    KAVO_IDENTITY(&CLSID_GPCIMRepository, L"GPCIMRepository")

public:
    explicit GPCIMRepository(IUnknown* outer);

    // IGPCIMRepository: each initialisation detaches the live objects of
    // the inner repository and makes a new one. The wrapper given as its
    // own source counts as no source.
    HRESULT InitFromRepository(IUnknown* source, ULONG flags) override;
    // Keeps the source and the flags; an empty path leaves the new
    // project's path as it is.
    HRESULT InitFromPath(BSTR projectPath) override;
    // The source out is left as it is while no source is held.
    HRESULT GetSource(IUnknown** source, ULONG* flags) override;
    // The path of the source's project; the out is left as it is without
    // either.
    HRESULT GetSourceProjectPath(BSTR* path) override;

    // The repository, through the inner ICIMRepository. Without the inner
    // face an operation answers E_UNEXPECTED; the operations that take a
    // document-model path first hand the inner repository a fresh BSTR of
    // the text, so that callers may pass a plain wide string.
    HRESULT GetLayerText(LONG layerId, BSTR* text) override;
    HRESULT GetDefinition(BSTR path, IUnknown** definition) override;
    HRESULT GetDefinitionSet(BSTR path, IUnknown** definition) override;
    HRESULT GetMapEngineObject(BSTR path, IUnknown** object) override;
    HRESULT QueryDefinition(BSTR path, REFIID riid, void** object) override;
    HRESULT RemoveDefinition(BSTR path) override;
    HRESULT HasDefinition(BSTR path, VARIANT_BOOL* has) override;
    HRESULT GetDefinitionName(BSTR path, BSTR* name) override;
    HRESULT GetProject(IUnknown** project) override;
    HRESULT GetDefinitionsOfKind(LONG kind, IEnumCIMObject** definitions) override;
    HRESULT GetObjectsOfKind(LONG kind, IEnumCIMObject** objects) override;
    HRESULT EnumLiveObjects(LONG flags, IEnumCIMObject** objects) override;
    HRESULT EnumDefinitionPaths(LONG kind, IEnumBSTR** paths) override;
    HRESULT GetMapMember(IUnknown* definition, IUnknown** member) override;
    HRESULT MakeDefinitionURI(IUnknown* definition, BSTR mapName, BSTR* path) override;
    HRESULT AddDefinition(IUnknown* definition, BSTR path, IUnknown** stored) override;
    HRESULT UpdateDefinition(IUnknown* definition) override;
    HRESULT GetDefinitionCount(LONG kind, LONG* count) override;
    HRESULT GetDefinitionAt(LONG kind, LONG index, IUnknown** definition) override;
    HRESULT GetMainMapPath(BSTR* path) override;
    HRESULT put_ReadOnly(VARIANT_BOOL readOnly) override;
    HRESULT get_ReadOnly(VARIANT_BOOL* readOnly) override;
    HRESULT GetItems(LONG kind, IEnumCIMProjectItem** items) override;

    // The virtual part, through the inner IVirtualCIMRepository.
    HRESULT GetDefinitionOfPath(BSTR path, IUnknown** definition) override;
    HRESULT GetMemberOfPath(BSTR path, IUnknown** member) override;
    HRESULT AddDefinitionToMap(IUnknown* definition, BSTR mapPath, BSTR* path) override;
    HRESULT StoreDefinition(IUnknown* definition, BSTR path, IUnknown** stored) override;
    HRESULT GetMembersOfKind(LONG kind, IEnumCIMObject** members) override;
    HRESULT EnumMembersOfKind(LONG kind, IEnumCIMObject** members) override;
    HRESULT GetPathsOfKind(LONG kind, IEnumBSTR** paths) override;
    HRESULT ClearAll() override;
    HRESULT DiscardVirtualContent() override;
    HRESULT AddVirtualDefinition(IUnknown* definition, BSTR path) override;
    HRESULT GetVirtualCount(LONG* count) override;

    // ICIMRepository2, through the inner ICIMRepository2.
    HRESULT TouchDefinitionPath(BSTR path) override;
    HRESULT GetObjectOfPath(BSTR path, IUnknown** object) override;
    HRESULT GetReferenceOfObject(IUnknown* object, BSTR name, BSTR* reference) override;
    HRESULT AddBinaryReference(IUnknown* data, BSTR name, BSTR* storedName) override;
    HRESULT GetBinaryReference(BSTR name, IUnknown** data) override;
    HRESULT RemoveBinaryReference(BSTR name) override;
    HRESULT GetDefinitionVersion(BSTR path, LONG* version) override;
    HRESULT IsDefinitionChanged(BSTR path, VARIANT_BOOL* changed) override;
    HRESULT CollectBinaryReferences(IBStringArray** names) override;
    HRESULT BeginUpdate() override;
    HRESULT EndUpdate() override;
    HRESULT get_UpdateDepth(LONG* depth) override;
    HRESULT GetChangeCount(LONG* count) override;
    HRESULT ResetChanges() override;
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_ThreadIndex(LONG* index) override;
    HRESULT put_ThreadIndex(LONG index) override;
    HRESULT Lock() override;
    HRESULT Unlock() override;

private:
    ~GPCIMRepository() override;

    void MakeInner();
    void DetachLiveObjects();
    // Calls call with a new BSTR holding the text up to its terminator.
    static HRESULT WithFreshPath(BSTR path, const auto& call);

    ULONG flags_ = 0xFFFFFFFFu;
    ComPtr<ICIMRepository> inner_;
    ComPtr<ICIMRepository> source_;
    // The forwarding pointers: the inner repository's three faces.
    ComPtr<ICIMRepository> repository_;
    ComPtr<ICIMRepository2> repository2_;
    ComPtr<ICIMRepository> virtual_;
};

} // namespace kavo
