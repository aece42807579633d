// Toolboxes: files of tools, each tool bound to a function by name, kept in
// folders that the toolbox workspace factory opens.
//
// The toolbox form is JSON (UTF-8) in one of two formats, told by the
// file's extension: ".tbx" and ".quvt". Both hold the same members:
//
//     {"format": "tbx",              // or "quvt"; must match the extension
//      "alias": "Family",            // the toolbox's alias, may be empty
//      "tools": [                    // in the toolbox's order
//        {"name": "Buffer",          // the tool's name (its function's)
//         "function": "Buffer",      // the function it is bound to
//         "values": ["a", "b"]}      // optional: the tool's value texts
//      ]}
//
// A file is read only when it is a regular file of at most 16 MiB whose
// "format" matches its extension; anything else is no toolbox. Saving a
// toolbox to a path of the other extension writes it in that format: that
// is how a toolbox moves from one format to the other.
//
// The toolbox workspace factory (CLSID_ToolboxWorkspaceFactory, declared
// with the other factories) opens a local folder as a toolbox workspace
// (IWorkspace, IGPToolboxWorkspace), or a toolbox file as its toolbox (which
// answers IWorkspace too). Its toolbox workspaces are never found by
// IsWorkspace: they are opened on request only.
//
// Slots (0-2 are IUnknown's):
//
// | interface            | slot | operation                                        |
// |----------------------|------|--------------------------------------------------|
// | IGPToolboxWorkspace  | 3-5  | reserved                                         |
// |                      | 6    | CreateToolbox (name, alias, out toolbox)         |
// | IGPToolbox           | 3    | get_PathName                                     |
// |                      | 4    | get_Alias                                        |
// |                      | 5    | reserved                                         |
// |                      | 6    | get_Tools (out IEnumGPTool)                      |
// |                      | 7    | OpenTool (name, out tool)                        |
// |                      | 8-9  | reserved                                         |
// |                      | 10   | CreateTool (kind, 0, 0, three texts, out tool)   |
// | IGPToolboxInfo       | 5    | RemoveTool (tool)                                |
// |                      | 7    | AddTool (tool)                                   |
// |                      | 9    | get_IsSystem                                     |
// |                      | 17   | EnumTools (filter, out IEnumGPTool)              |
// | IGPToolboxFile       | 5    | SaveToPath (path)                                |
// | IGPTool              | 3    | get_Name                                         |
// |                      | 5    | get_DisplayName                                  |
// |                      | 11   | get_Toolbox                                      |
// | IGPFunctionTool      | 3    | get_Function                                     |
// |                      | 4    | putref_Function (function)                       |
// | IGPToolReference     | 6    | get_Target (the tool's values, an IStringArray)  |
// | IGPFunction          | 3    | get_Name                                         |
// | IEnumGPTool          | 3    | Next (S_FALSE and null after the last)           |
// |                      | 4    | Reset                                            |
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

#include <string_view>

struct IGPTool;
struct IGPToolbox;

// The tool kind of a tool bound to a function object.
inline constexpr LONG kGPFunctionToolKind = 1;

struct IEnumGPTool : IUnknown {
    static constexpr IID iid = MakeGuid("{B7352C78-6AD9-558D-B539-469C3299A5AC}");
    virtual HRESULT Next(IGPTool** tool) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumGPTool() = default;
};

struct IGPToolboxWorkspace : IUnknown {
    static constexpr IID iid = MakeGuid("{027612F3-7E6B-4FDB-B20E-0CA4CCFA45B4}");
    VELTRAXIS_RESERVED_SLOT(ToolboxWorkspace3)
    VELTRAXIS_RESERVED_SLOT(ToolboxWorkspace4)
    VELTRAXIS_RESERVED_SLOT(ToolboxWorkspace5)
    // Writes a new, empty toolbox file in the workspace's folder and hands
    // it out. The name is a plain file name, or a path whose folder is the
    // workspace's; without the ".tbx" or ".quvt" extension it gets ".tbx".
    // E_INVALIDARG for any other name, STOREFOUND_E_ALREADY_EXISTS when
    // something (a link too) stands at the file's path.
    virtual HRESULT CreateToolbox(BSTR name, BSTR alias, IGPToolbox** toolbox) = 0;

protected:
    ~IGPToolboxWorkspace() = default;
};

struct IGPToolbox : IUnknown {
    static constexpr IID iid = MakeGuid("{8DF04717-E331-49D9-980B-1079D4E61E37}");
    virtual HRESULT get_PathName(BSTR* path) = 0;
    virtual HRESULT get_Alias(BSTR* alias) = 0;
    VELTRAXIS_RESERVED_SLOT(Toolbox5)
    // A new enumerator over the toolbox's tools, in order.
    virtual HRESULT get_Tools(IEnumGPTool** tools) = 0;
    // The tool of that name (case-insensitive); S_FALSE and null for none.
    virtual HRESULT OpenTool(BSTR name, IGPTool** tool) = 0;
    VELTRAXIS_RESERVED_SLOT(Toolbox8)
    VELTRAXIS_RESERVED_SLOT(Toolbox9)
    // A new tool of the toolbox, not yet one of its tools (AddTool adds
    // it). Only kGPFunctionToolKind is made (E_INVALIDARG otherwise); the
    // two numbers and three texts are not used.
    virtual HRESULT CreateTool(LONG kind, LONG, LONG, BSTR, BSTR, BSTR, IGPTool** tool) = 0;

protected:
    ~IGPToolbox() = default;
};

