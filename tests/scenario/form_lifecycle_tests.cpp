// In-process runs of the forms: whatever path a run takes, it closes every file it opened or
// created, frees the buffers it obtained in their order, and enables the keyboard it disabled.
#include "platform/sim/sim_run.h"
#include "sim/machine.h"
#include "tests/support/expectations.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// One in-process run and what it must leave behind. Its faults go into the machine's configuration
// instead of onto a simulator command line, and the result is read straight from the machine and
// the run record.
struct FormLifecycleCase {
    const char *name;
    std::vector<std::string> arguments; // after MORVI.EXE; IMAGE and OUT stand for the files
    std::vector<std::string> faults;
    int status;
    // Counts the buffers really obtained: four for the flash, verify and read forms, none for /I.
    // The no-memory row gets three, and those must still be freed.
    size_t buffers_obtained;
    // Commands the 8042 took, in order. One it refused is absent, so a stuck disable leaves the
    // list empty and a stuck enable leaves KBC_DISABLE alone.
    std::vector<uint8_t> kbc;
};

void PrintTo(const FormLifecycleCase &c, std::ostream *out) {
    *out << c.name;
}

// Has to stay above the table: objects in one source file are initialised in order, and rows built
// earlier would copy an empty vector.
const std::vector<uint8_t> BOTH = {KBC_DISABLE, KBC_ENABLE};

// BackupRestored and BackupNotRestored differ just in the last number of their fault, 10 against
// 20, which moves the result from status 5 to status 3. The clean-up expected is the same for
// both.
const FormLifecycleCase FORM_LIFECYCLE_CASES[] = {
    {"BackupFlashed", {"IMAGE", "/B:OUT"}, {}, 0, 4, BOTH},
    {"BackupRestored", {"IMAGE", "/B:OUT"}, {"corrupt:1:0:10"}, 5, 4, BOTH},
    {"BackupNotRestored", {"IMAGE", "/B:OUT"}, {"corrupt:1:0:20"}, 3, 4, BOTH},
    {"BackupDiskFull", {"IMAGE", "/B:OUT"}, {"write-error:1"}, 3, 4, BOTH},
    {"BackupNoMemory", {"IMAGE", "/B:OUT"}, {"no-memory:2"}, 2, 3, {}},
    {"BackupKbcNeverTakesDisable", {"IMAGE", "/B:OUT"}, {"kbc-stuck:1"}, 2, 4, {}},
    {"ChangedOnly", {"IMAGE", "/C"}, {}, 0, 4, BOTH},
    {"Verify", {"IMAGE", "/V"}, {}, 4, 4, BOTH},
    {"VerifyEcSilent", {"IMAGE", "/V"}, {"silent:0"}, 3, 4, BOTH},
    {"Read", {"/R:OUT", "/S:128K"}, {}, 0, 4, BOTH},
    {"ReadEcSilent", {"/R:OUT", "/S:128K"}, {"silent:1"}, 3, 4, BOTH},
    {"Identify", {"/I"}, {}, 0, 0, BOTH},
    {"IdentifyKbcNeverTakesEnable", {"/I"}, {"kbc-stuck:2"}, 3, 0, {KBC_DISABLE}},
};

class FormLifecycle : public ::testing::TestWithParam<FormLifecycleCase> {};

TEST_P(FormLifecycle, EveryPathClosesItsFilesAndFreesItsBuffersInOrder) {
    const FormLifecycleCase &c = GetParam();
    sim::MachineConfig config = config_with(c.faults);
    config.flash_in = old_flash_pattern(); // a backup of data, so that a write-back programs
    sim::Machine machine(config);
    const std::string folder = test_folder();
    write_file(folder + "/IMAGE.BIN", pattern_image(2 * BLOCK));
    std::vector<std::string> arguments = {"MORVI.EXE"};
    for (std::string argument : c.arguments) {
        if (argument == "IMAGE") {
            argument = path_from_here(folder + "/IMAGE.BIN");
        }
        // OUT sits inside a switch, so it is searched for instead of compared: "/B:OUT" keeps its
        // "/B:" and gets the folder and "/OUT.BIN" in place of the three letters.
        const size_t out = argument.find("OUT");
        if (out != std::string::npos) {
            argument.replace(out, 3, path_from_here(folder) + "/OUT.BIN");
        }
        arguments.push_back(argument);
    }
    sim::SimRun run = sim::run_morvi(machine, arguments, false);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.files_left_open, 0);
    EXPECT_TRUE(run.buffers_left.empty());
    std::vector<Buffer> allocated;
    std::vector<Buffer> freed;
    for (const sim::BufferEvent &event : run.buffer_events) {
        std::vector<Buffer> &list = event.allocated ? allocated : freed;
        // Events that carry NO_BUFFER are kept out of both lists, so a request that yielded
        // nothing needs no matching free.
        if (event.buffer != NO_BUFFER) {
            list.push_back(event.buffer);
        }
    }
    EXPECT_EQ(allocated.size(), c.buffers_obtained);
    // Equal lists mean the first buffer obtained is the first freed. A leak, a second free or a
    // reversed order would each make them differ.
    EXPECT_EQ(freed, allocated);
    EXPECT_EQ(machine.kbc().commands(), c.kbc);
}

INSTANTIATE_TEST_SUITE_P(Paths, FormLifecycle, ::testing::ValuesIn(FORM_LIFECYCLE_CASES),
                         [](const ::testing::TestParamInfo<FormLifecycleCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
