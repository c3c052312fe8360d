/*
 * Checks the list of recently opened files: its order, its storage in a ProfileStore, and the
 * texts shown for its entries. Names enter through Add at index 0, and the tests compare the whole
 * list after each change that matters. WriteList and ReadList carry it through an ini file as keys
 * File1, File2 and so on. Display names and menu texts are worked out from an entry and the
 * current folder passed in, so they need no real files.
 */
#include <gtest/gtest.h>

#include "platform/desktop/ProfileStore.h"
#include "platform/desktop/RecentFileList.h"
#include "tests/framework/shell_TempFolder.h"

namespace {

constexpr UINT kFirstMru = 57616;

// Four entries, stored under keys made from File%d counting from 1, and display names of at most
// 30 characters. The expected values in the tests below depend on these two limits.
CRecentFileList MakeList() { return CRecentFileList(kFirstMru, "Recent File List", "File%d", 4, 30); }

// GetSize counts the slots and not the names, so a list that is not full ends in empty strings.
std::vector<CString> Entries(const CRecentFileList& list) {
    std::vector<CString> out;
    for (int i = 0; i < list.GetSize(); ++i) out.push_back(list[i]);
    return out;
}

TEST(RecentFileList, FiveOpensKeepTheLastFourMostRecentFirst) {
    CRecentFileList list = MakeList();
    // The fifth name pushes out /d/1.zeb, the oldest.
    for (const char* p : {"/d/1.zeb", "/d/2.zeb", "/d/3.zeb", "/d/4.zeb", "/d/5.zeb"}) list.Add(p);
    EXPECT_EQ(Entries(list), (std::vector<CString>{"/d/5.zeb", "/d/4.zeb", "/d/3.zeb", "/d/2.zeb"}));
}

TEST(RecentFileList, ReopeningAnEntryMovesItUpAndKeepsTheOthersInOrder) {
    CRecentFileList list = MakeList();
    for (const char* p : {"/d/1.zeb", "/d/2.zeb", "/d/3.zeb", "/d/4.zeb"}) list.Add(p);
    list.Add("/d/2.zeb");  // entry 3
    // Nothing drops out, because the name was already there: the entries above its old place move
    // down by one and /d/1.zeb keeps its slot.
    EXPECT_EQ(Entries(list), (std::vector<CString>{"/d/2.zeb", "/d/4.zeb", "/d/3.zeb", "/d/1.zeb"}));
    list.Add("/D/3.ZEB");  // another case is another file: a new entry
    EXPECT_EQ(Entries(list), (std::vector<CString>{"/D/3.ZEB", "/d/2.zeb", "/d/4.zeb", "/d/3.zeb"}));
    // Adding the name that is already first changes nothing.
    list.Add("/D/3.ZEB");
    EXPECT_EQ(Entries(list), (std::vector<CString>{"/D/3.ZEB", "/d/2.zeb", "/d/4.zeb", "/d/3.zeb"}));
}

TEST(RecentFileList, RemoveClosesTheGap) {
    CRecentFileList list = MakeList();
    for (const char* p : {"/a", "/b", "/c"}) list.Add(p);
    list.Remove(1);
    EXPECT_EQ(Entries(list), (std::vector<CString>{"/c", "/a", "", ""}));
    // Indices outside the four slots are ignored, on both sides.
    list.Remove(7);
    list.Remove(-1);
    EXPECT_EQ(Entries(list), (std::vector<CString>{"/c", "/a", "", ""}));
    list.Add("/d");
    EXPECT_EQ(Entries(list), (std::vector<CString>{"/d", "/c", "/a", ""}));
}

TEST(RecentFileList, WriteAndReadThroughTheSettings) {
    ShellTempFolder temp;
    const auto file = temp.path() / "ZEBkit.ini";
    CRecentFileList list = MakeList();
    list.Add("/d/1.zeb");
    list.Add("/d/2.zeb");
    {
        ProfileStore store(file);
        // A leftover from an earlier, longer list. WriteList has two names to store and must also
        // drop this key, or it would come back at the next ReadList.
        store.WriteProfileString("Recent File List", "File4", "/stale");
        list.WriteList(store);
    }
    EXPECT_EQ(ReadWholeFile(file), "[Recent File List]\nFile1=/d/2.zeb\nFile2=/d/1.zeb\n");

    CRecentFileList read = MakeList();
    read.ReadList(ProfileStore(file));
    EXPECT_EQ(Entries(read), (std::vector<CString>{"/d/2.zeb", "/d/1.zeb", "", ""}));

    CRecentFileList odd = MakeList();
    // The store refuses a value with a line break. Keys are numbered by the names written, not by
    // list index, so /d/1.zeb at index 2 becomes File2.
    for (const char* p : {"/d/1.zeb", "/d/new\nline.zeb", "/d/3.zeb"}) odd.Add(p);
    {
        ProfileStore store(file);
        odd.WriteList(store);
    }
    EXPECT_EQ(ReadWholeFile(file), "[Recent File List]\nFile1=/d/3.zeb\nFile2=/d/1.zeb\n")
        << "a name with a newline is skipped without leaving a gap";

    ProfileStore store(file);
    store.WriteProfileInt("Settings", "PreviewPages", 2);
    MakeList().WriteList(store);  // an empty list leaves no group
    EXPECT_EQ(ReadWholeFile(file), "[Settings]\nPreviewPages=2\n");
}

TEST(RecentFileList, DisplayNames) {
    struct Case { const char* path; const char* currentDir; const char* shown; };
    // A file directly in the current folder shows as its bare name. Any other path is shown whole
    // if it fits in 30 characters; if not, leading folders give way to /... until it does. For
    // /home/me/projects/libraries/a.zeb, 33 long, keeping two folders gives 29, while keeping me
    // as well would give 32. When even /.../ plus the name is too long, the name stands alone, cut
    // at 30 if need be. The umlaut name takes over 30 bytes in UTF-8 yet stays whole, so the limit
    // counts characters.
    const Case cases[] = {
        {"/home/me/a.zeb", "/home/me", "a.zeb"},
        {"/home/me/a.zeb", "/home/me/", "a.zeb"},
        {"/HOME/me/a.zeb", "/home/me", "/HOME/me/a.zeb"},  // another folder here
        {"/home/me/sub/a.zeb", "/home/me", "/home/me/sub/a.zeb"},
        {"/top.zeb", "/", "top.zeb"},
        {"/home/me/projects/libraries/a.zeb", "/tmp", "/.../projects/libraries/a.zeb"},
        {"/home/me/projects/libraries/2026/a.zeb", "/tmp", "/.../libraries/2026/a.zeb"},
        {"/a/very-long-folder-name-indeed/x.zeb", "/tmp", "/.../x.zeb"},
        {"/a/b/file-name-of-thirty-chars!.zeb", "/tmp", "file-name-of-thirty-chars!.zeb"},
        {"/a/b/this-file-name-is-longer-than-thirty.zeb", "/tmp", "this-file-name-is-longer-than-"},
        {"/a/b/ääääääääääääääääääääääääää.zeb", "/tmp", "ääääääääääääääääääääääääää.zeb"},
    };
    for (const Case& c : cases) {
        CRecentFileList list = MakeList();
        list.Add(c.path);
        EXPECT_EQ(list.GetDisplayName(0, c.currentDir), c.shown) << c.path;
    }
    // An empty slot and an index past the end both give an empty text.
    EXPECT_EQ(MakeList().GetDisplayName(0, "/"), "");
    EXPECT_EQ(MakeList().GetDisplayName(9, "/"), "");
}

TEST(RecentFileList, MenuTextNumbersAndDoublesAmpersands) {
    CRecentFileList list = MakeList();
    list.Add("/d/R&D.zeb");
    list.Add("/d/b.zeb");
    // The number is the index plus one, and the & before it makes it the menu's access key. An
    // ampersand in the name has to be doubled, or the menu would take it for another such mark.
    EXPECT_EQ(list.GetMenuText(0, "/d"), "&1 b.zeb");
    EXPECT_EQ(list.GetMenuText(1, "/d"), "&2 R&&D.zeb");
    EXPECT_EQ(list.GetMenuText(1, "/x"), "&2 /d/R&&D.zeb");
}

}  // namespace
