// The utilities object's face for the host's user interface. Slots 3-5, 10,
// 12, 20 and 21 are the same methods as on IGPUtilities4: one override serves
// both faces, so their parameter lists are identical.
// Slot numbers count IUnknown's three; veltraxis/FaceSlots.h tells how a list
// is read.
#pragma once

#include "veltraxis/FaceSlots.h"
#include "veltraxis/UtilitiesTypes.h"

// Lists the methods of one COM interface as rows, which the caller expands through the three
// macros it passes in as SLOT, ANSWER and NULL_OUT. The rows run without a gap from 3 to 51, and
// each parameter list stands in its own parentheses so that its commas stay inside one macro
// argument. ANSWER rows also carry a fixed result: E_NOTIMPL except at 26 (S_FALSE) and 38 (S_OK),
// which both pass a SUCCEEDED test. The NULL_OUT row repeats its out parameter's name as a last
// argument. A line comment inside the list would swallow the rows after it, because the
// backslashes join them into one line.
#define VELTRAXIS_IGPUTILITIESUI_SLOTS(SLOT, ANSWER, NULL_OUT) \
    SLOT(3, StartServiceEditing, (IUnknown* workspaceEdit, SHORT mode, VARIANT_BOOL privateSession, const wchar_t* text)) \
    SLOT(4, FinishServiceEditingA, (IUnknown* workspaceEdit)) \
    SLOT(5, FinishServiceEditingB, (IUnknown* workspaceEdit)) \
    ANSWER(6, Reserved6, (), E_NOTIMPL) \
    ANSWER(7, Reserved7, (), E_NOTIMPL) \
    ANSWER(8, Reserved8, (), E_NOTIMPL) \
    ANSWER(9, Reserved9, (), E_NOTIMPL) \
    SLOT(10, get_IsRunningInHostApplication, (VARIANT_BOOL* running)) \
    ANSWER(11, Reserved11, (), E_NOTIMPL) \
    SLOT(12, UIRequestViaDEUtilities, (IUnknown* argument, IUnknown** result)) \
    ANSWER(13, Reserved13, (), E_NOTIMPL) \
    NULL_OUT(14, Reserved14, (IUnknown** object), object) \
    ANSWER(15, Reserved15, (), E_NOTIMPL) \
    ANSWER(16, Reserved16, (), E_NOTIMPL) \
    ANSWER(17, Reserved17, (), E_NOTIMPL) \
    SLOT(18, GetAppHostInterface, (IUnknown** host)) \
    SLOT(19, QueryHostService, (IUnknown* unused1, IUnknown* unused2, IUnknown* provider)) \
    SLOT(20, ForwardToHostUI20, (IUnknown** object)) \
    SLOT(21, ExportFeatureClass, (IDataElement* input, IDataElement* output)) \
    ANSWER(22, Reserved22, (), E_NOTIMPL) \
    ANSWER(23, Reserved23, (), E_NOTIMPL) \
    SLOT(24, HostUIRequest24, (IUnknown* argument1, IUnknown* argument2, IUnknown* argument3, IUnknown* argument4, IUnknown* argument5, IUnknown* argument6, SHORT argument7)) \
    SLOT(25, ClearMemoryWorkspaces, (LONG level)) \
    ANSWER(26, Reserved26, (), S_FALSE) \
    SLOT(27, GetAppGTSet, (IGeoTransformationOperationSet** set)) \
    SLOT(28, AddLocatorFile, (IUnknown* value, BSTR locatorName)) \
    SLOT(29, ForwardToHostUI29, (IUnknown** object)) \
    SLOT(30, ForwardToHostUI30, (IUnknown** object)) \
    SLOT(31, ForwardToHostUI31, (IUnknown** object)) \
    SLOT(32, ForwardToHostUI32, ()) \
    SLOT(33, ForwardToHostUI33, (IUnknown* object)) \
    SLOT(34, ForwardToHostUI34, ()) \
    SLOT(35, ForwardToHostUI35, (LONGLONG argument)) \
    SLOT(36, ForwardToHostUI36, (LONGLONG argument)) \
    SLOT(37, ResolveRepositoryWorkspace, (IName** name)) \
    ANSWER(38, Reserved38, (), S_OK) \
    SLOT(39, ForwardToHostUI39, (LONGLONG argument)) \
    SLOT(40, ForwardToHostUI40, (LONGLONG argument)) \
    SLOT(41, ForwardToHostUI41, (LONG argument)) \
    SLOT(42, ForwardToHostUI42, (LONGLONG argument)) \
    SLOT(43, GetResultByName, (BSTR name, IGeoProcessorResult** result)) \
    ANSWER(44, Reserved44, (), E_NOTIMPL) \
    SLOT(45, ForwardToHostUI45, (IUnknown** object)) \
    ANSWER(46, Reserved46, (), E_NOTIMPL) \
    SLOT(47, CreateHostHelperObject, (IUnknown* argument1, IUnknown* argument2, IUnknown* argument3, IUnknown* argument4)) \
    SLOT(48, put_RepositoryWorkspacePath, (BSTR path)) \
    SLOT(49, AddLocatorsConnectionItem, (IUnknown* value, BSTR locatorName)) \
    SLOT(50, GetLocatorFromPath, (IUnknown* container, BSTR path, IUnknown** locator)) \
    SLOT(51, ForwardLocatorList, (IArray* list, VARIANT_BOOL flag))

// The list is passed by its bare name: without parentheses after it, the preprocessor leaves it
// unexpanded, so the face macro can apply it to row macros of its own. COM callers bind to this
// identifier and call by position, so the order must hold: a row inserted before slot 18 would put
// GetAppHostInterface at 19, where existing callers expect QueryHostService.
VELTRAXIS_FACE(IGPUtilitiesUI, "{87773E99-A2D9-486D-83AE-DA52C80F0F25}", VELTRAXIS_IGPUTILITIESUI_SLOTS);
