/*
 * Keeps the built-in English texts and the texts of the loaded language as two function-local
 * tables, and looks each id up in the current table first. The defaults are filled on first use
 * from the included tables.
 */
#include "i18n/texts.h"

namespace i18n {

namespace {

// Holds one entry per classic id, indexed by id minus kFirstTextId.
const char16_t* const kDefaultTexts[] = {
#include "i18n/default_texts.inc"
};
static_assert(sizeof(kDefaultTexts) / sizeof(kDefaultTexts[0]) == kLastTextId - kFirstTextId + 1,
              "one default text per id");

struct OwnText {
    int id;
    const char16_t* text;
};
// The entry with a null text ends the loop in FillDefaultTexts.
const OwnText kOwnTexts[] = {
#include "i18n/own_texts.inc"
    {0, nullptr}, // end
};

TextTable& MutableDefaults() {
    static TextTable table;
    return table;
}

} // namespace

const TextTable& DefaultTexts() {
    FillDefaultTexts();
    return MutableDefaults();
}

TextTable& CurrentTexts() {
    static TextTable table;
    return table;
}

void FillDefaultTexts() {
    TextTable& table = MutableDefaults();
    // A table that is already filled means an earlier call ran, so repeated calls do nothing.
    if (!table.empty())
        return;
    for (int id = kFirstTextId; id <= kLastTextId; ++id)
        table[id] = kDefaultTexts[id - kFirstTextId];
    for (const OwnText* own = kOwnTexts; own->text; ++own)
        table[own->id] = own->text;
}

} // namespace i18n

std::u16string GetText(int id) {
    // Ids outside both ranges return empty without touching either table.
    if (!i18n::IsTextId(id))
        return {};
    const auto& current = i18n::CurrentTexts();
    if (auto it = current.find(id); it != current.end())
        return it->second;
    const auto& defaults = i18n::DefaultTexts();
    if (auto it = defaults.find(id); it != defaults.end())
        return it->second;
    return {};
}
