/*
 * Gives a command a utilities object bound to the host's project; without a project or the object
 * it says why and returns a null pointer, which the caller must test for.
 */
#include "ProjectUtilities.h"

#include "docmodel/ProjectRepository.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"

namespace host {

ComPtr<IGPUtilitiesImpl> ProjectUtilities(const char* command, std::FILE* err)
{
    ComPtr<IVirtualCIMRepository> project;
    // Any status but S_OK, S_FALSE included, counts as having no project.
    if (docmodel::GetHostProject(project.put()) != S_OK || !project) {
        std::fprintf(err, "error: %s needs a project (--project)\n", command);
        return {};
    }
    ComPtr<IGPUtilitiesImpl> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities) {
        std::fputs("error: the utilities object cannot be had\n", err);
        return {};
    }
    (void)utilities->SetRepository(project.get(), kMainCIMThreadID);
    return utilities;
}

} // namespace host
