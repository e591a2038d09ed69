#pragma once

// Tests that change the process-wide event parameters put them back when they end.

#include "analysis/event_detector.h"

namespace testutil {

/// Restores the desaturation and pulse detectors' parameters when it goes out of scope.
class ParameterGuard {
public:
    ParameterGuard() {
        GetDesatParameters(m_drop, m_desatDuration);
        GetPulseParameters(m_change, m_pulseDuration);
    }
    ~ParameterGuard() {
        SetDesatParameters(m_drop, m_desatDuration);
        SetPulseParameters(m_change, m_pulseDuration);
    }
    ParameterGuard(const ParameterGuard&) = delete;
    ParameterGuard& operator=(const ParameterGuard&) = delete;

private:
    int m_drop = 0, m_desatDuration = 0, m_change = 0, m_pulseDuration = 0;
};

} // namespace testutil
