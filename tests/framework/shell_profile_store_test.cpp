/*
 * Exercises a ProfileStore, which keeps grouped key=value settings in an ini file, through both
 * its return values and the file on disk. Tests either write through a store and compare the
 * file's exact text, or plant a text and look at what a store reads from it. Outside a batch a
 * change is on disk as soon as the call returns, and several checks read the file right after a
 * write because of that. The fixture supplies a temporary folder and the path of an ini file that
 * does not exist yet.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/desktop/ProfileStore.h"
#include "tests/framework/shell_TempFolder.h"

namespace fs = std::filesystem;

namespace {

class ProfileStoreTest : public ::testing::Test {
protected:
    ShellTempFolder temp;
    // Two folders lie between the temporary one and the ini file, and the fixture makes neither,
    // so a first save has to create both. The member must stay below temp: members are initialised
    // in the order they are declared, and this one is built from temp.path().
    fs::path file = temp.path() / "config" / "Local AppWizard-Generated Applications" / "ZEBkit.ini";
};

TEST_F(ProfileStoreTest, DefaultPathFollowsXdgConfigHome) {
    {
        // The inner block ends this override before the fallback cases start. An absolute path is
        // taken as it stands, without adding .config.
        ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/cfg");
        EXPECT_EQ(ProfileStore::DefaultPath("Local AppWizard-Generated Applications", "ZEBkit"),
                  fs::path("/somewhere/cfg/Local AppWizard-Generated Applications/ZEBkit.ini"));
    }
    ScopedEnv home("HOME", "/home/someone");
    // No value, an empty one and a relative path all count as not set, so the path falls back to
    // .config below HOME.
    for (std::optional<std::string> value : {std::optional<std::string>{}, std::optional<std::string>{""},
                                             std::optional<std::string>{"relative/cfg"}}) {
        ScopedEnv config("XDG_CONFIG_HOME", value);
        EXPECT_EQ(ProfileStore::DefaultPath("K", "App"), fs::path("/home/someone/.config/K/App.ini"));
    }
}

TEST_F(ProfileStoreTest, WritesReadableFileInPrivateFolder) {
    {
        ProfileStore store(file);
        // Declared after the store, so it is destroyed first and can still save through it when
        // the block ends.
        ProfileStore::Batch batch(store);
        EXPECT_TRUE(store.WriteProfileString("Recent File List", "File1", "/home/me/a b.zeb"));
        EXPECT_TRUE(store.WriteProfileString("Recent File List", "File2", " /lead blank"));
        EXPECT_TRUE(store.WriteProfileInt("Settings", "PreviewPages", 2));
        EXPECT_FALSE(fs::exists(file)) << "a batch saves once, at its end";
    }
    // Pins the exact layout: groups and keys in the order they were written, one blank line
    // between groups, and the blank at the start of a value kept.
    EXPECT_EQ(ReadWholeFile(file),
              "[Recent File List]\nFile1=/home/me/a b.zeb\nFile2= /lead blank\n\n[Settings]\nPreviewPages=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    // The mask strips the file type bits, leaving the permissions. The folder must have exactly
    // 0700, while for the file below the check is that group and others have no access at all.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file left behind";

    // A second store has to load the values from disk. Group and key names match in any case, but
    // the values come back unchanged.
    ProfileStore again(file);
    EXPECT_EQ(again.GetProfileString("recent file list", "FILE1"), "/home/me/a b.zeb");
    EXPECT_EQ(again.GetProfileString("Recent File List", "File2"), " /lead blank");
    EXPECT_EQ(again.GetProfileInt("Settings", "PreviewPages", 0), 2);
    EXPECT_EQ(again.GetProfileString("Settings", "Missing", "dflt"), "dflt");
}

TEST_F(ProfileStoreTest, RefusesWhatCannotBeStored) {
    ProfileStore store(file);
    // A line break inside a value would split it into two lines, the second of which could be read
    // as another entry. In the same way a ] would end the group name early and a = would end the
    // key early.
    EXPECT_FALSE(store.WriteProfileString("Recent File List", "File1", "/tmp/line\nbreak.zeb"));
    EXPECT_FALSE(store.WriteProfileString("Recent File List", "File1", "/tmp/cr\r.zeb"));
    EXPECT_FALSE(store.WriteProfileString("Bad]Section", "File1", "x"));
    EXPECT_FALSE(store.WriteProfileString("Settings", "a=b", "x"));
    EXPECT_FALSE(store.WriteProfileString("Settings", "", "x"));
    // A refused write must not linger in memory either, and it must not create the file.
    EXPECT_EQ(store.GetProfileString("Recent File List", "File1", "none"), "none");
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ProfileStoreTest, CorruptContentGivesDefaultsAndKeepsGoodLines) {
    struct Case { const char* name; std::string text; const char* file1; int pages; };
    // The binary text needs its explicit length of 8, because its first byte is zero and would end
    // a C string at once. In the unterminated case the broken header opens no group, so the File1
    // line below it belongs to none and is dropped. Numbers are taken whole or not at all: 2x
    // gives the default 0, not 2.
    const Case cases[] = {
        {"empty", "", "", 0},
        {"binary", std::string("\x00\xff\x01[\x02\n=\x7f", 8), "", 0},
        {"value before any group", "File1=/a\n[Settings]\nPreviewPages=3\n", "", 3},
        {"unterminated group", "[Recent File List\nFile1=/a\n", "", 0},
        {"line without =", "[Recent File List]\nFile1\nFile2=/b\n", "", 0},
        {"CRLF and control characters", "[Recent File List]\r\nFile1=/a\x01\x1b.zeb\r\n", "/a.zeb", 0},
        {"later duplicate wins", "[Settings]\nPreviewPages=1\npreviewpages=4\n", "", 4},
        {"number with junk", "[Settings]\nPreviewPages=2x\n", "", 0},
        {"number out of range", "[Settings]\nPreviewPages=99999999999\n", "", 0},
        {"comments", "; c\n# c\n[Recent File List]\nFile1=/x\n", "/x", 0},
    };
    for (const Case& c : cases) {
        WriteWholeFile(file, c.text);
        ProfileStore store(file);
        EXPECT_EQ(store.GetProfileString("Recent File List", "File1"), c.file1) << c.name;
        EXPECT_EQ(store.GetProfileInt("Settings", "PreviewPages", 0), c.pages) << c.name;
    }
}

TEST_F(ProfileStoreTest, OversizedOrUnreadableFileGivesDefaults) {
    // The header and entry add 26 bytes to a run of kMaxFileSize semicolons, which puts the file
    // over the limit. The entry itself is valid, so getting 0 instead of 5 shows that an oversized
    // file is ignored as a whole, not cut off at the limit.
    WriteWholeFile(file, "[Settings]\nPreviewPages=5\n" + std::string(ProfileStore::kMaxFileSize, ';'));
    EXPECT_EQ(ProfileStore(file).GetProfileInt("Settings", "PreviewPages", 0), 0);

    fs::remove(file);
    fs::create_directories(file);  // a folder where the file should be
    ProfileStore store(file);
    EXPECT_EQ(store.GetProfileInt("Settings", "PreviewPages", 7), 7);
    EXPECT_FALSE(store.WriteProfileInt("Settings", "PreviewPages", 1));  // the save fails, quietly
    // The failed save must not have replaced or removed what stands at the path.
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(ProfileStoreTest, DeleteSectionLeavesNoEmptyGroup) {
    ProfileStore store(file);
    store.WriteProfileString("Recent File List", "File1", "/a");
    store.WriteProfileInt("Settings", "PreviewPages", 1);
    EXPECT_TRUE(store.DeleteSection("RECENT FILE LIST"));
    EXPECT_EQ(ReadWholeFile(file), "[Settings]\nPreviewPages=1\n");
    // Deleting the last entry takes its group header along, which leaves an empty text.
    store.DeleteEntry("Settings", "PreviewPages");
    EXPECT_EQ(ReadWholeFile(file), "");
}

TEST_F(ProfileStoreTest, RemoveDeletesFileAndEmptyFolder) {
    ProfileStore store(file);
    store.WriteProfileInt("Settings", "PreviewPages", 1);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(store.Remove());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.parent_path()));
    // Removal stops at the folder that held the file; the config folder above it stays.
    EXPECT_TRUE(fs::exists(file.parent_path().parent_path()));
    EXPECT_TRUE(ProfileStore(file).Remove()) << "nothing to remove is not a failure";
}

}  // namespace