struct IGPToolboxInfo : IUnknown {
    static constexpr IID iid = MakeGuid("{C870F865-5B64-4AA6-B104-2296D0F7D4AF}");
    VELTRAXIS_RESERVED_SLOT(ToolboxInfo3)
    VELTRAXIS_RESERVED_SLOT(ToolboxInfo4)
    // S_FALSE when the tool is not one of the toolbox's.
    virtual HRESULT RemoveTool(IGPTool* tool) = 0;
    VELTRAXIS_RESERVED_SLOT(ToolboxInfo6)
    // Adds a tool that the toolbox made; E_INVALIDARG for another's tool or
    // a tool bound to no function, STOREFOUND_E_ALREADY_EXISTS when a tool of
    // its name is there.
    virtual HRESULT AddTool(IGPTool* tool) = 0;
    VELTRAXIS_RESERVED_SLOT(ToolboxInfo8)
    // Toolbox files are never system toolboxes here.
    virtual HRESULT get_IsSystem(VARIANT_BOOL* system) = 0;
    VELTRAXIS_RESERVED_SLOTS(ToolboxInfo, 10, 11, 12, 13, 14, 15, 16)
    // As IGPToolbox::get_Tools; every filter gives all tools.
    virtual HRESULT EnumTools(LONG filter, IEnumGPTool** tools) = 0;

protected:
    ~IGPToolboxInfo() = default;
};

struct IGPToolboxFile : IUnknown {
    static constexpr IID iid = MakeGuid("{275B6884-8761-44DA-8EBB-AD06A824DEA6}");
    VELTRAXIS_RESERVED_SLOT(ToolboxFile3)
    VELTRAXIS_RESERVED_SLOT(ToolboxFile4)
    // Writes the toolbox to a local path ending in ".tbx" or ".quvt", in
    // that extension's format, replacing a regular file there; never
    // through a link (E_ACCESSDENIED). The toolbox's path becomes that path.
    virtual HRESULT SaveToPath(BSTR path) = 0;

protected:
    ~IGPToolboxFile() = default;
};

struct IGPTool : IUnknown {
    static constexpr IID iid = MakeGuid("{252C58FD-4042-4628-A9D0-DE54C158BA55}");
    // The name of the function the tool is bound to (empty before).
    virtual HRESULT get_Name(BSTR* name) = 0;
    VELTRAXIS_RESERVED_SLOT(Tool4)
    // The name too: the toolbox form keeps no label of its own.
    virtual HRESULT get_DisplayName(BSTR* name) = 0;
    VELTRAXIS_RESERVED_SLOTS(Tool, 6, 7, 8, 9, 10)
    virtual HRESULT get_Toolbox(IGPToolbox** toolbox) = 0;

protected:
    ~IGPTool() = default;
};

struct IGPFunctionTool : IUnknown {
    static constexpr IID iid = MakeGuid("{A2596611-BD07-49A3-8E62-1DB89C8A30AF}");
    // The function bound in this session; S_FALSE and null for a tool read
    // from a file, which keeps its function's name only.
    virtual HRESULT get_Function(IUnknown** function) = 0;
    // Binds the function: the tool takes the function's name (IGPFunction);
    // E_INVALIDARG for an object without a name.
    virtual HRESULT putref_Function(IUnknown* function) = 0;

protected:
    ~IGPFunctionTool() = default;
};

// The values a tool carries, answered only by tools that have some.
struct IGPToolReference : IUnknown {
    static constexpr IID iid = MakeGuid("{F25FA93F-27FF-4698-889D-115904E429AB}");
    VELTRAXIS_RESERVED_SLOT(ToolReference3)
    VELTRAXIS_RESERVED_SLOT(ToolReference4)
    VELTRAXIS_RESERVED_SLOT(ToolReference5)
    // A new string array of the tool's value texts, in order.
    virtual HRESULT get_Target(IUnknown** values) = 0;

protected:
    ~IGPToolReference() = default;
};

// A function object, as far as a toolbox needs it: its name.
struct IGPFunction : IUnknown {
    static constexpr IID iid = MakeGuid("{AEBF81A7-12BE-5098-8C61-DFBF4BC66873}");
    virtual HRESULT get_Name(BSTR* name) = 0;

protected:
    ~IGPFunction() = default;
};

namespace GeoprocessingUtil {

// Whether the file at the path is a toolbox (".tbx" or ".quvt") that holds
// no tool. False for a file that is missing or is no toolbox.
bool IsToolboxEmpty(std::wstring_view path) noexcept;

// The toolbox in the file at the path, as the toolbox workspace factory
// opens it: ERROR_FILE_NOT_FOUND as an HRESULT when nothing is there,
// E_INVALIDARG for a file that is no toolbox.
HRESULT OpenToolbox(std::wstring_view path, IGPToolbox** toolbox);

} // namespace GeoprocessingUtil
