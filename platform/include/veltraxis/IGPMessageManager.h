// The message manager faces of the utilities object. Each method passes its
// call on to the same method of the platform's message manager object, which
// answers these same faces; methods that no caller names yet take no
// arguments until one does.
// Slot numbers count IUnknown's three; veltraxis/FaceSlots.h tells how a list
// is read.
#pragma once

#include "veltraxis/FaceSlots.h"
#include "veltraxis/UtilitiesTypes.h"

#define VELTRAXIS_IGPMESSAGEMANAGER_SLOTS(SLOT, ANSWER, NULL_OUT) \
    SLOT(3, GetMessage, (LONG number, BSTR* text)) \
    SLOT(4, GetMessageOfType, (LONG type, LONG number, BSTR* text)) \
    SLOT(5, MessageRequest05, (LONG type, LONG code, IGPMessage* message)) \
    SLOT(6, MessageRequest06, (LONG type, LONG code, BSTR text1, IGPMessages* messages)) \
    SLOT(7, MessageRequest07, (LONG type, LONG code, BSTR text1, BSTR text2, IGPMessages* messages)) \
    SLOT(8, MessageRequest08, (LONG type, LONG code, BSTR text1, BSTR text2, BSTR text3, IGPMessages* messages)) \
    SLOT(9, MessageRequest09, (LONG type, LONG code, BSTR text1, BSTR text2, BSTR text3, BSTR text4, IGPMessages* messages)) \
    SLOT(10, MessageRequest10, ()) \
    SLOT(11, MessageRequest11, ()) \
    SLOT(12, MessageRequest12, ()) \
    SLOT(13, MessageRequest13, ()) \
    SLOT(14, MessageRequest14, ()) \
    SLOT(15, AddMessageCode, (LONG type, LONG code)) \
    SLOT(16, MessageRequest16, (LONG type, LONG code, BSTR text)) \
    SLOT(17, MessageRequest17, ()) \
    SLOT(18, MessageRequest18, (LONG type, LONG code, BSTR text)) \
    SLOT(19, MessageRequest19, ()) \
    SLOT(20, MessageRequest20, ()) \
    SLOT(21, MessageRequest21, ()) \
    SLOT(22, MessageRequest22, ()) \
    SLOT(23, MessageRequest23, ()) \
    SLOT(24, MessageRequest24, ()) \
    SLOT(25, MessageRequest25, ())

#define VELTRAXIS_IGPMESSAGEMANAGERIMPL_SLOTS(SLOT, ANSWER, NULL_OUT) \
    SLOT(3, MessageImplRequest03, ()) \
    SLOT(4, MessageImplRequest04, ()) \
    SLOT(5, MessageImplRequest05, ()) \
    SLOT(6, MessageImplRequest06, ()) \
    SLOT(7, MessageImplRequest07, ()) \
    SLOT(8, MessageImplRequest08, ()) \
    SLOT(9, MessageImplRequest09, ())

VELTRAXIS_FACE(IGPMessageManager, "{A440EC5F-34B5-45B3-BCD1-AE631CF84214}", VELTRAXIS_IGPMESSAGEMANAGER_SLOTS);

VELTRAXIS_FACE(IGPMessageManagerImpl, "{295DEB3C-8856-4AC5-8D1A-24C93E82A341}", VELTRAXIS_IGPMESSAGEMANAGERIMPL_SLOTS);
