// The forms of the tool's command line measured side by side on one image: the plain flash and
// each switch that changes what a run reads and writes. A form whose switch the tool does not
// take yet is left out of the figures and said so.
#ifndef MORVI_BENCH_FORMS_H
#define MORVI_BENCH_FORMS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/traffic.h"

namespace bench {

// What the EC's flash holds before the run.
enum class FlashBefore { ERASED, IMAGE, CHANGED };

// What shows that the tool took the form's switch rather than ignoring it.
enum class Evidence {
    NONE,         // the plain flash
    READS_FIRST,  // a block is read before anything is erased or programmed
    NO_WRITES,    // blocks are read, nothing is erased or programmed
    FILE_WRITTEN, // the form's file holds what the flash held before the run
};

struct Form {
    std::string name;
    std::vector<std::string> arguments; // the tool's command line after MORVI.EXE
    FlashBefore before;
    Evidence evidence;
    std::string file; // the file the form creates, or empty
};

// Four blocks of pseudo-random bytes, none blank: a blank block costs the plain flash only its
// erase request but any form that reads it a whole block.
constexpr uint32_t FORMS_IMAGE_BLOCKS = 4;
constexpr const char *FORMS_IMAGE_FILE = "FORMS.BIN";
std::vector<uint8_t> forms_image();
// The image with one byte changed in every block.
std::vector<uint8_t> changed_image();

// The plain flash first: the others are measured against it.
const std::vector<Form> &forms();
const Form &plain_flash_form();
const Form &unchanged_compare_form(); // /C on an unchanged image

// The goal for /C on an unchanged image, against the plain flash of the same image.
constexpr double UNCHANGED_COMPARE_GOAL_RATIO = 0.51;

struct FormRun {
    bool taken = false; // false: the tool does not take the form's switch yet
    std::string why;    // why it was not taken, or what went wrong when it was
    TrafficRun run;
};

// Runs the form in a fresh folder under parent with the EC always ready, through flash.
// A form that was taken but did not do its job throws std::runtime_error.
FormRun run_form(const Form &form, const std::string &parent,
                 const std::function<TrafficRun(const FlashJob &)> &flash);

// The first line of the screen that tells why the run ended early, else its last line.
std::string tool_said(const std::string &screen);

} // namespace bench

#endif
