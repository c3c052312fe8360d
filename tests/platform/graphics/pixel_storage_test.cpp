// A bitmap's pixel storage in each of its places: inside the object, on the
// heap, in a block shared with others; copies, moves and resets between them.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <numeric>

#include "platform/graphics/PixelStorage.h"

namespace {

using gdi::BYTE;
using gdi::detail::kBlockBytes;
using gdi::detail::PageBlock;
using gdi::detail::PixelStorage;

// Whether the page holding p is still mapped.
bool Mapped(const void* p) {
    unsigned char resident;
    void* page = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(4095));
    return ::mincore(page, 4096, &resident) == 0;
}

void Fill(PixelStorage& s, unsigned seed) {
    for (std::size_t k = 0; k < s.size(); ++k) s.data()[k] = BYTE(k * 7 + seed);
}

bool Holds(const PixelStorage& s, std::size_t size, unsigned seed) {
    if (s.size() != size) return false;
    for (std::size_t k = 0; k < size; ++k)
        if (s.data()[k] != BYTE(k * 7 + seed)) return false;
    return true;
}

struct PlaceCase {
    const char* name;
    std::size_t size;
    bool inBlock;
};

class StoragePlaces : public ::testing::TestWithParam<PlaceCase> {};

// Wherever the bytes live, a copy has its own, a move takes them and leaves
// the source empty, and a reset gives room of the new size elsewhere.
TEST_P(StoragePlaces, CopiesMovesAndResetsKeepTheBytes) {
    const PlaceCase& c = GetParam();
    PageBlock* block = PageBlock::Map(kBlockBytes);
    ASSERT_NE(block, nullptr);
    PixelStorage original;
    original.reset(c.size, c.inBlock ? block : nullptr);
    Fill(original, 3);

    PixelStorage copy(original);
    EXPECT_TRUE(Holds(copy, c.size, 3));
    EXPECT_NE(copy.data(), original.data());
    Fill(copy, 9);
    EXPECT_TRUE(Holds(original, c.size, 3));

    const BYTE* where = original.data();
    PixelStorage moved(std::move(original));
    EXPECT_TRUE(Holds(moved, c.size, 3));
    if (c.size > 16) {
        EXPECT_EQ(moved.data(), where);
    }
    EXPECT_EQ(original.size(), 0u);

    PixelStorage assigned;
    assigned.assign(5, 1);
    assigned = std::move(moved);
    EXPECT_TRUE(Holds(assigned, c.size, 3));
    assigned = copy;
    EXPECT_TRUE(Holds(assigned, c.size, 9));

    block->Release();
    assigned.reset(40);
    EXPECT_EQ(assigned.size(), 40u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoragePlaces,
                         ::testing::Values(PlaceCase{"Inside", 16, false}, PlaceCase{"InsideEvenWithABlock", 9, true},
                                           PlaceCase{"Heap", 17, false}, PlaceCase{"Block", 17, true},
                                           PlaceCase{"LargeBlock", 100000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A block is unmapped once its maker and every storage carved from it are
// gone, and not before.
TEST(PageBlockTest, GoesWithItsLastHolder) {
    PageBlock* block = PageBlock::Map(3 * kBlockBytes);
    ASSERT_NE(block, nullptr);
    PixelStorage a, b;
    a.reset(kBlockBytes, block);
    b.reset(1000, block);
    const BYTE* inside = b.data();
    ASSERT_GE(inside, a.data() + kBlockBytes);  // carved in order
    b.data()[999] = 5;
    block->Release();
    EXPECT_TRUE(Mapped(inside));
    a.reset(10);
    EXPECT_TRUE(Mapped(inside));
    EXPECT_EQ(b.data()[999], 5);
    b = PixelStorage();
    EXPECT_FALSE(Mapped(inside));
}

// What does not fit in the rest of a block goes elsewhere; storage of a
// huge page or more gets a block of its own, which goes with it.
TEST(PageBlockTest, WhatDoesNotFitGoesElsewhere) {
    PageBlock* block = PageBlock::Map(kBlockBytes);
    ASSERT_NE(block, nullptr);
    PixelStorage first, second, own;
    first.reset(kBlockBytes - 100, block);
    second.reset(200, block);
    EXPECT_FALSE(second.data() >= first.data() && second.data() < first.data() + kBlockBytes);
    block->Release();
    own.reset(kBlockBytes, nullptr);
    std::memset(own.data(), 1, own.size());
    const BYTE* where = own.data();
    EXPECT_TRUE(Mapped(where));
    own.reset(20);
    EXPECT_FALSE(Mapped(where));
}

}  // namespace
