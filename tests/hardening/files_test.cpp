// Files as real systems present them: FIFOs, devices and sockets where a
// library is expected, saves killed half way, names at the length limit.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include "library/ZEBkitDoc.h"
#include "platform/desktop/ProfileStore.h"
#include "platform/desktop/UserFiles.h"
#include "platform/framework/File.h"
#include "tests/support/temp_folder.h"
#include "tests/hardening/child_process.h"
#include "tests/support/zebtool_run.h"

namespace fs = std::filesystem;

using namespace zebtest;

namespace {

class FilesTest : public ZebtoolFixture {
protected:
    // A FIFO nobody writes to: opening it for reading the usual way waits forever.
    std::string Fifo(const std::string& name) {
        const std::string path = Path(name).string();
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    std::string Socket(const std::string& name) {
        const std::string path = Path(name).string();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        m_sockets.push_back(fd);
        return path;
    }
    void TearDown() override {
        for (int fd : m_sockets) ::close(fd);
        ZebtoolFixture::TearDown();
    }
    // The folder's names, sorted.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(m_dir)) names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The folder's names without our temporary files, and how many of those there were.
    std::pair<std::vector<std::string>, int> NamesAndTemporaries() {
        std::vector<std::string> names;
        int temporaries = 0;
        for (const std::string& name : Names()) {
            if (name.rfind(CReplacementFile::kTempPrefix, 0) == 0 &&
                name.size() == std::strlen(CReplacementFile::kTempPrefix) + 8)
                ++temporaries;
            else
                names.push_back(name);
        }
        return {names, temporaries};
    }
    std::vector<int> m_sockets;
};

zebtest::Bytes SmallLibrary() {
    return zebtest::FileBuilder().Header().Word(1).Entry(3, 2, zebtest::FileBuilder::PatternColumns(3, 2)).bytes;
}

}  // namespace

// Each is refused at once with the open message; a hang ends the child by its alarm.
TEST_F(FilesTest, OnlyRegularFilesOpenAndNothingBlocks) {
    const std::vector<std::string> paths = {Fifo("fifo.zeb"), "/dev/zero", "/dev/null", Socket("socket.zeb"),
                                            m_dir.string()};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string report = zebtest::child::Run([&](zebtest::child::Report& r) {
            ::alarm(5);
            for (UINT share : {UINT(CFile::shareDenyWrite), UINT(CFile::shareExclusive)}) {
                CFile file;
                CFileException error(CFileException::none, 0, path);
                r.Expect(!file.Open(path, CFile::modeRead | share, &error), "opened");
                r.Expect(error.GetErrorMessage() == "Access to " + path + " was denied.", error.GetErrorMessage());
            }
            CString text;
            r.Expect(!ReadBoundedFile(path, 1 << 20, text), "read as a settings file");
        });
        EXPECT_EQ(report, "");
    }
}

// A settings file that is a FIFO counts as missing, at once.
TEST_F(FilesTest, SettingsFileThatIsAFifoIsAbsent) {
    const std::string fifo = Fifo("settings.ini");
    const std::string report = zebtest::child::Run([&](zebtest::child::Report& r) {
        ::alarm(5);
        ProfileStore store(fifo);
        r.Expect(store.GetProfileString("Recent File List", "File1", "none") == "none", "a value from a FIFO");
    });
    EXPECT_EQ(report, "");
}

