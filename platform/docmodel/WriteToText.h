// The document model's writer of an object's XML form as text.
#pragma once

#include "com/types.h"

struct IXMLSerialize;

// The object written through the platform's XML writer into one element
// named after the XML type it gives itself ("Object" when it gives none),
// with no XML declaration. The object's Serialize status is passed on.
HRESULT WriteObjectToText(IXMLSerialize* object, BSTR* text);
