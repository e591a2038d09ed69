#pragma once

#include <map>
#include <string>

namespace i18n {

constexpr int kFirstTextId = 10000;
constexpr int kLastTextId = 10179;

/// True for ids 10000 to 10179.
inline bool IsTextId(int id) {
    return id >= kFirstTextId && id <= kLastTextId;
}

using TextTable = std::map<int, std::u16string>;

/// The built-in English texts; filled once (FillDefaultTexts) and never changed after.
const TextTable& DefaultTexts();
/// Texts of the loaded language; empty until a language file is loaded.
TextTable& CurrentTexts();

/// Fills DefaultTexts from the built-in table (idempotent).
void FillDefaultTexts();

} // namespace i18n

/// The text of id in the current language, else the English default; empty outside the range.
std::u16string GetText(int id);
