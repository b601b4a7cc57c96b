// /R: SIZE bytes of the flash from address 0 into a new file, each block read until two reads
// in a row agree; nothing is erased or programmed, and a file that could not be completed is
// deleted.
#include "platform/sim/sim_run.h"
#include "sim/machine.h"
#include "tests/support/expectations.h"
#include "tests/support/screens.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;

namespace {

const char READ_OK[] = "EC rom read ok. Please remove all power source to reset EC.";

// Row 8 stays empty: /R names no image; rows 10 to 13 too: it draws only the Read row.
std::vector<std::string> read_screen(const std::string &port_line, const std::string &marks,
                                     const std::string &line) {
    // The port line is row 7 and the closing line row 14, so the cursor is expected at the start
    // of row 15. The empty strings hold the rows between in place; dropping one would shift the
    // closing line up.
    std::vector<std::string> rows =
        concat(BANNER_ROWS, {port_line, "", read_row(marks), "", "", "", "", line});
    return screen_of(rows, 1, 15);
}

// The count must not exceed the size of bytes, as nothing here checks it.
std::vector<uint8_t> first_bytes(const std::vector<uint8_t> &bytes, size_t count) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(count));
}

struct ReadCase {
    const char *name;
    std::vector<std::string> tool_args;
    std::vector<std::string> options;
    // SIZE in blocks of 64K: 196608 / 65536 = 3, and 128k gives 2.
    size_t blocks;
    std::string port_line;
    uint16_t command_port;
};

// Between them the cases give /R and /S in either order and either letter case, SIZE in bytes or
// with K or k, and the second port pair picked by the argument 1.
const ReadCase READ_CASES[] = {
    {"OneBlock", {"/R:EC.BIN", "/S:64K"}, {}, 1, "Use port: 0x62/0x66", 0x66},
    {"ThreeBlocksInBytes", {"/S:196608", "/r:EC.BIN"}, {}, 3, "Use port: 0x62/0x66", 0x66},
    {"OtherPair",
     {"/R:EC.BIN", "1", "/s:128k"},
     {"--ec-pair", "1"},
     2,
     "Use port: 0x68/0x6c",
     0x6C},
};

TEST(ReadFlash, CopiesSizeBytesFromAddress0AndWritesNothingToTheEc) {
    for (const ReadCase &c : READ_CASES) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run({}, c.options, c.name);
        run.write_image = false;
        run.tool_args = c.tool_args;
        const std::vector<uint8_t> flash = old_flash_pattern();
        // The flash starts with a known pattern, which serves twice: the file must match its
        // beginning, and the whole flash must still equal it after the run.
        give_old_flash(run, flash);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(run_file(run, "EC.BIN"), first_bytes(flash, c.blocks * BLOCK));
        EXPECT_EQ(result.screen, read_screen(c.port_line, marks(c.blocks), READ_OK));
        // The whole request list is compared, so an erase or program request anywhere in the run
        // would fail here. Block numbers go to the command port as well.
        EXPECT_EQ(command_bytes(result.trace, c.command_port),
                  reading_run_requests(read_requests(c.blocks)));
        // The data port lies four below the command port: 0x66 - 4 = 0x62 and 0x6C - 4 = 0x68. A
        // reading run has no data to send, so no write is expected there.
        EXPECT_EQ(count_accesses(result.trace, 'W', static_cast<uint16_t>(c.command_port - 4)), 0u);
        EXPECT_EQ(trace_lines(result.trace, KBC_AND_PIC_PORTS), KEYBOARD_OFF_AND_ON);
        EXPECT_EQ(result.flash, flash);
    }
}

TEST(ReadFlash, ABlockWhoseReadsDifferIsReadAgainUntilTwoInARowAgree) {
    SimRun run = flash_run({}, {"--fault", "flaky-read:1:1"});
    run.write_image = false;
    run.tool_args = {"/R:EC.BIN", "/S:192K"};
    const std::vector<uint8_t> flash = old_flash_pattern();
    give_old_flash(run, flash);
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(run_file(run, "EC.BIN"), first_bytes(flash, 3 * BLOCK));
    // Block 0 agrees at once and takes two reads. Block 1 takes three: the first differs from the
    // second, and the third matches the second. Block 2 is back to two, so a disturbed block costs
    // extra reads for itself alone.
    std::vector<uint8_t> reads = read_requests(1);
    append(reads, {REQUEST_READ, 1, REQUEST_READ, 1, REQUEST_READ, 1});
    append(reads, {REQUEST_READ, 2, REQUEST_READ, 2});
    EXPECT_EQ(command_bytes(result.trace, 0x66), reading_run_requests(reads));
}

struct ReadFailure {
    const char *name;
    std::vector<std::string> options;
    std::vector<std::string> tool_args;
    std::vector<std::string> rows; // from row 7
    int status;
    // What reaches port 0x66; empty where the run ends before the EC is sent anything, which in
    // these cases goes with status 2.
    std::vector<uint8_t> requests;
};

