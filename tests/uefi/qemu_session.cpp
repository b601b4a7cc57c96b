/*
 * Builds the disks of one QEMU machine, runs it as a child process and keeps what it wrote for a
 * test to compare. The calls that add files, commands, ports and stops just store their values;
 * run() then turns them into disk images, monitor pipes and a command line, so they have to come
 * before it. While QEMU runs, one loop collects the console into serial_ and looks there and in
 * the port files for the texts that trigger monitor commands or a stop. Everything else passes
 * through files in the session's folder, which stay there after the run for the reading methods.
 */
#include "qemu_session.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char DISK_NAME[] = "disk.img";
// 2.88 MB: room for MORVI.EFI, the images and what the runs write.
const char DISK_FORMAT[] = "2880";
// The shell waits this long before startup.nsh unless a key comes; the prompt ends with it.
const char STARTUP_PROMPT[] = "startup.nsh";
const char ANY_KEY[] = " ";
// The longest the loop sleeps when no output comes; delays, port triggers and the deadline are
// looked at this often.
const int POLL_MS = 50;
// While a stop waits for its bytes: how soon after they come the machine stops.
const int STOP_POLL_MS = 2;
const char KBC_TRACE_EVENTS[] = "trace:pckbd_kbd_read_status,trace:pckbd_kbd_read_data,"
                                "trace:pckbd_kbd_write_command,trace:pckbd_kbd_write_data";
const char KBC_TRACE_FILE[] = "kbc_trace.log";

// A file that cannot be opened reads as "<missing>" and an empty one as an empty string, so a
// failed comparison shows which of the two it was.
std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "<missing>";
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Four digits with leading zeros, so port 0x80 is "0080" in its file name, its device id and its
// address alike.
std::string hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

