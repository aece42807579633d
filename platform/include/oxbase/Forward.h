// The foundation library's interfaces that other headers name only by
// pointer; each is declared whole where a caller first needs its operations.
#pragma once

struct IArray;
struct ILongArray;
struct IPropertySet;
struct IStringArray;
