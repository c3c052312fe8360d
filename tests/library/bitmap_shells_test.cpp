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

TEST(BitmapShellsTest, TheMakerGoesAheadInBatchesAndTheTakerMakesWhatIsMissing) {
    BitmapShells shells(10000);
    Ranges ahead;
    std::thread maker([&] { shells.Make([&](std::size_t first, std::size_t count) { ahead.push_back({first, count}); }); });
    std::vector<std::unique_ptr<gdi::CBitmap>> kept;
    TakeDistinct(shells, 12000, kept);  // more than were wanted: the rest are made here
    shells.Stop();
    maker.join();
    // Each batch was announced before it was made, in order, covering what was wanted.
    std::size_t next = 0;
    for (const auto& [first, count] : ahead) {
        EXPECT_EQ(first, next);
        EXPECT_GT(count, 0u);
        next = first + count;
    }
    EXPECT_EQ(next, 10000u);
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