// Every zebtool command that reads a library or a bitmap refuses a FIFO or a
// device at once (timeout kills a hang: status 124).
TEST_F(FilesTest, ZebtoolRefusesFifosAndDevices) {
    const std::string fifo = Fifo("in.zeb");
    for (const std::string& in : {fifo, std::string("/dev/zero")}) {
        const std::string q = "'" + in + "'";
        const std::string denied = "Access to " + in + " was denied.";
        for (const std::string& command : {"info " + q, "copy " + q + " " + Quoted("out.zeb"),
                                           "unpack " + q + " " + Quoted("dir"),
                                           "thumbnail " + q + " " + Quoted("t.png") + " 64",
                                           "pack " + Quoted("p.zeb") + " " + q}) {
            SCOPED_TRACE(command);
            const ProgramRun run = Zebtool("--help >/dev/null; timeout 5 '" ZEB_BINARY_DIR "/tools/zebtool' " + command);
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find(denied), std::string::npos) << run.err;
        }
        EXPECT_FALSE(fs::exists(Path("out.zeb")) || fs::exists(Path("t.png")) || fs::exists(Path("p.zeb")));
    }
}

// A name of 255 bytes, the file system's limit, saves like any other, and
// leaves nothing beside it.
TEST_F(FilesTest, LongestNameSaves) {
    zebtest::WriteFile(Path("a.zeb"), SmallLibrary());
    for (std::size_t length : {248u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".zeb";
        const ProgramRun run = Zebtool("copy " + Quoted("a.zeb") + " " + Quoted(name));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(zebtest::ReadFile(Path(name)), zebtest::ReadFile(Path("a.zeb")));
        EXPECT_EQ(Zebtool("copy " + Quoted("a.zeb") + " " + Quoted(name)).status, 0);  // replacing it
        fs::remove(Path(name));
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.zeb", "stderr", "stdout"}));
}

// Temporary files of ours that nobody holds (left by a killed run) go at the
// next save beside them; one still held by a save in progress stays.
TEST_F(FilesTest, StaleTemporaryFilesGoAtTheNextSave) {
    zebtest::WriteFile(Path("a.zeb"), SmallLibrary());
    zebtest::WriteFile(Path(".zebtmp-stale123"), zebtest::Bytes(1000, 7));
    zebtest::WriteFile(Path(".zebtmp-inuse123"), zebtest::Bytes(10, 7));
    zebtest::WriteFile(Path(".zebtmp-other"), zebtest::Bytes(10, 7));  // not a name of ours
    const int held = ::open(Path(".zebtmp-inuse123").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(Zebtool("copy " + Quoted("a.zeb") + " " + Quoted("b.zeb")).status, 0);
    ::close(held);
    EXPECT_EQ(Names(), (std::vector<std::string>{".zebtmp-inuse123", ".zebtmp-other", "a.zeb", "b.zeb", "stderr",
                                                 "stdout"}));
}

// zebtool unpack replaces its bitmap files as a whole: a second name for an
// old file (a hard link) keeps the old contents, as after a save.
TEST_F(FilesTest, UnpackReplacesFilesInsteadOfWritingIntoThem) {
    zebtest::WriteFile(Path("a.zeb"), SmallLibrary());
    fs::create_directories(Path("out"));
    zebtest::WriteFile(Path("out/0000.bmp"), zebtest::Bytes(5000, 1));
    fs::create_hard_link(Path("out/0000.bmp"), Path("old.bmp"));
    ASSERT_EQ(Zebtool("unpack " + Quoted("a.zeb") + " " + Quoted("out")).status, 0);
    EXPECT_EQ(zebtest::ReadFile(Path("old.bmp")), zebtest::Bytes(5000, 1));
    EXPECT_NE(zebtest::ReadFile(Path("out/0000.bmp")).size(), 5000u);
    EXPECT_EQ(fs::directory_iterator(Path("out"))->path().filename(), "0000.bmp");
}

// zebtool copy killed at random moments: the target is always the complete
// old or the complete new library, and no temporary file outlives the next
// save. Where the new file can have no name until it replaces the target
// (this file system), a kill leaves no temporary file at all; where it cannot
// (forced here), at most the one of the killed save.
TEST_F(FilesTest, KilledSavesLeaveOldOrNewAndNoTemporaries) {
    zebtest::FileBuilder big;
    big.Header().Word(16);
    for (int i = 0; i < 16; ++i) big.Entry(512, 512, zebtest::FileBuilder::PatternColumns(512, 512, i));  // 4 MiB
    zebtest::WriteFile(Path("new.zeb"), big.bytes);
    const zebtest::Bytes oldBytes = SmallLibrary();
    const zebtest::Bytes newBytes = big.bytes;
    const std::vector<std::string> clean = {"new.zeb", "stderr", "stdout", "target.zeb"};
    std::mt19937 random(12345);
    Zebtool("--version");  // its output files exist from here on
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary files" : "unnamed temporary files");
        std::optional<ScopedEnv> namedOnly;
        if (named) namedOnly.emplace(CReplacementFile::kNamedOnlyVariable, "1");
        auto startCopy = [&] {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::execl(ZEB_BINARY_DIR "/tools/zebtool", "zebtool", "copy", Path("new.zeb").c_str(),
                        Path("target.zeb").c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            return pid;
        };
        // Kills spread over the time a whole run takes on this machine and build.
        const auto started = std::chrono::steady_clock::now();
        ::waitpid(startCopy(), nullptr, 0);
        const auto wholeRun = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
        ASSERT_EQ(zebtest::ReadFile(Path("target.zeb")), newBytes);
        int leftBehind = 0;
        // With named temporaries, rounds go on (up to 200) until a kill has come
        // while one was there: a loaded machine's timing may miss the window.
        for (int round = 0; round < 20 || (named && leftBehind == 0 && round < 200); ++round) {
            SCOPED_TRACE(round);
            zebtest::WriteFile(Path("target.zeb"), oldBytes);
            const pid_t pid = startCopy();
            std::this_thread::sleep_for(std::chrono::microseconds(random() % (wholeRun.count() + 1)));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            const zebtest::Bytes now = zebtest::ReadFile(Path("target.zeb"));
            EXPECT_TRUE(now == oldBytes || now == newBytes) << now.size() << " bytes";
            const auto [names, temporaries] = NamesAndTemporaries();
            EXPECT_EQ(names, clean);
            // An unnamed file needs a name for the instant between its link and
            // the rename over the target; a kill right there leaves that one,
            // which the next save removes.
            EXPECT_LE(temporaries, 1);
            leftBehind += temporaries;
            ASSERT_EQ(Zebtool("copy " + Quoted("target.zeb") + " " + Quoted("target.zeb")).status, 0);
            EXPECT_EQ(Names(), clean);
        }
        if (named) {
            EXPECT_GT(leftBehind, 0) << "no kill came while a temporary file was there";
        }
    }
}

// Where only named temporary files can be made: a save in progress holds its
// file, so another save in the folder leaves it alone; at the end it takes the
// target's place, and a save given up removes it.
TEST_F(FilesTest, NamedTemporaryOfASaveInProgressIsKept) {
    ScopedEnv namedOnly(CReplacementFile::kNamedOnlyVariable, "1");
    zebtest::WriteFile(Path("a.zeb"), SmallLibrary());
    Zebtool("--version");  // its output files exist from here on
    const zebtest::Bytes bytes = zebtest::Bytes(3000, 9);
    CReplacementFile file;
    ASSERT_TRUE(file.Create(Path("mine.zeb").string(), "mine.zeb"));
    EXPECT_FALSE(file.IsUnnamed());
    file.Write(bytes.data(), UINT(bytes.size()));
    const std::vector<std::string> during = Names();
    EXPECT_EQ(NamesAndTemporaries().second, 1);

    ASSERT_EQ(Zebtool("copy " + Quoted("a.zeb") + " " + Quoted("b.zeb")).status, 0);
    std::vector<std::string> expected = during;
    expected.push_back("b.zeb");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected) << "ours is still there, and the other save left none";

    file.Commit(0640);
    EXPECT_EQ(zebtest::ReadFile(Path("mine.zeb")), bytes);
    EXPECT_EQ(fs::status(Path("mine.zeb")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::vector<std::string> clean = {"a.zeb", "b.zeb", "mine.zeb", "stderr", "stdout"};
    EXPECT_EQ(Names(), clean);
    {
        CReplacementFile abandoned;
        ASSERT_TRUE(abandoned.Create(Path("mine.zeb").string(), "mine.zeb"));
        abandoned.Write(bytes.data(), 10);
        EXPECT_EQ(NamesAndTemporaries().second, 1);
    }
    EXPECT_EQ(Names(), clean);
    EXPECT_EQ(zebtest::ReadFile(Path("mine.zeb")), bytes);
}

// zebtool unpack killed at random moments: every output name holds its old
// file or its complete new one, whether it was there before or not, and at
// most one temporary file of ours is left, which the next run removes.
TEST_F(FilesTest, KilledUnpacksLeaveOldOrCompleteFiles) {
    zebtest::FileBuilder library;
    library.Header().Word(300);
    for (int i = 0; i < 300; ++i) {
        const unsigned width = 40 + i % 7, height = 30 + i % 5;
        library.Entry(width, height, zebtest::FileBuilder::PatternColumns(width, height, i));
    }
    zebtest::WriteFile(Path("a.zeb"), library.bytes);
    const zebtest::Bytes oldBytes(777, 3);
    std::mt19937 random(54321);
    for (const char* option : {"", "--png"}) {
        SCOPED_TRACE(option);
        const std::string extension = *option ? ".png" : ".bmp";
        auto nameOf = [&](int i) {
            char name[16];
            std::snprintf(name, sizeof name, "%04d", i);
            return name + extension;
        };
        const std::string in = Path("a.zeb").string();
        auto startUnpack = [&](const std::string& folder) {
            std::vector<const char*> args = {"zebtool", "unpack"};
            if (*option) args.push_back(option);
            args.insert(args.end(), {in.c_str(), folder.c_str(), nullptr});
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::freopen("/dev/null", "w", stdout);
                ::execv(ZEB_BINARY_DIR "/tools/zebtool", const_cast<char* const*>(args.data()));
                ::_exit(127);
            }
            return pid;
        };
        const std::string reference = Path("reference").string();
        const auto started = std::chrono::steady_clock::now();
        int status = -1;
        ::waitpid(startUnpack(reference), &status, 0);
        ASSERT_EQ(status, 0);
        const auto wholeRun = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(round);
            const fs::path out = Path("out");
            fs::remove_all(out);
            fs::create_directories(out);
            for (int i = 0; i < 300; i += 2) zebtest::WriteFile(out / nameOf(i), oldBytes);  // every other one exists
            const pid_t pid = startUnpack(out.string());
            std::this_thread::sleep_for(std::chrono::microseconds(random() % (wholeRun.count() + 1)));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            int temporaries = 0;
            for (const auto& item : fs::directory_iterator(out)) {
                const std::string name = item.path().filename().string();
                if (name.rfind(CReplacementFile::kTempPrefix, 0) == 0) {
                    ++temporaries;
                    continue;
                }
                const zebtest::Bytes now = zebtest::ReadFile(item.path());
                const int index = std::stoi(name);
                ASSERT_EQ(nameOf(index), name);
                EXPECT_TRUE((index % 2 == 0 && now == oldBytes) || now == zebtest::ReadFile(fs::path(reference) / name))
                    << name << ": " << now.size() << " bytes";
            }
            EXPECT_LE(temporaries, 1);
        }
        // A run to the end leaves exactly the complete files.
        const std::string out = Path("out").string();
        ::waitpid(startUnpack(out), &status, 0);
        ASSERT_EQ(status, 0);
        int files = 0;
        for (const auto& item : fs::directory_iterator(Path("out"))) {
            ++files;
            EXPECT_EQ(zebtest::ReadFile(item.path()), zebtest::ReadFile(fs::path(reference) / item.path().filename()));
        }
        EXPECT_EQ(files, 300);
        fs::remove_all(Path("out"));
        fs::remove_all(Path("reference"));
    }
}