// Its exit status, or -1 when it could not be run or did not exit; what it printed on either
// stream into `output` unless that is null.
int tool_status(const std::vector<std::string> &argv, std::string *output) {
    int from_tool[2];
    if (output != nullptr && pipe(from_tool) != 0) {
        return -1;
    }
    pid_t child = fork();
    if (child == 0) {
        if (output != nullptr) {
            dup2(from_tool[1], STDOUT_FILENO);
            dup2(from_tool[1], STDERR_FILENO);
            close(from_tool[0]);
            close(from_tool[1]);
        }
        std::vector<char *> args;
        for (const std::string &arg : argv) {
            args.push_back(const_cast<char *>(arg.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached when execv failed. _exit leaves the buffers copied from the parent unflushed,
        // and the caller gets 127 as the tool's status.
        _exit(127);
    }
    if (output != nullptr) {
        // The parent has to close its own write end, or the read below would never see the end of
        // the output. Reading to that end before waitpid keeps a tool that prints more than the
        // pipe holds from blocking for good.
        close(from_tool[1]);
        char chunk[4096];
        for (ssize_t count; child > 0 && (count = read(from_tool[0], chunk, sizeof chunk)) > 0;) {
            output->append(chunk, static_cast<size_t>(count));
        }
        close(from_tool[0]);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Success is exit status 0 and leaves `problem` as it was. The tool's own messages go to the
// test's output, since nothing collects them here.
bool run_tool(const std::vector<std::string> &argv, std::string *problem) {
    if (tool_status(argv, nullptr) != 0) {
        *problem = "failed: " + argv[0] + " " + (argv.size() > 1 ? argv[1] : "");
        return false;
    }
    return true;
}

} // namespace

// Clearing the folder keeps a port file, log or disk of an earlier run from being read as this
// run's. "files" takes the host copies of what goes into the images.
QemuSession::QemuSession(const std::string &folder) : folder_(folder) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ + "/files");
}

void QemuSession::add_file(const std::string &disk_name, const std::string &bytes) {
    files_.push_back({disk_name, bytes});
}

void QemuSession::add_command(const std::string &line) {
    commands_.push_back(line);
}

void QemuSession::add_recording_port(uint16_t port, uint8_t readback) {
    ports_.push_back({port, readback});
}

void QemuSession::trace_8042(void) {
    trace_8042_ = true;
}

// An empty text means no stop. A second call replaces the first, and a run ended this way counts
// as a success.
void QemuSession::stop_when_port_holds(uint16_t port, const std::string &bytes) {
    stop_port_ = port;
    stop_bytes_ = bytes;
}

void QemuSession::stop_when_console_holds(const std::string &text) {
    stop_console_ = text;
}

void QemuSession::allow_reboot(void) {
    reboot_ = true;
}

void QemuSession::set_flash_firmware(const std::string &code, const std::string &vars) {
    flash_code_ = code;
    flash_vars_ = vars;
}

void QemuSession::add_arguments(const std::vector<std::string> &args) {
    extra_args_.insert(extra_args_.end(), args.begin(), args.end());
}

// A chunk's end is the console's length after it came. With chunks ending at 100 and 250, offset
// 99 has the first one's time and offset 100 the second's. Texts that came in one read share a
// time; an offset past the end gets the last time, and a silent console the start.
std::chrono::steady_clock::time_point QemuSession::console_time(size_t offset) const {
    for (const ConsoleChunk &chunk : chunks_) {
        if (offset < chunk.end) {
            return chunk.time;
        }
    }
    return chunks_.empty() ? started_ : chunks_.back().time;
}

bool QemuSession::stop_due(void) const {
    return (!stop_bytes_.empty() &&
            port_bytes(stop_port_).find(stop_bytes_) != std::string::npos) ||
           (!stop_console_.empty() && serial_.find(stop_console_) != std::string::npos);
}

void QemuSession::monitor_command_on(uint16_t port, const std::string &trigger,
                                     const std::string &line) {
    // No delay: the line is sent in the same pass that finds the bytes in the port's file.
    monitors_.push_back({false, port, trigger, 0, line, std::string::npos, false, {}, {}, 0, {}});
}

void QemuSession::monitor_command_after(const std::string &console_text, int delay_ms,
                                        const std::string &line) {
    monitors_.push_back(
        {true, 0, console_text, delay_ms, line, std::string::npos, false, {}, {}, 0, {}});
}

// QEMU's pipe character device: it reads PATH.in and writes PATH.out, both opened read-write,
// so neither side waits for the other.
std::string QemuSession::monitor_path(void) const {
    return folder_ + "/monitor";
}

bool QemuSession::make_monitor(std::string *problem) const {
    for (const char *end : {".in", ".out"}) {
        if (::mkfifo((monitor_path() + end).c_str(), 0600) != 0) {
            *problem = "mkfifo failed: " + monitor_path() + end;
            return false;
        }
    }
    return true;
}

// The next command's trigger is looked for once the one before went; a console trigger in what
// came after the last console trigger.
void QemuSession::send_monitor_command_when_due(void) {
    // A loop, so that several commands whose triggers are already there go out in one pass, still
    // in the order they were added.
    while (monitor_sent_ < monitors_.size()) {
        MonitorCommand &command = monitors_[monitor_sent_];
        // Once seen, a trigger is not searched for again, so the delay keeps counting from the
        // first sight of it.
        if (!command.seen) {
            // The last console trigger before this one decides: found at 40 with 5 characters, it
            // makes the search begin at 45. The same prompt can so be answered twice. A port
            // trigger is looked for in the whole file.
            size_t from = 0;
            for (size_t i = 0; i < monitor_sent_; ++i) {
                if (monitors_[i].on_console) {
                    from = monitors_[i].found_at + monitors_[i].trigger.size();
                }
            }
            size_t at = command.on_console ? serial_.find(command.trigger, from)
                                           : port_bytes(command.port).find(command.trigger);
            if (at == std::string::npos) {
                return;
            }
            command.seen = true;
            command.found_at = command.on_console ? at : std::string::npos;
            command.seen_time = std::chrono::steady_clock::now();
            command.due = command.seen_time + std::chrono::milliseconds(command.delay_ms);
        }
        if (std::chrono::steady_clock::now() < command.due) {
            return;
        }
        // Without waiting, this open fails while QEMU has not yet opened its end of the pipe. The
        // command stays due and is tried again in the next pass.
        int fd = ::open((monitor_path() + ".in").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {
            return;
        }
        const std::string line = command.line + "\n";
        // A line of up to PIPE_BUF bytes enters the pipe whole or not at all, so a failed write
        // can be repeated without sending half a command twice.
        bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::close(fd);
        if (!written) {
            return;
        }
        // Marks how far the console and each port had come, so a test can tell output from before
        // the command from what followed. The sizes stand in the order of ports_, on which
        // port_when_sent relies.
        command.console_at_send = serial_.size();
        for (const RecordingPort &port : ports_) {
            command.ports_at_send.push_back(port_bytes(port.port).size());
        }
        ++monitor_sent_;
    }
}

// Gives npos for a port that is not recorded and for a command that was never sent. `command`
// counts from 0 in the order the monitor commands were added and has to be a valid index.
size_t QemuSession::port_when_sent(size_t command, uint16_t port) const {
    const std::vector<size_t> &sizes = monitors_[command].ports_at_send;
    for (size_t i = 0; i < ports_.size() && i < sizes.size(); ++i) {
        if (ports_[i].port == port) {
            return sizes[i];
        }
    }
    return std::string::npos;
}

std::string QemuSession::disk_path(void) const {
    return folder_ + "/" + DISK_NAME;
}

// The number returned names this stick in the other stick calls and in its file, stick0.img for
// the first.
size_t QemuSession::add_stick(const std::string &image) {
    sticks_.push_back({image, {}, {}, {}});
    return sticks_.size() - 1;
}

void QemuSession::add_stick_file(size_t stick, const std::string &disk_name,
                                 const std::string &bytes) {
    sticks_[stick].files.push_back({disk_name, bytes});
}

void QemuSession::remove_stick_file(size_t stick, const std::string &disk_name) {
    sticks_[stick].removed.push_back(disk_name);
}

// The edit is stored and runs in make_sticks. There a stick's edits come first, then its removals,
// then its added files, whatever order the calls had.
void QemuSession::edit_stick_file(size_t stick, const std::string &disk_name,
                                  const std::function<std::string(const std::string &)> &edit) {
    sticks_[stick].edits.push_back({disk_name, edit});
}

std::string QemuSession::stick_path(size_t stick) const {
    return folder_ + "/stick" + std::to_string(stick) + ".img";
}

// In bytes: where the first MBR entry says its partition starts.
uint64_t QemuSession::stick_partition_start(size_t stick) const {
    const size_t first_entry_start = 446 + 8;
    const uint64_t sector_bytes = 512;
    std::string disk = slurp(stick_path(stick)).substr(0, sector_bytes);
    uint64_t start = 0;
    // The start sector is four bytes, lowest first, so the loop reads from the highest down: 00 08
    // 00 00 is sector 2048, byte 1048576. A disk shorter than one sector gives 0.
    for (int i = 3; i >= 0 && disk.size() == sector_bytes; --i) {
        start = start << 8 | static_cast<uint8_t>(disk[first_entry_start + i]);
    }
    return start * sector_bytes;
}

// mtools' "IMAGE@@OFFSET".
std::string QemuSession::stick_volume(size_t stick) const {
    return stick_path(stick) + "@@" + std::to_string(stick_partition_start(stick));
}

namespace {

// A stick image is mostly its empty partition: the copy leaves holes where the image holds only
// zeros, so a boot of five sticks writes a few MiB, not 320.
bool copy_sparse(const std::string &from, const std::string &to, uint64_t from_offset = 0) {
    std::ifstream in(from, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from_offset));
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    std::vector<char> chunk(65536);
    uint64_t length = 0;
    while (in && out) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last, short read fails the stream but still counts its bytes, so they are copied
        // before the loop ends.
        std::streamsize count = in.gcount();
        if (count <= 0) {
            break;
        }
        // Chunks of zeros are skipped, but `length` still grows by them, so the next written chunk
        // lands at its own offset.
        if (std::any_of(chunk.begin(), chunk.begin() + count, [](char c) { return c != 0; })) {
            out.seekp(static_cast<std::streamoff>(length));
            out.write(chunk.data(), count);
        }
        length += static_cast<uint64_t>(count);
    }
    out.close();
    std::error_code error;
    // Zeros at the end were never written. If just the first chunk of a 200000-byte image holds
    // data, the copy is 65536 bytes long until this sets its full length.
    std::filesystem::resize_file(to, length, error);
    return length > 0 && !error && !in.bad();
}

} // namespace

bool QemuSession::make_sticks(std::string *problem) const {
    for (size_t stick = 0; stick < sticks_.size(); ++stick) {
        if (!copy_sparse(sticks_[stick].image, stick_path(stick))) {
            *problem = "no stick image to copy: " + sticks_[stick].image;
            return false;
        }
        // Read from the copy, so it has to come after copy_sparse.
        std::string volume = stick_volume(stick);
        const std::vector<StickEdit> &edits = sticks_[stick].edits;
        for (size_t i = 0; i < edits.size(); ++i) {
            std::string host =
                folder_ + "/files/stick" + std::to_string(stick) + "_edit" + std::to_string(i);
            if (!run_tool({MCOPY_PROGRAM, "-n", "-i", volume, "::/" + edits[i].name, host},
                          problem)) {
                return false;
            }
            std::string edited = edits[i].edit(slurp(host));
            // The unnamed stream closes at the end of this statement, so the edited bytes are in
            // the file before mcopy reads it.
            std::ofstream(host, std::ios::binary | std::ios::trunc) << edited;
            if (!run_tool({MCOPY_PROGRAM, "-o", "-i", volume, host, "::/" + edits[i].name},
                          problem)) {
                return false;
            }
        }
        for (const std::string &name : sticks_[stick].removed) {
            if (!run_tool({MDEL_PROGRAM, "-i", volume, "::/" + name}, problem)) {
                return false;
            }
        }
        const std::vector<DiskFile> &files = sticks_[stick].files;
        for (size_t i = 0; i < files.size(); ++i) {
            std::string host =
                folder_ + "/files/stick" + std::to_string(stick) + "_" + std::to_string(i);
            std::ofstream(host, std::ios::binary) << files[i].bytes;
            if (!run_tool({MCOPY_PROGRAM, "-o", "-i", volume, host, "::/" + files[i].name},
                          problem)) {
                return false;
            }
        }
    }
    return true;
}

std::string QemuSession::stick_file(size_t stick, const std::string &disk_name) const {
    std::string flat = disk_name;
    std::replace(flat.begin(), flat.end(), '/', '_');
    std::string host = folder_ + "/from_stick" + std::to_string(stick) + "_" + flat;
    std::string ignored;
    // Without this, a failed mcopy would leave the copy of an earlier call to be read; now it
    // gives "<missing>".
    std::filesystem::remove(host);
    run_tool({MCOPY_PROGRAM, "-n", "-i", stick_volume(stick), "::/" + disk_name, host}, &ignored);
    return slurp(host);
}

QemuSession::VolumeCheck QemuSession::check_stick_volume(size_t stick) const {
    const std::string partition = folder_ + "/partition" + std::to_string(stick) + ".img";
    // fsck.vfat is given a bare volume, so what lies before the partition is left out. The check
    // runs on this copy and with -n, so the stick stays as the run left it.
    if (!copy_sparse(stick_path(stick), partition, stick_partition_start(stick))) {
        return {-1, "no partition to copy from " + stick_path(stick)};
    }
    VolumeCheck check{0, ""};
    check.status = tool_status({FSCK_VFAT_PROGRAM, "-n", partition}, &check.output);
    // The path differs from folder to folder; with a fixed word in its place the output can be
    // compared with an expected text.
    for (size_t at = check.output.find(partition); at != std::string::npos;
         at = check.output.find(partition, at)) {
        check.output.replace(at, partition.size(), "PARTITION");
    }
    return check;
}

std::string QemuSession::port_path(uint16_t port) const {
    return folder_ + "/port_" + hex4(port) + ".bin";
}

bool QemuSession::make_disk(std::string *problem) const {
    std::string disk = disk_path();
    if (!run_tool({MFORMAT_PROGRAM, "-i", disk, "-C", "-f", DISK_FORMAT, "::"}, problem)) {
        return false;
    }
    std::string script = "fs0:\r\n";
    for (const std::string &line : commands_) {
        script += line + "\r\n";
    }
    // The shell powers the machine off after the last command, which ends QEMU and with it the
    // loop in run_qemu.
    script += "reset -s\r\n";
    std::vector<DiskFile> all = files_;
    // Copied last and with overwriting, so it replaces an added file of the same name.
    all.push_back({"startup.nsh", script});
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string &name = all[i].name;
        // Makes each parent in turn: for EFI/BOOT/A.EFI first EFI, then EFI/BOOT. A failure here
        // may leave a message in `problem` though the disk is then made, so the return value
        // decides.
        for (size_t slash = name.find('/'); slash != std::string::npos;
             slash = name.find('/', slash + 1)) {
            std::string folder = "::/" + name.substr(0, slash);
            run_tool({MMD_PROGRAM, "-D", "s", "-i", disk, folder}, problem); // may exist already
        }
        std::string host = folder_ + "/files/" + std::to_string(i);
        std::ofstream(host, std::ios::binary) << all[i].bytes;
        if (!run_tool({MCOPY_PROGRAM, "-o", "-i", disk, host, "::/" + name}, problem)) {
            return false;
        }
    }
    return true;
}

