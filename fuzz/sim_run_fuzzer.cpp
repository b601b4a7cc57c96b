// A whole morvi-sim run, fuzzed: a small flash and what it held, a small image of up to three
// blocks, a plan of faults and one of the tool's forms (a flash, with /B, /C or both, /V, /R, /I),
// all drawn from the input, given to morvi-sim's own option parser and then run through
// platform/sim's run_morvi. Besides the rules of every run (run_checks.h, port_watch.h), what the
// flash, the backup and the read file hold at the end must follow from the form and its exit.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/port_watch.h"
#include "fuzz/run_checks.h"
#include "fuzz/sim_harness.h"
#include "fuzz/work_folder.h"
#include "platform/sim/sim_run.h"
#include "sim/ec_interface.h"
#include "sim/fault.h"
#include "sim/host_file.h"
#include "sim/machine.h"
#include "sim/options.h"

namespace {

const uint32_t BLOCK = 65536;
const uint32_t HALF = BLOCK / 2;
// Four blocks reach the two-bank image (A, B, A, B') on a flash of two.
const uint32_t MAX_IMAGE_BLOCKS = 4;
const uint32_t FLASH_SIZE_STEP = 16384;
const uint32_t MAX_FLASH_STEPS = 16; // 16 KiB to 256 KiB
const uint8_t ERASED = 0xFF;
const int MAX_FAULTS = 3;
const uint32_t MAX_FAULT_BLOCK = MAX_IMAGE_BLOCKS;
// Bad read-backs: one and two retries, around the bound of ten attempts, and around it again
// for a block that a restore writes back after its flash failed.
const uint32_t CORRUPT_COUNTS[] = {1, 2, 9, 10, 11, 19, 20};
const uint32_t MAX_FLAKY_COUNT = 3;
const uint32_t MAX_EC_LATENCY = 2;
const uint32_t MAX_ERASE_LATENCY = 300;
const char IMAGE_NAME[] = "IMAGE.BIN";
const char FLASH_IN_NAME[] = "FLASH.BIN";
// The file /B and /R create; a rare input puts one there first, which the tool must not touch.
const char SAVED_NAME[] = "SAVED.BIN";
const uint8_t SAVED_BEFORE[] = {'K', 'E', 'E', 'P'};
// The byte a flaky-read fault flips in each block it names.
const uint32_t FLAKY_READ_OFFSET = 4660;
const int EXIT_DONE = 0;
const int EXIT_USAGE = 1;
const int EXIT_NOTHING_SENT = 2;
const int EXIT_VERIFY_DIFFERS = 4;
const int EXIT_RESTORED = 5;
const char *const SCREEN_SIZES[] = {"80x25", "80x50", "40x25", "132x60"};

std::string fault_text(FuzzedDataProvider &in) {
    const std::string block =
        std::to_string(in.ConsumeIntegralInRange<uint32_t>(0, MAX_FAULT_BLOCK));
    switch (in.ConsumeIntegralInRange(0, 10)) {
    case 0:
        return "corrupt:" + block + ":" + std::to_string(in.ConsumeIntegral<uint16_t>()) + ":" +
               std::to_string(in.PickValueInArray(CORRUPT_COUNTS));
    case 1:
        return "silent:" + block;
    case 2:
        return "silent:id";
    case 3:
        return "stuck-ibf:" + block;
    case 4:
        return "read-error:" + block;
    case 5:
        // Pass 3 is the final pass's read of the image.
        return "read-error:" + block + ":" + std::to_string(in.ConsumeIntegralInRange(1, 3));
    case 6:
        return "flaky-read:" + block + ":" +
               std::to_string(in.ConsumeIntegralInRange<uint32_t>(1, MAX_FLAKY_COUNT));
    case 7:
        return "no-memory:" + std::to_string(in.ConsumeIntegralInRange(1, 4));
    case 8:
        return "kbc-stuck:" + std::to_string(in.ConsumeIntegralInRange(1, 2));
    case 9:
        return "write-error:" + block;
    default:
        return "ignore-erase:" + block;
    }
}

// A fault that this simulator does not know yet is left out rather than refused.
bool known_fault(const std::string &text) {
    sim::Fault fault{};
    std::string error;
    return sim::parse_fault(text, fault, error);
}

std::vector<uint8_t> image_of(FuzzedDataProvider &in) {
    // Up to the size where the stop rule would write one block more.
    std::vector<uint8_t> image(
        in.ConsumeIntegralInRange<uint32_t>(0, MAX_IMAGE_BLOCKS * BLOCK + HALF - 1));
    for (size_t start = 0; start < image.size(); start += BLOCK) {
        fuzz::fill_block(in, image.data() + start, std::min<size_t>(BLOCK, image.size() - start));
    }
    return image;
}

enum class Form { Flash, Backup, ChangedOnly, ChangedWithBackup, Verify, Read, Identify };
const Form LAST_FORM = Form::Identify;

bool backs_up(Form form) {
    return form == Form::Backup || form == Form::ChangedWithBackup;
}

bool flashes(Form form) {
    return form <= Form::ChangedWithBackup;
}

const char *form_name(Form form) {
    const char *const names[] = {"flash", "/B", "/C", "/C /B", "/V", "/R", "/I"};
    return names[static_cast<int>(form)];
}

struct Plan {
    std::vector<std::string> options;   // morvi-sim's, as on its command line
    std::vector<std::string> arguments; // the tool's, program name first
    std::optional<std::string> option;  // the tool's OPTION
    std::vector<uint8_t> image;
    std::vector<uint8_t> old_flash;
    Form form = Form::Flash;
    uint32_t read_size = 0; // /R
    bool saved_before = false;
};

void add(std::vector<std::string> &options, const std::string &name, const std::string &value) {
    options.push_back(name);
    options.push_back(value);
}

void machine_options(FuzzedDataProvider &in, Plan &plan) {
    const uint32_t flash_size =
        in.ConsumeIntegralInRange<uint32_t>(1, MAX_FLASH_STEPS) * FLASH_SIZE_STEP;
    add(plan.options, "--flash-size", std::to_string(flash_size));
    add(plan.options, "--flash-id", std::to_string(in.ConsumeIntegral<uint8_t>()));
    const int pair = in.ConsumeIntegralInRange(0, 2);
    add(plan.options, "--ec-pair", std::to_string(pair));
    // Mostly an EC that is always ready: each busy status read of a read wait costs a pause.
    const uint32_t latency =
        in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<uint32_t>(1, MAX_EC_LATENCY);
    add(plan.options, "--ec-latency", std::to_string(latency));
    add(plan.options, "--erase-latency",
        std::to_string(in.ConsumeIntegralInRange<uint32_t>(0, MAX_ERASE_LATENCY)));
    add(plan.options, "--screen-size", in.PickValueInArray(SCREEN_SIZES));
    // Rare choices come with the highest value: an input that ran out of bytes reads 0s.
    if (in.ConsumeIntegralInRange(0, 15) == 15) {
        plan.options.push_back(in.ConsumeBool() ? "--no-ec" : "--no-kbc");
    }
    const int faults = in.ConsumeIntegralInRange(0, MAX_FAULTS);
    for (int i = 0; i < faults; ++i) {
        const std::string text = fault_text(in);
        if (known_fault(text)) {
            add(plan.options, "--fault", text);
        }
    }
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        break;
    case 1:
        plan.option = std::to_string(in.ConsumeIntegralInRange(0, 3));
        break;
    default: // mostly the pair the EC answers at
        plan.option = std::to_string(pair);
        break;
    }
    plan.old_flash.assign(flash_size, ERASED);
}

