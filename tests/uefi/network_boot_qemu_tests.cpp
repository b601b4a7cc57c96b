// MORVI.EFI booted by OVMF from the network, with no disk: over HTTP from a real nginx the test
// starts, or over PXE from QEMU's own TFTP, on QEMU's user network with nothing leaving the host.
// The rig's own cases come first: nginx takes a PUT into the upload folder and refuses one when
// told, the cut-short server sends less than it announces, the pcap reader finds the guest's UDP.
#include "network_rig.h"
#include "qemu_checks.h"
#include "stick_boot.h"
#include "tests/support/test_folder.h"
#include "tests/support/tool_texts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace netboot;

const char OTHER_MODEL[] = "EC-Bench 3";
const char NOT_THE_JOBS_MACHINE[] =
    "ERROR!! This machine is Tessaline Labs EC-Bench 2, not one the job names.";
const char JOB_BYTES[] = "image = EC.BIN\r\n";
const char RECORD_NAME[] = "TB0042A7-525400123456-20270102083436.LOG";
const char IMAGE_NAME[] = "EC.BIN";
const int CLIENT_TIMEOUT_MS = 10000;
// The firmware's last line before its network boot, and what its HTTP boot says with no link.
const char BEFORE_THE_NETWORK_BOOT[] = "Sata(0x2,0xFFFF,0x0): Not Found";
const char NO_NETWORK[] = "Could not detect network connection.";
const int SETTLE_MS = 1000;
const char QUIT[] = "quit";

// What a DHCP request and a TFTP read request hold, for reading the guest's own datagrams.
const uint16_t DHCP_SERVER_PORT = 67;
const uint16_t TFTP_PORT = 69;
const uint8_t BOOTP_REQUEST = 1;
const size_t BOOTP_CLIENT_MAC_AT = 28;
const size_t MAC_BYTES = 6;
const size_t DHCP_OPTIONS_AT = 240;
const uint8_t DHCP_OPTION_PAD = 0;
const uint8_t DHCP_OPTION_END = 255;
const uint8_t DHCP_OPTION_VENDOR_CLASS = 60;
const char TFTP_READ_REQUEST[] = {0, 1};

// One exchange with a server on 127.0.0.1: the request sent whole, then all it answers until it
// closes (or "<no connection>").
std::string exchange(uint16_t port, const std::string &request) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return "<no connection>";
    }
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CLIENT_TIMEOUT_MS);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 50) <= 0) {
            continue;
        }
        char chunk[4096];
        ssize_t count = recv(fd, chunk, sizeof chunk, 0);
        if (count <= 0) {
            break;
        }
        answer.append(chunk, static_cast<size_t>(count));
    }
    close(fd);
    return answer;
}

std::string request(const std::string &method, const std::string &path, const std::string &body) {
    return method + " " + path + " HTTP/1.1\r\nHost: " + WEB_ADDRESS + "\r\nConnection: close\r\n" +
           (method == "PUT" ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : "") +
           "\r\n" + body;
}

std::string status_line(const std::string &answer) {
    return answer.substr(0, answer.find("\r\n"));
}

std::string header(const std::string &answer, const std::string &name) {
    size_t at = answer.find("\r\n" + name + ": ");
    if (at == std::string::npos || at > answer.find("\r\n\r\n")) {
        return "<none>";
    }
    at += name.size() + 4;
    return answer.substr(at, answer.find("\r\n", at) - at);
}

