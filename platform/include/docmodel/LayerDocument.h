// Layer documents (".lyrx"), older layer files (".lyr") and the members of a
// project's maps, in the platform's own JSON form, with the definitions they
// hold. All three are read through the platform's JSON reader: at most
// kMaxLayerDocumentBytes of UTF-8 (a byte order mark is allowed), nested at
// most 64 deep; a path that is a URL or a GDAL virtual path is refused.
// Nothing in a document names another file: binary references come from the
// document's own list, and data connections name local data only.
//
// A member (the nested form of older layer files and of project maps):
//
//   {"name": "Roads", "kind": "layer",            kind: "layer" (absent),
//    "dataConnection": {"workspace": "/data/city.gpkg", "dataset": "roads"},
//    "binaryReference": "CIMPATH=renderer/roads.dat",      "group", "table"
//    "layers": [member, ...], "tables": [member, ...],     (a group's)
//    "selection": [1, 5, 9], "selectionSetURI": "CIMPATH=sel/roads"}
//
// A project map (docmodel/ProjectRepository.h) gains "layers" and "tables",
// lists of members; every member gets the path "<map path>/<n>" (n counting
// from 1 through the map, a group before its children). "selection" gives
// the member's selected identifiers (and a selection reference of its own
// when "selectionSetURI" names none); a reference without identifiers is a
// selection that cannot be read. The map engine's layers of a project map
// are built from the same members, which may also carry a layer kind word
// ("layerKind"), a data path relative to the project's folder ("data"), a
// "displayName", a "layerId", "fields" and "sublayers"
// (viewfound/ProjectLayers.h); the document model passes those over.
//
// A layer document:
//
//   {"layers": ["CIMPATH=doc/transport.json"], "tables": ["CIMPATH=doc/owners.json"],
//    "layerDefinitions": [definition, ...], "tableDefinitions": [definition, ...],
//    "binaryReferences": [{"uri": "CIMPATH=renderer/roads.dat", "data": "..."}]}
//
// "layers" and "tables" are the document-model paths of the top-level
// members; a definition is a member whose "uri" gives its path and whose
// "layers" and "tables" are the paths of its children rather than nested
// members. An older layer file holds one member: {"layer": member} or
// {"table": member}.
//
// Members of other names are passed over; a name or path with a NUL, a
// name, path or kind missing where it is needed, or a value of the wrong
// kind refuses the whole document.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"
#include "docmodel/CIMFaces.h"
#include "docmodel/CIMLayerDefinition.h"

#include <cstddef>
#include <string_view>

struct IArray;
struct IFIDSet;
struct IPropertySet;
struct IStringArray;
struct ICIMRepository;

inline constexpr std::size_t kMaxLayerDocumentBytes = 16u << 20;
inline constexpr std::wstring_view kLayerDocumentExtension = L".lyrx";
inline constexpr std::wstring_view kOlderLayerFileExtension = L".lyr";

// What a member or definition is.
enum class CIMMemberKind { Layer, Group, Table };

// A layer or group definition answers the document model's layer face
// (ICIMObject, docmodel/CIMLayerDefinition.h); a table definition answers
// this face instead.
VELTRAXIS_MARKER_INTERFACE(ICIMStandaloneTableDefinition, "{371A4DA9-4ABE-4AEF-8C60-54C507CE98F8}")

// Where a definition's data comes from: its connection and the name of its
// binary reference (empty for none).
struct ICIMDataSource : IUnknown {
    static constexpr IID iid = MakeGuid("{1C5687E0-BD70-5CBF-B697-B0C49016DE21}");
    virtual HRESULT get_DataConnection(ICIMDataConnection** connection) = 0;
    virtual HRESULT get_BinaryReferenceName(BSTR* name) = 0;
    virtual HRESULT put_BinaryReferenceName(BSTR name) = 0;

protected:
    ~ICIMDataSource() = default;
};

