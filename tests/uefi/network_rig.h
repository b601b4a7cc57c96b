// The network a machine boots from under QEMU. A real nginx of the test's own (a folder it serves,
// an upload folder that takes PUT), a server of our own that cuts a body short, and a machine
// with no disk whose NIC is on QEMU's user network with `restrict=on`, so nothing leaves the host:
// slirp's DHCP and TFTP serve the boot, guestfwd (socat) reaches the servers on 127.0.0.1, and
// every frame is dumped to a pcap file, since slirp drops the guest's other UDP (a syslog line)
// unseen. OVMF boots the NIC by itself, by PXE or by HTTP: slirp answers a client that calls itself
// "HTTPClient" with that vendor class and an http:// boot file, which OVMF takes as it is.
#ifndef MORVI_TESTS_UEFI_NETWORK_RIG_H
#define MORVI_TESTS_UEFI_NETWORK_RIG_H

#include "qemu_session.h"

#include <stdint.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace netboot {

// What the guest sees on QEMU's user network.
const char NETDEV_ID[] = "net0";
const char GUEST_MAC[] = "52:54:00:12:34:56";
const char GUEST_MAC_DIGITS[] = "525400123456";
const char GUEST_ADDRESS[] = "10.0.2.15"; // slirp's first DHCP lease
const char SLIRP_ADDRESS[] = "10.0.2.2";  // its DHCP server identifier and TFTP server (siaddr)
const char WEB_ADDRESS[] = "10.0.2.100";  // forwarded to the test's nginx
const uint16_t WEB_PORT = 8080;           // a port in every URL, so URLs carry one
const uint16_t SYSLOG_PORT = 514;
const char PROGRAM_NAME[] = "MORVI.EFI";
const char UPLOAD_PATH[] = "/upload/";
// What nginx answers in the upload folder while it refuses.
const int REFUSED_STATUS = 403;

enum class BootForm { PXE, HTTP };

// The console's sign that the firmware went on to its next boot entry after the program returned
// with an error (a return with EFI_SUCCESS shows OVMF's front page, UiApp, instead). HTTP: the
// firmware's shell, at once. PXE: OVMF's HTTP boot first, which fails only after 60 s.
const char *next_boot_entry(BootForm form);

// "http://10.0.2.100:8080" + path, as the guest reaches the test's nginx.
std::string web_url(const std::string &path);

// nginx started by the test on a free port of 127.0.0.1, with everything in FOLDER: served/ is
// served at "/", upload/ at UPLOAD_PATH (PUT stores, no folders made), the configuration, pid,
// logs and temporary files beside them. Needs no root; as root its workers stay root, so the
// files they write and read are the test's. Stopped when it goes out of scope, failed test or not.
class WebServer {
  public:
    explicit WebServer(const std::string &folder);
    ~WebServer();
    WebServer(const WebServer &) = delete;
    WebServer &operator=(const WebServer &) = delete;

    // Served at "/" + name; folders separated by "/" are made as needed. Any time.
    void serve(const std::string &name, const std::string &bytes);
    // Before start: requests for `path` are relayed to a server on 127.0.0.1:`port` as a proxy
    // relays them, its status, Content-Length and body passed on as they come.
    void relay(const std::string &path, uint16_t port);

    bool start(std::string *problem);
    // The server is gone: the guest's connections to it are refused. Again at the end.
    void stop(void);
    bool running(void) const { return pid_ > 0; }
    uint16_t port(void) const { return port_; }

    // While true, every request into the upload folder is answered REFUSED_STATUS and stores
    // nothing; takes effect at the next request.
    void refuse_uploads(bool refuse);

    struct File {
        std::string name; // relative to the upload folder, "/" between folders
        std::string bytes;
        bool operator==(const File &other) const {
            return name == other.name && bytes == other.bytes;
        }
    };
    // What landed in the upload folder, by name.
    std::vector<File> uploads(void) const;
    // One line a request, in order: "METHOD URI STATUS BODY-BYTES USER-AGENT" ("-" for none).
    std::vector<std::string> access_log(void) const;
    std::string error_log(void) const;

    std::string served_folder(void) const { return folder_ + "/served"; }
    std::string upload_folder(void) const { return folder_ + "/upload"; }

  private:
    struct Relay {
        std::string path;
        uint16_t port;
    };
    std::string folder_;
    std::vector<Relay> relays_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;

