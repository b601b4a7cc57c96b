/*
 * Defines the command lines to be compared and runs each one on the same pseudo-random image.
 * run_form prepares a fresh folder and the flash contents, hands the job to the caller's flash
 * function and judges the run in three steps: refused, switch ignored, job not done. The first two
 * give a result marked as not taken, the third throws. The images are generated anew wherever they
 * are needed, so the checks rely on their being identical each time.
 */
#include "bench/forms.h"

#include <cctype>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>

#include "bench/bench_case.h"
#include "sim/ec_interface.h"
#include "sim/host_file.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t FORMS_IMAGE_SEED = 10;
constexpr uint32_t BLOCK_BYTES = 65536;
constexpr uint32_t CHANGED_OFFSET = 0x2345; // the byte changed in every block
constexpr int EXIT_USAGE_OR_SWITCH = 1;

const std::vector<std::string> READY_EC = {"--ec-latency", "0"};

// Serves twice: run_form loads the flash with it, and failure() compares the saved file with it. A
// form that saves a file therefore needs IMAGE or CHANGED, as ERASED yields an empty vector rather
// than a flash full of 0xFF.
std::vector<uint8_t> flash_before(FlashBefore before) {
    switch (before) {
    case FlashBefore::IMAGE:
        return forms_image();
    case FlashBefore::CHANGED:
        return changed_image();
    default:
        return {}; // all 0xFF
    }
}

// "/C, image unchanged" becomes "_C__image_unchanged". Form names must still differ after this,
// since run_form empties the folder it gets. The cast matters because isalnum is undefined for
// negative values.
std::string folder_name(const std::string &name) {
    std::string folder;
    for (char c : name) {
        folder += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return folder;
}

// The texts are searched for as well, so a refusal is recognised whatever the exit status.
bool refused(const TrafficRun &run) {
    return run.exit_status == EXIT_USAGE_OR_SWITCH ||
           run.screen.find("Usage:") != std::string::npos ||
           run.screen.find(" is not valid.") != std::string::npos;
}

// Empty when the run shows the switch at work.
std::string missing_evidence(const Form &form, const TrafficRun &run, const fs::path &folder) {
    // Looks only for signs that the switch had an effect; whether the result is right is left to
    // failure(). So FILE_WRITTEN asks just for the file's existence here.
    switch (form.evidence) {
    case Evidence::READS_FIRST:
        return run.requests.first_block_request == sim::FLASH_READ
                   ? ""
                   : "the tool ran it as the plain flash (a block was erased before any read)";
    case Evidence::NO_WRITES:
        // The reads are required too, or a run that did nothing at all would pass for a verify.
        return run.requests.erases == 0 && run.requests.programs == 0 && run.requests.reads > 0
                   ? ""
                   : "the tool ran it as the plain flash (blocks were erased)";
    case Evidence::FILE_WRITTEN:
        return fs::exists(folder / form.file) ? "" : "the tool wrote no " + form.file;
    default:
        return "";
    }
}

// Empty when the form did its job.
std::string failure(const Form &form, const TrafficRun &run, const fs::path &folder) {
    // The exit status comes first, because a run that stopped early would also fail the later
    // checks and they would hide the cause.
    if (run.exit_status != 0) {
        return "exit status " + std::to_string(run.exit_status) + " (" + tool_said(run.screen) +
               ")" + (run.failure.empty() ? "" : " " + run.failure);
    }
    if (!run.flash_holds_image) {
        return "the flash does not hold the image afterwards";
    }
    if (run.data_bytes == 0) {
        return "no data byte moved";
    }
    std::vector<uint8_t> written;
    if (!form.file.empty() && (!sim::read_host_file((folder / form.file).string(), written) ||
                               written != flash_before(form.before))) {
        return form.file + " does not hold what the flash held before the run";
    }
    return "";
}

} // namespace

