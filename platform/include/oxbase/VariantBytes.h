// Bytes held in a VARIANT, as a stored object travels between owners: a
// one-dimensional array of VT_UI1 (VT_ARRAY | VT_UI1).
#pragma once

#include "com/stream.h"
#include "com/variant.h"

#include <vector>

// Every byte of the stream, from its start, into a new byte array in out
// (VariantInit'ed or cleared first). E_POINTER for a null stream or out.
HRESULT OxVariantFromStream(IStream* stream, VARIANT* out);
// The bytes of a byte array; false for a VARIANT that holds none.
bool OxVariantBytes(const VARIANT& value, std::vector<BYTE>& bytes);
// A new memory stream holding the bytes, at its start; E_INVALIDARG for a
// VARIANT that holds no byte array.
HRESULT OxStreamOnVariant(const VARIANT& value, IStream** stream);
