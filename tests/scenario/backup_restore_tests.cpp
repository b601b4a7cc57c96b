// /B: the blocks the image will write are copied into a new file before the first erase, and
// written back from it when the flash fails after that erase.
#include "controller/ec_host_interface.h"
#include "platform/sim/sim_run.h"
#include "sim/machine.h"
#include "tests/support/dying_ec.h"
#include "tests/support/expectations.h"
#include "tests/support/screens.h"
#include "tests/support/sim_runner.h"
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const size_t IMAGE_BLOCKS = 3;
// In these tests RESTORED goes with exit status 5 and NOT_RESTORED with 3.
const char RESTORED[] = "EC rom restored from OLD.BIN.";
const char NOT_RESTORED[] = "ERROR!! EC rom could not be restored from OLD.BIN.";

// The flash after the first `blocks` blocks of the image were written over the old contents.
std::vector<uint8_t> written_over(std::vector<uint8_t> flash, const std::vector<uint8_t> &image,
                                  size_t blocks) {
    // flash is a copy, so the caller's old contents stay intact for later comparisons. Both
    // vectors must hold at least blocks * BLOCK bytes.
    std::copy(image.begin(), image.begin() + static_cast<long>(blocks * BLOCK), flash.begin());
    return flash;
}

// bytes must hold at least that many blocks; there is no check for a shorter vector.
std::vector<uint8_t> first_blocks(const std::vector<uint8_t> &bytes, size_t blocks) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(blocks * BLOCK));
}

// Joins the phases of a run into the one sequence expected on the command port. The tests compare
// it whole, so a missing, extra or misplaced request fails them.
std::vector<uint8_t> requests(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t> &part : parts) {
        append(bytes, part);
    }
    return bytes;
}

// START and LEAVE are kept apart from the phases between them because a run whose EC stops
// answering has a START but no LEAVE.
const std::vector<uint8_t> START = {REQUEST_ENTER, REQUEST_READ_ID};
const std::vector<uint8_t> LEAVE = {REQUEST_LEAVE};
const std::vector<uint8_t> BACKUP_READS = read_requests(IMAGE_BLOCKS);

// The options set up the simulated PC, such as its faults, while tool_args is the tool's own
// command line. It is assigned after flash_run, so it replaces whatever arguments were there.
SimRun backup_run(const std::string &name, std::vector<std::string> options,
                  const std::vector<uint8_t> &flash) {
    SimRun run = flash_run(pattern_image(IMAGE_BLOCKS * BLOCK), std::move(options), name);
    run.tool_args = {"@IMAGE", "/B:OLD.BIN"};
    give_old_flash(run, flash);
    return run;
}

TEST(Backup, CopiesEveryBlockTheImageWritesBeforeTheFirstEraseThenFlashes) {
    const std::vector<uint8_t> old_flash = old_flash_pattern();
    SimRun run = backup_run("run", {}, old_flash);
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 0);
    // Compared with the contents from before the run: a block copied after its erase would show up
    // here as different bytes.
    EXPECT_EQ(run_file(run, "OLD.BIN"), first_blocks(old_flash, IMAGE_BLOCKS));
    EXPECT_EQ(result.flash, written_over(old_flash, run.image, IMAGE_BLOCKS));
    // BACKUP_READS stands whole before the block loop, which is what proves that no erase comes
    // before the copy is complete. The single START and LEAVE show that backup and flash share one
    // EC session here.
    EXPECT_EQ(command_bytes(result.trace, 0x66),
              requests({START, BACKUP_READS, block_loop_requests(data_blocks(IMAGE_BLOCKS)),
                        final_pass(IMAGE_BLOCKS), LEAVE}));
    EXPECT_EQ(trace_lines(result.trace, KBC_AND_PIC_PORTS), KEYBOARD_OFF_AND_ON);
    EXPECT_EQ(result.screen,
              reading_flash_screen("***", progress_rows("***", "***", "***"), {CLOSING_LINE}));
}

// One failure that strikes after blocks 0 and 1 were touched and before block 2 is.
struct RestoreCase {
    const char *name;
    std::vector<std::string> options;
    std::string progress; // the marks of the Erase and Program rows; Verify shows "*" for each
    std::string failure;
    std::vector<uint8_t> flash_requests; // after the backup's reads, up to the leave request
};