// A member definition's data source (null and S_FALSE for a group).
struct ICIMSourcedDefinition : IUnknown {
    static constexpr IID iid = MakeGuid("{8C4D7284-AEC6-5157-BBB7-A4593EAA77EE}");
    virtual HRESULT get_DataSource(ICIMDataSource** source) = 0;
    virtual HRESULT get_Kind(LONG* kind) = 0;

protected:
    ~ICIMSourcedDefinition() = default;
};

// A group's child layers, by document-model path, in order.
struct ICIMGroupLayerDefinition : IUnknown {
    static constexpr IID iid = MakeGuid("{666B3DB9-6663-4E9B-8735-86CB70A46731}");
    virtual HRESULT get_Layers(IStringArray** paths) = 0;
    virtual HRESULT put_Layers(IStringArray* paths) = 0;

protected:
    ~ICIMGroupLayerDefinition() = default;
};

// A map definition's members, by document-model path, in order.
struct ICIMMapContents : IUnknown {
    static constexpr IID iid = MakeGuid("{DED859E3-F560-4A6E-8CE1-FDC84D82FCBE}");
    virtual HRESULT get_MemberURIs(IStringArray** paths) = 0;
    // Sets the member's table list; a list that keeps none answers E_NOTIMPL.
    virtual HRESULT put_TableURIs(IStringArray*) { return E_NOTIMPL; }

protected:
    ~ICIMMapContents() = default;
};
// A map definition as the sibling libraries' functions take it.
using ICIMMap = ICIMMapContents;

// The document-model paths of what a map or a map member holds, in order
// (a member's layers, then its tables).
struct ICIMMemberList : IUnknown {
    static constexpr IID iid = MakeGuid("{AD8304B8-0B97-4C24-A623-AF574142FCD1}");
    virtual HRESULT get_MemberURIs(IStringArray** paths) = 0;
    // Sets the member's table list; a list that keeps none answers E_NOTIMPL.
    virtual HRESULT put_TableURIs(IStringArray*) { return E_NOTIMPL; }

protected:
    ~ICIMMemberList() = default;
};

// The data of a binary reference: the text the document holds.
struct ICIMBinaryData : IUnknown {
    static constexpr IID iid = MakeGuid("{10C94FEE-744E-40EF-9E20-5D5D7F2E2522}");
    virtual HRESULT get_Text(BSTR* text) = 0;
    virtual HRESULT get_Size(LONG* size) = 0;

protected:
    ~ICIMBinaryData() = default;
};

struct ICIMBinaryReference : IUnknown {
    static constexpr IID iid = MakeGuid("{3826AC8D-1A65-5023-B377-74C4EA47F0E5}");
    virtual HRESULT get_URI(BSTR* name) = 0;
    // Null and S_FALSE when the reference holds no data.
    virtual HRESULT get_Data(IUnknown** data) = 0;

protected:
    ~ICIMBinaryReference() = default;
};

// A layer document as it was read.
struct ICIMLayerDocument : IUnknown {
    static constexpr IID iid = MakeGuid("{86A46BB6-66CA-56F8-9C24-FDD312E3BED7}");
    // Null and S_FALSE when the document has no such list.
    virtual HRESULT get_Layers(IStringArray** paths) = 0;
    virtual HRESULT get_Tables(IStringArray** paths) = 0;
    virtual HRESULT get_LayerDefinitions(IArray** definitions) = 0;
    virtual HRESULT get_TableDefinitions(IArray** definitions) = 0;
    virtual HRESULT get_BinaryReferences(IArray** references) = 0;

protected:
    ~ICIMLayerDocument() = default;
};

// Hands out definitions one at a time: S_OK with the next, S_FALSE and none
// at the end.
struct IEnumCIMDefinition : IUnknown {
    static constexpr IID iid = MakeGuid("{B9E8511A-9ED5-5AED-8E7C-AD974B0DB199}");
    virtual HRESULT Reset() = 0;
    virtual HRESULT Next(IUnknown** definition) = 0;

protected:
    ~IEnumCIMDefinition() = default;
};

