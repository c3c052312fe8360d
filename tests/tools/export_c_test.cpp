// zebtool export-c: the header is compiled, as C99 and as C++ with every
// warning an error, and run; what the program reads from it must be the
// library's own indices and colours. Names that are no C identifier are
// refused before anything is written.
#include <filesystem>
#include <string>
#include <vector>

#include "library/LibraryColours.h"
#include "platform/graphics/FullRange.h"
#include "tests/support/library_file_builder.h"
#include "tests/support/zebtool_run.h"

using zebtest::Bytes;
using zebtest::FileBuilder;
using zebtest::ProgramRun;

namespace {

// Prints everything the header holds, the same way from C and from C++.
// NAME stands for the header's name; a second file includes the header
// without using it, which must not warn either.
constexpr const char* kPrinter = R"(#include <stdio.h>
#include "HEADER"
#include "HEADER"

int main(void) {
    unsigned k, i;
    unsigned long colours = sizeof NAME_palette / sizeof NAME_palette[0];
    printf("count %u\n", (unsigned)NAME_count);
    for (k = 0; k < NAME_count; ++k) {
        printf("entry %u %ux%u:", k, (unsigned)NAME_width[k], (unsigned)NAME_height[k]);
        for (i = 0; i < (unsigned)NAME_width[k] * NAME_height[k]; ++i) printf(" %u", (unsigned)NAME_pixels[k][i]);
        printf("\n");
    }
    printf("palette %lu:", colours);
    for (i = 0; i < colours; ++i) printf(" %u", (unsigned)NAME_palette[i]);
    printf("\n");
    return 0;
}
)";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ExportCTest : public zebtest::ZebtoolFixture {
protected:
    // What the printer must print for the library in bytes, by the formulas
    // the header promises, from the library's own entries and colours.
    static std::string Expected(const Bytes& bytes, const std::string& format) {
        CZEBkitDoc doc;
        zebtest::LoadFromBytes(doc, bytes);
        std::string out = "count " + std::to_string(doc.m_bitmaps.GetSize()) + "\n";
        for (int k = 0; k < int(doc.m_bitmaps.GetSize()); ++k) {
            const gdi::HBITMAP entry = doc.m_bitmaps[k]->GetSafeHandle();
            out += "entry " + std::to_string(k) + " " + std::to_string(zebtest::SizeOf(entry).cx) + "x" +
                   std::to_string(zebtest::SizeOf(entry).cy) + ":";
            for (std::uint8_t p : zebtest::PixelsOf(entry)) out += " " + std::to_string(p);
            out += "\n";
        }
        const LibraryColours colours(doc);
        out += format == "rgb888" ? "palette 768:" : "palette 256:";
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const unsigned r = FullRange(colours[i].red), g = FullRange(colours[i].green), b = FullRange(colours[i].blue);
            if (format == "rgb888") out += " " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
            if (format == "rgb565") out += " " + std::to_string((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
            if (format == "bgr555") out += " " + std::to_string((b >> 3) << 10 | (g >> 3) << 5 | r >> 3);
        }
        doc.DeleteContents();
        return out + "\n";
    }

    // Builds the printer against the header as C99 and as C++ and answers
    // what each printed (empty after a failure, which is reported).
    std::vector<std::string> CompileAndRun(const std::string& header, const std::string& name) {
        const std::string source = Replaced(Replaced(kPrinter, "HEADER", header), "NAME", name);
        zebtest::WriteText(Path("print.c"), source);
        zebtest::WriteText(Path("print.cpp"), source);
        zebtest::WriteText(Path("other.c"), "#include \"" + header + "\"\nint other(void);\nint other(void) { return 0; }\n");
        zebtest::WriteText(Path("other.cpp"), "#include \"" + header + "\"\nint other();\nint other() { return 0; }\n");
        std::vector<std::string> outputs;
        for (const std::string& build : {std::string("cc -std=c99 -Wall -Wextra -Werror -pedantic print.c other.c -o print-c"),
                                         std::string("c++ -Wall -Wextra -Werror -pedantic print.cpp other.cpp -o print-cpp")}) {
            SCOPED_TRACE(build);
            const ProgramRun compiled = zebtest::RunCommand("cd " + Quoted("") + " && " + build, m_dir);
            EXPECT_EQ(compiled.status, 0) << compiled.err;
            const std::string program = build.substr(build.rfind(' ') + 1);
            const ProgramRun run = compiled.status == 0 ? zebtest::RunCommand(Quoted(program), m_dir) : ProgramRun{};
            EXPECT_EQ(run.status, 0);
            outputs.push_back(run.out);
        }
        return outputs;
    }
};

