#pragma once

// The standard figures as the command line prints them (info and table).

#include "analysis/standard_indices.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

namespace cli {

/// The standard figures, keys in documented order, then both desaturation lists unless
/// withEvents is false; null for a figure without seconds to stand on.
nlohmann::ordered_json StandardJson(const analysis::StandardFigures& f, bool withEvents = true);

/// The standard figures and both desaturation lists as readable text.
void PrintStandardText(std::ostream& out, const analysis::StandardFigures& f);

/// The value of an optional as JSON, or null.
template <typename T> nlohmann::ordered_json OrNull(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace cli
