// The foundation library's interfaces that other headers name only by pointer.
#pragma once

struct IArray;
struct ILongArray;
struct IPropertySet;
struct IStringArray;