std::string body(const std::string &answer) {
    size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

// Steps against one server, in order: each request's status line, and the upload folder after it.
struct ServerStep {
    const char *what;
    bool refuse;
    std::string method;
    std::string path;
    std::string body;
    std::string status;
    std::vector<WebServer::File> uploads;
};

TEST(NetworkBoot, NginxStoresAPutInTheUploadFolderAndRefusesOneWhenTold) {
    const std::string folder = testsupport::fresh_test_folder(UEFI_TEST_TMP);
    WebServer web(folder + "/web");
    web.serve(stickboot::JOB_NAME, JOB_BYTES);
    std::string problem;
    ASSERT_TRUE(web.start(&problem)) << problem;
    const std::string record = std::string(UPLOAD_PATH) + RECORD_NAME;
    const std::vector<ServerStep> steps = {
        {"a record stored",
         false,
         "PUT",
         record,
         "head\r\n",
         "HTTP/1.1 201 Created",
         {{RECORD_NAME, "head\r\n"}}},
        {"the whole record over it",
         false,
         "PUT",
         record,
         "head\r\nend\r\n",
         "HTTP/1.1 204 No Content",
         {{RECORD_NAME, "head\r\nend\r\n"}}},
        {"no folder made (nginx: 500)",
         false,
         "PUT",
         std::string(UPLOAD_PATH) + "TB0042A7/X.BIN",
         "x",
         "HTTP/1.1 500 Internal Server Error",
         {{RECORD_NAME, "head\r\nend\r\n"}}},
        {"nothing stored beside the job",
         false,
         "PUT",
         "/MORVI.BIN",
         "x",
         "HTTP/1.1 405 Not Allowed",
         {{RECORD_NAME, "head\r\nend\r\n"}}},
        {"refused",
         true,
         "PUT",
         std::string(UPLOAD_PATH) + "OTHER.BIN",
         "backup",
         "HTTP/1.1 403 Forbidden",
         {{RECORD_NAME, "head\r\nend\r\n"}}},
        {"refused over a stored one",
         true,
         "PUT",
         record,
         "x",
         "HTTP/1.1 403 Forbidden",
         {{RECORD_NAME, "head\r\nend\r\n"}}},
        {"taken again",
         false,
         "PUT",
         std::string(UPLOAD_PATH) + "OTHER.BIN",
         "backup",
         "HTTP/1.1 201 Created",
         {{"OTHER.BIN", "backup"}, {RECORD_NAME, "head\r\nend\r\n"}}},
    };
    for (const ServerStep &step : steps) {
        web.refuse_uploads(step.refuse);
        std::string answer = exchange(web.port(), request(step.method, step.path, step.body));
        EXPECT_EQ(status_line(answer), step.status) << step.what;
        EXPECT_EQ(web.uploads(), step.uploads) << step.what;
    }
    std::string job =
        exchange(web.port(), request("GET", std::string("/") + stickboot::JOB_NAME, ""));
    EXPECT_EQ(status_line(job), "HTTP/1.1 200 OK");
    EXPECT_EQ(body(job), JOB_BYTES);
    EXPECT_EQ(web.access_log().back(), "GET /MORVI.JOB 200 16 -");
    web.stop();
    EXPECT_FALSE(web.running());
    EXPECT_EQ(exchange(web.port(), request("GET", "/MORVI.JOB", "")), "<no connection>");
}

// The server's own answer, and the same relayed by nginx as a proxy passes it on: the head says
// more than the body brings before the connection ends.
TEST(NetworkBoot, TheCutShortServerSendsLessThanItsContentLength) {
    const std::string folder = testsupport::fresh_test_folder(UEFI_TEST_TMP);
    const std::string image = image_of(stickboot::FIXED_BYTE, 1);
    const std::string cut = image.substr(0, image.size() / 2);
    CutShortServer server(cut, image.size());
    std::string problem;
    ASSERT_TRUE(server.start(&problem)) << problem;
    EXPECT_EQ(server.response_head(),
              "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
              "Content-Length: 65536\r\nConnection: close\r\n\r\n");
    WebServer web(folder + "/web");
    const std::string relayed = std::string("/") + IMAGE_NAME;
    web.relay(relayed, server.port());
    ASSERT_TRUE(web.start(&problem)) << problem;

    std::string direct = exchange(server.port(), request("GET", relayed, ""));
    EXPECT_EQ(direct, server.response_head() + cut);
    std::string through_nginx = exchange(web.port(), request("GET", relayed, ""));
    EXPECT_EQ(status_line(through_nginx), "HTTP/1.1 200 OK");
    EXPECT_EQ(header(through_nginx, "Content-Length"), std::to_string(image.size()));
    EXPECT_EQ(body(through_nginx), cut);
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{"GET /EC.BIN HTTP/1.1", "GET /EC.BIN HTTP/1.0"}));
}

// A pcap file as QEMU's filter-dump writes one, little- or big-endian, micro- or nanoseconds.
struct PcapForm {
    const char *what;
    uint32_t magic;
    bool big_endian;
};

