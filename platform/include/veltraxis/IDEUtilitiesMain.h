// The public face of the per-thread data element utilities object DEUtilities
// (its class identifier and other faces are in veltraxis/IDEUtilities.h).
// Slot numbers count IUnknown's three; veltraxis/FaceSlots.h tells how a list
// is read.
#pragma once

#include "veltraxis/FaceSlots.h"
#include "veltraxis/UtilitiesTypes.h"

// Lists the operations of the object's public interface and declares that interface from them, in
// vtable order. DEUtilitiesDefaults.h expands the list again into a mixin whose methods a class
// overrides one by one. Slots 7 and 25 hand back a null object with S_OK, so callers must test the
// pointer as well as the status. Slot 9 accepts a flag and keeps nothing. Changing a signature
// that IDEUtilitiesImpl2 repeats means changing it there too.
#define VELTRAXIS_IDEUTILITIES_SLOTS(SLOT, ANSWER, NULL_OUT) \
    SLOT(3, CopyDataElementProperties, (IUnknown* source, IUnknown* target)) \
    SLOT(4, CompareDataElementArrays, (IArray* first, IArray* second, VARIANT_BOOL* equal)) \
    SLOT(5, put_CurrentWorkspace, (BSTR path)) \
    SLOT(6, get_CurrentWorkspace, (BSTR* path)) \
    NULL_OUT(7, get_IgnoredObject, (IUnknown** object), object) \
    SLOT(8, get_IgnoredFlag, (VARIANT_BOOL* flag)) \
    ANSWER(9, put_IgnoredFlag, (VARIANT_BOOL flag), S_OK) \
    SLOT(10, MakeDataElement, (BSTR path, IDEBrowseOptions* options, IGPDataType* type, IDataElement** element)) \
    SLOT(11, GetDataElementFromName, (IName* name, IDataElement** element)) \
    SLOT(12, SyncDataElement, (IDataElement* element, IDEBrowseOptions* options)) \
    SLOT(13, OpenDatasetOfDataElement, (IDataElement* element, IDataset** dataset)) \
    SLOT(14, OpenDatasetFromPath, (BSTR path, IDataset** dataset)) \
    SLOT(15, OpenStandaloneTableFromLocation, (BSTR location, IDataset** table)) \
    SLOT(16, OpenDatasetFromPathCached, (BSTR path, IGPDataType* type, IDataset** dataset)) \
    ANSWER(17, ReservedDataElementCall, (IUnknown* argument), S_OK) \
    SLOT(18, DeleteDataElement, (IGPValue* value)) \
    SLOT(19, RenameDataElement, (IGPValue* source, IGPValue* target)) \
    SLOT(20, CheckDataElementPair, (IGPValue* first, IGPValue* second)) \
    SLOT(21, ValueDataExists, (IGPValue* value, VARIANT_BOOL* exists)) \
    SLOT(22, MatchesWildcardPattern, (BSTR pattern, BSTR text, VARIANT_BOOL* matches)) \
    SLOT(23, GetServerConnectionName, (IDataElement* element, IName** name)) \
    SLOT(24, GetNameFromPath, (BSTR path, IGPDataType* type, IName** name)) \
    NULL_OUT(25, GetDataElementTypeless, (BSTR path, IGPDataType* type, IUnknown** object), object) \
    SLOT(26, GetFileOfPath, (BSTR path, BSTR* file)) \
    SLOT(27, GetParentOfPath, (BSTR path, BSTR* parent)) \
    ANSWER(28, ReservedDataElementCall2, (), S_OK) \
    SLOT(29, GetDataElementOfGPValue, (IDataElement* element, IUnknown** object)) \
    SLOT(30, UIRequest, (IUnknown* argument, IUnknown** result)) \
    SLOT(31, GetDataElementFromPathEx, (BSTR path, IDEBrowseOptions* options, IArray** elements)) \
    SLOT(32, MakeDataElementEx, (BSTR path, IDEBrowseOptions* options, IGPDataType* type, VARIANT_BOOL flag, IDataElement** element))

// Expands to a struct with the iid and 30 pure virtual methods, slots 3 to 32, so a class stays
// abstract until each has a body, its own or one from IDEUtilitiesDefaults. The destructor is
// protected and not virtual: holders of this face let go through Release and cannot delete it. The
// list is passed by name without parentheses, which delays its expansion until the face macro
// supplies the three slot macros.
VELTRAXIS_FACE(IDEUtilities, "{39FCBA4F-FAD5-4360-A91E-F6C995205676}", VELTRAXIS_IDEUTILITIES_SLOTS);