// In the first case block 1 uses up its ten attempts, and with them the ten corruptions of the
// fault, so its write-back succeeds at the first try. In the second, the image cannot be read for
// block 2. Either way only blocks 0 and 1 are written back, and the restore's final pass reads
// those two alone.
const RestoreCase RESTORE_CASES[] = {
    {"BlockNeverVerifies",
     {"--fault", "corrupt:1:100:10"},
     "**",
     "ERROR!! Block 1 verify failed.",
     requests({write_requests(0), write_requests(1, 10), write_requests(0), write_requests(1),
               final_pass(2)})},
    {"ImageReadErrorInTheSecondPass",
     {"--fault", "read-error:2:2"},
     "**",
     "ERROR!! File IMAGE.BIN read error.",
     requests({write_requests(0), write_requests(1), write_requests(0), write_requests(1),
               final_pass(2)})},
};

TEST(Restore, AFailedFlashWritesBackEveryBlockItChangedBeforeTheEcLeaves) {
    for (const RestoreCase &c : RESTORE_CASES) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> old_flash = old_flash_pattern();
        SimRun run = backup_run(c.name, c.options, old_flash);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, 5);
        // The whole flash is compared, so this also shows that block 2, which was never erased,
        // kept its contents.
        EXPECT_EQ(result.flash, old_flash);
        EXPECT_EQ(run_file(run, "OLD.BIN"), first_blocks(old_flash, IMAGE_BLOCKS));
        // LEAVE comes after the write-back and its final pass: the EC has to stay in the session
        // until the old contents are in place again.
        EXPECT_EQ(command_bytes(result.trace, 0x66),
                  requests({START, BACKUP_READS, c.flash_requests, LEAVE}));
        EXPECT_EQ(trace_lines(result.trace, KBC_AND_PIC_PORTS), KEYBOARD_OFF_AND_ON);
        // The rows have two marks although the image has three blocks, since block 2 was never
        // reached. The line of the original failure stays above the line about the restore.
        EXPECT_EQ(result.screen,
                  reading_flash_screen(
                      "***", progress_rows(c.progress, c.progress, marks(c.progress.size())),
                      {c.failure, RESTORED}));
    }
}

// The flash wraps at 64 KiB: block 1 lands on block 0, and the backup's block 1 is block 0 too,
// so the write-back of block 1 puts back what block 0 held, and the restore's pass finds both.
TEST(Restore, Block0OverwrittenByAnImageLargerThanTheFlashIsWrittenBack) {
    // One block of old contents, the same 65,536 bytes as the flash size given to the simulator,
    // under an image of two blocks.
    const std::vector<uint8_t> old_flash = old_flash_pattern(BLOCK);
    SimRun run = flash_run(pattern_image(2 * BLOCK), {"--flash-size", "65536"});
    run.tool_args = {"@IMAGE", "/B:OLD.BIN"};
    give_old_flash(run, old_flash);
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.flash, old_flash);
    // Both backup reads return the same 64 KiB, so the file holds it twice.
    EXPECT_EQ(run_file(run, "OLD.BIN"), requests({old_flash, old_flash}));
    // The flash's final pass reads block 0 ten times before it gives up, and does not go on to
    // block 1. After the write-back both blocks read as the old contents, so the second pass needs
    // one read of each.
    EXPECT_EQ(command_bytes(result.trace, 0x66),
              requests({START, read_requests(2), write_requests(0), write_requests(1),
                        final_pass_rereading({10}), write_requests(0), write_requests(1),
                        final_pass(2), LEAVE}));
    EXPECT_EQ(result.screen,
              reading_flash_screen(
                  "**", progress_rows("**", "**", "**"),
                  {"ERROR!! Block 0 was overwritten: image larger than the flash.", RESTORED}));
}

// Each case brings its own image and old flash, because which of the two has the blank block
// decides where the missed erase does harm.
struct EraseNotTakenCase {
    const char *name;
    std::vector<std::string> faults;
    std::vector<uint8_t> image;
    std::vector<uint8_t> old_flash;
    int status;
    std::vector<uint8_t> flash_requests; // after the backup's reads, up to the leave request
    std::vector<std::string> lines;
};

