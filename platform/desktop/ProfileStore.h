// The application's settings, kept in a small INI file that stands for the
// per-user registry key: groups are the key's sub-keys, entries its values.
//
//   $XDG_CONFIG_HOME/Local AppWizard-Generated Applications/ZEBkit.ini
//   [Recent File List]
//   File1=/home/me/a.zeb
//   [Settings]
//   PreviewPages=2
//
// Reading never fails: a missing, unreadable, oversized or corrupt file gives
// the defaults. Every write is saved at once (like a registry write) through a
// temporary file, unless a Batch is open, which saves once when it closes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/graphics/Types.h"

class ProfileStore {
public:
    // Files larger than this are not read at all.
    static constexpr std::size_t kMaxFileSize = 1024 * 1024;

    explicit ProfileStore(std::filesystem::path file);

    // $XDG_CONFIG_HOME (or ~/.config when unset or relative) / registryKey / appName + ".ini".
    static std::filesystem::path DefaultPath(const CString& registryKey, const CString& appName);

    const std::filesystem::path& GetPath() const { return m_path; }

    // Reads the file again, replacing what is held; problems give an empty store.
    void Load();

    CString GetProfileString(const CString& section, const CString& entry,
                             const CString& defaultValue = {}) const;
    // A value that is not a plain decimal number in range reads as the default.
    int GetProfileInt(const CString& section, const CString& entry, int defaultValue) const;

    // FALSE when the name or the value cannot be stored (control characters,
    // "[", "]" or "=" in names, newlines in values) or the file cannot be saved.
    BOOL WriteProfileString(const CString& section, const CString& entry, const CString& value);
    BOOL WriteProfileInt(const CString& section, const CString& entry, int value);
    // Removes one value; FALSE only when the file cannot be saved.
    BOOL DeleteEntry(const CString& section, const CString& entry);
    // Removes a whole group with its values.
    BOOL DeleteSection(const CString& section);

    // Deletes the settings file (and its folder when that is left empty).
    // TRUE when no file is left behind.
    BOOL Remove();

    // Writes the file now. The folder is created (0700) when missing.
    BOOL Save();

    // Collects the writes made during its life into one save.
    class Batch {
    public:
        explicit Batch(ProfileStore& store) : m_store(store) { ++m_store.m_batchDepth; }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    private:
        ProfileStore& m_store;
    };

    // The file's text as it would be saved (groups and values in insertion order).
    CString Serialize() const;
    // Replaces the held values by those parsed from text; malformed lines are skipped.
    void Parse(const CString& text);

private:
    struct Section {
        CString name;
        std::vector<std::pair<CString, CString>> values;
    };
    Section* FindSection(const CString& name);
    const Section* FindSection(const CString& name) const;
    BOOL Changed();

    std::filesystem::path m_path;
    std::vector<Section> m_sections;
    int m_batchDepth = 0;
    bool m_batchDirty = false;
    bool m_batchOk = true;
};
