// The utilities object's mosaic dataset and raster faces.
// Slot numbers count IUnknown's three; veltraxis/FaceSlots.h tells how a list
// is read.
#pragma once

#include "veltraxis/FaceSlots.h"
#include "veltraxis/UtilitiesTypes.h"

// A row's number is its method's place in the virtual table, so number and position must agree:
// the rows run from 3 to 11 without a gap, and a caller built against this order would reach the
// wrong method if a row moved. A backslash joins each row to the next, so a // comment placed
// between rows would cut the list short.
#define VELTRAXIS_IGPMOSAICDATASETUTILITIES_SLOTS(SLOT, ANSWER, NULL_OUT) \
    SLOT(3, MakeMosaicDatasetParameter, (IGPParameter** parameter)) \
    SLOT(4, MakeTableOrRasterParameter, (IGPParameter** parameter)) \
    SLOT(5, MakeMosaicInputParameter, (IGPParameter** parameter)) \
    SLOT(6, GetMosaicSelectionFIDSet, (IUnknown* value, IUnknown** mosaicDataset, ISelectionSet** selection)) \
    SLOT(7, MakeRasterInputParameter, (IGPParameter** parameter)) \
    SLOT(8, GetRasterInputOfValue, (IUnknown* value, VARIANT* input, ISelectionSet** selection)) \
    SLOT(9, MakeRasterTypeParameter, (IGPParameter** parameter)) \
    SLOT(10, GetRasterBuilder, (IUnknown* value, IUnknown** builder)) \
    SLOT(11, GetMosaicQueryFilter, (IUnknown* value, IUnknown** mosaicDataset, IQueryFilter** filter))

#define VELTRAXIS_IGPRASTERUTILITIES_SLOTS(SLOT, ANSWER, NULL_OUT) \
    SLOT(3, CheckRasterAnalysisEnvironment, (IUnknown* raster, IGPEnvironmentManager* environments))

// By COM's rules the identifier stands for this exact slot list, so a changed order or signature
// calls for a new one.
VELTRAXIS_FACE(IGPMosaicDatasetUtilities, "{761A2ED3-FD79-4D87-BEFE-73A372ED1628}", VELTRAXIS_IGPMOSAICDATASETUTILITIES_SLOTS);

VELTRAXIS_FACE(IGPRasterUtilities, "{D0198836-185D-413A-AFFE-3BD431065A8E}", VELTRAXIS_IGPRASTERUTILITIES_SLOTS);
