#include "recordwork/FenwaCore.h"

#include <atomic>

namespace FenwaCore {
namespace {

std::atomic<bool> g_runningInVyn{true};

} // namespace

bool IsRunningInVyn() { return g_runningInVyn.load(std::memory_order_relaxed); }

void SetRunningInVynForTests(bool running) { g_runningInVyn.store(running, std::memory_order_relaxed); }

} // namespace FenwaCore