// The flash as a finished flash of the image would leave it, wrapped as the EC wraps.
void flash_image_onto(const std::vector<uint8_t> &image, std::vector<uint8_t> &flash) {
    const uint64_t end = uint64_t(fuzz::blocks_written(image.size())) * BLOCK;
    for (uint64_t address = 0; address < end; ++address) {
        flash[address % flash.size()] = address < image.size() ? image[address] : ERASED;
    }
}

// What the flash held before the run: mostly erased; else filled like an image block, or the
// image already flashed with one byte that may differ (where /C and /V have something to find).
void old_flash_of(FuzzedDataProvider &in, Plan &plan) {
    if (in.ConsumeIntegralInRange(0, 3) != 3) {
        return;
    }
    std::vector<uint8_t> &flash = plan.old_flash;
    if (in.ConsumeBool()) {
        flash_image_onto(plan.image, flash);
        const size_t offset = in.ConsumeIntegralInRange<size_t>(0, flash.size() - 1);
        flash[offset] = in.ConsumeIntegral<uint8_t>();
    } else {
        fuzz::fill_block(in, flash.data(), flash.size());
    }
    fuzz::write_input_file(FLASH_IN_NAME, flash);
    add(plan.options, "--flash-in", FLASH_IN_NAME);
}

// SIZE for /R: whole blocks from one to one past the flash, as bytes or in K.
std::string read_size_text(FuzzedDataProvider &in, Plan &plan) {
    const uint32_t flash_blocks =
        static_cast<uint32_t>((plan.old_flash.size() + BLOCK - 1) / BLOCK);
    const uint32_t blocks = in.ConsumeIntegralInRange<uint32_t>(1, flash_blocks + 1);
    plan.read_size = blocks * BLOCK;
    return in.ConsumeBool() ? std::to_string(blocks * 64) + "K" : std::to_string(plan.read_size);
}

