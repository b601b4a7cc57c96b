/*
 * Runs the same verify on vpc with and without /L for two image sizes and derives from the extra
 * instructions what one hashed byte costs. measure_hash_cost writes each image to disk, has
 * verify_instructions run it twice and takes the slope between the sizes. A failed run leaves
 * measured false and its reason in why. The goal check, the estimate in seconds and the report
 * section work from the HashCost it returns.
 */
#include "bench/hash_cost.h"

#include <filesystem>
#include <fstream>

#include "bench/report_format.h"
#include "bench/traffic.h"

namespace bench {

namespace {

const char HASH_IMAGE[] = "HASH.BIN";
const char HASH_LOG[] = "HASH.LOG";
// Must ascend: measure_hash_cost takes entry 0 as the small size and entry 1 as the large, and
// subtracts them unsigned.
const uint32_t HASH_SIZES[] = {256u << 10, 1u << 20};
const uint32_t FLASH_BYTES = 1u << 20;

std::vector<uint8_t> hash_image(uint32_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = 0x2545F491u;
    for (uint8_t &byte : bytes) {
        // Wraps modulo 2^32; the fixed seed gives the same bytes on each run, so counts stay
        // comparable.
        state = state * 1664525u + 1013904223u;
        // The top byte, because the low bits of such a generator repeat after short cycles.
        byte = uint8_t(state >> 24);
    }
    return bytes;
}

// A verify reads each block once and compares it: no erase, no program, the same work with
// and without the record but for the record's own.
uint64_t verify_instructions(const std::string &folder, const std::vector<uint8_t> &exe,
                             const std::vector<uint8_t> &image, bool logged, std::string &why) {
    // Keeps a log of the run before from being there when this one starts; a missing file is no
    // error here.
    std::filesystem::remove(folder + "/" + HASH_LOG);
    FlashJob job;
    job.config.flash_size = FLASH_BYTES;
    job.config.ec_latency = 0;
    job.config.flash_in = image;
    job.folder = folder;
    job.arguments = {HASH_IMAGE, "/V"};
    if (logged) {
        job.arguments.push_back(std::string("/L:") + HASH_LOG);
    }
    job.expected_flash = image;
    const TrafficRun run = run_vpc(job, exe);
    // A failed run is reported as 0 instructions, which the caller tests for.
    if (run.exit_status != 0) {
        why = "the verify on vpc ended with " + std::to_string(run.exit_status) + " " + run.failure;
        return 0;
    }
    return run.instructions;
}

} // namespace

HashCost measure_hash_cost(const std::string &work, const std::vector<uint8_t> &exe) {
    HashCost cost;
    const std::string folder = work + "/hash";
    std::filesystem::create_directories(folder);
    for (uint32_t size : HASH_SIZES) {
        const std::vector<uint8_t> image = hash_image(size);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the first run needs it.
        std::ofstream(folder + "/" + HASH_IMAGE, std::ios::binary)
            .write(reinterpret_cast<const char *>(image.data()), std::streamsize(image.size()));
        const uint64_t plain = verify_instructions(folder, exe, image, false, cost.why);
        const uint64_t logged = verify_instructions(folder, exe, image, true, cost.why);
        if (plain == 0 || logged == 0) {
            return cost;
        }
        cost.sizes.push_back(size);
        cost.plain.push_back(plain);
        cost.logged.push_back(logged);
    }
    // A fixed cost of the record cancels out in the slope. With 50,000 instructions for the record
    // and 70 per byte, the extras are 18,400,080 and 73,450,320; their difference over 786,432
    // bytes is 70 again.
    const double extra_small = double(cost.logged[0]) - double(cost.plain[0]);
    const double extra_large = double(cost.logged[1]) - double(cost.plain[1]);
    cost.per_byte = (extra_large - extra_small) / double(cost.sizes[1] - cost.sizes[0]);
    cost.measured = true;
    return cost;
}

// Without the test of measured, the default per_byte of 0 would pass as a goal met.
bool hash_goal_met(const HashCost &cost) {
    return cost.measured && cost.per_byte <= HASH_GOAL_PER_BYTE;
}

// Instructions over instructions per µs give µs, hence the 1e6. At 75 per byte, 16 MiB take
// 1,258,291,200 instructions, about 0.42 s at 3000 per µs.
double hash_seconds(const HashCost &cost, const PcModel &pc) {
    return cost.per_byte * HASH_LARGEST_IMAGE / pc.instructions_per_us / 1e6;
}

void write_hash_section(std::ostream &out, const HashCost &cost) {
    out << "## 6. The SHA-256 of a record (/L)\n\n";
    if (!cost.measured) {
        out << "Not measured: " << cost.why << ".\n\n";
        return;
    }
    out << "A run that keeps a record hashes the image during its whole-image read before "
           "anything is sent (and a backup or a /R file from the reads that agreed), and sums "
           "each of its blocks with a CRC-32 there, which every later read of the block is held "
           "against. Its cost in `MORVI.EXE` on vpc: a verify (`/V`, EC always ready) of each "
           "image below, once without and once with `/L`; the extra instructions are the hash, "
           "the block sums of both reads and the record's own writing, and the slope between "
           "the two sizes leaves the record out.\n\n"
           "| image | instructions without /L | with /L | extra |\n|---|---|---|---|\n";
    for (size_t i = 0; i < cost.sizes.size(); ++i) {
        out << "| " << grouped(cost.sizes[i]) << " bytes | " << grouped(cost.plain[i]) << " | "
            << grouped(cost.logged[i]) << " | " << grouped(cost.logged[i] - cost.plain[i])
            << " |\n";
    }
    const PcModel slow = SLOW_PC;
    const PcModel fast = FAST_PC;
    out << "\nInstructions per byte hashed: **" << fixed(cost.per_byte, 2) << "** (goal at most "
        << fixed(HASH_GOAL_PER_BYTE, 0) << "). The hash of a 16 MiB image then takes "
        << fixed(hash_seconds(cost, slow), 2) << " s on the slow machine of section 4 ("
        << fixed(slow.instructions_per_us, 0) << " instructions per µs) and "
        << fixed(hash_seconds(cost, fast), 2) << " s on the fast one ("
        << fixed(fast.instructions_per_us, 0)
        << " instructions per µs, a 3 GHz CPU at one instruction per clock), on top of the "
           "read the check makes anyway.\n\n";
}

} // namespace bench
