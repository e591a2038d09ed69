#pragma once

// Commands that run until they are told to stop (download, simulate) end in order on Ctrl-C or
// a termination request instead of dying half-way.

namespace platform {
class Wakeup;
}

namespace cli {

/// While it lives, SIGINT and SIGTERM do not end the process: they raise Interrupted() and
/// signal wakeup (when given), so that the command's loop notices at once. The default
/// handlers come back when it ends.
class InterruptScope {
public:
    explicit InterruptScope(platform::Wakeup* wakeup = nullptr);
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

/// True once SIGINT or SIGTERM arrived in the current InterruptScope.
bool Interrupted();

} // namespace cli