// The older object model's layer and standalone table, as an older layer
// file gives them: a member in the nested form.
struct ILegacyMapMember : IUnknown {
    static constexpr IID iid = MakeGuid("{7DBFAEFE-B85F-56A0-AAEF-0E16FC3FFD6F}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Kind(LONG* kind) = 0;
    virtual HRESULT get_Connection(ICIMDataConnection** connection) = 0;
    // The sublayers (then the subtables) of the member, in order.
    virtual HRESULT get_ChildCount(LONG* count) = 0;
    virtual HRESULT get_Child(LONG index, ILegacyMapMember** child) = 0;

protected:
    ~ILegacyMapMember() = default;
};
// A legacy member's data connection replaced (null: none), as a reader
// does that anchors a relative data path to the file that stored it.
struct ILegacyMemberConnection : IUnknown {
    static constexpr IID iid = MakeGuid("{64463E00-5D74-464A-9837-CBB375346E15}");
    virtual HRESULT putref_Connection(ICIMDataConnection* connection) = 0;

protected:
    ~ILegacyMemberConnection() = default;
};
// Only asked for: which of the two a legacy member is.
VELTRAXIS_MARKER_INTERFACE(ILegacyLayer, "{34C20002-4D3C-11D0-92D8-00805F7C28B0}")
VELTRAXIS_MARKER_INTERFACE(ILegacyStandaloneTable, "{FFC6B179-E3EC-11D3-A096-00C04F6BC626}")

// The stored layer and table classes: an older-model member as a stream
// holds it, loaded through IPersistStream from one text in the stream text
// form (oxbase/StreamHelpers.h) that holds the member's nested form. The
// layer class takes a layer or group, the table class a table; a stored
// group also answers the two faces below.
inline constexpr CLSID CLSID_StoredLayer = MakeGuid("{34C20002-4D3C-11D0-92D8-00805F7C28B0}");
inline constexpr CLSID CLSID_StoredTable = MakeGuid("{FFC6B179-E3EC-11D3-A096-00C04F6BC626}");
VELTRAXIS_MARKER_INTERFACE(IStoredGroupLayer, "{EDAD6644-1810-11D1-86AE-0000F8751720}")
// A stored group's layers, in order.
struct IStoredGroupChildren : IUnknown {
    static constexpr IID iid = MakeGuid("{BA119BC4-939A-11D2-A2F4-080009B6F22B}");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Layer(LONG index, IUnknown** layer) = 0;

protected:
    ~IStoredGroupChildren() = default;
};

// The reader of older layer files.
inline constexpr CLSID CLSID_LayerFileReader = MakeGuid("{DDC2346D-62D0-4EA3-AB42-64A9557157C6}");
struct ILayerFileReader : IUnknown {
    static constexpr IID iid = MakeGuid("{58478051-486A-4093-A620-A558AF78BAF5}");
    // Reads the older layer file at the path; a path that goes on past the
    // file (".lyr" and a separator) reads the file, since it holds one member.
    virtual HRESULT Open(BSTR path) = 0;
    // The layer (or table) of the file opened; E_FAIL before an open.
    virtual HRESULT get_Layer(IUnknown** layer) = 0;

protected:
    ~ILayerFileReader() = default;
};

// Turns a member of the older object model into definitions: the member's
// own, and in the context the further ones its children became.
inline constexpr CLSID CLSID_LayerConverter = MakeGuid("{5E612BE9-5098-4387-AC7B-54352FB17B9D}");
struct ILayerConversionContext : IUnknown {
    static constexpr IID iid = MakeGuid("{CEC1250D-F87C-4B2E-80DF-400242CC336C}");
    virtual HRESULT put_Option(VARIANT_BOOL option) = 0;
    // The definitions of the children of the last conversion, in order;
    // null and S_FALSE when there were none.
    virtual HRESULT get_AdditionalDefinitions(IArray** definitions) = 0;

protected:
    ~ILayerConversionContext() = default;
};
struct ILayerConverter : IUnknown {
    static constexpr IID iid = MakeGuid("{453A87F3-91F1-4603-9762-2FC058A8F51D}");
    // The converter's context of a kind (4: definitions for a repository).
    virtual HRESULT GetContext(LONG kind, IUnknown** context) = 0;
    // The definition of the member; a group's children go to the context
    // under paths of their own, which the group's definition names. The
    // repository, map name and version are not used.
    virtual HRESULT ConvertToDefinition(IUnknown* member, ICIMRepository* repository, BSTR mapName, LONG version,
                                        IUnknown** definition) = 0;

protected:
    ~ILayerConverter() = default;
};

// A map engine object's selection, as the project read it.
struct IMEMemberSelection : IUnknown {
    static constexpr IID iid = MakeGuid("{EF2FCE16-DC73-542A-9B3D-9C67391DE87D}");
    // A new set of the selected identifiers; null and S_FALSE when the
    // member has none that can be read.
    virtual HRESULT get_Selection(IFIDSet** selection) = 0;

protected:
    ~IMEMemberSelection() = default;
};

// The map engine's live objects, which repositories make for their stored
// definitions by class; the mapping core library registers both. A member
// is a layer (IMELayer, and IMELayerContainer for a group) or a standalone
// table (IMEStandaloneTable), each also IDataset (whose full name opens the
// definition's data connection), ICIMDefinition (the definition's name and
// path) and IMEMemberSelection. A map is IMEMap, IDataset and both
// containers.
inline constexpr CLSID CLSID_MapEngineMember = MakeGuid("{F21184FE-D9ED-5C25-AAF6-8052ABFE705F}");
inline constexpr CLSID CLSID_MapEngineMap = MakeGuid("{43905878-7468-56E6-89AC-623A13905671}");
struct IMapEngineObjectSetup : IUnknown {
    static constexpr IID iid = MakeGuid("{C6C47326-E617-594C-9AED-25090FCB06A0}");
    // Once, before use: the definition (a member definition, or a map's
    // ICIMDefinition), the live members it holds (may be null) and, for a
    // member, its selected identifiers (ILongArray; null when none can be
    // read), for a map its elevation surfaces (IArray of surfaces,
    // docmodel/ElevationSurfaceSetup.h; may be null). E_INVALIDARG for a
    // definition of another kind.
    virtual HRESULT Setup(IUnknown* definition, IArray* children, IUnknown* selection) = 0;

protected:
    ~IMapEngineObjectSetup() = default;
};

namespace docmodel {

// A live object of the class over the definition, as Setup makes it.
HRESULT NewLiveObject(REFCLSID clsid, IUnknown* definition, IArray* children, IUnknown* selection,
                      IUnknown** object);

// A new member definition (ICIMDefinition, ICIMSourcedDefinition,
// ICIMStandaloneTableContainer, ICIMDisplayTableDefinition and IClone;
// ICIMObject and ICIMGroupLayerDefinition for a layer or group,
// ICIMStandaloneTableDefinition for a table). The connection may be null.
HRESULT NewMemberDefinition(CIMMemberKind kind, std::wstring_view name, std::wstring_view path,
                            ICIMDataConnection* connection, IUnknown** definition);

// A layer document from its text (no path), as the fuzz targets read one.
HRESULT ReadLayerDocumentText(std::wstring_view text, ICIMLayerDocument** document);
// An older layer file's member from its text.
HRESULT ReadOlderLayerText(std::wstring_view text, IUnknown** layer);
// A live map member (CLSID_MapEngineMember) over a new definition of a
// member in the nested form given as text: a layer or group (with its
// layers and tables as live members too) or, read from a table list, a
// table. The definition's path is empty. E_FAIL for a text that breaks the
// form.
HRESULT NewLiveMemberFromText(std::wstring_view text, bool inTableList, IUnknown** member);

// The UTF-8 file at a local path, at most limit bytes, as wide text.
HRESULT ReadDocumentFile(std::wstring_view path, std::size_t limit, std::wstring& text);

} // namespace docmodel
