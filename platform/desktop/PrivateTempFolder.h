// A folder of this run's own for files handed to other programs: made with a
// name no one else can take, readable by this user only (mode 0700), under
// $XDG_RUNTIME_DIR when that is set, else under /tmp; removed with all it
// holds when the object goes.
#pragma once

#include <filesystem>

class PrivateTempFolder {
public:
    // prefix: the start of the folder's name; the rest is made unique.
    explicit PrivateTempFolder(const char* prefix);
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    // Empty when the folder could not be made; Error() then tells why (errno).
    const std::filesystem::path& Path() const { return m_path; }
    int Error() const { return m_error; }
    // Where the folder was to be made.
    const std::filesystem::path& Base() const { return m_base; }

private:
    std::filesystem::path m_base, m_path;
    int m_error = 0;
};