// The standard fixes the output of mt19937 for a given seed, so each call returns the same bytes.
std::vector<uint8_t> forms_image() {
    std::vector<uint8_t> image(FORMS_IMAGE_BLOCKS * BLOCK_BYTES);
    std::mt19937 random(FORMS_IMAGE_SEED);
    for (uint8_t &byte : image) {
        byte = static_cast<uint8_t>(random());
    }
    return image;
}

std::vector<uint8_t> changed_image() {
    std::vector<uint8_t> image = forms_image();
    for (uint32_t block = 0; block < FORMS_IMAGE_BLOCKS; ++block) {
        // Flipping a bit always changes the byte, whatever it was. In block 1 it is the one at
        // 0x10000 + 0x2345 = 0x12345.
        image[block * BLOCK_BYTES + CHANGED_OFFSET] ^= 0x01;
    }
    return image;
}

const std::vector<Form> &forms() {
    // The order counts: plain_flash_form and unchanged_compare_form pick entries 0 and 1 by index.
    // The list is static, so pointers to its entries stay valid and can serve as a form's
    // identity. The 256K given to /R is the image's size, 4 blocks of 64 KiB.
    static const std::vector<Form> all = {
        {"plain flash", {FORMS_IMAGE_FILE}, FlashBefore::ERASED, Evidence::NONE, ""},
        {"/C, image unchanged",
         {FORMS_IMAGE_FILE, "/C"},
         FlashBefore::IMAGE,
         Evidence::READS_FIRST,
         ""},
        {"/C, every block changed",
         {FORMS_IMAGE_FILE, "/C"},
         FlashBefore::CHANGED,
         Evidence::READS_FIRST,
         ""},
        {"/V", {FORMS_IMAGE_FILE, "/V"}, FlashBefore::IMAGE, Evidence::NO_WRITES, ""},
        {"/R", {"/R:READ.BIN", "/S:256K"}, FlashBefore::IMAGE, Evidence::FILE_WRITTEN, "READ.BIN"},
        {"/B",
         {FORMS_IMAGE_FILE, "/B:OLD.BIN"},
         FlashBefore::CHANGED,
         Evidence::FILE_WRITTEN,
         "OLD.BIN"},
    };
    return all;
}

const Form &plain_flash_form() {
    return forms()[0];
}

const Form &unchanged_compare_form() {
    return forms()[1];
}

FormRun run_form(const Form &form, const std::string &parent,
                 const std::function<TrafficRun(const FlashJob &)> &flash) {
    const fs::path folder = fs::path(parent) / folder_name(form.name);
    // A READ.BIN or OLD.BIN left by an earlier run would count as evidence for a switch that did
    // nothing.
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (!sim::write_host_file((folder / FORMS_IMAGE_FILE).string(), forms_image())) {
        throw std::runtime_error("cannot write the image into " + folder.string());
    }
    FlashJob job{machine_config(READY_EC), folder.string(), form.arguments, forms_image()};
    job.config.flash_in = flash_before(form.before);
    FormRun result;
    result.run = flash(job);
    if (refused(result.run)) {
        result.why = "the tool refuses it (" + tool_said(result.run.screen) + ")";
        return result;
    }
    result.why = missing_evidence(form, result.run, folder);
    if (!result.why.empty()) {
        return result;
    }
    // From here on a fault is an error and no longer a missing feature, so a returned run that was
    // taken has an empty why.
    result.taken = true;
    result.why = failure(form, result.run, folder);
    if (!result.why.empty()) {
        throw std::runtime_error(form.name + ": " + result.why);
    }
    return result;
}

// rfind with position 0 tests for a prefix. Without an error or usage line the result is the last
// line that is neither empty nor a "cursor " line, and for an empty screen an empty string.
std::string tool_said(const std::string &screen) {
    std::istringstream lines(screen);
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
        if (line.rfind("ERROR!!", 0) == 0 || line.rfind("Usage:", 0) == 0) {
            return line;
        }
        if (!line.empty() && line.rfind("cursor ", 0) != 0) {
            last = line;
        }
    }
    return last;
}

} // namespace bench
