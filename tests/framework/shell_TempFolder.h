// A fresh folder under the system's temporary folder, removed with its contents
// at the end of the test, and an environment variable set for the test only.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

class ShellTempFolder {
public:
    // mkdtemp replaces the X's inside tmpl itself, so the path is stored after the call. If it
    // fails, the path stays empty.
    ShellTempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zebshell-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) m_path = tmpl;
    }
    ~ShellTempFolder() {
        std::error_code ec;
        // A test may have taken rights away from the folder, which would stop its removal. The
        // error_code forms keep the destructor from throwing.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    ShellTempFolder(const ShellTempFolder&) = delete;
    ShellTempFolder& operator=(const ShellTempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

class ScopedEnv {
public:
    // The old value is copied into a string before the variable changes, because getenv's pointer
    // may not survive that. An empty optional unsets the variable, which differs from setting it
    // to "".
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteWholeFile(const std::filesystem::path& path, const std::string& data) {
    std::filesystem::create_directories(path.parent_path());
    // The unnamed stream closes at the end of the statement, so the data is written out before the
    // function returns.
    std::ofstream(path, std::ios::binary) << data;
}
