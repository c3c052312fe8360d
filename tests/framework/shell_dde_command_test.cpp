/*
 * Checks the parser of DDE command strings: accepted forms must give the right kind and unquoted
 * arguments, and near misses must give no result at all.
 */
#include <gtest/gtest.h>

#include "platform/desktop/DdeCommand.h"

namespace {

using Kind = DdeCommand::Kind;

TEST(DdeCommand, TheThreeForms) {
    auto open = ParseDdeCommand(R"([open("/home/me/a b.zeb")])");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->kind, Kind::Open);
    EXPECT_EQ(open->path, "/home/me/a b.zeb");

    // Brackets and commas inside the quotes belong to the path and must not end or split an
    // argument.
    auto print = ParseDdeCommand(R"([print("/x/(y),z.zeb")])");
    ASSERT_TRUE(print);
    EXPECT_EQ(print->kind, Kind::Print);
    EXPECT_EQ(print->path, "/x/(y),z.zeb");

    auto printTo = ParseDdeCommand(R"([printto("/a.zeb","Office Printer","drv","lp0")])");
    ASSERT_TRUE(printTo);
    EXPECT_EQ(printTo->kind, Kind::PrintTo);
    EXPECT_EQ(printTo->path, "/a.zeb");
    EXPECT_EQ(printTo->printer, "Office Printer");
    EXPECT_EQ(printTo->driver, "drv");
    EXPECT_EQ(printTo->port, "lp0");
}

TEST(DdeCommand, AnythingElseIsIgnored) {
    // Mostly a valid command with one thing changed, such as a space, a capital or an argument too
    // many, so the parser may not be lenient anywhere.
    const char* rejected[] = {
        "",
        "[open(\"/a\")] ",
        " [open(\"/a\")]",
        "[OPEN(\"/a\")]",
        "[open( \"/a\")]",
        "[open(\"/a\" )]",
        "[open(/a)]",
        "[open(\"/a)]",
        "[open(\"\")]",
        "[open(\"/a\",\"/b\")]",
        "[open(\"/a\"b\")]",
        "[open(\"/a\")][open(\"/b\")]",
        "[print(\"/a\",\"p\",\"d\",\"o\")]",
        "[printto(\"/a\",\"p\",\"d\")]",
        "[printto(\"/a\", \"p\",\"d\",\"o\")]",
        "[printto(\"/a\",\"p\",\"d\",\"o\",\"x\")]",
        "[close()]",
        "[open(\"",
    };
    for (const char* text : rejected) EXPECT_FALSE(ParseDdeCommand(text)) << text;
    // The length 14 is passed because the text holds a zero byte, at which a plain C string would
    // end.
    EXPECT_FALSE(ParseDdeCommand(CString("[open(\"/a\0b\")]", 14)));
}

}  // namespace
