// The marker interfaces of the SQL, calculator and INFO expression values
// and of their data types. They have no methods and only identify the kind;
// the values' text is reached through IGPString.
#pragma once

#include "veltraxis/ValueInterfaces.h"

VELTRAXIS_MARKER_INTERFACE(IGPSQLExpression, "{D38E3342-9F19-4044-A138-32497B35D011}")
VELTRAXIS_MARKER_INTERFACE(IGPCalculatorExpression, "{3CC47863-AB2E-437F-97C6-F6A44814DC94}")
VELTRAXIS_MARKER_INTERFACE(IGPINFOExpression, "{2F475D0B-BCD8-4ECD-9DE9-B54D6C875A3C}")
VELTRAXIS_MARKER_INTERFACE(IGPSQLExpressionType, "{7EF0F425-14C2-4F4A-A8B9-34932A376081}")
VELTRAXIS_MARKER_INTERFACE(IGPCalculatorExpressionType, "{55580184-0998-4EE4-B5E9-81CBC6C171C0}")
VELTRAXIS_MARKER_INTERFACE(IGPINFOExpressionType, "{F7E53E0F-EE61-43E0-9C6C-F2AC4F170A40}")
