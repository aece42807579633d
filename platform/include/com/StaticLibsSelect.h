// Expands the facade's rows (com/StaticLibsRows.h) of one platform folder
// whose stand-ins are made from the row. The including file first defines
//   VELTRAXIS_STATIC_LIBS_FOLDER_<folder>(Method, Ns, Function, Result, (parameters))
// for its folder; the rows of every other folder, and those a folder writes
// by hand, expand to nothing. Included once per use: no include guard.
#include "com/StaticLibsRows.h"

#ifndef VELTRAXIS_STATIC_LIBS_FOLDER_oxbase
#define VELTRAXIS_STATIC_LIBS_FOLDER_oxbase(...)
#endif
#ifndef VELTRAXIS_STATIC_LIBS_FOLDER_toolrunner
#define VELTRAXIS_STATIC_LIBS_FOLDER_toolrunner(...)
#endif
#ifndef VELTRAXIS_STATIC_LIBS_FOLDER_viewfound
#define VELTRAXIS_STATIC_LIBS_FOLDER_viewfound(...)
#endif
#ifndef VELTRAXIS_STATIC_LIBS_FOLDER_gridfound
#define VELTRAXIS_STATIC_LIBS_FOLDER_gridfound(...)
#endif
#ifndef VELTRAXIS_STATIC_LIBS_FOLDER_cloudlink
#define VELTRAXIS_STATIC_LIBS_FOLDER_cloudlink(...)
#endif
#ifndef VELTRAXIS_STATIC_LIBS_FOLDER_storefound
#define VELTRAXIS_STATIC_LIBS_FOLDER_storefound(...)
#endif
#ifndef VELTRAXIS_STATIC_LIBS_FOLDER_recordwork
#define VELTRAXIS_STATIC_LIBS_FOLDER_recordwork(...)
#endif
#ifndef VELTRAXIS_STATIC_LIBS_FOLDER_tierwork
#define VELTRAXIS_STATIC_LIBS_FOLDER_tierwork(...)
#endif
#ifndef VELTRAXIS_STATIC_LIBS_FOLDER_echowork
#define VELTRAXIS_STATIC_LIBS_FOLDER_echowork(...)
#endif

#define VELTRAXIS_STATIC_LIBS_STAND_Rec(folder, method, ns, function, result, parameters)                  \
    VELTRAXIS_STATIC_LIBS_FOLDER_##folder(method, ns, function, result, parameters)
#define VELTRAXIS_STATIC_LIBS_STAND_Own(...)
#define VELTRAXIS_STATIC_LIBS_STAND_None(...)
#define VELTRAXIS_STATIC_LIBS_SELECT(method, folder, stand, ns, function, result, parameters, form, declared, \
                                     arguments)                                                            \
    VELTRAXIS_STATIC_LIBS_STAND_##stand(folder, method, ns, function, result, parameters)

VELTRAXIS_STATIC_LIBS_ROWS(VELTRAXIS_STATIC_LIBS_SELECT)

#undef VELTRAXIS_STATIC_LIBS_SELECT
#undef VELTRAXIS_STATIC_LIBS_STAND_None
#undef VELTRAXIS_STATIC_LIBS_STAND_Own
#undef VELTRAXIS_STATIC_LIBS_STAND_Rec
#undef VELTRAXIS_STATIC_LIBS_FOLDER_oxbase
#undef VELTRAXIS_STATIC_LIBS_FOLDER_toolrunner
#undef VELTRAXIS_STATIC_LIBS_FOLDER_viewfound
#undef VELTRAXIS_STATIC_LIBS_FOLDER_gridfound
#undef VELTRAXIS_STATIC_LIBS_FOLDER_cloudlink
#undef VELTRAXIS_STATIC_LIBS_FOLDER_storefound
#undef VELTRAXIS_STATIC_LIBS_FOLDER_recordwork
#undef VELTRAXIS_STATIC_LIBS_FOLDER_tierwork
#undef VELTRAXIS_STATIC_LIBS_FOLDER_echowork
