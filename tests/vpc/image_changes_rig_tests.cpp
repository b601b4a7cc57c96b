// The image-changes fault: just before the named pass over a file (a pass begins with each read
// from its start) the first byte of its last 64 KiB block has bit 0 flipped on the rig's disk,
// for every handle and every later open; the host file stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/test_folder.h"
#include "tests/vpc/rig_folder.h"
#include "tests/vpc/rig_harness.h"

namespace {

using vpctest::run_program;
using vpctest::words;

constexpr uint16_t FIRST = 0x11;
constexpr uint16_t SECOND_BLOCK = 0x40;
constexpr uint16_t CHANGED = SECOND_BLOCK ^ sim::IMAGE_CHANGE_BIT;

struct ChangeCase {
    const char *name;
    std::vector<uint32_t> passes; // image-changes:PASS faults
    std::vector<uint16_t> words;  // PASSES.EXE's bytes
};

void PrintTo(const ChangeCase &c, std::ostream *out) {
    *out << c.name;
}

const ChangeCase CHANGE_CASES[] = {
    {"none", {}, {FIRST, SECOND_BLOCK, FIRST, SECOND_BLOCK, FIRST, SECOND_BLOCK, SECOND_BLOCK}},
    {"before_the_second_pass", {2}, {FIRST, SECOND_BLOCK, FIRST, CHANGED, FIRST, CHANGED, CHANGED}},
    {"before_the_final_pass",
     {3},
     {FIRST, SECOND_BLOCK, FIRST, SECOND_BLOCK, FIRST, CHANGED, CHANGED}},
    {"before_both",
     {2, 3},
     {FIRST, SECOND_BLOCK, FIRST, CHANGED, FIRST, SECOND_BLOCK, SECOND_BLOCK}},
};

class ImageChanges : public vpctest::InOwnFolder<::testing::TestWithParam<ChangeCase>> {};

TEST_P(ImageChanges, FlipTheLastBlocksFirstByteBeforeThePass) {
    std::string image(65536 + 100, '\x22');
    image[0] = char(FIRST);
    image[65536] = char(SECOND_BLOCK);
    std::ofstream("EC.BIN", std::ios::binary) << image;
    sim::MachineConfig config;
    for (uint32_t pass : GetParam().passes) {
        sim::Fault fault{sim::FaultKind::ImageChanges};
        fault.pass = pass;
        config.faults.push_back(fault);
    }
    const auto run = run_program("PASSES.EXE", {"EC.BIN"}, config);
    ASSERT_EQ(run.status, 0) << run.rig->fault_message();
    EXPECT_EQ(words(run.out), GetParam().words);
    std::ifstream in("EC.BIN", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), image)
        << "the host file changed";
}

INSTANTIATE_TEST_SUITE_P(Passes, ImageChanges, ::testing::ValuesIn(CHANGE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