TEST_F(ExportCTest, CompiledHeaderHoldsTheEntriesAndTheColoursAtFullRange) {
    // A block, a column and a row; the Distinct palette has every six-bit
    // value in its components, so each rounding of the formats shows.
    FileBuilder b;
    b.Header(FileBuilder::Palette::Distinct).Word(3);
    b.Entry(4, 3, FileBuilder::PatternColumns(4, 3, 1));
    b.Entry(1, 5, FileBuilder::PatternColumns(1, 5, 2));
    b.Entry(7, 1, FileBuilder::PatternColumns(7, 1, 3));
    zebtest::WriteFile(Path("lib.zeb"), b.bytes);
    const Bytes empty = FileBuilder().Header(FileBuilder::Palette::Distinct).Word(0).bytes;
    zebtest::WriteFile(Path("empty.zeb"), empty);

    struct Case {
        const char* library;
        const char* header;
        const char* options;
        const char* name;  // the arrays' name, given or made of the header's file name
        const char* format;
    };
    for (const Case& c : {Case{"lib.zeb", "sprites.h", "", "sprites", "rgb888"},
                          Case{"lib.zeb", "hud.h", "--palette rgb565 --name Hud2", "Hud2", "rgb565"},
                          Case{"lib.zeb", "3 tiles-v1.h", "--palette bgr555", "zeb_3_tiles_v1", "bgr555"},
                          Case{"empty.zeb", "none.h", "--palette rgb565", "none", "rgb565"}}) {
        SCOPED_TRACE(std::string(c.header) + " " + c.options);
        const ProgramRun run = Zebtool("export-c " + Quoted(c.library) + " " + Quoted(c.header) + " " + c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string expected = Expected(zebtest::ReadFile(Path(c.library)), c.format);
        for (const std::string& printed : CompileAndRun(c.header, c.name)) EXPECT_EQ(printed, expected);
    }
}

TEST_F(ExportCTest, NameThatIsNoIdentifierIsRefusedAndNothingWritten) {
    zebtest::WriteFile(Path("lib.zeb"), zebtest::LibraryBytes({{2, 2, 1}}));
    zebtest::WriteText(Path("old.h"), "/* kept */\n");
    for (const std::string& name : {std::string("2d"), std::string("a-b"), std::string("x[1];int y"),
                                    std::string("_Reserved"), std::string("a b"), std::string(""),
                                    std::string("caf\xc3\xa9"), std::string(49, 'n')}) {
        SCOPED_TRACE(name);
        for (const char* out : {"old.h", "new.h"}) {
            const ProgramRun run = Zebtool("export-c " + Quoted("lib.zeb") + " " + Quoted(out) + " --name " +
                                           zebtest::Quote(name));
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("not a C identifier"), std::string::npos) << run.err;
        }
        EXPECT_EQ(zebtest::ReadText(Path("old.h")), "/* kept */\n");
        EXPECT_FALSE(std::filesystem::exists(Path("new.h")));
    }
    // The longest name taken still compiles.
    const std::string longest(48, 'n');
    ASSERT_EQ(Zebtool("export-c " + Quoted("lib.zeb") + " " + Quoted("long.h") + " --name " + longest).status, 0);
    for (const std::string& printed : CompileAndRun("long.h", longest))
        EXPECT_EQ(printed, Expected(zebtest::ReadFile(Path("lib.zeb")), "rgb888"));
}

}  // namespace
