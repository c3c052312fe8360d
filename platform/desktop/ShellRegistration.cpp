/*
 * Writes the type definition, desktop entry, icons and thumbnailer entry of the program into the
 * user's data folder, and takes them out again. ForProgram works out the folders from the
 * environment and the program's path. Register and Unregister both build the wanted contents in
 * memory with ExpectedFiles and compare them byte for byte with what is on disk, so no record of
 * earlier runs is kept. Only after the files are in place or gone are the desktop's database tools
 * run, and only for the databases whose files changed.
 */
#include "platform/desktop/ShellRegistration.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/desktop/DesktopFiles.h"
#include "platform/desktop/PngWriter.h"
#include "platform/desktop/UserFiles.h"

// POSIX leaves this declaration to the program; RunTool passes it on so that the tools run with
// the same environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxCompareSize = 4 * 1024 * 1024;   // our files are far smaller
constexpr std::size_t kMaxPackageSize = 16 * 1024 * 1024;  // freedesktop.org.xml is about 2.5 MiB

// Relative to a data folder: the same names are looked for in the system folders, written below
// dataHome, and compared to tell which database needs an update.
const char* const kMimeFile = "mime/packages/zebkit.xml";
const char* const kDesktopFile = "applications/zebkit.desktop";
// The type file's line that claims the extension; left out when another type owns it.
constexpr std::string_view kGlobLine = "    <glob pattern=\"*.zeb\"/>\n";

// The cast matters where char is signed: bytes of UTF-8 letters would be negative there and count
// as control characters.
bool HasControl(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Changes ASCII letters only, so the result doesn't depend on the locale and UTF-8 bytes pass
// unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

// A file that can't be read counts as different: Register then tries to write it, Unregister
// leaves it alone.
bool HasContent(const fs::path& path, const std::string& content) {
    std::string existing;
    return ReadBoundedFile(path, kMaxCompareSize, existing, false) && existing == content;
}

// Escapes of the desktop entry's string values: a backslash is written twice.
std::string EscapeString(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string PngOf(const ShellIconImage& image) {
    const auto bytes = png::EncodeRgba(image.width, image.height, image.rgba);
    return std::string(bytes.begin(), bytes.end());
}

// Whether an XML text declares a glob element whose pattern is "*.zeb". A
// plain text scan is enough: the files are the desktop's own package files.
bool DeclaresZebGlob(const std::string& xml) {
    for (std::size_t at = xml.find("<glob"); at != std::string::npos; at = xml.find("<glob", at + 5)) {
        const auto end = xml.find('>', at);
        if (end == std::string::npos) break;
        const std::string element = xml.substr(at, end - at);
        const auto attr = element.find("pattern=");
        // "pattern=" has 8 characters, so the quote is at attr + 8 and the value starts at attr +
        // 9; this check keeps the quote's index inside the element.
        if (attr == std::string::npos || attr + 9 > element.size()) continue;
        const char quote = element[attr + 8];
        if (quote != '"' && quote != '\'') continue;
        const auto close = element.find(quote, attr + 9);
        if (close == std::string::npos) continue;
        // Compared without regard to case, so pattern='*.ZEB' is a claim too, while "*.zebra" is
        // not.
        if (Lower(element.substr(attr + 9, close - attr - 9)) == "*.zeb") return true;
    }
    return false;
}

}  // namespace

ShellRegistrationOptions ShellRegistrationOptions::ForProgram(const fs::path& programPath, ShellIcons icons) {
    ShellRegistrationOptions options;
    options.programPath = programPath;
    options.toolPath = programPath.parent_path() / "zebtool";
    options.icons = std::move(icons);
    // A relative value is ignored like an unset one, as the XDG base directory rules ask.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        options.dataHome = data;
    else
        options.dataHome = fs::path(HomeFolder()) / ".local" / "share";
    std::string dirs = "/usr/local/share:/usr/share";
    if (const char* env = std::getenv("XDG_DATA_DIRS"); env && *env) dirs = env;
    // Empty and relative pieces are dropped: "/a::b:/c" gives /a and /c. After the last piece pos
    // becomes size + 1, which ends the loop.
    for (std::size_t pos = 0; pos <= dirs.size();) {
        auto end = dirs.find(':', pos);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(pos, end - pos);
        if (!dir.empty() && dir[0] == '/') options.systemDataDirs.emplace_back(dir);
        pos = end + 1;
    }
    // The share folder of the program's own prefix, which XDG_DATA_DIRS may not list:
    // /opt/zeb/bin/zebkit adds /opt/zeb/share.
    if (programPath.has_parent_path())
        options.systemDataDirs.push_back(programPath.parent_path().parent_path() / "share");
    return options;
}

ShellRegistration::ShellRegistration(ShellRegistrationOptions options) : m_options(std::move(options)) {}

fs::path ShellRegistration::CurrentProgramPath() {
    std::error_code ec;
    fs::path path = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : path;
}

// Two layers of escaping, whose order matters: first the quoting of the Exec key, then that of
// string values, which doubles the backslashes just added. The argument /a$b%c becomes "/a\\$b%%c"
// in the file, quotes included. An argument with control characters gives an empty string.
std::string ShellRegistration::QuoteExecArgument(const std::string& argument) {
    if (HasControl(argument)) return {};
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';  // a literal percent sign, not a field code
    }
    quoted += '"';
    return EscapeString(quoted);
}