    std::string refusal_flag(void) const { return folder_ + "/refuse-uploads"; }
    std::string configuration(void) const;
    bool launch(std::string *problem);
};

// A server of our own on a free port of 127.0.0.1: it answers each GET with 200, a
// Content-Length of `declared` and only `body` (shorter than that), then closes the connection,
// as a server that fails in the middle of a file does. A thread of the test process; stopped
// when it goes out of scope.
class CutShortServer {
  public:
    CutShortServer(const std::string &body, size_t declared);
    ~CutShortServer();
    CutShortServer(const CutShortServer &) = delete;
    CutShortServer &operator=(const CutShortServer &) = delete;

    bool start(std::string *problem);
    uint16_t port(void) const { return port_; }
    // The request line of each GET answered, in order.
    std::vector<std::string> requests(void) const;
    // The header it answers with.
    std::string response_head(void) const;

  private:
    std::string body_;
    size_t declared_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;

    void serve(void);
    void answer(int connection);
};

// The payloads of the IPv4 UDP datagrams to `port` (any address) in a pcap file of Ethernet
// frames, in the order captured. Fragments are left out: the datagrams looked for are small.
std::vector<std::string> udp_payloads_to(const std::string &pcap, uint16_t port);

// A machine with no disk that OVMF boots from its NIC, a virtio-net with OVMF's own drivers (no
// option ROM), with the stick suites' stand-in EC (0x62/0x66) and SMBIOS System Information.
// In FOLDER: tftp/ (slirp's TFTP folder), OVMF_VARS.fd (the firmware's variables, copied from
// OVMF's empty ones only if missing, so a reset, or a later machine of the same folder, finds
// what the one before stored) and NAME/, the QEMU session's own folder.
// PXE: the boot file is PROGRAM_NAME in tftp/. HTTP: OVMF's PXE is switched off (fw_cfg), so its
// HTTP boot comes first; the boot file is web_url("/" PROGRAM_NAME). Both: IPv6 is off, so
// nothing waits for a DHCPv6 answer that never comes.
class NetworkMachine {
  public:
    NetworkMachine(const std::string &folder, BootForm form, const std::string &name = "boot");

    // The stand-in EC's ports, SMBIOS, triggers and stop rules; run through run() below.
    QemuSession &session(void) { return *session_; }
    const QemuSession &session(void) const { return *session_; }

    void add_tftp_file(const std::string &name, const std::string &bytes);
    std::string tftp_folder(void) const { return folder_ + "/tftp"; }
    // The boot file DHCP names instead: a TFTP name (PXE) or a URL (HTTP); no commas.
    void set_boot_file(const std::string &file) { boot_file_ = file; }
    // The guest's TCP connections to address:port reach 127.0.0.1:host_port, each through a
    // connection of its own. The guest's connection is always taken (slirp is its end): with no
    // server there it is closed at once, before any byte.
    void forward(const std::string &address, uint16_t port, uint16_t host_port);
    // WEB_ADDRESS:WEB_PORT reaches the server (started, so its port is known).
    void reach(const WebServer &server) { forward(WEB_ADDRESS, WEB_PORT, server.port()); }
    // The NIC's link taken down or brought up (QEMU monitor `set_link`) once the console shows
    // the text, `delay_ms` later; in the order of the session's other monitor commands.
    void link_down_after(const std::string &console_text, int delay_ms);
    void link_up_after(const std::string &console_text, int delay_ms);

    bool run(int timeout_seconds, std::string *problem);

    // Every frame the NIC sent or received, in the session's folder.
    std::string pcap(void) const;
    // What the guest sent to UDP port 514, one datagram each. Only to an address that answers
    // ARP (SLIRP_ADDRESS, or one that forward() gave): to any other, nothing leaves the guest.
    std::vector<std::string> syslog_datagrams(void) const {
        return udp_payloads_to(pcap(), SYSLOG_PORT);
    }
    // Seconds from QEMU's start until the console first held `text` (-1: never).
    double seconds_until(const std::string &text) const;

  private:
    std::string folder_;
    std::string session_folder_;
    BootForm form_;
    std::string boot_file_;
    std::vector<std::string> forwards_;
    std::unique_ptr<QemuSession> session_;

    std::vector<std::string> network_arguments(void) const;
};

} // namespace netboot

#endif
