/*
 * Asks the data element utilities whether a catalog path exists, with the path, type and utilities
 * object all supplied by ReadPathTypeArguments.
 */
#include "ExistsCommand.h"

#include "PathTypeArguments.h"

#include "oxbase/BString.h"
#include "veltraxis/IDEUtilities.h"

namespace host {

void PrintExistsUsage(std::FILE* err)
{
    std::fputs("  exists PATH [--type NAME]                  whether a catalog path names existing data\n", err);
}

int RunExists(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    PathTypeArguments read;
    if (const int code = ReadPathTypeArguments("exists", args, err, read))
        return code;
    VARIANT_BOOL exists = VARIANT_FALSE;
    const HRESULT status = read.utilities->CatalogPathExists(BString(read.path).get(), read.type.get(), &exists);
    std::fprintf(out, "%s\t(0x%08lX)\n", exists != VARIANT_FALSE ? "exists" : "does not exist",
                 static_cast<unsigned long>(static_cast<unsigned>(status)));
    // Zero means the question was asked: a path that does not exist, or a failing status, shows in
    // the printed line alone.
    return 0;
}

} // namespace host
