/*
 * Drives CDocument's new, open, save and save-query paths against real files in a temporary
 * folder. TextDoc supplies contents that can fail on demand in the middle of Serialize, while the
 * fixture records each prompt and plays back prepared answers. Most tests set up a file and the
 * document, make one call, then compare the file on disk, the text in memory, the modified flag
 * and the prompts shown. The rule behind many of them is that a failed save leaves both the old
 * file and the document as they were, whereas a failed load leaves an empty document.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/framework/Document.h"
#include "platform/framework/Prompt.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"
#include "tests/support/recorded_prompts.h"
#include "tests/support/unprivileged.h"

namespace {

// A document whose contents are one string, with switches to fail mid-way.
class TextDoc : public CDocument {
public:
    // What Raise throws: three framework exceptions, or foreign, a standard C++ exception that the
    // framework did not define.
    enum class Fail { none, fileError, formatError, memory, foreign };
    std::string text;
    Fail fail = Fail::none;
    // Counts DeleteContents calls, so tests can tell whether and how often the document was
    // emptied.
    int deletes = 0;
    // Counts Serialize calls; zero proves that an operation ended before touching any contents.
    int serializes = 0;

    void DeleteContents() override {
        text.clear();
        ++deletes;
    }
    // Fails, when told to, after half the text has been stored or after the first block has been
    // loaded, so the caller has partial work to undo.
    void Serialize(CArchive& ar) override {
        ++serializes;
        if (ar.IsStoring()) {
            ar.Write(text.data(), UINT(text.size() / 2));
            ar.Flush();  // half of it reaches the file before the failure
            Raise();
            // Subtracting the first half instead of halving again keeps odd lengths whole: 13
            // bytes go out as 6 and 7.
            ar.Write(text.data() + text.size() / 2, UINT(text.size() - text.size() / 2));
        } else {
            char buffer[256];
            UINT n;
            while ((n = ar.Read(buffer, sizeof buffer)) > 0) {
                // Appends before raising, so a failed load leaves partial text that the document
                // must clear away. Appending also means that old text would survive if it were not
                // deleted first.
                text.append(buffer, n);
                Raise();
            }
        }
    }

private:
    // The throwing cases need no break because they never return; with Fail::none the call does
    // nothing.
    void Raise() {
        switch (fail) {
        case Fail::fileError: AfxThrowFileException(CFileException::diskFull);
        case Fail::formatError: AfxThrowArchiveException(CArchiveException::endOfFile);
        case Fail::memory: AfxThrowMemoryException();
        case Fail::foreign: throw std::runtime_error("boom");
        case Fail::none: break;
        }
    }
};

// Each test gets its own folder and document. The recorded prompts, file dialog requests and
// prepared answers come from the RecordedPrompts base.
class DocumentTest : public ::testing::Test, protected zebtest::RecordedPrompts {
protected:
    // Directory order is unspecified, so compare the result directly only when a single name is
    // expected.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
        return names;
    }

    zebtest::TempFolder dir;
    TextDoc doc;
};

std::vector<unsigned char> Text(const std::string& s) { return {s.begin(), s.end()}; }

TEST_F(DocumentTest, SaveWritesNewFileWithDefaultMode) {
    const std::string path = dir.File("new.zeb");
    doc.text = "hello library";
    doc.SetModifiedFlag(TRUE);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(zebtest::ReadFile(path), Text("hello library"));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(shown.empty());
    // The mask can only be read by setting it, so it is set to 0 and put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    ::stat(path.c_str(), &info);
    // A new file gets the ordinary creation mode: with a mask of 022 that is 0644. A narrower mode
    // left over from a temporary file would fail here.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"new.zeb"});
}

// One failure and the message it must produce, used for failed saves and failed loads alike.
struct SaveFailure {
    TextDoc::Fail fail;
    const char* message;  // "%1" stands for the path
};

TEST_F(DocumentTest, FailedSaveKeepsOldFileContentsAndFlag) {
    const SaveFailure cases[] = {
        {TextDoc::Fail::fileError, "Disk full while accessing %1."},
        {TextDoc::Fail::foreign, "Failed to save document."},
        {TextDoc::Fail::formatError, "Unexpected file format."},
        {TextDoc::Fail::memory, "Out of memory."},
    };
    const std::string path = dir.File("old.zeb");
    for (const SaveFailure& c : cases) {
        zebtest::WriteFile(path, Text("OLD CONTENTS"));
        shown.clear();
        // Half of these 43 bytes is 21, more than the 12 bytes of the old file. Writing straight
        // into the target would therefore destroy all the old contents before the failure.
        doc.text = "a much longer new text that is half written";
        doc.SetModifiedFlag(TRUE);
        doc.fail = c.fail;
        EXPECT_FALSE(doc.OnSaveDocument(path));
        EXPECT_EQ(zebtest::ReadFile(path), Text("OLD CONTENTS"));
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.text, "a much longer new text that is half written");
        // One failure gives exactly one message, even though several layers see the exception.
        ASSERT_EQ(shown.size(), 1u);
        std::string expected = c.message;
        if (auto at = expected.find("%1"); at != std::string::npos) expected.replace(at, 2, path);
        EXPECT_EQ(shown[0].text, expected);
        EXPECT_EQ(shown[0].type, MB_ICONEXCLAMATION);
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"old.zeb"});  // no temporary left behind
    }
}

// Saving through a symbolic link must update the file it points to. Replacing the link by a rename
// would leave real.zeb old, and a freshly created file would lose the 0640 mode.
TEST_F(DocumentTest, SaveKeepsPermissionsAndSymlink) {
    const std::string real = dir.File("real.zeb");
    const std::string link = dir.File("link.zeb");
    zebtest::WriteFile(real, Text("old"));
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, link);
    doc.text = "new";
    ASSERT_TRUE(doc.OnSaveDocument(link));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(zebtest::ReadFile(real), Text("new"));
    struct stat info {};
    ::stat(real.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(DocumentTest, ReadOnlyTargetIsRefused) {
    // Opens the folder to everyone, so that the file's own read-only mode is the only reason left
    // for a refusal.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string path = dir.File("ro.zeb");
    zebtest::WriteFile(path, Text("keep"));
    ::chmod(path.c_str(), 0444);
    // Permission bits do not stop root, so the save runs as an unprivileged user. All conditions
    // are folded into one result, and a negative value means that no such user is available.
    int result = zebtest::RunUnprivileged([&] {
        doc.text = "new";
        doc.SetModifiedFlag(TRUE);
        bool refused = !doc.OnSaveDocument(path);
        // A serializes count of zero shows that the refusal came before any contents were
        // produced.
        return refused && shown.size() == 1 && shown[0].text == "Access to " + path + " was denied." &&
               doc.serializes == 0 && doc.IsModified() && zebtest::ReadFile(path) == Text("keep");
    });
    if (result < 0) GTEST_SKIP() << "no unprivileged user";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(zebtest::ReadFile(path), Text("keep"));
}

// A folder that takes no new file (no temporary beside the target) around a
// file that may be written: the file is rewritten in place, and a save that
// fails half-way puts the old contents back.
TEST_F(DocumentTest, FolderWithoutRoomForATemporaryGetsTheFileRewrittenInPlace) {
    const std::string path = dir.File("shared.zeb");
    zebtest::WriteFile(path, Text("the old and longer contents"));
    ::chmod(path.c_str(), 0666);
    ::chmod(dir.path().c_str(), 0555);
    // Remembers the inode, to tell rewriting in place from replacement by a new file.
    struct stat before {};
    ::stat(path.c_str(), &before);
    int result = zebtest::RunUnprivileged([&] {
        doc.text = "half of this is written";
        // The failure strikes after 11 of 23 bytes have gone out, so the 27 old bytes must be
        // restored in full, including the tail beyond the new text.
        doc.fail = TextDoc::Fail::fileError;
        const bool failedSaveKeepsOld =
            !doc.OnSaveDocument(path) && zebtest::ReadFile(path) == Text("the old and longer contents");
        doc.fail = TextDoc::Fail::none;
        // Three bytes over 27: unless the file is also cut to length, the end of the old contents
        // would remain after them.
        doc.text = "new";
        doc.SetModifiedFlag(TRUE);
        const bool saved = doc.OnSaveDocument(path) && !doc.IsModified();
        // The single prompt belongs to the failed save; the successful one shows nothing.
        return failedSaveKeepsOld && saved && zebtest::ReadFile(path) == Text("new") && shown.size() == 1;
    });
    // Gives the owner write access again before the test can skip, since entries cannot be removed
    // from a folder without it.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    if (result < 0) GTEST_SKIP() << "no unprivileged user";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(zebtest::ReadFile(path), Text("new"));
    struct stat after {};
    ::stat(path.c_str(), &after);
    // The same inode proves that the file was rewritten and not swapped for another.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"shared.zeb"});
}

// The missing part is the folder, but the message names the full path that was asked for.
TEST_F(DocumentTest, SaveIntoMissingFolderReportsPath) {
    const std::string path = dir.File("nowhere/x.zeb");
    EXPECT_FALSE(doc.OnSaveDocument(path));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, path + " was not found.");
}

// The file must be opened before the current contents are deleted; in the other order a mistyped
// name would cost the user the document.
TEST_F(DocumentTest, OpenThatCannotStartChangesNothing) {
    doc.text = "current";
    doc.SetModifiedFlag(TRUE);
    const std::string path = dir.File("missing.zeb");
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.text, "current");
    EXPECT_EQ(doc.deletes, 0);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, path + " was not found.");
    EXPECT_EQ(shown[0].type, MB_ICONEXCLAMATION);
}

TEST_F(DocumentTest, OpenRefusedWhileAnotherHoldsTheFileExclusively) {
    const std::string path = dir.File("busy.zeb");
    zebtest::WriteFile(path, Text("x"));
    CFile writer;
    // The exclusive hold lasts until writer goes out of scope, so it covers the attempt to open
    // below.
    ASSERT_TRUE(writer.Open(path, CFile::modeReadWrite | CFile::shareExclusive));
    EXPECT_FALSE(doc.OnOpenDocument(path));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "A sharing violation occurred while accessing " + path + ".");
}

TEST_F(DocumentTest, OpenLoadsAndClearsFlag) {
    const std::string path = dir.File("a.zeb");
    zebtest::WriteFile(path, Text("stored text"));
    doc.text = "previous";
    doc.SetModifiedFlag(TRUE);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.text, "stored text");
    // Exactly one deletion, before loading. Without it the result would be "previousstored text",
    // because Serialize appends.
    EXPECT_EQ(doc.deletes, 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(shown.empty());
}

// An empty file opens as an empty document: the old text is still deleted, but Serialize is not
// called, so formats that expect a header never see zero bytes.
TEST_F(DocumentTest, EmptyFileIsNotSerialized) {
    const std::string path = dir.File("empty.zeb");
    zebtest::WriteFile(path, {});
    doc.text = "previous";
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.serializes, 0);
    EXPECT_EQ(doc.text, "");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DocumentTest, LoadFailuresEmptyTheDocument) {
    const SaveFailure cases[] = {
        {TextDoc::Fail::fileError, "Disk full while accessing %1."},
        {TextDoc::Fail::formatError, "Unexpected file format."},
        {TextDoc::Fail::foreign, "Failed to open document."},
        {TextDoc::Fail::memory, "Out of memory."},
    };
    const std::string path = dir.File("bad.zeb");
    // These 11 bytes fit into the first block, so all of them are already in the document when the
    // failure is raised.
    zebtest::WriteFile(path, Text("partly read"));
    for (const SaveFailure& c : cases) {
        shown.clear();
        doc.fail = c.fail;
        // The document is reused for every case, so deletions are counted from here.
        int deletesBefore = doc.deletes;
        EXPECT_FALSE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.text, "");
        EXPECT_EQ(doc.deletes, deletesBefore + 2);  // before loading and after the failure
        ASSERT_EQ(shown.size(), 1u);
        std::string expected = c.message;
        if (auto at = expected.find("%1"); at != std::string::npos) expected.replace(at, 2, path);
        EXPECT_EQ(shown[0].text, expected);
    }
}

// Another program changes the file between our load and our save: the save
// asks first, and No keeps their change. A save of our own, or a file that
// nobody touched, asks nothing.
TEST_F(DocumentTest, SaveOverAFileChangedByAnotherProgramAsksFirst) {
    const std::string path = dir.File("shared.zeb");
    const std::string question = path + " was changed by another program. Overwrite it?";
    // One way in which another program may alter the file; the name labels a failing round.
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    // Each change leaves a different trace: another size, then the same size with another time,
    // then the same size and time in another file. Comparing only some of these would miss one of
    // the rounds.
    const Change changes[] = {
        {"longer", [&] { zebtest::WriteFile(path, Text("theirs, longer")); }},
        {"same size, later time",
         [&] {
             zebtest::WriteFile(path, Text("THEIRS"));
             // Sets the time 60 seconds ahead, so that it differs even if both writes fall within
             // one tick of the file clock. UTIME_OMIT leaves the access time alone.
             const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 60, 0}};
             ::utimensat(AT_FDCWD, path.c_str(), later, 0);
         }},
        {"replaced by a rename",
         [&] {
             const timespec same[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
             struct stat st {};
             ::stat(path.c_str(), &st);
             zebtest::WriteFile(path + ".new", Text("THEIRS"));
             // Gives the replacement the original's modification time. As "theirs" and "THEIRS"
             // are both 6 bytes long, neither size nor time reveals the swap.
             const timespec stamp[2] = {same[0], st.st_mtim};
             ::utimensat(AT_FDCWD, (path + ".new").c_str(), stamp, 0);
             std::filesystem::rename(path + ".new", path);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Written and opened anew in each round, so the document's knowledge of the file starts
        // from this state.
        zebtest::WriteFile(path, Text("theirs"));
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.text = "mine";
        doc.SetModifiedFlag(TRUE);
        change.make();
        const auto theirs = zebtest::ReadFile(path);
        shown.clear();
        answer = IDNO;
        EXPECT_FALSE(doc.OnSaveDocument(path));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, question);
        EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONEXCLAMATION);
        EXPECT_EQ(zebtest::ReadFile(path), theirs);
        EXPECT_TRUE(doc.IsModified());

        shown.clear();
        // The earlier No did not accept the change, so the second attempt must ask again before it
        // overwrites.
        answer = IDYES;
        EXPECT_TRUE(doc.OnSaveDocument(path));
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(zebtest::ReadFile(path), Text("mine"));
        // Our own save is no other program's change.
        shown.clear();
        doc.text = "mine again";
        // The save just made must have refreshed what the document remembers about the file, or it
        // would take its own write for a stranger's.
        EXPECT_TRUE(doc.OnSaveDocument(path));
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(zebtest::ReadFile(path), Text("mine again"));
    }
    // Saved elsewhere, the old file is not this document's any more.
    zebtest::WriteFile(path, Text("theirs"));
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // From here the document follows other.zeb, so the change to the old path below must not raise
    // a question.
    ASSERT_TRUE(doc.OnSaveDocument(dir.File("other.zeb")));
    zebtest::WriteFile(path, Text("changed by them"));
    shown.clear();
    EXPECT_TRUE(doc.OnSaveDocument(dir.File("other.zeb")));
    EXPECT_TRUE(shown.empty());
}

// Walks through the answers in turn: Cancel stops the caller, No lets it go on without saving, and
// Yes lets it go on only if the save succeeds.
TEST_F(DocumentTest, SaveQuery) {
    EXPECT_TRUE(doc.SaveModified());  // unmodified: no question
    EXPECT_TRUE(shown.empty());

    doc.SetTitle("a.zeb");
    doc.SetModifiedFlag(TRUE);
    answer = IDCANCEL;
    EXPECT_FALSE(doc.SaveModified());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Save changes to a.zeb?");
    EXPECT_EQ(shown[0].type, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    answer = IDNO;
    EXPECT_TRUE(doc.SaveModified());
    // No saves nothing, so the flag stays set although the caller may continue.
    EXPECT_TRUE(doc.IsModified());

    // Yes on a document without a path asks for a name; cancelling it cancels.
    answer = IDYES;
    // An empty answer plays a cancelled file dialog.
    dialogAnswer = {};
    EXPECT_FALSE(doc.SaveModified());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].open);
    EXPECT_EQ(requests[0].title, "Save As");
    // Without a path, the title serves as the suggested file name.
    EXPECT_EQ(requests[0].initialName, "a.zeb");
    ASSERT_FALSE(requests[0].filters.empty());
    EXPECT_EQ(requests[0].filters.back().first, "All Files (*.*)");

    const std::string path = dir.File("chosen.zeb");
    // The dialog is now accepted with this path, while the prompt still answers Yes.
    dialogAnswer = {true, {path}};
    doc.text = "saved";
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_FALSE(doc.IsModified());
    // Saving under a chosen name makes it the document's path, and the title follows from the file
    // name.
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(doc.GetTitle(), "chosen.zeb");
    EXPECT_EQ(zebtest::ReadFile(path), Text("saved"));
}

// A later save must not land on the previous document's file, so the path is cleared along with
// the text and the flag.
TEST_F(DocumentTest, NewDocumentEmptiesAndForgetsPath) {
    doc.SetPathName(dir.File("x.zeb"), FALSE);
    doc.text = "t";
    doc.SetModifiedFlag(TRUE);
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.text, "");
    EXPECT_EQ(doc.GetPathName(), "");
    EXPECT_FALSE(doc.IsModified());
}

// The command reaches CDocument's own save handler although TextDoc adds no map. As a path is
// already set, the text goes straight to that file.
TEST_F(DocumentTest, SaveCommandRoutesThroughTheMap) {
    const std::string path = dir.File("cmd.zeb");
    doc.SetPathName(path, FALSE);
    doc.text = "by command";
    doc.SetModifiedFlag(TRUE);
    EXPECT_TRUE(doc.OnCmdMsg(57603 /* ID_FILE_SAVE */, CN_COMMAND_PROBE, nullptr));
    EXPECT_TRUE(doc.OnCmdMsg(57603, CN_COMMAND, nullptr));
    EXPECT_EQ(zebtest::ReadFile(path), Text("by command"));
    // An id without an entry in the maps must be reported as unhandled.
    EXPECT_FALSE(doc.OnCmdMsg(32771, CN_COMMAND_PROBE, nullptr));
}

}  // namespace