void put_u32(std::string *out, uint32_t value, bool big_endian) {
    for (int i = 0; i < 4; ++i) {
        int shift = big_endian ? 24 - 8 * i : 8 * i;
        out->push_back(static_cast<char>(value >> shift & 0xFF));
    }
}

void put_u16(std::string *out, uint16_t value, bool big_endian) {
    out->push_back(static_cast<char>(big_endian ? value >> 8 : value & 0xFF));
    out->push_back(static_cast<char>(big_endian ? value & 0xFF : value >> 8));
}

struct Frame {
    const char *what;
    uint16_t ethertype_before; // 0x8100 for a VLAN tag, else 0
    uint8_t protocol;
    uint16_t fragment;
    uint16_t port;
    std::string payload;
    bool found;
};

// An Ethernet frame of one IPv4 datagram to 255.255.255.255 (checksums left zero: nobody checks).
std::string frame_bytes(const Frame &frame) {
    std::string bytes(12, '\x52');
    if (frame.ethertype_before != 0) {
        put_u16(&bytes, frame.ethertype_before, true);
        put_u16(&bytes, 0, true);
    }
    put_u16(&bytes, 0x0800, true);
    const size_t ip_bytes = 20 + 8 + frame.payload.size();
    bytes += std::string{0x45, 0};
    put_u16(&bytes, static_cast<uint16_t>(ip_bytes), true);
    put_u16(&bytes, 0, true);
    put_u16(&bytes, frame.fragment, true);
    bytes += std::string{64, static_cast<char>(frame.protocol), 0, 0};
    bytes += std::string{10, 0, 2, 15};
    bytes += std::string(4, '\xFF');
    put_u16(&bytes, 40000, true);
    put_u16(&bytes, frame.port, true);
    put_u16(&bytes, static_cast<uint16_t>(8 + frame.payload.size()), true);
    put_u16(&bytes, 0, true);
    return bytes + frame.payload;
}

TEST(NetworkBoot, ThePcapReaderFindsEachUdpDatagramToItsPort) {
    const std::string folder = testsupport::fresh_test_folder(UEFI_TEST_TMP);
    const std::string line = "<14>1 2027-01-02T08:34:36Z - morvi - - - TB0042A7 status 0";
    const std::vector<Frame> frames = {
        {"a line", 0, 17, 0, SYSLOG_PORT, line, true},
        {"another port", 0, 17, 0, SYSLOG_PORT + 1, "x", false},
        {"TCP, not UDP", 0, 6, 0, SYSLOG_PORT, "x", false},
        {"a first fragment", 0, 17, 0x2000, SYSLOG_PORT, "x", false},
        {"a later fragment", 0, 17, 0x0010, SYSLOG_PORT, "x", false},
        {"a VLAN's line", 0x8100, 17, 0, SYSLOG_PORT, line + " tagged", true},
        {"an empty datagram", 0, 17, 0, SYSLOG_PORT, "", true},
    };
    const std::vector<PcapForm> forms = {
        {"little-endian", 0xA1B2C3D4, false},
        {"big-endian", 0xA1B2C3D4, true},
        {"nanoseconds", 0xA1B23C4D, false},
    };
    std::vector<std::string> expected;
    for (const Frame &frame : frames) {
        if (frame.found) {
            expected.push_back(frame.payload);
        }
    }
    for (const PcapForm &form : forms) {
        std::string file;
        put_u32(&file, form.magic, form.big_endian);
        put_u16(&file, 2, form.big_endian);
        put_u16(&file, 4, form.big_endian);
        put_u32(&file, 0, form.big_endian);
        put_u32(&file, 0, form.big_endian);
        put_u32(&file, 65536, form.big_endian);
        put_u32(&file, 1, form.big_endian);
        for (const Frame &frame : frames) {
            std::string bytes = frame_bytes(frame);
            put_u32(&file, 1, form.big_endian);
            put_u32(&file, 0, form.big_endian);
            put_u32(&file, static_cast<uint32_t>(bytes.size()), form.big_endian);
            put_u32(&file, static_cast<uint32_t>(bytes.size()), form.big_endian);
            file += bytes;
        }
        // The record QEMU was writing when it was killed.
        put_u32(&file, 1, form.big_endian);
        put_u32(&file, 0, form.big_endian);
        put_u32(&file, 1000, form.big_endian);
        const std::string path = folder + "/" + form.what + ".pcap";
        std::FILE *out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
        EXPECT_EQ(udp_payloads_to(path, SYSLOG_PORT), expected) << form.what;
    }
}

