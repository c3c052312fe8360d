#include "platform/desktop/PrivateTempFolder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

PrivateTempFolder::PrivateTempFolder(const char* prefix) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    const bool useRuntime = runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode);
    m_base = useRuntime ? std::filesystem::path(runtime) : std::filesystem::path("/tmp");
    // mkdtemp makes the folder with mode 0700 and fails rather than take one that is there.
    std::string name = (m_base / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(name.data()))
        m_path = name;
    else
        m_error = errno;
}

PrivateTempFolder::~PrivateTempFolder() {
    if (m_path.empty()) return;
    std::error_code ignored;  // nothing to tell anyone at this point
    std::filesystem::remove_all(m_path, ignored);
}