// Plain emulation, no KVM; no network, no reboot after `reset -s` unless allowed.
void QemuSession::set_smbios_system(const std::string &manufacturer, const std::string &product,
                                    const std::string &serial) {
    // QEMU splits the option at commas, so a comma within a value has to be doubled by the caller.
    smbios_system_ =
        "type=1,manufacturer=" + manufacturer + ",product=" + product + ",serial=" + serial;
}

std::vector<std::string> QemuSession::qemu_arguments(void) const {
    std::vector<std::string> args = {QEMU_PROGRAM,
                                     "-machine",
                                     "q35",
                                     "-accel",
                                     "tcg",
                                     "-m",
                                     "256",
                                     "-display",
                                     "none",
                                     "-monitor",
                                     monitors_.empty() ? "none" : "pipe:" + monitor_path(),
                                     "-serial",
                                     "stdio",
                                     "-net",
                                     "none"};
    if (flash_code_.empty()) {
        args.insert(args.end(), {"-bios", OVMF_FIRMWARE});
    } else {
        // The code is read-only and the variables are writable, so what the firmware stores stays
        // in the vars file.
        args.insert(args.end(), {"-drive", "if=pflash,format=raw,readonly=on,file=" + flash_code_,
                                 "-drive", "if=pflash,format=raw,file=" + flash_vars_});
    }
    if (!reboot_) {
        args.push_back("-no-reboot");
    }
    // Sticks take the place of the built disk, so files and commands added for that disk are not
    // used with them.
    if (sticks_.empty() && !without_disk_) {
        args.insert(args.end(), {"-drive", "file=" + disk_path() + ",format=raw,if=ide"});
    }
    for (size_t stick = 0; stick < sticks_.size(); ++stick) {
        args.insert(args.end(), {"-drive", "file=" + stick_path(stick) + ",format=raw,if=ide"});
    }
    for (const RecordingPort &port : ports_) {
        std::string id = "port" + hex4(port.port);
        args.push_back("-chardev");
        args.push_back("file,id=" + id + ",path=" + port_path(port.port));
        args.push_back("-device");
        args.push_back("isa-debugcon,iobase=0x" + hex4(port.port) + ",chardev=" + id +
                       ",readback=" + std::to_string(port.readback));
    }
    if (!smbios_system_.empty()) {
        args.insert(args.end(), {"-smbios", smbios_system_});
    }
    if (!uuid_.empty()) {
        args.insert(args.end(), {"-uuid", uuid_});
    }
    if (trace_8042_) {
        args.insert(args.end(), {"-d", KBC_TRACE_EVENTS, "-D", folder_ + "/" + KBC_TRACE_FILE});
    }
    args.insert(args.end(), extra_args_.begin(), extra_args_.end());
    return args;
}