// The form, its switches in either case, before or after the positional arguments.
void form_arguments(FuzzedDataProvider &in, Plan &plan) {
    plan.form = static_cast<Form>(in.ConsumeIntegralInRange(0, static_cast<int>(LAST_FORM)));
    std::vector<std::string> switches;
    std::vector<std::string> positional;
    const std::string saved = SAVED_NAME;
    switch (plan.form) {
    case Form::Flash:
        break;
    case Form::Backup:
        switches = {"/B:" + saved};
        break;
    case Form::ChangedOnly:
        switches = {"/C"};
        break;
    case Form::ChangedWithBackup:
        switches = {"/C", "/B:" + saved};
        break;
    case Form::Verify:
        switches = {"/V"};
        break;
    case Form::Read:
        switches = {"/R:" + saved, "/S:" + read_size_text(in, plan)};
        break;
    case Form::Identify:
        switches = {"/I"};
        break;
    }
    if (plan.form != Form::Read && plan.form != Form::Identify) {
        positional.push_back(IMAGE_NAME);
    }
    if (plan.option) {
        positional.push_back(*plan.option);
    }
    if (in.ConsumeBool()) {
        for (std::string &text : switches) {
            text[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])));
        }
    }
    if (in.ConsumeBool()) {
        std::reverse(switches.begin(), switches.end());
    }
    const bool switches_first = in.ConsumeBool();
    plan.arguments = {"MORVI.EXE"};
    const std::vector<std::string> &first = switches_first ? switches : positional;
    const std::vector<std::string> &second = switches_first ? positional : switches;
    plan.arguments.insert(plan.arguments.end(), first.begin(), first.end());
    plan.arguments.insert(plan.arguments.end(), second.begin(), second.end());
    if (in.ConsumeIntegralInRange(0, 15) == 15) {
        plan.saved_before = true;
        fuzz::write_input_file(
            SAVED_NAME, std::vector<uint8_t>(std::begin(SAVED_BEFORE), std::end(SAVED_BEFORE)));
    }
}

// A flaky-read fault that gives the same wrong byte twice makes two reads agree on it: that
// byte of a copy (and of what is put back from it) is not the flash's, by the fault's design.
bool flaky_twice(const sim::MachineConfig &config, uint64_t address) {
    return std::any_of(config.faults.begin(), config.faults.end(), [&](const sim::Fault &fault) {
        return fault.kind == sim::FaultKind::FlakyRead && fault.count >= 2 &&
               address == uint64_t(fault.block) * BLOCK + FLAKY_READ_OFFSET;
    });
}

// A copy of the flash's first `size` bytes from address 0, as the EC reads them, wrapped.
void check_copy(const sim::Machine &machine, const Plan &plan, const std::vector<uint8_t> &copy,
                uint64_t size, const char *rule) {
    if (copy.size() != size) {
        std::fprintf(stderr, "%s holds %zu bytes, not %llu\n", SAVED_NAME, copy.size(),
                     static_cast<unsigned long long>(size));
        fuzz::violated(rule);
    }
    for (uint64_t address = 0; address < size; ++address) {
        const uint8_t expected = plan.old_flash[address % plan.old_flash.size()];
        if (copy[address] != expected && !flaky_twice(machine.config(), address)) {
            std::fprintf(stderr, "%s at 0x%llX holds 0x%02X, not 0x%02X\n", SAVED_NAME,
                         static_cast<unsigned long long>(address), copy[address], expected);
            fuzz::violated(rule);
        }
    }
}

