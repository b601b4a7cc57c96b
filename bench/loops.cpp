/*
 * Finds hot loops in a CPU profile and adds up the work done inside each. Back edges taken often
 * enough are grouped by the block they jump to, which fixes the loop's start, its end and its hot
 * phases. Only then are the profile's blocks matched against that range and summed. The
 * per-iteration figures all divide by the executions of the target block.
 */
#include "bench/loops.h"

#include <algorithm>
#include <map>

namespace bench {

namespace {

// A block counts only when it lies wholly in the range; one that straddles either end is left out.
bool inside(const BlockProfile &block, const Loop &loop) {
    return block.segment == loop.segment && block.offset >= loop.begin &&
           block.offset + block.size <= loop.end;
}

uint64_t executions(const BlockProfile &block, const Loop &loop) {
    uint64_t sum = 0;
    for (int phase = 0; phase < PHASE_COUNT; ++phase) {
        sum += loop.phases[phase] ? block.executions[phase] : 0;
    }
    return sum;
}

// Needs the loop's segment, range and phases filled in. Blocks of a nested loop lie in the outer
// range too, so they count in both loops.
void add_blocks(const CpuProfile &profile, Loop &loop) {
    for (const BlockProfile &block : profile.blocks()) {
        if (!inside(block, loop)) {
            continue;
        }
        loop.instructions += executions(block, loop) * block.instructions;
        for (int phase = 0; phase < PHASE_COUNT; ++phase) {
            loop.port_accesses += loop.phases[phase] ? block.port_accesses[phase] : 0;
        }
        loop.pit_accesses += block.pit_accesses;
    }
}

} // namespace

double Loop::per_iteration() const {
    if (iterations == 0) {
        return 0.0;
    }
    // Each port access is taken as one instruction: 12,000 instructions with 2,000 port accesses
    // over 1,000 iterations give 10.
    return double(instructions - port_accesses) / double(iterations);
}

std::vector<Loop> find_loops(const CpuProfile &profile, uint64_t min_trips) {
    const std::vector<BlockProfile> &blocks = profile.blocks();
    std::map<size_t, Loop> by_target; // index of the block jumped back to -> its loop
    for (const BackEdge &edge : profile.back_edges()) {
        const BlockProfile &from = blocks[edge.from];
        for (int phase = 0; phase < PHASE_COUNT; ++phase) {
            // The threshold holds for one edge in one phase. With the default of 16384, two edges
            // to the same block taken 10,000 times each make no loop.
            if (edge.taken[phase] < min_trips) {
                continue;
            }
            Loop &loop = by_target[edge.to];
            loop.phases[phase] = true;
            // Several jumps back to one block stretch the loop to the furthest of them.
            loop.end = std::max(loop.end, static_cast<uint16_t>(from.offset + from.size));
        }
    }
    std::vector<Loop> loops;
    for (auto &entry : by_target) {
        Loop loop = entry.second;
        const BlockProfile &target = blocks[entry.first];
        loop.segment = target.segment;
        loop.begin = target.offset;
        uint64_t most = 0;
        for (int phase = 0; phase < PHASE_COUNT; ++phase) {
            if (loop.phases[phase]) {
                // Entries from outside count as well: a loop entered once and jumped back to
                // 16,384 times has 16,385 iterations.
                loop.iterations += target.executions[phase];
                // On a tie the earlier phase stays the main one.
                if (target.executions[phase] > most) {
                    most = target.executions[phase];
                    loop.main_phase = Phase(phase);
                }
            }
        }
        add_blocks(profile, loop);
        loops.push_back(loop);
    }
    std::sort(loops.begin(), loops.end(), [](const Loop &a, const Loop &b) {
        return a.segment != b.segment ? a.segment < b.segment : a.begin < b.begin;
    });
    return loops;
}

uint64_t instructions_in_phase(const CpuProfile &profile, const Loop &loop, Phase phase) {
    uint64_t sum = 0;
    for (const BlockProfile &block : profile.blocks()) {
        if (loop.phases[phase] && inside(block, loop)) {
            sum += block.executions[phase] * block.instructions - block.port_accesses[phase];
        }
    }
    return sum;
}

double executions_per_iteration(const CpuProfile &profile, const Loop &loop, uint16_t offset) {
    uint64_t sum = 0;
    for (const BlockProfile &block : profile.blocks()) {
        // Any offset within a block stands for the whole block, so a block run 500 times in 1,000
        // iterations gives 0.5.
        if (inside(block, loop) && offset >= block.offset && offset < block.offset + block.size) {
            sum += executions(block, loop);
        }
    }
    return loop.iterations == 0 ? 0.0 : double(sum) / double(loop.iterations);
}

} // namespace bench