// Fills offsets 65536 to 131071 of a copy, so bytes must hold at least two blocks. A blank block
// is erased and not programmed, which leaves nothing to hide an erase that did nothing.
std::vector<uint8_t> with_blank_block_1(std::vector<uint8_t> bytes) {
    std::fill(bytes.begin() + BLOCK, bytes.begin() + 2 * BLOCK, 0xFF);
    return bytes;
}

// Block 1's erase request is acknowledged and does nothing, in the flash and in the write-back.
const EraseNotTakenCase ERASE_NOT_TAKEN_CASES[] = {
    // Blank block 1 still holds the old bytes: the final pass finds it, and the write-back of
    // every block the flash changed puts them back, which needs no erase.
    {"InTheFlash",
     {"--fault", "ignore-erase:1"},
     with_blank_block_1(pattern_image(IMAGE_BLOCKS *BLOCK)),
     old_flash_pattern(),
     5,
     requests({write_requests(0), write_requests(1, 1, false), write_requests(2),
               final_pass_rereading({1, 10}), write_requests(0), write_requests(1),
               write_requests(2), final_pass(3)}),
     {"ERROR!! Block 1 was not erased.", RESTORED}},
    // Block 1 was blank before the flash: its write-back is an erase alone, which leaves the
    // image's bytes there, and the restore's pass finds them.
    {"InTheWriteBack",
     {"--fault", "ignore-erase:1", "--fault", "corrupt:2:100:10"},
     pattern_image(IMAGE_BLOCKS *BLOCK),
     with_blank_block_1(old_flash_pattern()),
     3,
     requests({write_requests(0), write_requests(1), write_requests(2, 10), write_requests(0),
               write_requests(1, 1, false), write_requests(2), final_pass_rereading({1, 10})}),
     {"ERROR!! Block 2 verify failed.", NOT_RESTORED}},
};

// In InTheWriteBack the missed erase passes unnoticed at first: old block 1 is already blank, so
// the image's bytes can be programmed over it. The run fails only at block 2, and the erase
// matters once block 1 has to become blank again.
TEST(Restore, AnEraseThatDidNotTakeIsFoundByTheFinalPass) {
    for (const EraseNotTakenCase &c : ERASE_NOT_TAKEN_CASES) {
        SCOPED_TRACE(c.name);
        // Built without backup_run, which would put the plain pattern image in place of the case's
        // own.
        SimRun run = flash_run(c.image, c.faults, c.name);
        run.tool_args = {"@IMAGE", "/B:OLD.BIN"};
        give_old_flash(run, c.old_flash);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(run_file(run, "OLD.BIN"), first_blocks(c.old_flash, IMAGE_BLOCKS));
        // With status 3 the flash is not the old one: block 1 still holds the image's bytes.
        if (c.status == 5) {
            EXPECT_EQ(result.flash, c.old_flash);
        }
        // In final_pass_rereading({1, 10}) block 0 is read once and block 1 ten times, after which
        // the pass stops without reading block 2. LEAVE follows even a failed restore, because
        // this EC still answers.
        EXPECT_EQ(command_bytes(result.trace, 0x66),
                  requests({START, BACKUP_READS, c.flash_requests, LEAVE}));
        EXPECT_EQ(trace_lines(result.trace, KBC_AND_PIC_PORTS), KEYBOARD_OFF_AND_ON);
        EXPECT_EQ(result.screen,
                  reading_flash_screen("***", progress_rows("***", "***", "***"), c.lines));
    }
}

