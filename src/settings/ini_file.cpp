#include "settings/ini_file.h"

#include "platform/input_file.h"
#include "platform/safe_write.h"
#include "text/utf16.h"

#include <memory>
#include <system_error>

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

/// Reads the whole file; false when it cannot be opened for reading or is not a regular file
/// (a named pipe is refused instead of waited on).
bool ReadBytes(const std::filesystem::path& path, std::string& bytes) {
    std::error_code ignored;
    return platform::ReadRegularFile(path, bytes, ignored);
}

/// Replaces path by bytes through a temporary file in the same folder, so that a crash or a full
/// disk leaves the old file as it was. Where no temporary file can be made next to it (a folder
/// without write permission), the file itself is rewritten, its old bytes put back if that fails.
bool ReplaceFile(const std::filesystem::path& path, const std::string& bytes) {
    const auto written = platform::WriteFileSafely(path, bytes, platform::ReplaceMode::Replace);
    if (written)
        return true;
    std::error_code ec;
    if (written.noTemporary && std::filesystem::is_regular_file(path, ec))
        return static_cast<bool>(platform::RewriteFileInPlace(path, bytes));
    return false;
}

/// Character-wise reader over decoded UTF-16 text with the line rules of the settings file.
class LineReader {
public:
    explicit LineReader(std::u16string_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    char16_t Next() { return m_text[m_pos++]; }

    /// Reads one line into line; true when it ended with a line break, false when the end of
    /// the text ended it. LF ends a line; CR ends it and swallows one directly following LF.
    bool ReadLine(std::u16string& line) {
        line.clear();
        while (!AtEnd()) {
            const char16_t c = Next();
            if (c == u'\n')
                return true;
            if (c == u'\r') {
                if (!AtEnd() && m_text[m_pos] == u'\n')
                    ++m_pos;
                return true;
            }
            line.push_back(c);
        }
        return false;
    }

private:
    std::u16string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

CIniFile::CIniFile(std::filesystem::path path, bool create) : m_path(std::move(path)) {
    std::string bytes;
    if (ReadBytes(m_path, bytes)) {
        Load();
    } else if (create) {
        // Something at the path that cannot be read (a folder, a named pipe, a file without read
        // permission) is left alone.
        std::string bom;
        text::AppendUtf16Le(bom, std::u16string(1, kByteOrderMark));
        platform::WriteFileSafely(m_path, bom, platform::ReplaceMode::NoReplace);
    }
}

CIniFile::~CIniFile() {
    Save();
    Clear();
}

bool CIniFile::Load() {
    Clear();
    std::string bytes;
    if (!ReadBytes(m_path, bytes))
        return false;
    const std::u16string chars = text::DecodeUtf16Le(bytes);
    LineReader reader(chars);
    if (reader.AtEnd() || reader.Next() != kByteOrderMark)
        return false;

    std::u16string raw;
    // A last line without a line break is not taken.
    while (reader.ReadLine(raw)) {
        const std::u16string line = text::Trim(raw);
        if (line.empty())
            continue;
        if (line[0] == u'[') {
            const auto close = line.find(u']');
            if (close != std::u16string::npos)
                m_sections.push_back(IniSection{text::Trim(line.substr(1, close - 1)), {}});
            continue;
        }
        const auto eq = line.find(u'=');
        if (eq == std::u16string::npos || eq == 0)
            continue;
        m_sections.back().values[text::Trim(line.substr(0, eq))] = text::Trim(line.substr(eq + 1));
    }
    return true;
}

bool CIniFile::Save() {
    if (!m_dirty)
        return false;
    return SaveAs(m_path);
}

bool CIniFile::SaveAs(const std::filesystem::path& file) {
    if (file.empty())
        return false;
    std::u16string out(1, kByteOrderMark);
    for (const IniSection& section : m_sections) {
        if (!section.name.empty())
            out += u"[" + section.name + u"]\r\n";
        for (const auto& [key, value] : section.values)
            out += key + u"=" + value + u"\r\n";
        out += u"\r\n";
    }
    std::string bytes;
    text::AppendUtf16Le(bytes, out);
    if (!ReplaceFile(file, bytes))
        return false;
    m_path = file;
    m_dirty = false;
    return true;
}

IniSection* CIniFile::FindSection(const std::u16string& name) {
    for (IniSection& section : m_sections) {
        if (section.name == name)
            return &section;
    }
    return nullptr;
}

const IniSection* CIniFile::FindSection(const std::u16string& name) const {
    return const_cast<CIniFile*>(this)->FindSection(name);
}

bool CIniFile::GetValue(const std::u16string& section, const std::u16string& key,
                        std::u16string& value) const {
    value.clear();
    const IniSection* found = FindSection(section);
    if (!found)
        return false;
    const auto it = found->values.find(key);
    if (it == found->values.end())
        return false;
    value = it->second;
    return true;
}

bool CIniFile::SetValue(const std::u16string& section, const std::u16string& key,
                        const std::u16string& value, bool create) {
    IniSection* found = FindSection(section);
    if (!found)
        return false;
    if (create) {
        std::u16string& stored = found->values[key];
        if (stored != value) {
            stored = value;
            m_dirty = true;
        }
        return true;
    }
    const auto it = found->values.find(key);
    if (it == found->values.end())
        return false;
    it->second = value;
    m_dirty = true;
    return true;
}

bool CIniFile::AddSection(const std::u16string& name) {
    if (FindSection(name))
        return false;
    m_sections.push_back(IniSection{name, {}});
    m_dirty = true;
    return true;
}

bool CIniFile::ClearSection(const std::u16string& name) {
    IniSection* found = FindSection(name);
    if (!found)
        return false;
    found->values.clear();
    m_dirty = true;
    return true;
}

std::size_t CIniFile::GetSection(const std::u16string& name, std::vector<std::u16string>& keys,
                                 std::vector<std::u16string>& values) const {
    keys.clear();
    values.clear();
    const IniSection* found = FindSection(name);
    if (!found)
        return 0;
    for (const auto& [key, value] : found->values) {
        keys.push_back(key);
        values.push_back(value);
    }
    return keys.size();
}

std::size_t CIniFile::GetValues(const std::u16string& key,
                                std::vector<std::u16string>& values) const {
    values.clear();
    for (const IniSection& section : m_sections) {
        const auto it = section.values.find(key);
        if (it != section.values.end())
            values.push_back(it->second);
    }
    return values.size();
}

void CIniFile::Clear() {
    m_sections.clear();
    m_sections.push_back(IniSection{});
}

void CIniFile::Reset() {
    m_sections.clear();
    m_dirty = false;
    m_path.clear();
}

CIniFile& GetSettingsFile(const std::filesystem::path& file) {
    static std::unique_ptr<CIniFile> held;
    if (!held)
        held = std::make_unique<CIniFile>("default.set", false);
    if (!file.empty()) {
        held.reset();
        held = std::make_unique<CIniFile>(file, true);
    }
    return *held;
}
