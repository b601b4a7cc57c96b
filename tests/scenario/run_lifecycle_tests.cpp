// In-process runs: what the Verify cell showed while the run went on, and what every path leaves
// behind (buffers freed in allocation order, the file closed).
#include "platform/sim/sim_run.h"
#include "sim/machine.h"
#include "tests/support/expectations.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace testsupport;

namespace {

const int VERIFY_ROW = 12;
const int FIRST_MARK_COLUMN = 10;

std::string image_file(size_t size) {
    std::string path = test_folder() + "/IMAGE.BIN";
    write_file(path, pattern_image(size));
    return path_from_here(path);
}

// The bytes written to the EC's command port.
std::vector<uint8_t> ec_requests(const sim::Machine &machine) {
    std::vector<uint8_t> requests;
    for (const sim::TraceEntry &entry : machine.bus().trace()) {
        if (entry.write && entry.port == 0x66) {
            requests.insert(requests.end(), entry.repeat, entry.value);
        }
    }
    return requests;
}

// Every code the block's Verify cell took on, in order.
std::vector<uint8_t> verify_cell_history(const std::string &fault, int block) {
    sim::Machine machine(config_with({fault}));
    std::vector<uint8_t> history;
    sim::RunHooks hooks;
    hooks.progress = [&machine, &history, block] {
        uint8_t code = machine.screen().character_at(FIRST_MARK_COLUMN + block, VERIFY_ROW);
        if (code != ' ' && (history.empty() || history.back() != code)) {
            history.push_back(code);
        }
    };
    sim::run_morvi(machine, {"MORVI.EXE", image_file(2 * BLOCK)}, false, hooks);
    return history;
}

TEST(VerifyCell, ShowsEachFailureBeforeTheBlockIsErasedAgain) {
    struct Case {
        const char *fault;
        int block;
        std::vector<uint8_t> history;
    };
    // The second failure shows code 32, a blank: the history then skips it.
    const Case cases[] = {
        {"corrupt:0:5:1", 0, {31, '*'}},
        {"corrupt:1:40000:1", 1, {31, '*'}},
        {"corrupt:1:40000:2", 1, {31, '*'}},
        {"corrupt:0:9:3", 0, {31, '!', '*'}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        EXPECT_EQ(verify_cell_history(c.fault, c.block), c.history);
    }
}

struct LifecycleCase {
    const char *name;
    std::vector<std::string> faults;
    int status;
    size_t buffers_obtained;  // all four are asked for; a refused one is not obtained
    std::vector<uint8_t> kbc; // the commands the 8042 took, in order
};

const std::vector<uint8_t> BOTH = {KBC_DISABLE, KBC_ENABLE};

void PrintTo(const LifecycleCase &c, std::ostream *out) {
    *out << c.name;
}

const LifecycleCase LIFECYCLE_CASES[] = {
    {"Flashed", {}, 0, 4, BOTH},
    {"BlockNeverVerifies", {"corrupt:1:0:10"}, 3, 4, BOTH},
    {"EcSilent", {"silent:1"}, 3, 4, BOTH},
    {"EcStuck", {"stuck-ibf:0"}, 3, 4, BOTH},
    {"IdentityNeverComes", {"silent:id"}, 3, 4, BOTH},
    {"ReadError", {"read-error:1:2"}, 3, 4, BOTH},
    {"ReadErrorBeforeAnythingIsSent", {"read-error:1"}, 2, 0, {}},
    {"NoThirdBuffer", {"no-memory:3"}, 2, 3, {}},
    {"KbcNeverTakesDisable", {"kbc-stuck:1"}, 2, 4, {}},
    {"KbcNeverTakesEnable", {"kbc-stuck:2"}, 3, 4, {KBC_DISABLE}},
};

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, EveryPathFreesTheBuffersInAllocationOrderAndClosesTheFile) {
    const LifecycleCase &c = GetParam();
    sim::Machine machine(config_with(c.faults));
    sim::SimRun run = sim::run_morvi(machine, {"MORVI.EXE", image_file(2 * BLOCK)}, false);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.files_opened, 1);
    EXPECT_EQ(run.files_left_open, 0);
    EXPECT_TRUE(run.buffers_left.empty());

