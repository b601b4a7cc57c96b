// A whole morvi-sim run, fuzzed: a small flash, a small image of up to five blocks and a plan of
// faults, all drawn from the input, given to morvi-sim's own option parser and then run through
// platform/sim's run_morvi. Besides the rules of every run (run_checks.h, port_watch.h), exit 0
// must mean the flash holds every block the stop rule writes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/port_watch.h"
#include "fuzz/run_checks.h"
#include "fuzz/work_folder.h"
#include "platform/sim/sim_run.h"
#include "sim/fault.h"
#include "sim/machine.h"
#include "sim/options.h"

namespace {

const uint32_t BLOCK = 65536;
const uint32_t HALF = BLOCK / 2;
const uint32_t MAX_IMAGE_BLOCKS = 5;
const uint32_t FLASH_SIZE_STEP = 16384;
const uint32_t MAX_FLASH_STEPS = 20; // 16 KiB to 320 KiB
const uint8_t ERASED = 0xFF;
const int MAX_FAULTS = 3;
const uint32_t MAX_FAULT_BLOCK = MAX_IMAGE_BLOCKS;
const uint32_t MAX_CORRUPT_COUNT = 12;
const uint32_t MAX_EC_LATENCY = 3;
const uint32_t MAX_ERASE_LATENCY = 300;
const char IMAGE_NAME[] = "IMAGE.BIN";
const char FLASH_IN_NAME[] = "FLASH.BIN";
const char *const SCREEN_SIZES[] = {"80x25", "80x50", "40x25", "132x60"};

std::string fault_text(FuzzedDataProvider &in) {
    const std::string block =
        std::to_string(in.ConsumeIntegralInRange<uint32_t>(0, MAX_FAULT_BLOCK));
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0:
        return "corrupt:" + block + ":" + std::to_string(in.ConsumeIntegral<uint16_t>()) + ":" +
               std::to_string(in.ConsumeIntegralInRange<uint32_t>(1, MAX_CORRUPT_COUNT));
    case 1:
        return "silent:" + block;
    case 2:
        return "silent:id";
    case 3:
        return "stuck-ibf:" + block;
    case 4:
        return "read-error:" + block;
    case 5:
        return "read-error:" + block + ":" + std::to_string(in.ConsumeIntegralInRange(1, 2));
    case 6:
        return "flaky-read:" + block + ":" +
               std::to_string(in.ConsumeIntegralInRange<uint32_t>(1, MAX_CORRUPT_COUNT));
    case 7:
        return "no-memory:" + std::to_string(in.ConsumeIntegralInRange(1, 4));
    case 8:
        return "kbc-stuck:" + std::to_string(in.ConsumeIntegralInRange(1, 2));
    default:
        return "write-error:" + block;
    }
}

// A fault that this simulator does not know yet is left out rather than refused.
bool known_fault(const std::string &text) {
    sim::Fault fault{};
    std::string error;
    return sim::parse_fault(text, fault, error);
}

void fill_block(FuzzedDataProvider &in, uint8_t *block, size_t length) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        std::fill(block, block + length, ERASED);
        break;
    case 1: {
        std::minstd_rand random(in.ConsumeIntegral<uint32_t>());
        std::generate(block, block + length, [&random] { return static_cast<uint8_t>(random()); });
        break;
    }
    case 2: {
        std::fill(block, block + length, ERASED);
        const size_t offset = in.ConsumeIntegralInRange<size_t>(0, length - 1);
        block[offset] = in.ConsumeIntegral<uint8_t>();
        break;
    }
    default:
        std::fill(block, block + length, in.ConsumeIntegral<uint8_t>());
        break;
    }
}

std::vector<uint8_t> image_of(FuzzedDataProvider &in) {
    std::vector<uint8_t> image(in.ConsumeIntegralInRange<uint32_t>(0, MAX_IMAGE_BLOCKS * BLOCK));
    for (size_t start = 0; start < image.size(); start += BLOCK) {
        fill_block(in, image.data() + start, std::min<size_t>(BLOCK, image.size() - start));
    }
    return image;
}

