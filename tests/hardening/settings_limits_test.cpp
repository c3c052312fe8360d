// The settings file at the largest size that is read: every value in it is
// kept, however many there are (the lookups while reading must not grow with
// the square of their number, or start-up stalls on such a file).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/desktop/ProfileStore.h"
#include "platform/desktop/RecentFileList.h"
#include "tests/support/files.h"

namespace {

TEST(SettingsLimits, LargestFileKeepsEveryValue) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("zeb-settings-" + std::to_string(::getpid()) + ".ini");
    std::string text = "[Settings]\n";
    int count = 0;
    for (; text.size() + 64 < ProfileStore::kMaxFileSize; ++count) text += "Value" + std::to_string(count) + "=" + std::to_string(count) + "\n";
    text += "[Recent File List]\nFile1=/home/me/a.zeb\n";
    ASSERT_LE(text.size(), ProfileStore::kMaxFileSize);
    zebtest::WriteText(path, text);

    const ProfileStore store(path);
    std::filesystem::remove(path);
    EXPECT_GT(count, 50000);
    for (int i : {0, 1, count / 2, count - 1})
        EXPECT_EQ(store.GetProfileInt("Settings", "VALUE" + std::to_string(i), -1), i);
    EXPECT_EQ(store.GetProfileString("Recent File List", "File1"), "/home/me/a.zeb");
    EXPECT_EQ(store.Serialize().size(), text.size() + 1);  // a blank line between the groups
}

}  // namespace

namespace {

// A recent-file entry as long as the settings file allows, many folders deep:
// shortened like any other, keeping the folders nearest the file.
TEST(SettingsLimits, DeepRecentFileIsShortened) {
    CString path;
    for (int i = 0; i < 200000; ++i) path += "/a";
    path += "/x.zeb";
    CString expected = "/...";
    for (int i = 0; i < 10; ++i) expected += "/a";
    expected += "/x.zeb";
    EXPECT_EQ(CRecentFileList::AbbreviatePath(path, 30), expected);
    EXPECT_EQ(CRecentFileList::AbbreviatePath("/\xC3\xA9/" + std::string(40, 'b'), 30), std::string(30, 'b'));
}

}  // namespace
