#pragma once

#include <map>
#include <string>

namespace i18n {

constexpr int kFirstTextId = 10000;
constexpr int kLastTextId = 10179;
/// The program's own texts, added beside the classic table: ids 11000 to 11999, defined
/// sparsely in blocks per feature (own_texts.inc).
constexpr int kFirstOwnTextId = 11000;
constexpr int kLastOwnTextId = 11999;

/// True for ids 10000 to 10179 and 11000 to 11999: the ids a language file may define.
inline bool IsTextId(int id) {
    return (id >= kFirstTextId && id <= kLastTextId) ||
           (id >= kFirstOwnTextId && id <= kLastOwnTextId);
}

using TextTable = std::map<int, std::u16string>;

/// The built-in English texts; filled once (FillDefaultTexts) and never changed after.
const TextTable& DefaultTexts();
/// Texts of the loaded language; empty until a language file is loaded.
TextTable& CurrentTexts();

/// Fills DefaultTexts from the built-in table (idempotent).
void FillDefaultTexts();

} // namespace i18n

/// The text of id in the current language, else the English default; empty for an id without
/// a text.
std::u16string GetText(int id);
