/*
 * Builds the bench's fixed flash image and turns a setting into a job that can be run.
 * case_options adds the fault, machine_config sends the result through the simulator's own
 * command-line parser, and case_job joins that configuration with the image. The job names the
 * image file but does not write it, so write_case_image has to fill the folder first.
 */
#include "bench/bench_case.h"

#include <random>
#include <sstream>
#include <stdexcept>

#include "sim/host_file.h"
#include "sim/options.h"

namespace bench {

namespace {

constexpr uint8_t ERASED = 0xFF;
constexpr uint32_t IMAGE_SEED = 6;

} // namespace

std::vector<uint8_t> case_image() {
    std::vector<uint8_t> image(CASE_BLOCKS * CASE_BLOCK_SIZE);
    std::mt19937 random(IMAGE_SEED);
    for (uint8_t &byte : image) {
        // The cast keeps the low 8 bits of each draw; the standard fixes mt19937's sequence for a
        // given seed.
        byte = static_cast<uint8_t>(random());
    }
    // Blanked after the fill, so the other blocks' bytes don't depend on which one is blank: here
    // bytes 65,536 to 131,071.
    std::fill_n(image.begin() + CASE_BLANK_BLOCK * CASE_BLOCK_SIZE, CASE_BLOCK_SIZE, ERASED);
    return image;
}

std::vector<std::string> case_options(const Setting &setting) {
    std::vector<std::string> options = setting.options;
    options.push_back("--fault");
    options.push_back("corrupt:" + std::to_string(CASE_CORRUPT_BLOCK) + ":" +
                      std::to_string(CASE_CORRUPT_OFFSET) + ":1");
    return options;
}

sim::MachineConfig machine_config(const std::vector<std::string> &options) {
    // argv only borrows the strings of options, which outlive the parse.
    std::vector<const char *> argv{"morvi-sim"};
    for (const std::string &option : options) {
        argv.push_back(option.c_str());
    }
    argv.push_back("--");
    argv.push_back("IMAGE");
    sim::SimOptions parsed;
    std::ostringstream out;
    std::ostringstream err;
    if (!sim::parse_options(static_cast<int>(argv.size()), argv.data(), sim::Program::MorviSim,
                            parsed, out, err)
             .run) {
        throw std::invalid_argument("bad simulator options: " + err.str());
    }
    return parsed.config;
}

bool write_case_image(const std::string &folder) {
    return sim::write_host_file(folder + "/" + CASE_FILE, case_image());
}

FlashJob case_job(const Setting &setting, const std::string &folder) {
    return FlashJob{machine_config(case_options(setting)), folder, {CASE_FILE}, case_image()};
}

std::string joined(const std::vector<std::string> &options) {
    std::string text;
    for (const std::string &option : options) {
        text += (text.empty() ? "" : " ") + option;
    }
    return text;
}

} // namespace bench