    std::vector<Buffer> allocated;
    std::vector<Buffer> freed;
    for (const sim::BufferEvent &event : run.buffer_events) {
        if (event.allocated) {
            EXPECT_EQ(event.size, 32768);
            if (event.buffer != NO_BUFFER) {
                allocated.push_back(event.buffer);
            }
        } else if (event.buffer != NO_BUFFER) {
            freed.push_back(event.buffer);
        }
    }
    EXPECT_EQ(allocated.size(), c.buffers_obtained);
    EXPECT_EQ(freed, allocated);
    EXPECT_EQ(machine.kbc().commands(), c.kbc);
}

TEST(Lifecycle, ADeviceAsTheImageIsClosedAgainAndNothingIsObtained) {
    sim::Machine machine(config_with({}));
    sim::SimRun run = sim::run_morvi(machine, {"MORVI.EXE", path_from_here("/dev/zero")}, false);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.files_opened, 1);
    EXPECT_EQ(run.files_left_open, 0);
    EXPECT_TRUE(run.buffer_events.empty());
}

// A file that grows once the run has begun: its size passed the check, but the block loop finds a
// block 256 to write, which would carry block number 0.
TEST(BlockLoop, NeverSendsBlock256WhateverTheSizeSaid) {
    const size_t size_limit = 256 * BLOCK + BLOCK / 2;
    const std::string path = path_from_here(test_folder() + "/IMAGE.BIN");
    write_file(path, std::vector<uint8_t>(size_limit - 1, 0xFF)); // blank: erased, not programmed
    sim::Machine machine(config_with({}));
    bool grown = false;
    sim::RunHooks hooks;
    hooks.progress = [&machine, &grown, &path] {
        if (!grown && !machine.kbc().commands().empty()) {
            std::ofstream(path, std::ios::binary | std::ios::app).put(static_cast<char>(0xFF));
            grown = true;
        }
    };
    sim::SimRun run = sim::run_morvi(machine, {"MORVI.EXE", path}, true, hooks);
    ASSERT_TRUE(grown);
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_TRUE(ends_with(run.stdout_text, "Use port: 0x62/0x66\r\nERROR!! File " + path +
                                               " is larger than 16 MiB.\r\n"));
    EXPECT_EQ(machine.screen().render_row(VERIFY_ROW), "Verify  :" + marks(71));
    EXPECT_EQ(machine.screen().cursor_row(), 14);
    EXPECT_EQ(ec_requests(machine),
              failed_run_requests(std::vector<BlockPlan>(256, BlockPlan{false, 1})));
    EXPECT_EQ(machine.kbc().commands(), (std::vector<uint8_t>{KBC_DISABLE, KBC_ENABLE}));
    EXPECT_EQ(run.files_left_open, 0);
    EXPECT_TRUE(run.buffers_left.empty());
}

// The final pass reads the file from its start again, a third pass over it: a read error in its
// first block sends no read request, and the run still lets go of everything it held.
TEST(FinalPass, AReadErrorThereIsAnImageReadError) {
    sim::MachineConfig config = config_with({});
    config.faults.push_back(sim::Fault{sim::FaultKind::ReadError, 0, 0, 0, 3});
    sim::Machine machine(config);
    const std::string path = image_file(2 * BLOCK);
    sim::SimRun run = sim::run_morvi(machine, {"MORVI.EXE", path}, true);
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_TRUE(ends_with(run.stdout_text,
                          "Use port: 0x62/0x66\r\nERROR!! File " + path + " read error.\r\n"));
    EXPECT_EQ(ec_requests(machine), failed_run_requests(data_blocks(2)));
    EXPECT_EQ(machine.kbc().commands(), (std::vector<uint8_t>{KBC_DISABLE, KBC_ENABLE}));
    EXPECT_EQ(run.files_left_open, 0);
    EXPECT_TRUE(run.buffers_left.empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, Lifecycle, ::testing::ValuesIn(LIFECYCLE_CASES),
                         [](const ::testing::TestParamInfo<LifecycleCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