// In WriteError both reads of block 1 are done before its write fails, so two blocks are requested
// but one mark is drawn, and the EC is still told to leave. In EcStopsAnswering the list ends at
// the first read of block 1, with no second read and no leave request. NoMemory and
// KbcNeverTakesDisable fail with the Read row already drawn but without marks.
const ReadFailure READ_FAILURES[] = {
    {"FileCannotBeCreated",
     {},
     {"/R:NO_SUCH_FOLDER/EC.BIN", "/S:64K"},
     {"Use port: 0x62/0x66", "ERROR!! File NO_SUCH_FOLDER/EC.BIN cannot be created."},
     2,
     {}},
    {"WriteError",
     {"--fault", "write-error:1"},
     {"/R:EC.BIN", "/S:192K"},
     {"Use port: 0x62/0x66", "", read_row("*"), "", "", "", "", "ERROR!! File EC.BIN write error."},
     3,
     reading_run_requests(read_requests(2))},
    {"EcStopsAnswering",
     {"--fault", "silent:1"},
     {"/R:EC.BIN", "/S:192K"},
     {"Use port: 0x62/0x66", "", read_row("*"), "", "", "", "", "ERROR!! EC does not respond."},
     3,
     {REQUEST_ENTER, REQUEST_READ_ID, REQUEST_READ, 0, REQUEST_READ, 0, REQUEST_READ, 1}},
    {"NoMemory",
     {"--fault", "no-memory:4"},
     {"/R:EC.BIN", "/S:64K"},
     {"Use port: 0x62/0x66", "", read_row(""), "", "", "", "", "ERROR!! Not enough memory."},
     2,
     {}},
    {"KbcNeverTakesDisable",
     {"--fault", "kbc-stuck:1"},
     {"/R:EC.BIN", "/S:64K"},
     {"Use port: 0x62/0x66", "", read_row(""), "", "", "", "",
      "ERROR!! Port 60/64 does not respond."},
     2,
     {}},
};

TEST(ReadFlash, AFileNotCompletedIsDeleted) {
    for (const ReadFailure &c : READ_FAILURES) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run({}, c.options, c.name);
        run.write_image = false;
        run.tool_args = c.tool_args;
        give_old_flash(run, old_flash_pattern());
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.status);
        std::vector<std::string> rows = concat(BANNER_ROWS, c.rows);
        // The cursor is expected on the row below the last line, whose place depends on the case:
        // row 9 after a two-row failure, row 15 after an eight-row one.
        EXPECT_EQ(result.screen, screen_of(rows, 1, static_cast<int>(rows.size()) + 1));
        EXPECT_EQ(command_bytes(result.trace, 0x66), c.requests);
        // Starts as true, so the check below passes only if run_file reports the file as absent.
        bool exists = true;
        run_file(run, "EC.BIN", &exists);
        EXPECT_FALSE(exists);
    }
}

TEST(ReadFlash, AFileThatExistsIsNeverTouched) {
    SimRun run = flash_run({}, {});
    run.write_image = false;
    run.tool_args = {"/R:EC.BIN", "/S:64K"};
    const std::vector<uint8_t> kept = {1, 2, 3};
    write_file(run_folder(run) + "/EC.BIN", kept);
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.screen, screen_of(concat(BANNER_ROWS, {"Use port: 0x62/0x66",
                                                            "ERROR!! File EC.BIN already exists."}),
                                       1, 9));
    // Three reads and no write: the run is refused before the 8042, the interrupt masks or the EC
    // are touched.
    EXPECT_EQ(trace_lines(result.trace), "R 0062 00\nR 0066 00\nR 0064 1C\n");
    EXPECT_EQ(run_file(run, "EC.BIN"), kept);
}

// Every read of the block comes back different from the one before it: each flips every bit 0
// of the flash's bytes or not, by turns.
class FlipEveryOtherRead : public sim::PortDevice {
  public:
    explicit FlipEveryOtherRead(sim::EcModel &ec) : ec_(ec) {}
    uint8_t read(uint16_t port) override {
        uint8_t value = ec_.read(port);
        // Read 1 comes back as it is, read 2 with bit 0 flipped, read 3 as it is again. Reads 1
        // and 3 are equal, but neighbours never are, and agreement is looked for between
        // neighbours. The model is read first in either case, so it moves on as it would without
        // the wrapper.
        return port == ec_.data_port() && read_requests_ % 2 == 0 ? value ^ 0x01 : value;
    }
    void write(uint16_t port, uint8_t value) override {
        if (port == ec_.command_port() && value == REQUEST_READ) {
            // Counted as the request is written, before its data is read, so one whole block comes
            // back either flipped or plain.
            ++read_requests_;
        }
        ec_.write(port, value);
    }

  private:
    sim::EcModel &ec_;
    int read_requests_ = 0;
};

TEST(ReadFlash, ABlockThatNeverReadsTheSameTwiceEndsTheRunAfterTenReads) {
    sim::MachineConfig config;
    config.flash_size = DEFAULT_TEST_FLASH_SIZE;
    sim::Machine machine(config);
    // The bus is given the address of this object, so it has to live until the run is over. It
    // sits on both ports because it counts requests on one and alters bytes on the other.
    FlipEveryOtherRead flipping(machine.ec());
    machine.bus().attach(machine.ec().data_port(), &flipping);
    machine.bus().attach(machine.ec().command_port(), &flipping);
    const std::string file = path_from_here(test_folder() + "/EC.BIN");
    sim::SimRun run = sim::run_morvi(machine, {"MORVI.EXE", "/R:" + file, "/S:64K"}, true);
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_TRUE(
        ends_with(run.stdout_text,
                  "Use port: 0x62/0x66\r\nERROR!! Block 0 does not read the same twice.\r\n"));
    // Ten reads of block 0 and then the usual leave request: giving up on a block still ends the
    // EC's session in order.
    EXPECT_EQ(command_bytes(trace_of(machine), 0x66), reading_run_requests(read_requests(1, 10)));
    EXPECT_FALSE(std::filesystem::exists(file));
    // The failure path must also close the file and give back its buffers, not just delete what
    // was written.
    EXPECT_EQ(run.files_left_open, 0);
    EXPECT_TRUE(run.buffers_left.empty());
}

} // namespace
