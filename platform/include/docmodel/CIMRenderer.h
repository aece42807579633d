// The document model's renderers as a tool dialog sees them: a layer that
// can give its renderer's JSON text, the renderer that text converts into,
// and the converter with the JSON reader it reads through. The platform
// declares them only; hosts (and tests) provide the classes.
//
// Slots (0-2 are IUnknown's):
//
// | interface             | slot | operation                                  |
// |-----------------------|------|--------------------------------------------|
// | IRendererSource       | 3    | get_RendererJSON (out text)                |
// | IJSONTextReader       | 3    | ReadFromString (text)                      |
// | ICIMRendererConverter | 3    | ToRenderer (reader, version, out renderer) |
#pragma once

#include "com/unknown.h"

// The JSON reader and the converter from renderer JSON to a renderer.
inline constexpr CLSID CLSID_JSONTextReader = MakeGuid("{5E612BE9-5098-4387-AC7B-54352FB17B9D}");
inline constexpr CLSID CLSID_CIMRendererConverter = MakeGuid("{2A6E5E8F-07A0-41B6-B102-D47BBDB992C3}");

// A layer that knows its renderer as JSON text.
struct IRendererSource : IUnknown {
    static constexpr IID iid = MakeGuid("{558E4224-D1E8-43BA-8057-02317E7F8A5E}");
    // Null when the layer has no renderer.
    virtual HRESULT get_RendererJSON(BSTR* json) = 0;

protected:
    ~IRendererSource() = default;
};

// A document-model renderer; it writes itself through IXMLSerialize, so the
// text serializer gives its text.
struct ICIMRenderer : IUnknown {
    static constexpr IID iid = MakeGuid("{D526330B-315D-4081-8698-12B20F3BBF18}");

protected:
    ~ICIMRenderer() = default;
};

// Holds a JSON text for a converter to read. The identifier is the
// project's name-based one.
struct IJSONTextReader : IUnknown {
    static constexpr IID iid = MakeGuid("{2CE5B6D9-47E8-5342-A5BE-3F50721BF21C}");
    virtual HRESULT ReadFromString(BSTR json) = 0;

protected:
    ~IJSONTextReader() = default;
};

// Turns the reader's JSON into a renderer of the document version's form.
// The identifier is the project's name-based one.
struct ICIMRendererConverter : IUnknown {
    static constexpr IID iid = MakeGuid("{1C7A4E2A-5AC1-583C-A142-EA102C5B9C6C}");
    virtual HRESULT ToRenderer(IJSONTextReader* reader, LONG documentVersion, ICIMRenderer** renderer) = 0;

protected:
    ~ICIMRendererConverter() = default;
};
