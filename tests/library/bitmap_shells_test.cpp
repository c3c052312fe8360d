// Empty CBitmap objects made ahead on another thread: every one taken is
// empty and new, however far ahead the maker is or whether it runs at all.
#include "library/BitmapShells.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// Takes count shells; each must be there, hold nothing, and be one not seen before.
void TakeDistinct(BitmapShells& shells, std::size_t count, std::vector<std::unique_ptr<gdi::CBitmap>>& kept) {
    std::set<const gdi::CBitmap*> seen;
    for (const auto& shell : kept) seen.insert(shell.get());
    for (std::size_t n = 0; n < count; ++n) {
        std::unique_ptr<gdi::CBitmap> shell = shells.Take();
        ASSERT_NE(shell, nullptr) << n;
        ASSERT_FALSE(shell->GetSafeHandle()) << n;
        ASSERT_TRUE(seen.insert(shell.get()).second) << n;
        kept.push_back(std::move(shell));
    }
}

// The batches announced follow each other from the first entry on, and never
// go past what was wanted.
void ExpectInOrder(const Ranges& ahead, std::size_t wanted, bool all) {
    std::size_t next = 0;
    for (const auto& [first, count] : ahead) {
        EXPECT_EQ(first, next);
        EXPECT_GT(count, 0u);
        next = first + count;
    }
    if (all)
        EXPECT_EQ(next, wanted);
    else
        EXPECT_LE(next, wanted);
}

TEST(BitmapShellsTest, AMakerNoOneWaitsForMakesAllAndTheTakerMakesWhatIsMissing) {
    BitmapShells shells(5000);  // few enough to be made without a taker
    Ranges ahead;
    std::thread maker([&] { shells.Make([&](std::size_t first, std::size_t count) { ahead.push_back({first, count}); }); });
    maker.join();
    ExpectInOrder(ahead, 5000, true);
    std::vector<std::unique_ptr<gdi::CBitmap>> kept;
    TakeDistinct(shells, 7000, kept);
    shells.Stop();
}

TEST(BitmapShellsTest, MakerAndTakerAtOnce) {
    BitmapShells shells(30000);
    Ranges ahead;
    std::thread maker([&] { shells.Make([&](std::size_t first, std::size_t count) { ahead.push_back({first, count}); }); });
    std::vector<std::unique_ptr<gdi::CBitmap>> kept;
    TakeDistinct(shells, 20000, kept);  // the maker may still be making when the taker is done
    shells.Stop();
    maker.join();
    ExpectInOrder(ahead, 30000, false);
}

TEST(BitmapShellsTest, WithoutAMakerOrAfterStopTheTakerMakesItsOwn) {
    for (const bool makerAfterStop : {false, true}) {
        SCOPED_TRACE(makerAfterStop ? "maker after stop" : "no maker");
        BitmapShells shells(50000);
        std::vector<std::unique_ptr<gdi::CBitmap>> kept;
        TakeDistinct(shells, 100, kept);
        shells.Stop();
        if (makerAfterStop) {
            std::size_t announced = 0;
            shells.Make([&](std::size_t, std::size_t count) { announced += count; });  // returns at once
            EXPECT_LE(announced, 50000u);
        }
        TakeDistinct(shells, 100, kept);
    }
}

// A taker that stops early leaves the maker waiting for room; Stop ends it,
// and what it made and nobody took is freed with the shells.
TEST(BitmapShellsTest, StopEndsAMakerThatIsFarAhead) {
    auto shells = std::make_unique<BitmapShells>(60000);
    std::thread maker([&] { shells->Make([](std::size_t, std::size_t) {}); });
    std::vector<std::unique_ptr<gdi::CBitmap>> kept;
    TakeDistinct(*shells, 10, kept);
    shells->Stop();
    maker.join();
    shells.reset();
}

}  // namespace