bool QemuSession::run_qemu(int timeout_seconds, std::string *problem) {
    int to_qemu[2];
    int from_qemu[2];
    if (pipe(to_qemu) != 0 || pipe(from_qemu) != 0) {
        *problem = "pipe failed";
        return false;
    }
    std::vector<std::string> argv = qemu_arguments();
    // Taken before the fork, so console times include QEMU's own start.
    started_ = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        dup2(to_qemu[0], STDIN_FILENO);
        dup2(from_qemu[1], STDOUT_FILENO);
        dup2(from_qemu[1], STDERR_FILENO);
        close(to_qemu[1]);
        close(from_qemu[0]);
        std::vector<char *> args;
        for (const std::string &arg : argv) {
            args.push_back(const_cast<char *>(arg.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(to_qemu[0]);
    // Were this end left open here, the read below would never report QEMU's end.
    close(from_qemu[1]);
    if (child < 0) {
        *problem = "fork failed";
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    bool key_sent = false;
    bool timed_out = false;
    for (;;) {
        pollfd readable{from_qemu[0], POLLIN, 0};
        bool stops = !stop_bytes_.empty() || !stop_console_.empty();
        if (poll(&readable, 1, stops ? STOP_POLL_MS : POLL_MS) > 0) {
            char chunk[4096];
            ssize_t count = read(from_qemu[0], chunk, sizeof chunk);
            if (count <= 0) {
                break; // QEMU closed its output: it has ended
            }
            serial_.append(chunk, static_cast<size_t>(count));
            chunks_.push_back({serial_.size(), std::chrono::steady_clock::now()});
        }
        // The key goes once, when the prompt's name first shows; a failed write is tried again.
        if (!key_sent && serial_.find(STARTUP_PROMPT) != std::string::npos) {
            key_sent = write(to_qemu[1], ANY_KEY, 1) == 1;
        }
        // Comes before the stop check, so a command due on the same output is still sent before
        // the machine is killed.
        send_monitor_command_when_due();
        if (stop_due()) {
            kill(child, SIGKILL);
            stopped_ = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            timed_out = true;
            break;
        }
    }
    close(to_qemu[1]);
    close(from_qemu[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Written before the outcome is judged, so a run that failed or timed out leaves its console
    // too.
    std::ofstream(folder_ + "/serial.log", std::ios::binary) << serial_;
    if (timed_out) {
        *problem = "QEMU did not finish within " + std::to_string(timeout_seconds) + " s";
        return false;
    }
    // Has to come before the status check: a killed QEMU did not exit normally and would count as
    // failed.
    if (stopped_) {
        return true;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *problem = std::string("QEMU (") + QEMU_PROGRAM + ") failed; its output:\n" + serial_;
        return false;
    }
    return true;
}

// The steps stop at the first failure. The pipes have to exist before QEMU starts, since it opens
// them by path, and they are made just when its arguments name them.
bool QemuSession::run(int timeout_seconds, std::string *problem) {
    return (without_disk_ || (sticks_.empty() ? make_disk(problem) : make_sticks(problem))) &&
           (monitors_.empty() || make_monitor(problem)) && run_qemu(timeout_seconds, problem);
}

std::string QemuSession::disk_file(const std::string &disk_name) const {
    std::string flat = disk_name;
    std::replace(flat.begin(), flat.end(), '/', '_');
    std::string host = folder_ + "/from_disk_" + flat;
    std::string ignored;
    std::filesystem::remove(host);
    run_tool({MCOPY_PROGRAM, "-n", "-i", disk_path(), "::/" + disk_name, host}, &ignored);
    return slurp(host);
}

// Without a trace file the list is empty.
std::vector<std::string> QemuSession::kbc_trace(void) const {
    std::ifstream in(folder_ + "/" + KBC_TRACE_FILE);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Reads the file anew on each call, so during a run it gives what QEMU has written so far.
std::string QemuSession::port_bytes(uint16_t port) const {
    return slurp(port_path(port));
}