std::string dhcp_option(const std::string &request, uint8_t code) {
    for (size_t at = DHCP_OPTIONS_AT; at < request.size();) {
        uint8_t option = static_cast<uint8_t>(request[at]);
        if (option == DHCP_OPTION_END) {
            break;
        }
        if (option == DHCP_OPTION_PAD) {
            ++at;
            continue;
        }
        if (at + 1 >= request.size()) {
            break;
        }
        size_t length = static_cast<uint8_t>(request[at + 1]);
        if (option == code) {
            return request.substr(at + 2, length);
        }
        at += 2 + length;
    }
    return "<none>";
}

std::string guest_mac_bytes(void) {
    std::string mac;
    for (size_t i = 0; i < MAC_BYTES; ++i) {
        mac.push_back(
            static_cast<char>(std::stoi(std::string(GUEST_MAC).substr(i * 3, 2), nullptr, 16)));
    }
    return mac;
}

// Each DHCP request the guest broadcast, as "OP MAC-MATCHES VENDOR-CLASS".
std::vector<std::string> dhcp_requests(const NetworkMachine &machine) {
    std::vector<std::string> requests;
    for (const std::string &payload : udp_payloads_to(machine.pcap(), DHCP_SERVER_PORT)) {
        bool own_mac = payload.size() > BOOTP_CLIENT_MAC_AT + MAC_BYTES &&
                       payload.substr(BOOTP_CLIENT_MAC_AT, MAC_BYTES) == guest_mac_bytes();
        requests.push_back(std::to_string(payload.empty() ? -1 : payload[0]) +
                           (own_mac ? " own MAC " : " other MAC ") +
                           dhcp_option(payload, DHCP_OPTION_VENDOR_CLASS));
    }
    return requests;
}

// The file and mode of each TFTP read request the guest sent.
std::vector<std::string> tftp_read_requests(const NetworkMachine &machine) {
    std::vector<std::string> requests;
    for (const std::string &payload : udp_payloads_to(machine.pcap(), TFTP_PORT)) {
        if (payload.compare(0, 2, std::string(TFTP_READ_REQUEST, 2)) == 0) {
            std::string file = payload.substr(2, payload.find('\0', 2) - 2);
            std::string mode = payload.substr(3 + file.size());
            requests.push_back(file + " " + mode.substr(0, mode.find('\0')));
        }
    }
    return requests;
}

// What each form shows before the program starts, and how the firmware asked for its address.
struct FormCase {
    BootForm form;
    const char *name;
    std::vector<std::string> firmware_lines;
    std::string boot_entry;
    std::string vendor_class;
    std::string input_line; // the image as the program names it: where it came from
};

std::string line_with(const std::string &serial, const std::string &start) {
    size_t at = serial.find(start);
    if (at == std::string::npos) {
        return "<none>";
    }
    size_t end = serial.find_first_of("\r\n", at);
    return serial.substr(at, end == std::string::npos ? end : end - at);
}

const std::string NIC_PATH = "PciRoot(0x0)/Pci(0x2,0x0)/MAC(525400123456,0x1)/"
                             "IPv4(0.0.0.0,0x0,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)";

FormCase http_case(void) {
    return {BootForm::HTTP,
            "HTTP",
            {">>Start HTTP Boot over IPv4....", "  URI: " + web_url("/MORVI.EFI"),
             "  File Size: " + std::to_string(file_bytes(MORVI_EFI_FILE).size()) + " Bytes"},
            "BdsDxe: starting Boot0002 \"UEFI HTTPv4 (MAC:525400123456)\" from " + NIC_PATH +
                "/Uri()",
            "HTTPClient:Arch:00016:UNDI:003000",
            "Input Filename: " + web_url("/EC.BIN")};
}

