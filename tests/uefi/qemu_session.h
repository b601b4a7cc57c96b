// One QEMU boot of OVMF: a fresh folder, a FAT disk made with mtools holding the files given and
// a startup.nsh that runs the commands given and then `reset -s`, isa-debugcon devices as a
// stand-in EC, the serial console captured, and a bound on how long it may take. Or, with sticks,
// no such disk: copies of a stick image, each with its own files, which the firmware's boot
// manager starts one after the other as it finds them; the test then ends the machine through
// QEMU's monitor ("quit"), or kills it as a power cut would.
#ifndef MORVI_TESTS_UEFI_QEMU_SESSION_H
#define MORVI_TESTS_UEFI_QEMU_SESSION_H

#include <stdint.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QemuSession {
  public:
    explicit QemuSession(const std::string &folder);

    // Name on the disk, folders separated by "/" (they are made as needed).
    void add_file(const std::string &disk_name, const std::string &bytes);
    void add_command(const std::string &line);
    // A port that reads `readback` and records every byte written to it.
    void add_recording_port(uint16_t port, uint8_t readback);
    // The firmware's SMBIOS System Information (QEMU's -smbios type=1); no ',' in the texts.
    void set_smbios_system(const std::string &manufacturer, const std::string &product,
                           const std::string &serial);
    // The machine's UUID (QEMU's -uuid), which its SMBIOS System Information carries.
    void set_uuid(const std::string &uuid) { uuid_ = uuid; }
    // Records every access to the emulated 8042, one QEMU trace line each.
    void trace_8042(void);
    // The machine is stopped dead, as by a power cut, as soon as the bytes a recording port
    // received hold `bytes`; run() is then true and stopped() tells.
    void stop_when_port_holds(uint16_t port, const std::string &bytes);
    bool stopped(void) const { return stopped_; }
    // The same as soon as the serial console holds `text`.
    void stop_when_console_holds(const std::string &text);
    // A reset (the monitor's system_reset, the guest's own) boots the machine again instead of
    // ending QEMU.
    void allow_reboot(void);
    // No drive at all (no shell disk, no stick): the firmware boots from what add_arguments gives,
    // a NIC for instance.
    void boot_without_disk(void) { without_disk_ = true; }
    // OVMF from its two flash images, the code read-only and `vars` written by the firmware (the
    // caller's own copy), instead of the one image given as -bios: UEFI variables then stay over a
    // reset and for a later boot of the same `vars`.
    void set_flash_firmware(const std::string &code, const std::string &vars);
    // Appended to QEMU's command line as given.
    void add_arguments(const std::vector<std::string> &args);
    // When QEMU was started, and when the serial console's byte at `offset` came (the start
    // before any came, the last chunk's time past the end).
    std::chrono::steady_clock::time_point started(void) const { return started_; }
    std::chrono::steady_clock::time_point console_time(size_t offset) const;

    // A copy of the disk image at `image` as the next drive (the first is the first the boot
    // manager tries); its number for the calls below. Its files live in the FAT volume of the
    // partition its MBR names.
    size_t add_stick(const std::string &image);
    void add_stick_file(size_t stick, const std::string &disk_name, const std::string &bytes);
    void remove_stick_file(size_t stick, const std::string &disk_name);
    // The file the image holds, as `edit` changes it, put back in its place.
    void edit_stick_file(size_t stick, const std::string &disk_name,
                         const std::function<std::string(const std::string &)> &edit);
    // After the boot, as disk_file reads the shell's disk.
    std::string stick_file(size_t stick, const std::string &disk_name) const;
    // The stick as the boot left it: an image that add_stick of a later boot copies.
    std::string stick_image(size_t stick) const { return stick_path(stick); }
    // fsck.vfat -n on a copy of the stick's FAT partition: its exit status and what it printed,
    // its copy's path replaced by "PARTITION".
    struct VolumeCheck {
        int status;
        std::string output;
    };
    VolumeCheck check_stick_volume(size_t stick) const;

    // Commands for QEMU's human monitor, sent in the order given, each once, each only after the
    // one before. Once `trigger` shows in the bytes recorded at `port` (for example "sendkey
    // ctrl-alt-delete" in the middle of a flash), or in the serial console after where the last
    // console trigger showed, and `delay_ms` later.
    void monitor_command_on(uint16_t port, const std::string &trigger, const std::string &line);
    void monitor_command_after(const std::string &console_text, int delay_ms,
                               const std::string &line);
    size_t monitor_commands_sent(void) const { return monitor_sent_; }
    // Where in the serial console a command's console trigger showed (npos: never), when its
    // trigger was seen, and how much of the serial console had come when it was sent.
    size_t console_trigger_at(size_t command) const { return monitors_[command].found_at; }
    std::chrono::steady_clock::time_point trigger_seen(size_t command) const {
        return monitors_[command].seen_time;
    }
    size_t console_when_sent(size_t command) const { return monitors_[command].console_at_send; }
    // How many bytes the recording port had received when the command was sent.
    size_t port_when_sent(size_t command, uint16_t port) const;

    // False when QEMU could not be started, failed, or did not end within the bound (it is
    // killed); what the disk and the ports hold by then can still be read.
    bool run(int timeout_seconds, std::string *problem);

    // The file's bytes, or "<missing>".
    std::string disk_file(const std::string &disk_name) const;
    std::string port_bytes(uint16_t port) const;
    const std::string &serial_output(void) const { return serial_; }
    std::vector<std::string> kbc_trace(void) const;

  private:
    struct DiskFile {
        std::string name;
        std::string bytes;
    };
    struct RecordingPort {
        uint16_t port;
        uint8_t readback;
    };

    std::string folder_;
    std::vector<DiskFile> files_;
    std::vector<std::string> commands_;
    std::vector<RecordingPort> ports_;
    std::string serial_;
    std::string smbios_system_;
    std::string uuid_;
    bool trace_8042_ = false;
    uint16_t stop_port_ = 0;
    std::string stop_bytes_;
    std::string stop_console_;
    bool stopped_ = false;
    bool reboot_ = false;
    bool without_disk_ = false;
    std::string flash_code_;
    std::string flash_vars_;
    std::vector<std::string> extra_args_;
    std::chrono::steady_clock::time_point started_;
    struct ConsoleChunk {
        size_t end; // the console's size once the chunk came
        std::chrono::steady_clock::time_point time;
    };
    std::vector<ConsoleChunk> chunks_;
    struct MonitorCommand {
        bool on_console; // else on the bytes at port
        uint16_t port;
        std::string trigger;
        int delay_ms;
        std::string line;
        size_t found_at; // in the serial console
        bool seen;
        std::chrono::steady_clock::time_point seen_time;
        std::chrono::steady_clock::time_point due;
        size_t console_at_send;
        std::vector<size_t> ports_at_send; // in the order of ports_
    };
    std::vector<MonitorCommand> monitors_;
    size_t monitor_sent_ = 0;
    struct StickEdit {
        std::string name;
        std::function<std::string(const std::string &)> edit;
    };
    struct Stick {
        std::string image;
        std::vector<DiskFile> files;
        std::vector<std::string> removed;
        std::vector<StickEdit> edits;
    };
    std::vector<Stick> sticks_;

    std::string disk_path(void) const;
    std::string stick_path(size_t stick) const;
    std::string stick_volume(size_t stick) const;
    uint64_t stick_partition_start(size_t stick) const;
    bool make_sticks(std::string *problem) const;
    std::string port_path(uint16_t port) const;
    bool make_disk(std::string *problem) const;
    std::vector<std::string> qemu_arguments(void) const;
    bool run_qemu(int timeout_seconds, std::string *problem);
    bool stop_due(void) const;
    std::string monitor_path(void) const;
    bool make_monitor(std::string *problem) const;
    void send_monitor_command_when_due(void);
};

#endif
