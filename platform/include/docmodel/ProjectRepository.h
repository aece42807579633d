// A project as the document model opens it: the repository object that
// reads a project file (".vmnd") and lists its items (maps, layouts,
// reports) through IVirtualCIMRepository; and the one project of the host's
// process, opened on the main document-model thread.
//
// The project file is a JSON text of this platform's own design (a map may
// also list its members, docmodel/LayerDocument.h):
//
//   {"maps": [{"name": "Scene2", "path": "CIMPATH=map/scene2.xml",
//              "type": "Scene", "viewingMode": "SceneLocal", "definitionCode": 7}],
//    "layouts": [{"name": "Layout1", "path": "CIMPATH=layout/layout1.xml"}],
//    "reports": [{"name": "Report1", "path": "CIMPATH=report/report1.xml"}]}
//
// Every item needs a name and a path, neither empty nor holding a NUL; a map's type and viewing mode are the
// words of docmodel/MapTypes.h (absent: 0, an unknown word refuses the file)
// and its definition code a 32-bit integer (absent: -1). A map may list
// its elevation surfaces, each with its source layers (a name, and local
// data or an image service's address, which is only kept):
//
//   "elevationSurfaces": [{"name": "Ground", "layers": [
//       {"name": "dem", "dataConnection": {"workspace": "/data/dem", "dataset": "dem.tif"}},
//       {"name": "Terrain", "imageService": "https://h/rest/services/Terrain/ImageServer"}]}]
//
// A surface's name may be absent (viewfound/ElevationSurfaces.h). Members
// of other names are passed over.
#pragma once

#include "com/unknown.h"
#include "docmodel/VirtualRepository.h"

#include <cstddef>
#include <string_view>

inline constexpr CLSID CLSID_CIMRepository = MakeGuid("{16CBC455-B56B-4307-A90B-A1B1F96E079A}");

// The kinds of project items the repository lists.
inline constexpr LONG kCIMItemKindMap = 26;
// The definitions of the members directly in the project's maps.
inline constexpr LONG kCIMItemKindMapMember = 27;
inline constexpr LONG kCIMItemKindLayout = 31;
inline constexpr LONG kCIMItemKindReport = 40;

// The document-model thread on which the host opens its project.
inline constexpr LONG kMainCIMThreadID = 0;

// The extension of project files, and the largest file read.
inline constexpr std::wstring_view kProjectFileExtension = L".vmnd";
inline constexpr std::size_t kMaxProjectFileBytes = 16u << 20;

// An item of a project.
struct ICIMProjectItem : IUnknown {
    static constexpr IID iid = MakeGuid("{B03B0C4C-FC84-5C70-A421-05B7598A8FE4}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    // The item's document-model path.
    virtual HRESULT get_Path(BSTR* path) = 0;
    virtual HRESULT get_Kind(LONG* kind) = 0;
    // A map's type, viewing mode and definition code (0, 0, -1 for others).
    virtual HRESULT get_MapType(LONG* type) = 0;
    virtual HRESULT get_ViewingMode(LONG* mode) = 0;
    virtual HRESULT get_DefinitionCode(LONG* code) = 0;

protected:
    ~ICIMProjectItem() = default;
};

// The items of one kind, in the project file's order.
struct IEnumCIMProjectItem : IUnknown {
    static constexpr IID iid = MakeGuid("{19BC4802-D7E0-566E-8AC0-CF6C4AE2A608}");
    virtual HRESULT Reset() = 0;
    // The next item: S_OK with it, S_FALSE and none past the last.
    virtual HRESULT Next(ICIMProjectItem** item) = 0;

protected:
    ~IEnumCIMProjectItem() = default;
};

// The repository's project face.
struct ICIMProjectRepository : IUnknown {
    static constexpr IID iid = MakeGuid("{FEC028F7-C0A0-458C-A6DD-7D473BBD14FE}");
    // Opens the project file at the path, read-only (flags: 0). A path that
    // is a URL, a GDAL virtual path, no regular file, larger than the limit
    // or no project text is refused (E_INVALIDARG, the file reader's codes,
    // or E_FAIL), and the repository keeps what it held.
    virtual HRESULT OpenProject(BSTR path, LONG flags) = 0;
    // The path of the open project; empty before one is opened.
    virtual HRESULT get_Path(BSTR* path) = 0;

protected:
    ~ICIMProjectRepository() = default;
};

// Opens project files under identifiers of their own, which
// RepositorySync::GetRepository serves until the project is closed.
inline constexpr CLSID CLSID_ProjectOpener = MakeGuid("{DF642BE3-884A-4235-B64E-8F31BB8DC291}");
struct IProjectOpener : IUnknown {
    static constexpr IID iid = MakeGuid("{E351C170-69B5-4BE9-A763-9A5F093711D8}");
    // The project at the path (its repository's rules), under a new
    // identifier above kMainCIMThreadID; the flags are not used. The
    // identifier is -1 when the project cannot be opened.
    virtual HRESULT OpenProject(BSTR path, LONG flags, LONG* identifier) = 0;
    // S_FALSE for an identifier that names no open project.
    virtual HRESULT CloseProject(LONG identifier) = 0;

protected:
    ~IProjectOpener() = default;
};

namespace docmodel {

// The project the opener holds under the identifier; S_FALSE and none when
// it holds none.
HRESULT GetOpenedProject(LONG identifier, IVirtualCIMRepository** project);

// The host's project, opened on the main document-model thread: the
// process holds at most one, which a later open replaces and Close drops.
// The open's status (the repository's), and the project held (none before
// an open or after Close).
HRESULT OpenHostProject(std::wstring_view path);
// A project already read (a test's, a fuzz target's) as the host's.
void UseHostProject(IVirtualCIMRepository* project) noexcept;
void CloseHostProject() noexcept;
HRESULT GetHostProject(IVirtualCIMRepository** project);

// A project read from its text rather than a file (no path), as the fuzz
// targets and tests read one.
HRESULT NewProjectFromText(std::wstring_view text, IVirtualCIMRepository** project);

} // namespace docmodel
