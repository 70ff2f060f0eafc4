// The session fuzz targets' own harness: each family target takes its family's packets, and an
// input leaves the install's files as it found them.
#include "fuzz/session/client_in_world.h"

#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "tests/support/packet_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// The harness ends the process with code 0 from an exit handler (see startClientOnce): a failed
// test must still end it with another.
class FailureExitCode final : public testing::EmptyTestEventListener {
    void OnTestProgramEnd(const testing::UnitTest& unit) override
    {
        if (unit.Failed()) {
            std::fflush(nullptr);
            std::_Exit(1);
        }
    }
};
const bool kFailureExitCode = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FailureExitCode);
    return true;
}();

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(SessionFuzzHarness, EachFamilyTargetTakesItsOwnPackets)
{
    // Every family acts on the world's objects; beyond them, no packet belongs to two families,
    // and each family has packets of its own.
    const std::array<bool, 256> world = worldfuzz::familyIds("world");
    EXPECT_TRUE(world[0x1A]); // an item on the ground
    std::array<std::vector<std::string>, 256> takers;
    for (const std::string& family : worldfuzz::familyNames()) {
        if (family == "world")
            continue;
        const std::array<bool, 256> ids = worldfuzz::familyIds(family.c_str());
        int own = 0;
        for (size_t id = 0; id < 256; ++id) {
            if (world[id])
                EXPECT_TRUE(ids[id]) << family << " 0x" << std::hex << id;
            else if (ids[id]) {
                takers[id].push_back(family);
                ++own;
            }
        }
        EXPECT_GT(own, 0) << family;
    }
    for (size_t id = 0; id < 256; ++id)
        EXPECT_LE(takers[id].size(), 1u) << "0x" << std::hex << id << " in " << takers[id].size() << " families";
}

TEST(SessionFuzzHarness, AnEditServersWritesAreGoneAfterTheInput)
{
    // An odd-length input comes as from an edit server: its skill and multi replacements are
    // written into the install, and put back once the input ends, the cache reading the files
    // as they were.
    worldfuzz::startClientOnce();
    const int32_t files[] = {FILE_SKILLSIDX, FILE_SKILLS, FILE_MULTIIDX, FILE_MULTI};
    std::vector<std::vector<uint8_t>> before;
    for (const int32_t f : files)
        before.push_back(fileBytes(CDHDCache::MappedPath(f)));
    std::vector<uint8_t> input{0};
    for (const std::vector<uint8_t>& packet :
         {testsupport::Pkt(0x94).u8(200).u32(0).raw("Cartography").done(),
          testsupport::Pkt(0x92).u32(300).u32(0).u16(0x0E75).u16(1).u16(2).u16(0).u32(1).done()})
        input.insert(input.end(), packet.begin(), packet.end());
    if (input.size() % 2 == 0)
        input.push_back(0xFF); // a second's rest after the packets
    ASSERT_EQ(input.size() % 2, 1u);
    EXPECT_EQ(worldfuzz::runFamily("edit", input.data(), input.size()), 0);
    for (size_t i = 0; i < std::size(files); ++i)
        EXPECT_EQ(fileBytes(CDHDCache::MappedPath(files[i])), before[i]) << CDHDCache::MappedPath(files[i]);
    int32_t size = -1;
    EXPECT_EQ(CDHDCache::GetListedItem(FILE_SKILLSIDX, FILE_SKILLS, 200, &size, nullptr), nullptr);
    EXPECT_EQ(CDHDCache::GetListedItem(FILE_MULTIIDX, FILE_MULTI, 300, &size, nullptr), nullptr);
}
