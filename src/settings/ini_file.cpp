#include "settings/ini_file.h"

#include "text/utf16.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

/// True when path names something that can be opened for reading as a file.
bool CanRead(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return false;
    return std::ifstream(path, std::ios::binary).is_open();
}

/// Reads the whole file; false when it cannot be opened for reading.
bool ReadBytes(const std::filesystem::path& path, std::string& bytes) {
    if (!CanRead(path))
        return false;
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFileDirect(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

/// Replaces path by bytes through a temporary file in the same folder, so that a crash leaves
/// either the old or the new file. Where no temporary file can be made next to it (a folder
/// without write permission), the file is rewritten in place.
bool ReplaceFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::path temp = path;
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return WriteFileDirect(path, bytes);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (out.fail()) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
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
    if (CanRead(m_path)) {
        Load();
    } else if (create) {
        std::string bom;
        text::AppendUtf16Le(bom, std::u16string(1, kByteOrderMark));
        WriteFileDirect(m_path, bom);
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