// Addresses of the flash that the image's blocks land on.
std::vector<bool> covered_by_image(const Plan &plan) {
    std::vector<bool> covered(plan.old_flash.size(), false);
    if (flashes(plan.form)) {
        const uint64_t end = uint64_t(fuzz::blocks_written(plan.image.size())) * BLOCK;
        for (uint64_t address = 0; address < std::min<uint64_t>(end, covered.size()); ++address) {
            covered[address] = true;
        }
    }
    return covered;
}

// Where the run may not have changed the flash: outside the image's blocks always, and over
// them too after a restore (but for a byte a flaky read put into the backup).
void check_flash_kept(const sim::Machine &machine, const Plan &plan, bool restored) {
    const std::vector<uint8_t> &flash = machine.ec().flash();
    const std::vector<bool> covered = covered_by_image(plan);
    for (size_t address = 0; address < flash.size(); ++address) {
        if (flash[address] == plan.old_flash[address]) {
            continue;
        }
        if (!covered[address]) {
            std::fprintf(stderr, "flash 0x%zX holds 0x%02X, not 0x%02X (%s)\n", address,
                         flash[address], plan.old_flash[address], form_name(plan.form));
            fuzz::violated("a run changes the flash only where the image's blocks land");
        }
        if (restored) {
            bool flaky = false;
            for (uint64_t image_address = address;
                 image_address < uint64_t(fuzz::blocks_written(plan.image.size())) * BLOCK;
                 image_address += flash.size()) {
                flaky = flaky || flaky_twice(machine.config(), image_address);
            }
            if (!flaky) {
                std::fprintf(stderr, "flash 0x%zX holds 0x%02X, not 0x%02X\n", address,
                             flash[address], plan.old_flash[address]);
                fuzz::violated("exit 5 only when the flash holds its old contents again");
            }
        }
    }
}

// Every block the image writes reads back as the image from the flash as it was before the run
// (so a wrap onto a block that differs counts as a difference).
bool already_flashed(const Plan &plan) {
    const uint64_t end = uint64_t(fuzz::blocks_written(plan.image.size())) * BLOCK;
    for (uint64_t address = 0; address < end; ++address) {
        const uint8_t expected = address < plan.image.size() ? plan.image[address] : ERASED;
        if (plan.old_flash[address % plan.old_flash.size()] != expected) {
            return false;
        }
    }
    return true;
}

bool has_flaky_read(const sim::MachineConfig &config) {
    return std::any_of(config.faults.begin(), config.faults.end(), [](const sim::Fault &fault) {
        return fault.kind == sim::FaultKind::FlakyRead;
    });
}