TEST(Restore, AWriteBackThatFailsTooEndsWith3) {
    const std::vector<uint8_t> old_flash = old_flash_pattern();
    // Block 1 fails its ten attempts in the flash and ten more in the write-back.
    SimRun run = backup_run("run", {"--fault", "corrupt:1:100:20"}, old_flash);
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 3);
    // Only block 0 is known to be back; what block 1 holds after its failed attempts is left open.
    EXPECT_EQ(first_blocks(result.flash, 1), first_blocks(old_flash, 1));
    // No final pass follows, since the write-back already gave up on block 1, but the session is
    // still closed with LEAVE.
    EXPECT_EQ(command_bytes(result.trace, 0x66),
              requests({START, BACKUP_READS, write_requests(0), write_requests(1, 10),
                        write_requests(0), write_requests(1, 10), LEAVE}));
    // 31 + 9 is 40, the character "(" in ASCII. It is the Verify mark of block 1 when the
    // write-back fails too; in the restored cases that mark ends as "*".
    const std::string last_failure(1, static_cast<char>(31 + 9));
    EXPECT_EQ(result.screen,
              reading_flash_screen("***", progress_rows("**", "**", "*" + last_failure),
                                   {"ERROR!! Block 1 verify failed.", NOT_RESTORED}));
}

TEST(Restore, AnEcThatStoppedAnsweringGetsNoWriteBack) {
    const std::vector<uint8_t> old_flash = old_flash_pattern();
    SimRun run = backup_run("run", {"--fault", "stuck-ibf:1"}, old_flash);
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 3);
    // With no write-back possible, the file is the only copy of the old contents, so it must be
    // complete and stay on the disk.
    EXPECT_EQ(run_file(run, "OLD.BIN"), first_blocks(old_flash, IMAGE_BLOCKS));
    // Block 1's erase request is the last thing sent: an EC that takes no more requests gets
    // neither a write-back nor a LEAVE.
    EXPECT_EQ(command_bytes(result.trace, 0x66),
              requests({START, BACKUP_READS, write_requests(0), erase_request(1)}));
    // Block 1 has no Verify mark because it was never read back, and no line about a restore
    // appears because none was tried.
    EXPECT_EQ(result.screen, reading_flash_screen("***", progress_rows("**", "**", "*"),
                                                  {"ERROR!! EC does not respond."}));
}

// The EC takes the erase request numbered `last_erase` whole, then holds IBF for good: it dies
// in the middle of the write-back.
bool after_erase(const sim::EcModel &ec, int last_erase) {
    // The count alone would be reached before the parameters have arrived, and the EC would die
    // within the request; waiting for all of them keeps the erase whole in the trace. The test for
    // empty must come before back(), which is undefined on an empty vector.
    const std::vector<sim::EcRequest> &requests = ec.requests();
    return ec.request_count(REQUEST_ERASE) >= last_erase && !requests.empty() &&
           requests.back().code == REQUEST_ERASE &&
           requests.back().parameter_count == sim::MAX_PARAMETERS;
}

// The twelfth erase is the fatal one: one for block 0, ten for block 1, then block 0 again in the
// write-back.
TEST(Restore, AnEcThatStopsAnsweringDuringTheWriteBackIsNotCalledRestored) {
    const size_t blocks = 2;
    sim::MachineConfig config = config_with({"corrupt:1:100:10"});
    config.flash_in = old_flash_pattern();
    sim::Machine machine(config);
    // Block 0 once and block 1 ten times in the flash; the write-back's first erase is the last.
    DyingEc dying(machine, [](const sim::EcModel &ec) { return after_erase(ec, 1 + 10 + 1); });
    const std::string folder = fresh_test_folder(MORVI_TEST_TMP);
    write_file(folder + "/IMAGE.BIN", pattern_image(blocks * BLOCK));
    const std::string image = path_from_here(folder + "/IMAGE.BIN");
    const std::string backup = path_from_here(folder + "/OLD.BIN");

    // Runs the tool directly on this machine, not through run_sim, because the dying EC is tied to
    // it.
    sim::SimRun run = sim::run_morvi(machine, {"MORVI.EXE", image, "/B:" + backup}, true);

    EXPECT_EQ(run.exit_status, 3);
    // Only the end of the output is compared. The failure that began the write-back must come
    // first, then the restore's own, with the path as given after /B:.
    EXPECT_TRUE(ends_with(run.stdout_text,
                          "ERROR!! Block 1 verify failed.\r\nERROR!! EC rom could not be restored "
                          "from " +
                              backup + ".\r\n"))
        << run.stdout_text;
    // The trace stops at block 0's second erase, without a LEAVE.
    EXPECT_EQ(command_bytes(trace_of(machine), 0x66),
              requests({START, read_requests(blocks), write_requests(0), write_requests(1, 10),
                        erase_request(0)}));
    // The keyboard must come back on even when the EC is dead.
    EXPECT_EQ(trace_lines(trace_of(machine), KBC_AND_PIC_PORTS), KEYBOARD_OFF_AND_ON);
    EXPECT_EQ(read_file(folder + "/OLD.BIN"), first_blocks(config.flash_in, blocks));
    // This way out must also close the image and the backup and give back its buffers.
    EXPECT_EQ(run.files_left_open, 0);
    EXPECT_TRUE(run.buffers_left.empty());
}

