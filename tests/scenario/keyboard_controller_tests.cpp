// The 8042 around a flash: IRQ 1 and IRQ 12 masked at the interrupt controllers from just before
// 0xAD until the keyboard's bytes were drained after 0xAE and put back as they were, on every
// path.
#include "tests/support/expectations.h"
#include "tests/support/sim_runner.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

struct MaskPathCase {
    const char *name;
    std::vector<std::string> options;
    size_t image_blocks;
    int status;
    std::string kbc_and_pic; // trace_lines of ports 0x64, 0x21 and 0xA1
};

void PrintTo(const MaskPathCase &c, std::ostream *out) {
    *out << c.name;
}

const std::string STUCK_KBC_PROBE = "R 0064 1E\n";

const MaskPathCase MASK_PATH_CASES[] = {
    {"Flashed", {}, 2, 0, KEYBOARD_OFF_AND_ON},
    {"EmptyImage", {}, 0, 0, KEYBOARD_OFF_AND_ON},
    {"BlockNeverVerifies", {"--fault", "corrupt:1:7:10"}, 2, 3, KEYBOARD_OFF_AND_ON},
    {"EcSilent", {"--fault", "silent:1"}, 2, 3, KEYBOARD_OFF_AND_ON},
    {"EcStuck", {"--fault", "stuck-ibf:1"}, 2, 3, KEYBOARD_OFF_AND_ON},
    {"IdentityNeverComes", {"--fault", "silent:id"}, 2, 3, KEYBOARD_OFF_AND_ON},
    // The buffers are asked for before the masks are touched.
    {"ReadError", {"--fault", "read-error:1:2"}, 2, 3, KEYBOARD_OFF_AND_ON},
    {"Block0Overwritten", {"--flash-size", "65536"}, 2, 3, KEYBOARD_OFF_AND_ON},
    // The buffers are asked for before the masks are touched.
    {"NoMemory", {"--fault", "no-memory:2"}, 2, 2, KBC_PROBE},
    {"ReadErrorBeforeAnythingIsSent", {"--fault", "read-error:1"}, 2, 2, KBC_PROBE},
    // 0xAD never taken: the masks are put back at once.
    {"KbcNeverTakesDisable",
     {"--fault", "kbc-stuck:1"},
     2,
     2,
     STUCK_KBC_PROBE + PIC_MASKING + "R 0064 1E\n" + PIC_RESTORING},
    {"KbcNeverTakesEnable",
     {"--fault", "kbc-stuck:2"},
     2,
     3,
     KBC_PROBE + PIC_MASKING + KBC_DISABLING + "R 0064 1E\n" + PIC_RESTORING},
};

// The accesses from just after the first 0xAE to the first interrupt controller access after it,
// as the trace file shows them; empty when 0xAE was never written.
std::string after_enable(const std::vector<TraceLine> &trace) {
    std::vector<TraceLine> after;
    bool enabled = false;
    for (const TraceLine &line : trace) {
        const bool pic = line.port == PIC_MASTER_PORT || line.port == PIC_SLAVE_PORT;
        if (enabled && pic) {
            break;
        }
        if (enabled) {
            after.push_back(line);
        }
        enabled =
            enabled || (line.direction == 'W' && line.port == KBC_PORT && line.value == KBC_ENABLE);
    }
    return trace_text(after);
}

class InterruptMasks : public ::testing::TestWithParam<MaskPathCase> {};

