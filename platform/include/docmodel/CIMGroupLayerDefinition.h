// The document model's group layer definition: a name, the layer flag and
// the document-model paths of the layers it holds. It is a document-model
// object (ICIMObject), so the text serializer writes it as text and reads
// it back (docmodel/DataConnection.h).
//
// XML form: type "CIMGroupLayer", a text child "Name", a Boolean child
// "LayerFlag" and an "ArrayOfString" child "Layers" (oxbase/
// StringArrayObject.h). A group names no data: it takes no connection.
#pragma once

#include "com/guid.h"

// The class answers ICIMObject, ICIMDefinition, ICIMLayerDefinition,
// ICIMGroupLayerDefinition (docmodel/LayerDocument.h), IClone (equal by
// name, flag and layer paths) and IXMLSerialize.
inline constexpr CLSID CLSID_CIMGroupLayerDefinition = MakeGuid("{60B97931-2112-4403-9465-C0667B838865}");
inline constexpr wchar_t kCIMGroupLayerDefinitionXmlType[] = L"CIMGroupLayer";
