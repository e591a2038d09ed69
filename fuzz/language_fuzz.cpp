// Language files. Invariants: only ids a language file may define get a text, every text is
// non-empty and holds no line end, no ";" or "=" and no blank at either end, and the table
// written back as "id=text" lines parses to the same table.

#include "fuzz_util.h"
#include "i18n/language.h"
#include "text/utf16.h"

#include <string>

using namespace i18n;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string chars = text::DecodeUtf16Le(bytes);
    TextTable table;
    const std::size_t stored = ParseLanguage(chars, table);
    FUZZ_CHECK(table.size() <= stored);

    std::u16string written;
    for (const auto& [id, text] : table) {
        FUZZ_CHECK(IsTextId(id));
        FUZZ_CHECK(!text.empty());
        FUZZ_CHECK(text.size() < kMaxLanguageLine);
        FUZZ_CHECK(text.find_first_of(u";=\r\n") == std::u16string::npos);
        FUZZ_CHECK(!text::IsSpace(text.front()) && !text::IsSpace(text.back()));
        written += text::FromUtf8(std::to_string(id)) + u"=" + text + u"\r\n";
    }
    TextTable again;
    FUZZ_CHECK(ParseLanguage(written, again) == table.size());
    FUZZ_CHECK(again == table);
    return 0;
}