// Here requests is the whole sequence of the run, START and LEAVE included, unlike in the tables
// above.
struct BackupFailure {
    const char *name;
    std::vector<std::string> options;
    std::string read_marks;
    std::string line;
    int status;
    std::vector<uint8_t> requests;
};

// DiskFull reads two blocks but marks one, since the second could not be written. EcStopsAnswering
// ends at the request for block 2, with no LEAVE. The status is 2 where the EC was sent nothing
// and 3 where it was.
const BackupFailure BACKUP_FAILURES[] = {
    {"DiskFull",
     {"--fault", "write-error:1"},
     "*",
     "ERROR!! File OLD.BIN write error.",
     3,
     requests({START, read_requests(2), LEAVE})},
    {"EcStopsAnswering",
     {"--fault", "silent:2"},
     "**",
     "ERROR!! EC does not respond.",
     3,
     requests({START, read_requests(2), read_request(2)})},
    {"NoMemory", {"--fault", "no-memory:1"}, "", "ERROR!! Not enough memory.", 2, {}},
    {"KbcNeverTakesDisable",
     {"--fault", "kbc-stuck:1"},
     "",
     "ERROR!! Port 60/64 does not respond.",
     2,
     {}},
};

TEST(Backup, ABackupThatFailsErasesNothingAndIsDeleted) {
    for (const BackupFailure &c : BACKUP_FAILURES) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> old_flash = old_flash_pattern();
        SimRun run = backup_run(c.name, c.options, old_flash);
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.flash, old_flash);
        EXPECT_EQ(command_bytes(result.trace, 0x66), c.requests);
        // Starts as true so that the test passes only if run_file reports the file as missing.
        bool exists = true;
        run_file(run, "OLD.BIN", &exists);
        EXPECT_FALSE(exists);
        EXPECT_EQ(result.screen,
                  reading_flash_screen(c.read_marks, progress_rows("", "", ""), {c.line}));
    }
}

TEST(Backup, AFileThatExistsIsRefusedBeforeAnythingIsSent) {
    SimRun run = backup_run("run", {}, old_flash_pattern());
    // Three bytes that no backup could produce, so both a truncated and an overwritten file would
    // be noticed.
    const std::vector<uint8_t> kept = {7, 7, 7};
    write_file(run_folder(run) + "/OLD.BIN", kept);
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(run_file(run, "OLD.BIN"), kept);
    // The trace of all ports: three reads and no write, so neither the EC nor the keyboard
    // controller was sent anything.
    EXPECT_EQ(trace_lines(result.trace), "R 0062 00\nR 0066 00\nR 0064 1C\n");
    EXPECT_EQ(result.screen, screen_of(concat(startup_rows_above_read("Input Filename: IMAGE.BIN"),
                                              {"ERROR!! File OLD.BIN already exists."}),
                                       1, 10));
}

// The image checks come first: a refused image creates no backup.
TEST(Backup, NoFileIsCreatedForAnImageThatIsRefused) {
    // This read error strikes while the image is being checked, unlike read-error:2:2 above, which
    // strikes once blocks have been written.
    SimRun run = backup_run("run", {"--fault", "read-error:1"}, old_flash_pattern());
    SimResult result = run_sim(run);
    EXPECT_EQ(result.status, 2);
    bool exists = true;
    run_file(run, "OLD.BIN", &exists);
    EXPECT_FALSE(exists);
    EXPECT_EQ(result.screen, screen_of(concat(startup_rows_above_read("Input Filename: IMAGE.BIN"),
                                              {"ERROR!! File IMAGE.BIN read error."}),
                                       1, 10));
}

} // namespace