// Blocks the stop rule writes for a file of this size.
uint32_t blocks_written(size_t size) {
    if (size < 4) {
        return 0;
    }
    return size <= BLOCK ? 1 : static_cast<uint32_t>((size + HALF) / BLOCK);
}

struct Plan {
    std::vector<std::string> options;   // morvi-sim's, as on its command line
    std::vector<std::string> arguments; // the tool's, program name first
    std::vector<uint8_t> image;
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
    add(plan.options, "--ec-latency",
        std::to_string(in.ConsumeIntegralInRange<uint32_t>(0, MAX_EC_LATENCY)));
    add(plan.options, "--erase-latency",
        std::to_string(in.ConsumeIntegralInRange<uint32_t>(0, MAX_ERASE_LATENCY)));
    add(plan.options, "--screen-size", in.PickValueInArray(SCREEN_SIZES));
    if (in.ConsumeIntegralInRange(0, 15) == 0) {
        plan.options.push_back(in.ConsumeBool() ? "--no-ec" : "--no-kbc");
    }
    const int faults = in.ConsumeIntegralInRange(0, MAX_FAULTS);
    for (int i = 0; i < faults; ++i) {
        const std::string text = fault_text(in);
        if (known_fault(text)) {
            add(plan.options, "--fault", text);
        }
    }
    if (in.ConsumeIntegralInRange(0, 3) == 0) {
        std::vector<uint8_t> old_flash(flash_size, in.ConsumeIntegral<uint8_t>());
        fuzz::write_input_file(FLASH_IN_NAME, old_flash);
        add(plan.options, "--flash-in", FLASH_IN_NAME);
    }
    plan.arguments = {"MORVI.EXE", IMAGE_NAME};
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        break;
    case 1:
        plan.arguments.push_back(std::to_string(in.ConsumeIntegralInRange(0, 3)));
        break;
    default: // mostly the pair the EC answers at
        plan.arguments.push_back(std::to_string(pair));
        break;
    }
}

sim::SimOptions parsed_options(const Plan &plan) {
    std::vector<const char *> argv{"morvi-sim"};
    for (const std::string &option : plan.options) {
        argv.push_back(option.c_str());
    }
    argv.push_back("--");
    for (size_t i = 1; i < plan.arguments.size(); ++i) {
        argv.push_back(plan.arguments[i].c_str());
    }
    sim::SimOptions options;
    std::ostringstream out;
    std::ostringstream err;
    if (!sim::parse_options(static_cast<int>(argv.size()), argv.data(), sim::Program::MorviSim,
                            options, out, err)
             .run) {
        std::fprintf(stderr, "%s", err.str().c_str());
        fuzz::violated("morvi-sim takes the options the harness gives");
    }
    return options;
}

void check_flash(const sim::Machine &machine, const std::vector<uint8_t> &image) {
    const std::vector<uint8_t> &flash = machine.ec().flash();
    const uint64_t end = uint64_t(blocks_written(image.size())) * BLOCK;
    for (uint64_t address = 0; address < end; ++address) {
        const uint8_t expected = address < image.size() ? image[address] : ERASED;
        if (flash[address % flash.size()] != expected) {
            std::fprintf(stderr, "image address 0x%llX (flash 0x%llX) holds 0x%02X, not 0x%02X\n",
                         static_cast<unsigned long long>(address),
                         static_cast<unsigned long long>(address % flash.size()),
                         flash[address % flash.size()], expected);
            fuzz::violated("exit 0 only when the flash holds every block written");
        }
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
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::enter_work_folder(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    Plan plan;
    machine_options(in, plan);
    plan.image = image_of(in);
    fuzz::write_input_file(IMAGE_NAME, plan.image);
    fuzz::set_context(describe(plan));
    const sim::SimOptions options = parsed_options(plan);

    sim::Machine machine(options.config);
    machine.bus().set_tracing(false);
    fuzz::PortWatch watch(machine);
    const sim::SimRun run = sim::run_morvi(machine, plan.arguments, false);
    fuzz::check_run(machine, watch, run);
    if (run.exit_status == 0) {
        check_flash(machine, plan.image);
    }
    fuzz::remove_other_files();
    return 0;
}