std::string ShellRegistration::WithProgramPaths(std::string_view text) const {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(at, end - at);
        at = end;
        const bool tryExec = line.starts_with("TryExec=");
        if (!tryExec && !line.starts_with("Exec=")) {
            out += line;
            continue;
        }
        // For "Exec=zebkit %f\n" key is 5 and word is 11, so name is "zebkit" and the rest, "
        // %f\n", is copied back after the new path. Without a blank or newline word is npos, and
        // substr cuts the name at the line's end.
        const std::size_t key = line.find('=') + 1;
        const std::size_t word = line.find_first_of(" \n", key);
        const std::string_view name = line.substr(key, word - key);
        const fs::path* path = name == "zebkit" ? &m_options.programPath : name == "zebtool" ? &m_options.toolPath : nullptr;
        if (!path) {
            out += line;
            continue;
        }
        out += line.substr(0, key);
        // TryExec holds a bare path, not a command line, so it gets no quotes and no doubled
        // percent signs.
        out += tryExec ? EscapeString(path->string()) : QuoteExecArgument(path->string());
        out += line.substr(word == std::string_view::npos ? line.size() : word);
    }
    return out;
}

std::vector<ShellRegistration::File> ShellRegistration::ExpectedFiles(bool claimGlob) const {
    std::vector<File> files;

    std::string mime(desktop_files::kMimeType);
    if (!claimGlob)
        if (const auto glob = mime.find(kGlobLine); glob != std::string::npos) mime.erase(glob, kGlobLine.size());
    // The type file has to stay first: Unregister takes its other form with front().
    files.push_back({kMimeFile, mime});
    files.push_back({kDesktopFile, WithProgramPaths(desktop_files::kDesktopEntry)});

    const struct { const ShellIconImage& image; const char* path; } icons[] = {
        {m_options.icons.app16, "icons/hicolor/16x16/apps/zebkit.png"},
        {m_options.icons.app32, "icons/hicolor/32x32/apps/zebkit.png"},
        {m_options.icons.doc16, "icons/hicolor/16x16/mimetypes/application-x-zebkit-document.png"},
        {m_options.icons.doc32, "icons/hicolor/32x32/mimetypes/application-x-zebkit-document.png"},
    };
    // An image that encodes to nothing is left out, so no empty icon file is written.
    for (const auto& icon : icons)
        if (std::string data = PngOf(icon.image); !data.empty()) files.push_back({icon.path, std::move(data)});

    files.push_back({"thumbnailers/zebkit.thumbnailer", WithProgramPaths(desktop_files::kThumbnailer)});
    return files;
}

bool ShellRegistration::IsSystemInstalled() const {
    std::error_code ec;
    for (const fs::path& dir : m_options.systemDataDirs)
        if (fs::exists(dir / kMimeFile, ec) || fs::exists(dir / kDesktopFile, ec)) return true;
    return false;
}

