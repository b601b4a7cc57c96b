/*
 * Turns the timing program's text file into rows and prints them as a table of the report.
 * read_network_times passes each line to take_line and keeps those that parse; lines of another
 * shape are skipped without a message. measured becomes true only when at least one row was kept,
 * and write_network_section depends on that when it reads the first row. Otherwise it prints the
 * reason held in why.
 */
#include "bench/network_times.h"

#include "bench/report_format.h"

#include <fstream>
#include <sstream>

namespace bench {

namespace {

const char FIELD_SEPARATOR = '|';
const size_t FIELDS = 6;

// On false, time may be partly filled, so the caller must drop it.
bool take_line(const std::string &line, NetworkTime *time) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    // getline yields no empty field after a last separator: "A|1|2|3|4|" gives five fields and is
    // refused by the count below.
    for (std::string field; std::getline(in, field, FIELD_SEPARATOR);) {
        fields.push_back(field);
    }
    if (fields.size() != FIELDS) {
        return false;
    }
    // stod and stoul throw on text that starts with no number and on values out of range; either
    // way the line is skipped and the rest of the file still counts.
    try {
        time->form = fields[0];
        time->boot_s = std::stod(fields[1]);
        time->to_prompt_s = std::stod(fields[2]);
        time->to_result_s = std::stod(fields[3]);
        time->key_after_s = std::stod(fields[4]);
        time->image_bytes = std::stoul(fields[5]);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

} // namespace

NetworkTimes read_network_times(const std::string &path) {
    NetworkTimes times;
    // An empty path means that no timing was asked for, which gets a reason of its own, apart from
    // a file without usable lines.
    if (path.empty()) {
        times.why = "no timing file was given (bench/run.sh makes one with QEMU and nginx)";
        return times;
    }
    // A file that cannot be opened makes the first getline fail, so it ends up like an empty one.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // A fresh object for each line, so nothing of a refused line gets into the next row.
        NetworkTime time;
        if (take_line(line, &time)) {
            times.times.push_back(time);
        }
    }
    times.measured = !times.times.empty();
    if (!times.measured) {
        times.why = "the timing program wrote no time to " + path;
    }
    return times;
}

void write_network_section(std::ostream &out, const NetworkTimes &times) {
    out << "## 8. MORVI.EFI over the network\n\n";
    if (!times.measured) {
        out << "Not measured: " << times.why << ".\n\n";
        return;
    }
    out << "OVMF boots `MORVI.EFI` from its NIC under QEMU (plain emulation, a virtio-net on "
           "QEMU's user network, the test suite's network rig): by HTTP boot from nginx, or by "
           "PXE from QEMU's TFTP. The job beside it names a 16 MiB image, `backup = auto`, a log "
           "and an upload folder on the same nginx: the program reads the job and the image (by "
           "HTTP GET, or by TFTP after PXE), checks the SHA-256, asks, and after Y backs up and "
           "flashes the stand-in EC (QEMU's debug console ports, which answer at once), PUTs the "
           "backup before the first erase and the whole record before the result line. Seconds, "
           "from the program's first line on the serial console (`tests/uefi/network_timing`):\n\n"
           "| boot | QEMU's start to the program | to the prompt | to the result | image |\n"
           "|---|---:|---:|---:|---:|\n";
    // Both times in a row count from the program's first line, so the time to the result includes
    // the time to the prompt; they must not be added up.
    for (const NetworkTime &time : times.times) {
        out << "| " << time.form << " | " << fixed(time.boot_s, 1) << " | "
            << fixed(time.to_prompt_s, 1) << " | " << fixed(time.to_result_s, 1) << " | "
            << grouped(time.image_bytes) << " bytes |\n";
    }
    // front() needs a row, which measured guarantees for times from read_network_times. The wait
    // is printed once, from the first row.
    out << "\nThe time to the result holds the " << fixed(times.times.front().key_after_s, 1)
        << " s the timing program waits before it presses Y, and the flash of every block "
           "through the stand-in EC, whose port accesses QEMU emulates one by one; a real EC "
           "takes the time of section 4 instead.\n\n";
}

} // namespace bench
