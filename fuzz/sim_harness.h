// What the harnesses that run the tool whole on morvi-sim share: image blocks drawn from the
// input, the stop rule's count of blocks, morvi-sim's own option parser, and the flash a run
// that ended with 0 must leave.
#ifndef MORVI_FUZZ_SIM_HARNESS_H
#define MORVI_FUZZ_SIM_HARNESS_H

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/machine.h"
#include "sim/options.h"

namespace fuzz {

// Blank, random, blank but one byte, or one value throughout.
void fill_block(FuzzedDataProvider &in, uint8_t *block, size_t length);
// Blocks the stop rule writes for a file of this size.
uint32_t blocks_written(size_t size);
// The options as morvi-sim parses them, with the tool's arguments (program name first) after
// "--"; a harness that gives options morvi-sim refuses is broken.
sim::SimOptions parsed_options(const std::vector<std::string> &options,
                               const std::vector<std::string> &arguments);
// The flash starts erased, so exit 0 means every block the image writes holds it (wrapped).
void check_flash(const sim::Machine &machine, const std::vector<uint8_t> &image);

} // namespace fuzz

#endif
