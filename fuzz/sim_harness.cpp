/*
 * Builds the input for a whole simulated run and judges the flash it leaves. fill_block turns a
 * few fuzzer bytes into image data, and parsed_options puts the harness's options through the real
 * parser. After a run that ended with 0, check_flash compares the flash with the image over the
 * range blocks_written gives. A broken expectation ends in violated, which stops the process.
 */
#include "fuzz/sim_harness.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>

#include "fuzz/run_checks.h"

namespace fuzz {

namespace {

const uint32_t BLOCK = 65536;
const uint32_t HALF = BLOCK / 2;
const uint32_t WHOLE_ITEM = 4; // the stop rule's item: a file shorter writes nothing
const uint8_t ERASED = 0xFF;

} // namespace

void fill_block(FuzzedDataProvider &in, uint8_t *block, size_t length) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: // blank: erased and not programmed, the fastest block to flash
        std::fill(block, block + length, ERASED);
        break;
    case 1: {
        // Four input bytes seed the generator, so a full block of varied data costs little fuzzer
        // input and repeats exactly on replay.
        std::minstd_rand random(in.ConsumeIntegral<uint32_t>());
        std::generate(block, block + length, [&random] { return static_cast<uint8_t>(random()); });
        break;
    }
    case 2: {
        std::fill(block, block + length, ERASED);
        // Needs a length of at least 1, since length - 1 would wrap at 0.
        const size_t offset = in.ConsumeIntegralInRange<size_t>(0, length - 1);
        block[offset] = in.ConsumeIntegral<uint8_t>();
        break;
    }
    default:
        std::fill(block, block + length, in.ConsumeIntegral<uint8_t>());
        break;
    }
}

uint32_t blocks_written(size_t size) {
    if (size < WHOLE_ITEM) {
        return 0;
    }
    // Rounds to the nearest block, but never down to none: 4 to 65536 bytes give 1, 98303 still
    // gives 1, and 98304 gives 2.
    return size <= BLOCK ? 1 : static_cast<uint32_t>((size + HALF) / BLOCK);
}

sim::SimOptions parsed_options(const std::vector<std::string> &options,
                               const std::vector<std::string> &arguments) {
    std::vector<const char *> argv{"morvi-sim"};
    for (const std::string &option : options) {
        argv.push_back(option.c_str());
    }
    argv.push_back("--");
    // Starts at 1 because arguments[0] is the tool's own name.
    for (size_t i = 1; i < arguments.size(); ++i) {
        argv.push_back(arguments[i].c_str());
    }
    sim::SimOptions parsed;
    std::ostringstream out;
    std::ostringstream err;
    if (!sim::parse_options(static_cast<int>(argv.size()), argv.data(), sim::Program::MorviSim,
                            parsed, out, err)
             .run) {
        std::fprintf(stderr, "%s", err.str().c_str());
        violated("morvi-sim takes the options the harness gives");
    }
    return parsed;
}

void check_flash(const sim::Machine &machine, const std::vector<uint8_t> &image) {
    const std::vector<uint8_t> &flash = machine.ec().flash();
    const uint64_t end = uint64_t(blocks_written(image.size())) * BLOCK;
    for (uint64_t address = 0; address < end; ++address) {
        // The last block may run past the image, and the rest must read erased: 100000 bytes make
        // 2 blocks, so 100000 to 131071 expect 0xFF.
        const uint8_t expected = address < image.size() ? image[address] : ERASED;
        if (flash[address % flash.size()] != expected) {
            std::fprintf(stderr, "image address 0x%llX (flash 0x%llX) holds 0x%02X, not 0x%02X\n",
                         static_cast<unsigned long long>(address),
                         static_cast<unsigned long long>(address % flash.size()),
                         flash[address % flash.size()], expected);
            violated("exit 0 only when the flash holds every block written");
        }
    }
}

} // namespace fuzz
