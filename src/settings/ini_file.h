#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

/// One section of a settings file: its name (empty for the unnamed leading section) and its
/// keys in ascending order of their UTF-16 code units.
struct IniSection {
    std::u16string name;
    std::map<std::u16string, std::u16string> values;
};

/// A small sectioned key/value file (UTF-16LE with byte-order mark, CR LF line ends) kept in
/// memory and written back by the destructor when it changed. "Section" always means the first
/// section of that name.
class CIniFile {
public:
    /// Opens path: loads it when it can be read; otherwise, when create is true, writes a new
    /// file holding only the byte-order mark (the object then has no sections).
    CIniFile(std::filesystem::path path, bool create);
    /// Writes the file back if it changed (a failed write is lost), then clears.
    ~CIniFile();
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    /// Re-reads the file; false (leaving one empty unnamed section) when it cannot be opened or
    /// lacks the byte-order mark. Never sets the dirty flag.
    bool Load();
    /// Writes to the current path if dirty; true only if a write happened and succeeded.
    bool Save();
    /// Writes every section to file; on success file becomes the path and dirty is cleared.
    bool SaveAs(const std::filesystem::path& file);

    /// value is emptied, then set from the first section named section; false when the section
    /// or the key is missing.
    bool GetValue(const std::u16string& section, const std::u16string& key,
                  std::u16string& value) const;
    /// create = true: stores value (adding the key); dirty only if the stored value changed.
    /// create = false: only replaces an existing key, and then always sets dirty.
    /// False when the section (or, without create, the key) is missing.
    bool SetValue(const std::u16string& section, const std::u16string& key,
                  const std::u16string& value, bool create);
    /// Appends an empty section; false when one of that name exists.
    bool AddSection(const std::u16string& name);
    /// Removes every key of the section; false when there is no such section.
    bool ClearSection(const std::u16string& name);
    /// Fills keys and values with the section's entries in key order; returns their count
    /// (0 and both lists empty when the section is missing).
    std::size_t GetSection(const std::u16string& name, std::vector<std::u16string>& keys,
                           std::vector<std::u16string>& values) const;
    /// Fills values with the key's value from every section that holds it, in section order;
    /// returns their count.
    std::size_t GetValues(const std::u16string& key, std::vector<std::u16string>& values) const;
    /// Removes every section and appends one empty unnamed section; dirty is not touched.
    void Clear();
    /// Removes every section, clears dirty and empties the path.
    void Reset();

    /// True when something changed since the last load or successful write.
    bool IsDirty() const { return m_dirty; }
    /// The file the object was opened on or last written to.
    const std::filesystem::path& Path() const { return m_path; }
    /// The sections in file order.
    const std::vector<IniSection>& Sections() const { return m_sections; }

private:
    IniSection* FindSection(const std::u16string& name);
    const IniSection* FindSection(const std::u16string& name) const;

    std::vector<IniSection> m_sections;
    bool m_dirty = false;
    std::filesystem::path m_path;
};

/// The process-wide settings file. The first call of the run opens "default.set" in the
/// working directory (without creating it); a call with a non-empty file deletes the held
/// object (writing it back if it changed) and opens file, creating it when missing. The held
/// object is deleted, and so written back if changed, at process end.
CIniFile& GetSettingsFile(const std::filesystem::path& file = {});