TEST_P(InterruptMasks, CoverTheKeyboardsDisabledTimeAndArePutBackOnEveryPath) {
    const MaskPathCase &c = GetParam();
    SimResult result = run_sim(flash_run(pattern_image(c.image_blocks * BLOCK), c.options));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(trace_lines(result.trace, KBC_AND_PIC_PORTS), c.kbc_and_pic);
    // Where 0xAE was taken, 100 ms of status reads (no key came) before the masks go back.
    const bool enabled = c.kbc_and_pic.find(KBC_ENABLING) != std::string::npos;
    EXPECT_EQ(after_enable(result.trace), enabled ? KBC_DRAIN_TRACE : "");
    if (c.kbc_and_pic != KBC_PROBE) {
        // Nothing at the EC's ports comes between the masks and the 8042, nor after the masks
        // are put back.
        const std::string all = trace_lines(result.trace);
        EXPECT_NE(all.find(PIC_MASKING + "R 0064 "), std::string::npos);
        ASSERT_TRUE(ends_with(all, PIC_RESTORING));
        const std::string before = all.substr(0, all.size() - PIC_RESTORING.size());
        const size_t last_line = before.rfind('\n', before.size() - 2) + 1;
        EXPECT_EQ(before.substr(last_line + 2, 4), "0064");
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, InterruptMasks, ::testing::ValuesIn(MASK_PATH_CASES),
                         [](const ::testing::TestParamInfo<MaskPathCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(InterruptMasks, FoundAtStartArePutBackExactly) {
    struct Case {
        const char *masks;
        std::string pic_lines; // trace_lines of ports 0x21 and 0xA1
    };
    const Case cases[] = {
        {"0x00:0x00", "R 0021 00\nW 0021 02\nR 00A1 00\nW 00A1 10\n"
                      "R 0021 02\nW 0021 00\nR 00A1 10\nW 00A1 00\n"},
        {"0xFF:0xFF", "R 0021 FF\nW 0021 FF\nR 00A1 FF\nW 00A1 FF\n"
                      "R 0021 FF\nW 0021 FF\nR 00A1 FF\nW 00A1 FF\n"},
        {"0x02:0x00", "R 0021 02\nW 0021 02\nR 00A1 00\nW 00A1 10\n"
                      "R 0021 02\nW 0021 02\nR 00A1 10\nW 00A1 00\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.masks);
        SimResult result =
            run_sim(flash_run(pattern_image(BLOCK), {"--pic-masks", c.masks}, c.masks));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(trace_lines(result.trace, {PIC_MASTER_PORT, PIC_SLAVE_PORT}), c.pic_lines);
    }
}

const TraceLine *first_access(const SimResult &result, char direction, uint16_t port,
                              int value = -1) {
    for (const TraceLine &line : result.trace) {
        if (line.direction == direction && line.port == port &&
            (value < 0 || line.value == value)) {
            return &line;
        }
    }
    return nullptr;
}

// The 8042 is told to disable the keyboard 200 ms after the set-up begins (right after the
// start-up probes) and to enable it 100 ms after the EC was told to leave flash-update mode.
TEST(KeyboardDelays, ComeBeforeTheDisableAndBeforeTheEnableCommand) {
    struct Case {
        const char *name;
        std::vector<std::string> options;
        int status;
    };
    const Case cases[] = {{"Flashed", {}, 0}, {"ReadError", {"--fault", "read-error:1:2"}, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimRun run = flash_run(pattern_image(2 * BLOCK), c.options, c.name);
        run.trace_times = true;
        SimResult result = run_sim(run);
        EXPECT_EQ(result.status, c.status);
        const TraceLine *probe = first_access(result, 'R', KBC_PORT);
        const TraceLine *disable = first_access(result, 'W', KBC_PORT, KBC_DISABLE);
        const TraceLine *leave = first_access(result, 'W', 0x66, REQUEST_LEAVE);
        const TraceLine *enable = first_access(result, 'W', KBC_PORT, KBC_ENABLE);
        ASSERT_TRUE(probe && disable && leave && enable);
        EXPECT_GE(disable->time_us - probe->time_us, 200000u);
        EXPECT_LT(disable->time_us - probe->time_us, 201000u);
        EXPECT_GE(enable->time_us - leave->time_us, 100000u);
        EXPECT_LT(enable->time_us - leave->time_us, 101000u);
    }
}

} // namespace
