// In-process runs watched at the ports: what had already happened when a byte reached the 8042
// or the EC. The set-up wait lies between the buffers and 0xAD, and a block's Erase mark is on
// the screen before its erase request goes out.
#include "platform/sim/session.h"
#include "platform/sim/sim_run.h"
#include "sim/ec_interface.h"
#include "sim/machine.h"
#include "tests/support/expectations.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

#include <optional>

using namespace testsupport;

namespace {

const uint64_t SETUP_WAIT_US = 200000;
const int ERASE_ROW = 10;
const int PROGRAM_ROW = 11;
const int VERIFY_ROW = 12;
const int FIRST_MARK_COLUMN = 10;

std::string image_file(const std::vector<uint8_t> &image) {
    std::string path = test_folder() + "/IMAGE.BIN";
    write_file(path, image);
    return path_from_here(path);
}

// --- the set-up wait ---

// Port 0x64 as the tool sees it, noting the clock and the buffers held when 0xAD arrives.
class KbcCommandWatch : public sim::PortDevice {
  public:
    explicit KbcCommandWatch(sim::Machine &machine) : machine_(machine) {}
    uint8_t read(uint16_t port) override { return machine_.kbc().read(port); }
    void write(uint16_t port, uint8_t value) override {
        if (value == KBC_DISABLE && !disable_seen) {
            disable_seen = true;
            disable_us = machine_.clock().now_us();
            buffers_held = sim::Session::current().buffers().held().size();
        }
        machine_.kbc().write(port, value);
    }

    bool disable_seen = false;
    uint64_t disable_us = 0;
    size_t buffers_held = 0;

  private:
    sim::Machine &machine_;
};

TEST(SetupWait, ComesAfterTheBuffersAreObtainedAndBeforeTheKeyboardIsDisabled) {
    sim::Machine machine(config_with({}));
    KbcCommandWatch watch(machine);
    machine.bus().attach(sim::KBC_COMMAND_PORT, &watch);
    // The hook runs after every console write: the first that shows the last label.
    std::optional<uint64_t> labels_us;
    sim::RunHooks hooks;
    hooks.progress = [&machine, &labels_us] {
        if (!labels_us && machine.screen().render_row(VERIFY_ROW) == "Verify  :") {
            labels_us = machine.clock().now_us();
        }
    };
    const sim::SimRun run =
        sim::run_morvi(machine, {"MORVI.EXE", image_file(pattern_image(BLOCK))}, false, hooks);
    EXPECT_EQ(run.exit_status, 0);
    ASSERT_TRUE(watch.disable_seen);
    ASSERT_TRUE(labels_us);
    EXPECT_EQ(watch.buffers_held, 4u);
    EXPECT_GE(watch.disable_us - *labels_us, SETUP_WAIT_US);
    EXPECT_LT(watch.disable_us - *labels_us, SETUP_WAIT_US + 1000); // one wait, and only it
}

// Buffers that cannot be obtained end the run before the wait: well under 200 ms pass.
TEST(SetupWait, IsNotWaitedWhenABufferCannotBeObtained) {
    for (const char *fault : {"no-memory:1", "no-memory:2", "no-memory:3", "no-memory:4"}) {
        SCOPED_TRACE(fault);
        sim::Machine machine(config_with({fault}));
        const sim::SimRun run =
            sim::run_morvi(machine, {"MORVI.EXE", image_file(pattern_image(BLOCK))}, false);
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_LT(machine.clock().now_us(), SETUP_WAIT_US);
        EXPECT_TRUE(machine.kbc().commands().empty());
        EXPECT_TRUE(machine.ec().requests().empty());
    }
}

// --- the Erase mark ---

struct EraseSeen {
    uint8_t block;
    std::string erase_cells; // the Erase and Program rows' mark cells when the request began
    std::string program_cells;
};

// The EC's command port, noting the progress rows when the EC takes the first byte of an erase
// request, and the block it names once its parameters are in.
class EraseWatch : public sim::PortDevice {
  public:
    explicit EraseWatch(sim::Machine &machine) : machine_(machine) {}
    uint8_t read(uint16_t port) override { return machine_.ec().read(port); }
    void write(uint16_t port, uint8_t value) override {
        const size_t before = machine_.ec().requests().size();
        machine_.ec().write(port, value);
        const std::vector<sim::EcRequest> &requests = machine_.ec().requests();
        if (requests.size() > before && requests.back().code == sim::FLASH_ERASE) {
            pending_ = EraseSeen{0, mark_cells(ERASE_ROW), mark_cells(PROGRAM_ROW)};
            waiting_ = true;
        }
        if (waiting_ && requests.back().parameter_count == sim::ERASE_PARAMETERS) {
            pending_.block = requests.back().parameters[1];
            erases.push_back(pending_);
            waiting_ = false;
        }
    }

    std::vector<EraseSeen> erases;

  private:
    std::string mark_cells(int row) const {
        std::string cells;
        for (int column = FIRST_MARK_COLUMN; column <= machine_.screen().columns(); ++column) {
            cells += static_cast<char>(machine_.screen().character_at(column, row));
        }
        return cells;
    }

    sim::Machine &machine_;
    EraseSeen pending_{};
    bool waiting_ = false;
};

TEST(EraseMark, IsOnTheScreenWhenTheEcTakesTheFirstByteOfTheBlocksEraseRequest) {
    // Block 1 reads back wrong once and is erased again; block 2 is blank.
    std::vector<uint8_t> image = pattern_image(4 * BLOCK);
    std::fill(image.begin() + 2 * BLOCK, image.begin() + 3 * BLOCK, 0xFF);
    sim::Machine machine(config_with({"corrupt:1:300:1"}));
    EraseWatch watch(machine);
    machine.bus().attach(machine.ec().command_port(), &watch);
    const sim::SimRun run = sim::run_morvi(machine, {"MORVI.EXE", image_file(image)}, false);
    EXPECT_EQ(run.exit_status, 0);

    std::vector<uint8_t> blocks;
    for (const EraseSeen &erase : watch.erases) {
        blocks.push_back(erase.block);
    }
    ASSERT_EQ(blocks, (std::vector<uint8_t>{0, 1, 1, 2, 3}));
    for (size_t i = 0; i < watch.erases.size(); ++i) {
        const EraseSeen &erase = watch.erases[i];
        SCOPED_TRACE("erase " + std::to_string(i) + " of block " + std::to_string(erase.block));
        const bool retry = i == 2;
        // Marked up to this block and no further; the Program mark follows the first erase.
        const std::string erase_row = std::string(erase.block + 1, '*');
        const std::string program_row = std::string(erase.block + (retry ? 1 : 0), '*');
        EXPECT_EQ(erase.erase_cells.substr(0, erase_row.size() + 1), erase_row + " ");
        EXPECT_EQ(erase.program_cells.substr(0, program_row.size() + 1), program_row + " ");
    }
}

} // namespace
