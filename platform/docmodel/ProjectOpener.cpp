// The project opener: project files opened under identifiers of their own,
// held for the process until they are closed.
#include "docmodel/ProjectRepository.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "oxbase/BString.h"

#include <map>
#include <mutex>

namespace {

// Keeps a process-wide table of opened projects. OpenProject has a fresh repository read the file
// and stores it under a new identifier, GetOpenedProject finds it again by that number, and
// CloseProject takes it out. This mutex guards both the table and the last identifier, which the
// ProjectOpener objects share.
std::mutex g_openedMutex;
std::map<LONG, ComPtr<IVirtualCIMRepository>> g_opened;
// The first project gets kMainCIMThreadID + 1. Closing a project does not turn the number back, so
// its identifier is not handed to the next one.
LONG g_lastIdentifier = kMainCIMThreadID;

class ProjectOpener final : public platform::PlatformObject<IProjectOpener> {
public:
    HRESULT OpenProject(BSTR path, LONG, LONG* identifier) override
    {
        RETURN_IF_NULL_OUT(identifier);
        *identifier = -1;
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<ICIMProjectRepository> repository;
            RETURN_IF_FAILED(CoCreateInstance(CLSID_CIMRepository, nullptr, CLSCTX_INPROC_SERVER,
                                              ICIMProjectRepository::iid, repository.put_void()));
            RETURN_IF_FAILED(repository->OpenProject(path, 0));
            auto project = repository.query<IVirtualCIMRepository>();
            RETURN_HR_IF(E_FAIL, !project);
            // Taken after the file has been read, so a slow open does not hold up other callers.
            const std::lock_guard lock(g_openedMutex);
            g_opened[++g_lastIdentifier] = std::move(project);
            *identifier = g_lastIdentifier;
            return S_OK;
        });
    }
    HRESULT CloseProject(LONG identifier) override
    {
        // Declared before the lock so that it is destroyed after it: the last reference to a
        // repository may go here, and its teardown then runs with the mutex free.
        ComPtr<IVirtualCIMRepository> dropped;
        const std::lock_guard lock(g_openedMutex);
        auto found = g_opened.find(identifier);
        if (found == g_opened.end())
            return S_FALSE;
        dropped = std::move(found->second);
        g_opened.erase(found);
        return S_OK;
    }

private:
    ~ProjectOpener() override = default;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_ProjectOpener, &platform::CreatePlatformObject<ProjectOpener>));

} // namespace

namespace docmodel {

HRESULT GetOpenedProject(LONG identifier, IVirtualCIMRepository** project)
{
    CLEAR_OUT_OR_RETURN(project);
    const std::lock_guard lock(g_openedMutex);
    auto found = g_opened.find(identifier);
    return found == g_opened.end() ? S_FALSE : found->second.copy_to(project);
}

} // namespace docmodel
