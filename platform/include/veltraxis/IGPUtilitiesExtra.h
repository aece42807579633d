// The utilities object's private face: operations that the other faces have
// no slot for, reached by this library's own classes through an interface.
// Its identifier is the project's name-based one.
// Slot numbers count IUnknown's three; veltraxis/FaceSlots.h tells how a list
// is read.
#pragma once

#include "veltraxis/FaceSlots.h"
#include "veltraxis/UtilitiesTypes.h"

#define VELTRAXIS_IGPUTILITIESEXTRA_SLOTS(SLOT, ANSWER, NULL_OUT) \
    SLOT(3, MakeLayerOfDatasetInInternalMap, (IUnknown* dataset, IUnknown* unused, BSTR name, IUnknown* templateLayer, IUnknown** member)) \
    SLOT(4, MakeLayerOfDatasetInMap, (IUnknown* dataset, IUnknown* unused, IUnknown* map, BSTR name, IUnknown* templateLayer, IUnknown** member)) \
    SLOT(5, MergeDefinitionLists, (IArray* definitions, IStringArray* names, IArray* newDefinitions, IStringArray* newNames)) \
    SLOT(6, ActivateMapMember, (IUnknown* member)) \
    SLOT(7, NewGroupLayerDefinition, (BSTR name, IUnknown* unused, ICIMGroupLayerDefinition** definition)) \
    SLOT(8, AddPendingInternalDefinition, (IUnknown* definition)) \
    SLOT(9, StorePendingSelection, (IUnknown* value)) \
    SLOT(10, DropPendingDefinitionsOfWorkspace, (IWorkspace* workspace)) \
    SLOT(11, RemoveMapMembersFromMaps, (IArray* definitions, IStringArray* mapPaths)) \
    SLOT(12, ForgetMapMembers, (IArray* definitions, IStringArray* mapPaths)) \
    SLOT(13, GetDisplayTableWhereClause, (IUnknown* value, BSTR* whereClause)) \
    SLOT(14, UpdateExpressionFieldNames, (BSTR expression, IUnknown* oldDataset, IUnknown* newDataset, BSTR* result)) \
    NULL_OUT(15, GetStandaloneTables, (VARIANT_BOOL flag, IEnumGPValue** tables), tables) \
    SLOT(16, get_CachingEnabled, (VARIANT_BOOL* enabled)) \
    SLOT(17, get_CurrentRepositoryIndex, (LONG* index)) \
    SLOT(18, ResolveServicePath, (BSTR text, IName** name))

VELTRAXIS_FACE(IGPUtilitiesExtra, "{864852E5-B2F4-5731-84CD-0BBAB7F63DA8}", VELTRAXIS_IGPUTILITIESEXTRA_SLOTS);
