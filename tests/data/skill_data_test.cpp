/** @file Tests of the skill data files' records and of the skill group file: terminated names, missing records, the round trip and the damaged forms. */
#include "client/data/skill_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v little-endian, low byte first, as the index fields are read: 0x0000000C gives 0C 00 00
// 00.
void put32(Bytes& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// Builds a record as one flag byte followed by the name bytes exactly as given; no zero is added,
// so a terminator exists only when the string was built with an explicit length that includes one.
Bytes record(uint8_t flags, const std::string& name)
{
    Bytes out{flags};
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

// Each case feeds raw bytes to DecodeSkillRecord and checks all three fields, including the flags
// of a missing record, which stay 0.
TEST(SkillData, RecordsEndTheirNamesWithinEightyBytes)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool present;
        uint8_t flags;
        std::string name;
    };
    const std::string long100(100, 'q');
    const Case cases[] = {
        {"a flag byte and a terminated name", record(3, std::string("Tinkering\0zz", 12)), true, 3, "Tinkering"},
        {"a name without its zero ends with the record", record(1, "Smithy"), true, 1, "Smithy"},
        {"a name without a zero within 80 bytes keeps 79 characters", record(0, long100), true, 0, std::string(79, 'q')},
        {"a flag byte alone has no name", Bytes{2}, true, 2, ""},
        {"no bytes is a missing record", Bytes{}, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty vector's data() may be null; with size 0 the record must come back as not
        // present.
        const SkillData::SkillRecord r = SkillData::DecodeSkillRecord(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.present, c.present);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.name, c.name);
    }
}

TEST(SkillData, TheIndexNamesEachRecordAndOnlyInsideTheData)
{
    // The flag plus "Weaving\0" is 9 bytes, so the second record starts at offset 9, and the data
    // ends at 15 after the 6-byte "Lore" record.
    Bytes data = record(1, std::string("Weaving\0", 8));
    const size_t second = data.size();
    const Bytes b = record(0, std::string("Lore\0", 5));
    data.insert(data.end(), b.begin(), b.end());
    Bytes index;
    // Each index entry is 12 bytes: a signed offset, a length and a third word left at zero.
    auto entry = [&index](int32_t offset, uint32_t length) {
        put32(index, static_cast<uint32_t>(offset));
        put32(index, length);
        put32(index, 0);
    };
    entry(0, static_cast<uint32_t>(second));                      // 0: Weaving
    // Offset -1 marks an entry that has no record.
    entry(-1, 0);                                                 // 1: absent
    entry(static_cast<int32_t>(second), static_cast<uint32_t>(b.size())); // 2: Lore
    // Offset 9 with length 1000 reaches far past the 15 data bytes, so the entry must be refused
    // rather than read short.
    entry(static_cast<int32_t>(second), 1000);                    // 3: past the data
    // 0x7FFFFFF0 plus 0x20 is 0x80000010, past the signed 32-bit range; the reader must not let
    // the sum wrap into a small offset that looks in range.
    entry(0x7FFFFFF0, 0x20);                                      // 4: an offset that would wrap
    // Five entries take 60 bytes; the extra byte is not a whole 12-byte entry, so record 5 stays
    // absent.
    index.push_back(7);                                           // a cut record is not read
    // The result has kFileRecords entries, with every record the index does not give marked as
    // absent.
    const auto records = SkillData::ReadSkillFiles(index.data(), index.size(), data.data(), data.size());
    ASSERT_EQ(records.size(), SkillData::kFileRecords);
    EXPECT_EQ(records[0].name, "Weaving");
    EXPECT_EQ(records[0].flags, 1);
    EXPECT_FALSE(records[1].present);
    EXPECT_EQ(records[2].name, "Lore");
    EXPECT_FALSE(records[3].present);
    EXPECT_FALSE(records[4].present);
    EXPECT_FALSE(records[5].present);
}

TEST(SkillData, GroupFilesRoundTripAndDamagedOnesAreRefused)
{
    SkillData::SkillGroupFile file;
    // With count 3 the writer emits names for groups 1 and 2 only, which gives the 4 + 2*17 + 50*4
    // = 238 bytes asserted below; names[0] is not written.
    file.count = 3;
    std::snprintf(file.names[1].data(), file.names[1].size(), "%s", "Crafts");
    // Sixteen characters plus the zero exactly fill a 17-byte name.
    std::snprintf(file.names[2].data(), file.names[2].size(), "%s", "Sixteen chars!!!");
    file.groups[0] = 2;
    file.groups[7] = 1;
    file.groups[49] = 2;
    const Bytes bytes = SkillData::WriteSkillGroups(file);
    ASSERT_EQ(bytes.size(), 4u + 2 * 17 + 50 * 4);
    std::string why;
    const auto back = SkillData::ReadSkillGroups(bytes.data(), bytes.size(), &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->count, 3);
    EXPECT_STREQ(back->names[1].data(), "Crafts");
    EXPECT_STREQ(back->names[2].data(), "Sixteen chars!!!");
    EXPECT_EQ(back->groups, file.groups);

    // Rewrites only the four little-endian count bytes and leaves the rest valid; for counts 0 and
    // 13 the length no longer fits the count either, yet the reason given is the count range, so
    // the count is checked before the length.
    auto withCount = [&bytes](int32_t count) {
        Bytes b = bytes;
        for (int i = 0; i < 4; ++i)
            b[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        std::string why;
    };
    const Case refused[] = {
        {"no groups", withCount(0), "group count outside 1 to 12"},
        {"a negative count", withCount(-4), "group count outside 1 to 12"},
        {"thirteen groups", withCount(13), "group count outside 1 to 12"},
        {"cut in the group indexes", Bytes(bytes.begin(), bytes.end() - 1), "file cut short"},
        {"only a count", Bytes(bytes.begin(), bytes.begin() + 4), "file cut short"},
        {"empty", Bytes{}, "no group count"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        std::string reason;
        EXPECT_FALSE(SkillData::ReadSkillGroups(c.bytes.data(), c.bytes.size(), &reason));
        EXPECT_EQ(reason, c.why);
    }

    // An unterminated name is cut to 16 characters; a group index past the groups goes to group 0.
    Bytes odd = bytes;
    // Bytes 4 to 20 are the 17-byte name of group 1; filling all of them leaves it without a zero.
    for (size_t i = 4; i < 4 + 17; ++i)
        odd[i] = 'x';
    // Offset 4 + 34 = 38 is the low byte of groups[0]; 9 is not below the count of 3.
    odd[4 + 2 * 17] = 9;
    // A null reason pointer is accepted.
    const auto read = SkillData::ReadSkillGroups(odd.data(), odd.size(), nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read->names[1].data()), std::string(16, 'x'));
    EXPECT_EQ(read->groups[0], 0);
}

} // namespace
