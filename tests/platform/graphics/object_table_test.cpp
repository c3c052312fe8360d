// The object table hands out the lowest free slot first, wherever the free
// slots lie among thousands, and a fresh one only when none is free; room
// reserved ahead is the memory those fresh slots take.
#include "platform/graphics/DisplayState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace gdi::detail {
namespace {

// A handle's slot, as the table numbers them: (slot + 1) << 8 | generation.
std::uint32_t SlotOf(std::uint32_t id) { return (id >> 8) - 1; }

std::uint32_t AddBitmap(ObjectTable& table) { return table.add(Object{ObjectKind::Bitmap, false, BitmapObject{}}); }

TEST(ObjectTableTest, TheLowestFreeSlotComesFirstWhereverTheFreeOnesLie) {
    ObjectTable table;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 5000; ++i) ids.push_back(AddBitmap(table));
    for (std::uint32_t k = 0; k < ids.size(); ++k) ASSERT_EQ(SlotOf(ids[k]), k);
    // Freed out of order, across words of 64 slots and groups of 64 words.
    const std::vector<std::uint32_t> freed = {4999, 0, 63, 64, 4095, 4096, 130, 2000, 4159, 1};
    for (std::uint32_t slot : freed) table.remove(ids[slot]);
    for (std::uint32_t slot : freed) EXPECT_EQ(table.find(ids[slot]), nullptr) << slot;

    std::vector<std::uint32_t> expected = freed;
    std::sort(expected.begin(), expected.end());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        if (n == 5) {
            // A slot freed meanwhile below the ones left is the next one taken.
            table.remove(ids[100]);
            const std::uint32_t id = AddBitmap(table);
            EXPECT_EQ(SlotOf(id), 100u);
            EXPECT_NE(id, ids[100]);
        }
        const std::uint32_t id = AddBitmap(table);
        EXPECT_EQ(SlotOf(id), expected[n]) << n;
        EXPECT_NE(id, ids[expected[n]]) << "a handle handed out twice";
        EXPECT_NE(table.find(id), nullptr);
    }
    // None is free now: the next ones are fresh.
    EXPECT_EQ(SlotOf(AddBitmap(table)), 5000u);
    EXPECT_EQ(SlotOf(AddBitmap(table)), 5001u);
}

// Room reserved ahead is exactly the memory the next fresh slots take, in
// order, after the freed ones: what a helper faults in is what gets used.
TEST(ObjectTableTest, ReservedRoomIsWhereTheNextFreshSlotsGo) {
    ObjectTable table;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 3000; ++i) ids.push_back(AddBitmap(table));
    for (std::uint32_t slot : {5u, 1500u, 2999u}) table.remove(ids[slot]);

    std::vector<BYTE*> room;
    for (const std::span<BYTE> span : table.reserve(5000))
        for (std::size_t at = 0; at < span.size(); at += ObjectTable::slotBytes()) room.push_back(span.data() + at);
    ASSERT_EQ(room.size(), 5000u - 3u);

    for (std::uint32_t slot : {5u, 1500u, 2999u}) EXPECT_EQ(SlotOf(AddBitmap(table)), slot);
    for (std::size_t k = 0; k < room.size(); ++k) {
        const std::uint32_t id = AddBitmap(table);
        ASSERT_EQ(SlotOf(id), 3000u + k);
        ASSERT_EQ(reinterpret_cast<BYTE*>(table.find(id)), room[k]) << k;
    }
    // Nothing was reserved for these, and nothing is needed when the room is there.
    EXPECT_TRUE(table.reserve(0).empty());
    EXPECT_EQ(SlotOf(AddBitmap(table)), 7997u);
}

}  // namespace
}  // namespace gdi::detail