FormCase pxe_case(void) {
    return {BootForm::PXE,
            "PXE",
            {">>Start PXE over IPv4.", "  Station IP address is 10.0.2.15",
             "  Server IP address is 10.0.2.2", "  NBP filename is MORVI.EFI",
             "  NBP filesize is " + std::to_string(file_bytes(MORVI_EFI_FILE).size()) + " Bytes",
             "  NBP file downloaded successfully."},
            "BdsDxe: starting Boot0002 \"UEFI PXEv4 (MAC:525400123456)\" from " + NIC_PATH,
            "PXEClient:Arch:00007:UNDI:003000",
            "Input Filename: tftp://10.0.2.2/EC.BIN"};
}

// The job names another model: whatever the program read, it ends before the EC is sent
// anything, with its banner, its refusal and its key on the console, and the machine is ended
// at the key. Beside the program on its server: the job and the image. Its syslog line goes to
// slirp's own address, which answers ARP (an address nobody answers gets no datagram at all).
std::string other_models_job(void) {
    return "image = " + std::string(stickboot::IMAGE_NAME) +
           "\r\nsha256 = " + host_sha256(image_of(stickboot::FIXED_BYTE, stickboot::IMAGE_BLOCKS)) +
           "\r\nmaker = " + stickboot::SMBIOS_MAKER + "\r\nmodel = " + OTHER_MODEL +
           "\r\nsyslog = " + SLIRP_ADDRESS + "\r\n";
}

struct Boot {
    std::unique_ptr<WebServer> web;
    std::unique_ptr<NetworkMachine> machine;
};

Boot boot_with_a_job_for_another_model(const FormCase &form) {
    const std::string folder = testsupport::fresh_test_folder(UEFI_TEST_TMP);
    Boot boot{std::make_unique<WebServer>(folder + "/web"),
              std::make_unique<NetworkMachine>(folder, form.form)};
    const std::vector<std::pair<std::string, std::string>> beside = {
        {PROGRAM_NAME, file_bytes(MORVI_EFI_FILE)},
        {stickboot::JOB_NAME, other_models_job()},
        {stickboot::IMAGE_NAME, image_of(stickboot::FIXED_BYTE, stickboot::IMAGE_BLOCKS)}};
    for (const auto &file : beside) {
        if (form.form == BootForm::HTTP) {
            boot.web->serve(file.first, file.second);
        } else {
            boot.machine->add_tftp_file(file.first, file.second);
        }
    }
    return boot;
}

void boots_and_refuses(const FormCase &form, Boot *boot) {
    std::string problem;
    ASSERT_TRUE(boot->web->start(&problem)) << problem;
    NetworkMachine &machine = *boot->machine;
    machine.reach(*boot->web);
    // Not stopped dead at the key: a datagram the guest sent just before may still be on its
    // way through QEMU into the pcap.
    machine.session().monitor_command_after(stickboot::PRESS_ANY_KEY, SETTLE_MS, QUIT);
    ASSERT_TRUE(machine.run(stickboot::BOOT_TIMEOUT_SECONDS, &problem)) << problem;
    const std::string &serial = machine.session().serial_output();
    for (const std::string &line : form.firmware_lines) {
        EXPECT_EQ(line_with(serial, line), line) << serial;
    }
    EXPECT_EQ(line_with(serial, stickboot::STICK_STARTED), form.boot_entry);
    std::vector<std::vector<std::string>> runs = stickboot::runs_on_console(serial);
    ASSERT_EQ(runs.size(), 1u) << serial;
    EXPECT_EQ(runs[0], stickboot::lines_then(testsupport::BANNER_ROWS,
                                             {form.input_line, stickboot::PORT_LINE,
                                              NOT_THE_JOBS_MACHINE, stickboot::PRESS_ANY_KEY}));
    EXPECT_EQ(machine.session().port_bytes(stickboot::COMMAND_PORT), "");
    // The run's one syslog line, which slirp drops: only the pcap has it.
    std::vector<std::string> syslog = machine.syslog_datagrams();
    ASSERT_EQ(syslog.size(), 1u);
    EXPECT_NE(syslog[0].find(stickboot::SMBIOS_SERIAL), std::string::npos) << syslog[0];
    std::vector<std::string> requests = dhcp_requests(machine);
    ASSERT_FALSE(requests.empty());
    for (const std::string &request : requests) {
        EXPECT_EQ(request, "1 own MAC " + form.vendor_class);
    }
    double seconds = machine.seconds_until(testsupport::BANNER_ROWS[0]);
    std::printf("%s boot: the program's first line %.1f s after QEMU started\n", form.name,
                seconds);
    ::testing::Test::RecordProperty("seconds_to_first_line", std::to_string(seconds));
}

