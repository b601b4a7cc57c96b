/*
 * Turns tracing on before a run and writes its results afterwards. start_trace hands the bus an
 * open stream where it can, and write_outputs later goes by whether the bus is streaming to pick
 * how the trace gets finished. The other files are filled by callbacks passed to write_file, which
 * does the opening and error checking.
 */
#include "sim/outputs.h"

#include <fstream>
#include <functional>
#include <memory>

namespace sim {

namespace {

bool write_file(const std::string &path, const std::function<void(std::ostream &)> &fill,
                std::ostream &err) {
    // Binary mode keeps the flash image and the CR LF pairs byte for byte on hosts that translate
    // line ends.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) {
        fill(file);
        // Flushed before the test below, since buffered bytes may fail only on reaching the disk
        // and the destructor would hide that.
        file.flush();
    }
    if (!file) {
        err << "cannot write \"" << path << "\"\n";
        return false;
    }
    return true;
}

bool write_trace_file(const SimOptions &options, Machine &machine, std::ostream &err) {
    PortBus &bus = machine.bus();
    // A streamed file already holds the earlier entries; reopening it through write_file would
    // truncate them.
    if (!bus.streaming_trace()) {
        return write_file(
            options.trace_path,
            [&](std::ostream &out) { bus.write_trace(out, options.trace_times); }, err);
    }
    if (!bus.finish_trace()) {
        err << "cannot write \"" << options.trace_path << "\"\n";
        return false;
    }
    return true;
}

} // namespace

void start_trace(const SimOptions &options, Machine &machine) {
    machine.bus().set_tracing(!options.trace_path.empty());
    if (options.trace_path.empty()) {
        return;
    }
    auto file =
        std::make_unique<std::ofstream>(options.trace_path, std::ios::binary | std::ios::trunc);
    if (*file) {
        machine.bus().stream_trace(std::move(file), options.trace_times);
    }
}

bool write_outputs(const SimOptions &options, Machine &machine, const std::string &stdout_bytes,
                   std::ostream &own_stdout, std::ostream &err) {
    bool ok = true;
    if (options.screen_path.empty()) {
        own_stdout << machine.screen().render();
    } else {
        // &= evaluates its right side even when ok is already false, which && would not.
        ok &= write_file(
            options.screen_path, [&](std::ostream &out) { out << machine.screen().render(); }, err);
    }
    if (!options.trace_path.empty()) {
        ok &= write_trace_file(options, machine, err);
    }
    if (!options.flash_out_path.empty()) {
        const std::vector<uint8_t> &flash = machine.ec().flash();
        ok &= write_file(
            options.flash_out_path,
            [&](std::ostream &out) {
                out.write(reinterpret_cast<const char *>(flash.data()),
                          static_cast<std::streamsize>(flash.size()));
            },
            err);
    }
    if (!options.stdout_path.empty()) {
        ok &= write_file(
            options.stdout_path, [&](std::ostream &out) { out << stdout_bytes; }, err);
    }
    return ok;
}

} // namespace sim