void check_form(const sim::Machine &machine, const Plan &plan, const sim::SimRun &run) {
    const int status = run.exit_status;
    if (status == EXIT_VERIFY_DIFFERS && plan.form != Form::Verify) {
        fuzz::violated("exit 4 only for /V");
    }
    if (status == EXIT_RESTORED && !backs_up(plan.form)) {
        fuzz::violated("exit 5 only for /B");
    }
    if (!flashes(plan.form) && (machine.ec().request_count(sim::FLASH_ERASE) != 0 ||
                                machine.ec().request_count(sim::FLASH_PROGRAM) != 0)) {
        fuzz::violated("/V, /R and /I send no erase or program request");
    }
    check_flash_kept(machine, plan, status == EXIT_RESTORED);
    // A flaky read can show a difference that is not there.
    if (plan.form == Form::Verify && !has_flaky_read(machine.config()) &&
        ((status == EXIT_DONE && !already_flashed(plan)) ||
         (status == EXIT_VERIFY_DIFFERS && already_flashed(plan)))) {
        fuzz::violated("/V ends with 0 exactly when the flash holds the image, else 4");
    }
    if ((plan.form == Form::ChangedOnly || plan.form == Form::ChangedWithBackup) &&
        machine.config().faults.empty() && already_flashed(plan) &&
        machine.ec().request_count(sim::FLASH_ERASE) != 0) {
        fuzz::violated("/C erases nothing on a flash that holds the image already");
    }
    if (flashes(plan.form) && status == EXIT_DONE) {
        fuzz::check_flash(machine, plan.image);
    }

    std::vector<uint8_t> saved;
    const bool saved_exists = sim::read_host_file(SAVED_NAME, saved);
    if (plan.saved_before) {
        if (!saved_exists ||
            saved != std::vector<uint8_t>(std::begin(SAVED_BEFORE), std::end(SAVED_BEFORE))) {
            fuzz::violated("a file that was there before the run is left as it was");
        }
        if ((backs_up(plan.form) || plan.form == Form::Read) && status != EXIT_NOTHING_SENT &&
            status != EXIT_USAGE) {
            fuzz::violated(
                "a /B or /R file that exists already ends the run before anything is sent");
        }
        return;
    }
    if (backs_up(plan.form)) {
        if ((status == EXIT_DONE || status == EXIT_RESTORED) && !saved_exists) {
            fuzz::violated("exit 0 or 5 after /B leaves the backup");
        }
        if ((status == EXIT_USAGE || status == EXIT_NOTHING_SENT) && saved_exists) {
            fuzz::violated("exit 1 or 2 leaves no backup");
        }
        if (saved_exists) {
            check_copy(machine, plan, saved,
                       uint64_t(fuzz::blocks_written(plan.image.size())) * BLOCK,
                       "a backup left behind holds the flash as it was before the run");
        }
    } else if (plan.form == Form::Read) {
        if ((status == EXIT_DONE) != saved_exists) {
            fuzz::violated("/R leaves its file exactly when it ends with exit 0");
        }
        if (saved_exists) {
            check_copy(machine, plan, saved, plan.read_size,
                       "the /R file holds the flash's first SIZE bytes");
        }
    } else if (saved_exists) {
        fuzz::violated("only /B and /R create a file");
    }
}

// The run as a command line, and the image: its size and what each block holds.
std::string describe(const Plan &plan) {
    std::vector<std::string> line{"morvi-sim"};
    line.insert(line.end(), plan.options.begin(), plan.options.end());
    line.push_back("--");
    line.insert(line.end(), plan.arguments.begin() + 1, plan.arguments.end());
    std::string text = fuzz::quoted(line) + "; " + IMAGE_NAME + ": " +
                       std::to_string(plan.image.size()) + " bytes";
    for (size_t start = 0; start < plan.image.size(); start += BLOCK) {
        const size_t end = std::min<size_t>(start + BLOCK, plan.image.size());
        const size_t data =
            static_cast<size_t>(std::count_if(plan.image.begin() + start, plan.image.begin() + end,
                                              [](uint8_t byte) { return byte != ERASED; }));
        char block[96];
        std::snprintf(block, sizeof block, "; block %zu: %zu bytes not 0xFF, first 0x%02X",
                      start / BLOCK, data, plan.image[start]);
        text += block;
    }
    if (plan.saved_before) {
        text += std::string("; ") + SAVED_NAME + " exists";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::make_work_folder(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const fuzz::InWorkFolder in_work_folder;
    FuzzedDataProvider in(data, size);
    Plan plan;
    machine_options(in, plan);
    plan.image = image_of(in);
    old_flash_of(in, plan);
    form_arguments(in, plan);
    fuzz::write_input_file(IMAGE_NAME, plan.image);
    fuzz::set_context(describe(plan));
    const sim::SimOptions options = fuzz::parsed_options(plan.options, plan.arguments);

    sim::Machine machine(options.config);
    machine.bus().set_tracing(false);
    fuzz::PortWatch watch(machine);
    const sim::SimRun run = sim::run_morvi(machine, plan.arguments, false);
    std::string ignored;
    if (std::getenv("MORVI_FUZZ_SHOW") != nullptr) {
        std::fprintf(stderr, "fuzz: exit %d, %d erase and %d program requests%s\n", run.exit_status,
                     machine.ec().request_count(sim::FLASH_ERASE),
                     machine.ec().request_count(sim::FLASH_PROGRAM),
                     sim::check_input_file(SAVED_NAME, ignored) ? ", SAVED.BIN left" : "");
    }
    fuzz::check_run(machine, watch, run);
    check_form(machine, plan, run);
    return 0;
}
