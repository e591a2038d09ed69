/*
 * Catches SIGINT and SIGTERM while an InterruptScope lives. The handler sets a shared atomic flag
 * and signals the registered wakeup. Destroying the scope restores default handling.
 */
#include "cli/interrupt.h"

#include "platform/wakeup.h"

#include <atomic>
#include <csignal>

namespace cli {

namespace {

// The handler only raises the flag and wakes the loop.
std::atomic<bool> g_interrupted{false};
std::atomic<platform::Wakeup*> g_wakeup{nullptr};

extern "C" void OnInterrupt(int) {
    g_interrupted = true;
    if (platform::Wakeup* wakeup = g_wakeup.load())
        wakeup->Signal();
}

} // namespace

InterruptScope::InterruptScope(platform::Wakeup* wakeup) {
    g_interrupted = false;
    g_wakeup = wakeup;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

// The wakeup pointer is dropped before the defaults return, so a late signal no longer reaches it.
InterruptScope::~InterruptScope() {
    g_wakeup = nullptr;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool Interrupted() {
    return g_interrupted;
}

} // namespace cli