// Looks in the user's folder as well as the system ones, since a type added by the user counts
// too. A folder that is missing or fails while being listed is passed over, and the search goes on
// with the next.
bool ShellRegistration::IsGlobClaimedByOther() const {
    std::vector<fs::path> dirs{m_options.dataHome};
    dirs.insert(dirs.end(), m_options.systemDataDirs.begin(), m_options.systemDataDirs.end());
    for (const fs::path& dir : dirs) {
        std::error_code ec;
        for (fs::directory_iterator it(dir / "mime" / "packages", ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& file = it->path();
            // Our own file must be skipped, or the glob written by one Register would look like
            // another type's claim to the next, which would then drop it.
            if (file.filename() == "zebkit.xml" || file.extension() != ".xml") continue;
            std::string xml;
            if (ReadBoundedFile(file, kMaxPackageSize, xml, false) && DeclaresZebGlob(xml)) return true;
        }
    }
    return false;
}

ShellRegistration::Outcome ShellRegistration::Register() {
    if (IsSystemInstalled()) return Outcome::SystemInstalled;
    if (!m_options.programPath.is_absolute() || HasControl(m_options.programPath.string()) ||
        HasControl(m_options.toolPath.string()) || m_options.dataHome.empty())
        return Outcome::Failed;

    bool mimeChanged = false, desktopChanged = false, anyChanged = false, failed = false;
    // The claim is looked up afresh on each run, so the type file gains or loses its glob line
    // when another type's claim goes or comes.
    for (const File& file : ExpectedFiles(!IsGlobClaimedByOther())) {
        const fs::path path = m_options.dataHome / file.relative;
        if (HasContent(path, file.content)) continue;
        // The data folder itself is private when we make it; the folders in it are ordinary.
        if (!MakeFolders(m_options.dataHome, 0700) || !MakeFolders(path.parent_path(), 0755) ||
            !WriteFileAtomically(path, file.content, 0644)) {
            failed = true;
            break;
        }
        anyChanged = true;
        mimeChanged |= file.relative == kMimeFile;
        desktopChanged |= file.relative == kDesktopFile;
    }
    // Runs after a failure too, because files written before it are already in place.
    UpdateDatabases(mimeChanged, desktopChanged);
    if (failed) return Outcome::Failed;
    return anyChanged ? Outcome::Written : Outcome::Unchanged;
}

// Removes only files that match exactly what this program would write. One edited by the user, or
// a desktop entry naming another program path, stays and does not make the result false; only a
// failed unlink does.
bool ShellRegistration::Unregister() {
    std::vector<File> candidates = ExpectedFiles(true);
    // Both forms have the same path, so once one has been removed the other finds nothing there.
    candidates.push_back(ExpectedFiles(false).front());  // the type file written without the glob
    bool mimeRemoved = false, desktopRemoved = false, allGone = true;
    for (const File& file : candidates) {
        const fs::path path = m_options.dataHome / file.relative;
        if (!HasContent(path, file.content)) continue;
        if (::unlink(path.c_str()) != 0) {
            allGone = false;
            continue;
        }
        mimeRemoved |= file.relative == kMimeFile;
        desktopRemoved |= file.relative == kDesktopFile;
    }
    UpdateDatabases(mimeRemoved, desktopRemoved);
    return allGone;
}

void ShellRegistration::UpdateDatabases(bool mime, bool desktop) const {
    if (mime) RunTool("update-mime-database", m_options.dataHome / "mime");
    if (desktop) RunTool("update-desktop-database", m_options.dataHome / "applications");
}

// Best effort: neither a tool that can't be started nor its exit status reaches the caller. The
// call blocks until the tool ends or updateTimeoutMs has passed, so two updates may take twice
// that.
void ShellRegistration::RunTool(const char* tool, const fs::path& folder) const {
    if (!m_options.runDatabaseUpdates) return;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string name = tool;
    std::string argument = folder.string();
    char* argv[] = {name.data(), argument.data(), nullptr};
    pid_t pid = -1;
    // Searches PATH, and returns the error number itself instead of setting errno.
    const int spawned = ::posix_spawnp(&pid, tool, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return;  // the tool is not installed: the desktop picks the files up later

    // Waiting keeps no zombie behind; a tool that hangs is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.updateTimeoutMs);
    while (true) {
        const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
        // A result of 0 means still running. An error other than EINTR, such as ECHILD when the
        // child was already reaped, leaves nothing to wait for.
        if (done == pid || (done < 0 && errno != EINTR)) return;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    // SIGKILL can't be caught, so this blocking wait is for collecting the killed child; a signal
    // that interrupts it only starts it again.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}