// The firmware's own HEAD and GET come first in nginx's log; the program's own requests follow.
TEST(NetworkBoot, HttpBootStartsTheProgramFromTheTestsNginx) {
    Boot boot = boot_with_a_job_for_another_model(http_case());
    boots_and_refuses(http_case(), &boot);
    std::vector<std::string> log = boot.web->access_log();
    const std::string program_bytes = std::to_string(file_bytes(MORVI_EFI_FILE).size());
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(
        std::vector<std::string>(log.begin(), log.begin() + 2),
        (std::vector<std::string>{"HEAD /MORVI.EFI 200 0 UefiHttpBoot/1.0",
                                  "GET /MORVI.EFI 200 " + program_bytes + " UefiHttpBoot/1.0"}));
    EXPECT_TRUE(tftp_read_requests(*boot.machine).empty());
}

// The firmware's two reads of the program (its size, then the file) come first. The firmware's
// variables are the test's own copy, and the firmware wrote to it (its boot options), so a note
// the tool keeps there stays for a later boot of the same folder.
TEST(NetworkBoot, PxeBootStartsTheProgramFromTheTftpFolder) {
    Boot boot = boot_with_a_job_for_another_model(pxe_case());
    boots_and_refuses(pxe_case(), &boot);
    std::vector<std::string> reads = tftp_read_requests(*boot.machine);
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(reads.begin(), reads.begin() + 2),
              (std::vector<std::string>{"MORVI.EFI octet", "MORVI.EFI octet"}));
    EXPECT_TRUE(boot.web->access_log().empty());
    const std::string folder = std::filesystem::path(boot.machine->tftp_folder()).parent_path();
    EXPECT_TRUE(file_bytes((folder + "/OVMF_VARS.fd").c_str()) != file_bytes(OVMF_VARS_TEMPLATE))
        << "the firmware wrote none of its variables to the test's copy";
}

// The link taken down before the firmware's HTTP boot: it finds no network and goes on to its
// shell; brought up again and the machine reset, the same boot reaches the program. The reset is
// QEMU's own, so the firmware's variables stay in the same flash file.
TEST(NetworkBoot, TheLinkTakenDownStopsTheBootAndBroughtUpAgainLetsTheNextOneThrough) {
    const std::string folder = testsupport::fresh_test_folder(UEFI_TEST_TMP);
    WebServer web(folder + "/web");
    web.serve(PROGRAM_NAME, file_bytes(MORVI_EFI_FILE));
    std::string problem;
    ASSERT_TRUE(web.start(&problem)) << problem;
    NetworkMachine machine(folder, BootForm::HTTP);
    machine.reach(web);
    QemuSession &session = machine.session();
    session.allow_reboot();
    machine.link_down_after(BEFORE_THE_NETWORK_BOOT, 0);
    machine.link_up_after(NO_NETWORK, 0);
    session.monitor_command_after(next_boot_entry(BootForm::HTTP), 0, "system_reset");
    session.stop_when_console_holds(stickboot::PRESS_ANY_KEY);
    ASSERT_TRUE(machine.run(stickboot::BOOT_TIMEOUT_SECONDS, &problem)) << problem;
    const std::string &serial = session.serial_output();
    ASSERT_EQ(session.monitor_commands_sent(), 3u) << serial;
    size_t reset = session.console_when_sent(2);
    EXPECT_EQ(line_with(serial.substr(0, reset), "  Error: "),
              std::string("  Error: ") + NO_NETWORK);
    EXPECT_EQ(line_with(serial.substr(0, reset), "BdsDxe: failed to load Boot0002"),
              "BdsDxe: failed to load Boot0002 \"UEFI HTTPv4 (MAC:525400123456)\" from " +
                  NIC_PATH + "/Uri(): Not Found");
    std::vector<std::string> log = web.access_log();
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ(log[0], "HEAD /MORVI.EFI 200 0 UefiHttpBoot/1.0");
    EXPECT_EQ(line_with(serial.substr(reset), stickboot::STICK_STARTED), http_case().boot_entry);
    EXPECT_NE(serial.find(testsupport::BANNER_ROWS[0], reset), std::string::npos);
}

} // namespace
