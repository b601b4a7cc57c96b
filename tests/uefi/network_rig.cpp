// References: RFC 9110 (HTTP semantics: Content-Length), the pcap file format (libpcap's
// savefile: global header, record header, LINKTYPE_ETHERNET), RFC 791 (IPv4), RFC 768 (UDP),
// nginx's core, http, proxy and dav module documentation, QEMU's -netdev user, filter-dump and
// fw_cfg options, OVMF's runtime configuration (opt/org.tianocore/...).
#include "network_rig.h"

#include "qemu_checks.h"

#include "stick_boot.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace netboot {

namespace {

const char LOOPBACK[] = "127.0.0.1";
// A port another program took between our look and nginx's bind: try another.
const int START_ATTEMPTS = 5;
// Waits are counted in sleeps of WAIT_STEP_MS, so this allows 10000 / 10 = 1000 looks at the
// child. The time the looks themselves take is not counted, so the real wait runs a little longer.
const int START_TIMEOUT_MS = 10000;
const int STOP_TIMEOUT_MS = 5000;
const int WAIT_STEP_MS = 10;
// The system's text for EADDRINUSE, as nginx writes it to its error log. start() looks for it in
// launch()'s problem text to tell a lost port from a failure that would only repeat.
const char ADDRESS_IN_USE[] = "Address already in use";
// Bigger than any image or record a test puts.
const char MAX_BODY[] = "64m";

// The cut-short server's own bounds.
const int ACCEPT_POLL_MS = 50;
// For the whole head of one request, not for each read, so a client that trickles bytes cannot
// hold the only thread longer than this.
const int REQUEST_TIMEOUT_MS = 5000;
// Checked before each read, so a head can pass it by up to one chunk before reading stops.
const size_t MAX_REQUEST_HEAD = 65536;
const int LISTEN_BACKLOG = 8;
const char HEAD_END[] = "\r\n\r\n";
const char LINE_END[] = "\r\n";
// The space belongs to the match: without it a longer method name that begins with HEAD would
// match too.
const char HEAD_METHOD[] = "HEAD ";

// pcap: its header, each record's header, and the frames it holds.
const uint32_t PCAP_MAGIC_MICROSECONDS = 0xA1B2C3D4;
// The two magics differ only in the unit of the timestamps' fraction, which nothing here reads, so
// both kinds of file are taken alike.
const uint32_t PCAP_MAGIC_NANOSECONDS = 0xA1B23C4D;
const size_t PCAP_HEADER_BYTES = 24;
const size_t PCAP_LINKTYPE_AT = 20;
const size_t PCAP_RECORD_HEADER_BYTES = 16;
// The captured length, not the original length that follows it: only the captured bytes are in the
// file, so this one leads to the next record.
const size_t PCAP_RECORD_CAPTURED_AT = 8;
const uint32_t LINKTYPE_ETHERNET = 1;
// Ethernet II, and an 802.1Q tag before the type.
const size_t ETHERNET_TYPE_AT = 12;
const size_t ETHERNET_HEADER_BYTES = 14;
const uint16_t ETHERTYPE_IPV4 = 0x0800;
const uint16_t ETHERTYPE_VLAN = 0x8100;
const size_t VLAN_TAG_BYTES = 4;
// IPv4 header fields, from the header's start.
const uint8_t IPV4_VERSION = 4;
const size_t IPV4_MIN_HEADER_BYTES = 20;
const size_t IPV4_TOTAL_LENGTH_AT = 2;
const size_t IPV4_FRAGMENT_AT = 6;
// Set on every fragment but the last, which has an offset instead, so both masks are needed to
// find them all. The don't-fragment bit, 0x4000, is in neither: a whole datagram may carry it.
const uint16_t IPV4_MORE_FRAGMENTS = 0x2000;
const uint16_t IPV4_FRAGMENT_OFFSET = 0x1FFF;
const size_t IPV4_PROTOCOL_AT = 9;
const uint8_t IP_PROTOCOL_UDP = 17;
const size_t UDP_HEADER_BYTES = 8;
const size_t UDP_DESTINATION_AT = 2;
const size_t UDP_LENGTH_AT = 4;

// OVMF's switches, read from QEMU's fw_cfg.
const char OVMF_NO_IPV6[] = "name=opt/org.tianocore/IPv6Support,string=no";
const char OVMF_NO_PXE[] = "name=opt/org.tianocore/IPv4PXESupport,string=no";
const char VARS_NAME[] = "OVMF_VARS.fd";
const char PCAP_NAME[] = "network.pcap";

// Splits at each newline and drops it. "a\n\nb\n" gives "a", "" and "b": empty lines inside the
// text stay, but a final newline adds none.
std::vector<std::string> text_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    // A last line without its newline still counts, as in a log read while it is being written.
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed before the
// function returns, and a process started next finds the bytes in place.
void write_file(const std::string &path, const std::string &bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Takes the port in host order. Port 0 leaves the choice to the system when the address is bound.
sockaddr_in loopback_address(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, LOOPBACK, &address.sin_addr);
    return address;
}

// A listening socket on 127.0.0.1 at a port the system picks; -1 when none can be had.
int listen_on_free_port(uint16_t *port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback_address(0);
    socklen_t length = sizeof address;
    // The order matters: the system picks the port at bind, so only getsockname afterwards can
    // tell which one it was.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd, LISTEN_BACKLOG) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// True as soon as the system completes the connection, which a listening socket is enough for. No
// byte is sent, so it does not show that a request would be answered.
bool port_answers(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback_address(port);
    bool answered =
        fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return answered;
}

bool send_all(int fd, const std::string &bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a client that has gone into an error return. Otherwise SIGPIPE would
        // by default end the whole test process. A send may also take only part of the bytes,
        // hence the loop.
        ssize_t count = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) {
            return false;
        }
        sent += static_cast<size_t>(count);
    }
    return true;
}

// Its big-endian 16 bits at `at`, as network headers hold them.
uint16_t network_u16(const std::string &bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 |
                                 static_cast<uint8_t>(bytes[at + 1]));
}

// Builds the value from its most significant byte down, so a little-endian field is read from its
// last byte to its first: D4 C3 B2 A1 gives 0xA1B2C3D4. The caller makes sure that four bytes are
// there.
uint32_t file_u32(const std::string &bytes, size_t at, bool big_endian) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        size_t from = big_endian ? at + i : at + 3 - i;
        value = value << 8 | static_cast<uint8_t>(bytes[from]);
    }
    return value;
}

// The payload of a frame's UDP datagram to `port`, if it holds one, whole and unfragmented.
bool udp_payload(const std::string &frame, uint16_t port, std::string *payload) {
    if (frame.size() < ETHERNET_HEADER_BYTES) {
        return false;
    }
    size_t type_at = ETHERNET_TYPE_AT;
    if (network_u16(frame, type_at) == ETHERTYPE_VLAN && frame.size() >= type_at + VLAN_TAG_BYTES) {
        type_at += VLAN_TAG_BYTES;
    }
    // The IPv4 header follows the two type bytes: at 14 in a plain frame, at 18 behind one VLAN
    // tag.
    size_t ip = type_at + 2;
    if (network_u16(frame, type_at) != ETHERTYPE_IPV4 ||
        frame.size() < ip + IPV4_MIN_HEADER_BYTES) {
        return false;
    }
    uint8_t version_and_length = static_cast<uint8_t>(frame[ip]);
    // The low four bits count 32-bit words: 0x45 means version 4 and 5 * 4 = 20 header bytes.
    // Options make the header longer, so the UDP header's place must come from here and not from
    // the minimum.
    size_t header_bytes = static_cast<size_t>(version_and_length & 0x0F) * 4;
    // The length the IPv4 header gives, not the frame's: Ethernet pads short frames, and the
    // padding must not be taken for data.
    size_t total = network_u16(frame, ip + IPV4_TOTAL_LENGTH_AT);
    uint16_t fragment = network_u16(frame, ip + IPV4_FRAGMENT_AT);
    // These checks also guard the reads below: total covers the IP and UDP headers, and the frame
    // holds all of total, so the UDP fields are inside it. A frame captured only in part fails
    // here.
    if (version_and_length >> 4 != IPV4_VERSION || header_bytes < IPV4_MIN_HEADER_BYTES ||
        static_cast<uint8_t>(frame[ip + IPV4_PROTOCOL_AT]) != IP_PROTOCOL_UDP ||
        (fragment & (IPV4_MORE_FRAGMENTS | IPV4_FRAGMENT_OFFSET)) != 0 ||
        total < header_bytes + UDP_HEADER_BYTES || frame.size() < ip + total) {
        return false;
    }
    size_t udp = ip + header_bytes;
    size_t udp_length = network_u16(frame, udp + UDP_LENGTH_AT);
    // The UDP length includes its own 8-byte header. With a 20-byte IP header, a total of 48 and a
    // UDP length of 28, the payload is 20 bytes, from byte 42 of an untagged frame.
    if (network_u16(frame, udp + UDP_DESTINATION_AT) != port || udp_length < UDP_HEADER_BYTES ||
        udp_length > total - header_bytes) {
        return false;
    }
    *payload = frame.substr(udp + UDP_HEADER_BYTES, udp_length - UDP_HEADER_BYTES);
    return true;
}

} // namespace

const char *next_boot_entry(BootForm form) {
    return form == BootForm::HTTP ? "BdsDxe: loading Boot0003 \"EFI Internal Shell\""
                                  : ">>Start HTTP Boot over IPv4";
}

std::string web_url(const std::string &path) {
    return std::string("http://") + WEB_ADDRESS + ":" + std::to_string(WEB_PORT) + path;
}

WebServer::WebServer(const std::string &folder) : folder_(folder) {
    // Whatever the folder held is deleted, so uploads, log lines or a refusal flag of an earlier
    // run cannot pass for this one's. Give it a folder that holds nothing else.
    std::filesystem::remove_all(folder_);
    // Made before any launch: the child opens its output file in logs/ before nginx runs, and the
    // temporary paths of the configuration lie one level below temp/.
    for (const char *sub : {"/served", "/upload", "/logs", "/temp"}) {
        std::filesystem::create_directories(folder_ + sub);
    }
}

WebServer::~WebServer() {
    stop();
}

void WebServer::serve(const std::string &name, const std::string &bytes) {
    write_file(served_folder() + "/" + name, bytes);
}

// Only noted here. configuration() turns the list into locations when launch() writes the file, so
// a relay added to a running server has no effect until the next start.
void WebServer::relay(const std::string &path, uint16_t port) {
    relays_.push_back({path, port});
}

// The flag is a file whose presence the configuration tests at each request, so the switch needs
// no reload of nginx. Allowing uploads that were never refused does nothing.
void WebServer::refuse_uploads(bool refuse) {
    if (refuse) {
        write_file(refusal_flag(), "");
    } else {
        std::filesystem::remove(refusal_flag());
    }
}

// Paths quoted, since a test folder may hold any name. nginx's `if` with only `return` in it is
// the form its documentation calls safe.
std::string WebServer::configuration(void) const {
    auto quoted = [](const std::string &path) { return "\"" + path + "\""; };
    std::string text =
        "# The test's own server: everything it reads and writes is in " + folder_ + "\n";
    if (geteuid() == 0) {
        // Else its workers would run as nobody and could not write the upload folder.
        const passwd *user = getpwuid(geteuid());
        const group *users = getgrgid(getegid());
        text += std::string("user ") + (user ? user->pw_name : "root") + " " +
                (users ? users->gr_name : "root") + ";\n";
    }
    // launch() and stop() rely on the first two: nginx stays the process we forked instead of
    // detaching, and that process is the master, which takes its worker down with it.
    text += "daemon off;\nmaster_process on;\nworker_processes 1;\n"
            "pid " +
            quoted(folder_ + "/nginx.pid") +
            ";\n"
            "error_log " +
            quoted(folder_ + "/logs/error.log") +
            " info;\n"
            "events { worker_connections 64; }\n"
            "http {\n"
            "    log_format rig '$request_method $request_uri $status $body_bytes_sent "
            "$http_user_agent';\n"
            "    access_log " +
            quoted(folder_ + "/logs/access.log") + " rig;\n";
    // Each of these has a built-in default path that may lie outside the test's folder, where an
    // ordinary user may not write.
    for (const char *temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
        text +=
            std::string("    ") + temp + "_temp_path " + quoted(folder_ + "/temp/" + temp) + ";\n";
    }
    // Without the size limit set here, nginx refuses any body over its default of 1 MB with a 413.
    text += "    default_type application/octet-stream;\n"
            "    client_max_body_size " +
            std::string(MAX_BODY) +
            ";\n"
            "    server {\n"
            "        listen " +
            std::string(LOOPBACK) + ":" + std::to_string(port_) +
            ";\n"
            "        location / { root " +
            quoted(served_folder()) + "; }\n";
    // The exact match wins over the "/" location, so a relayed path hides a served file of the
    // same name. With no path after the port in proxy_pass, the request's own URI goes on
    // unchanged, and without buffering the client gets bytes as they arrive.
    for (const Relay &relay : relays_) {
        text += "        location = " + relay.path + " { proxy_pass http://" + LOOPBACK + ":" +
                std::to_string(relay.port) + "; proxy_buffering off; }\n";
    }
    // The alias replaces the matched prefix, so a PUT to /upload/a.txt lands in upload/a.txt. Both
    // end in a slash, and they must keep matching in that.
    text += "        location " + std::string(UPLOAD_PATH) +
            " {\n"
            "            alias " +
            quoted(upload_folder() + "/") +
            ";\n"
            "            if (-f " +
            quoted(refusal_flag()) + ") { return " + std::to_string(REFUSED_STATUS) +
            "; }\n"
            "            dav_methods PUT;\n"
            "            create_full_put_path off;\n"
            "            dav_access user:rw group:r all:r;\n"
            "        }\n"
            "    }\n"
            "}\n";
    return text;
}

// nginx in the foreground as our child: its pid is the master's, and it gets SIGTERM if the test
// process dies first. Ready once it wrote its pid file (after binding) and the port answers.
bool WebServer::launch(std::string *problem) {
    const std::string conf = folder_ + "/nginx.conf";
    const std::string pid_file = folder_ + "/nginx.pid";
    const std::string error_log_file = folder_ + "/logs/error.log";
    // Written anew at each launch, since start() may come back with another port.
    write_file(conf, configuration());
    // A pid file left by an earlier start would make the wait below take the new nginx for ready
    // too soon.
    std::filesystem::remove(pid_file);
    std::vector<std::string> argv = {NGINX_PROGRAM, "-p", folder_ + "/", "-c",
                                     conf,          "-e", error_log_file};
    // execv wants a null-ended array of pointers. They point into argv's strings, so argv must not
    // change from here on.
    std::vector<char *> args;
    for (std::string &arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    // The path, like the arguments, is made before the fork: other threads may be running in the
    // test process, and the child may then make only simple system calls until execv, with no
    // memory allocation.
    const std::string output = folder_ + "/logs/nginx.out";
    pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, its death signal would never come. The child
        // then already has another parent, which this comparison with the pid taken before the
        // fork shows.
        if (getppid() != parent) {
            _exit(127);
        }
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int none = open("/dev/null", O_RDONLY);
        dup2(none, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execv(args[0], args.data());
        // Reached only when execv failed, for example when the program is missing; the wait below
        // then sees the child end. _exit, unlike exit, leaves the test's exit handlers and
        // buffered output, copied by the fork, alone.
        _exit(127);
    }
    if (child < 0) {
        *problem = "fork failed";
        return false;
    }
    pid_ = child;
    for (int waited = 0; waited < START_TIMEOUT_MS; waited += WAIT_STEP_MS) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped, so its pid may go to another process; forgetting it keeps
            // stop() from signalling a stranger.
            pid_ = -1;
            *problem = "nginx (" + std::string(NGINX_PROGRAM) + ") ended at its start:\n" +
                       file_bytes(output.c_str()) + file_bytes(error_log_file.c_str());
            return false;
        }
        if (std::filesystem::exists(pid_file) && port_answers(port_)) {
            return true;
        }
        sleep_ms(WAIT_STEP_MS);
    }
    *problem = "nginx did not answer on port " + std::to_string(port_) + ":\n" +
               file_bytes(error_log_file.c_str());
    // The child still runs here, unlike in the failure above, so it has to be ended and reaped.
    stop();
    return false;
}

// Finds a port by binding one itself, then starts nginx on it, with a fresh port for each attempt.
// Read the problem text only after a false return: a later attempt that succeeds does not clear
// what an earlier one wrote.
bool WebServer::start(std::string *problem) {
    for (int attempt = 0; attempt < START_ATTEMPTS; ++attempt) {
        int probe = listen_on_free_port(&port_);
        if (probe < 0) {
            *problem = "no free port on 127.0.0.1";
            return false;
        }
        // nginx cannot bind the port while we hold it, so it must be let go first. That opens the
        // short gap in which another program can take it.
        close(probe);
        if (launch(problem)) {
            return true;
        }
        // Any other failure, such as a configuration nginx rejects, would come back the same on
        // every port.
        if (problem->find(ADDRESS_IN_USE) == std::string::npos) {
            return false;
        }
    }
    return false;
}

void WebServer::stop(void) {
    // Makes a second call harmless, as when a test stops the server and the destructor does so
    // again. It also keeps -1 away from kill, where it means every process we may signal.
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM); // its fast shutdown: the workers end too
    int status = 0;
    for (int waited = 0; waited < STOP_TIMEOUT_MS; waited += WAIT_STEP_MS) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        sleep_ms(WAIT_STEP_MS);
    }
    // SIGKILL cannot be caught or put off, so the wait after it can be a blocking one.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::vector<WebServer::File> WebServer::uploads(void) const {
    std::vector<File> files;
    std::error_code error;
    // With the error code given, an upload folder that cannot be opened yields an empty list
    // instead of an exception.
    for (const auto &entry :
         std::filesystem::recursive_directory_iterator(upload_folder(), error)) {
        if (entry.is_regular_file()) {
            files.push_back({std::filesystem::relative(entry.path(), upload_folder()).string(),
                             file_bytes(entry.path().c_str())});
        }
    }
    // Directory order is unspecified; sorting by name lets a test compare the whole list with an
    // expected one.
    std::sort(files.begin(), files.end(),
              [](const File &a, const File &b) { return a.name < b.name; });
    return files;
}

std::vector<std::string> WebServer::access_log(void) const {
    return text_lines(file_bytes((folder_ + "/logs/access.log").c_str()));
}

std::string WebServer::error_log(void) const {
    return file_bytes((folder_ + "/logs/error.log").c_str());
}

// Nothing compares the two, so the caller must declare more than the body holds: a body of 1000
// bytes declared as 4000 leaves the client waiting for 3000 when the connection closes.
CutShortServer::CutShortServer(const std::string &body, size_t declared)
    : body_(body), declared_(declared) {}

CutShortServer::~CutShortServer() {
    // Flag, join, close, in this order: the thread uses the listener until it ends, and a
    // descriptor closed under it could be given to another file. An idle thread sees the flag
    // within one poll, 50 ms.
    stopping_ = true;
    // Not joinable when start() was never called or found no port; join would then throw.
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listener_ >= 0) {
        close(listener_);
    }
}

bool CutShortServer::start(std::string *problem) {
    listener_ = listen_on_free_port(&port_);
    if (listener_ < 0) {
        *problem = "no free port on 127.0.0.1";
        return false;
    }
    // The socket already listens, so a client may connect as soon as start() returns: the system
    // queues it until the thread accepts. Start an object only once, since assigning over a
    // running thread ends the process.
    thread_ = std::thread(&CutShortServer::serve, this);
    return true;
}

std::vector<std::string> CutShortServer::requests(void) const {
    // The server's thread may be adding a line at this moment, so the caller gets a copy made
    // under the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::string CutShortServer::response_head(void) const {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(declared_) + "\r\nConnection: close\r\n\r\n";
}

// One connection at a time, each answered and closed before the next is accepted; others wait in
// the listen queue.
void CutShortServer::serve(void) {
    while (!stopping_) {
        pollfd readable{listener_, POLLIN, 0};
        // Waiting in accept itself would never notice stopping_. The poll returns at least every
        // 50 ms to look.
        if (poll(&readable, 1, ACCEPT_POLL_MS) <= 0) {
            continue;
        }
        int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            answer(connection);
            close(connection);
        }
    }
}

// The request's head read whole first, so that closing sends a plain FIN after the body, not a
// reset that could make the client drop what it had not read yet.
void CutShortServer::answer(int connection) {
    std::string head;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(REQUEST_TIMEOUT_MS);
    while (head.find(HEAD_END) == std::string::npos && head.size() < MAX_REQUEST_HEAD &&
           std::chrono::steady_clock::now() < deadline && !stopping_) {
        pollfd readable{connection, POLLIN, 0};
        if (poll(&readable, 1, ACCEPT_POLL_MS) <= 0) {
            continue;
        }
        char chunk[4096];
        ssize_t count = recv(connection, chunk, sizeof chunk, 0);
        // The client closed or the connection failed before the head was complete: nothing is
        // recorded or answered.
        if (count <= 0) {
            return;
        }
        head.append(chunk, static_cast<size_t>(count));
    }
    // Also the way out when the size limit, the deadline or a stop ended the loop: an unfinished
    // request gets no answer.
    if (head.find(HEAD_END) == std::string::npos) {
        return;
    }
    {
        // Noted before the answer goes out, so a test that has seen the response also finds its
        // request. The block frees the lock before sending, which can take long. A line of any
        // method is kept, such as "GET /MORVI.EFI HTTP/1.1".
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(head.substr(0, head.find(LINE_END)));
    }
    // A prefix test: rfind from position 0 can match only at the start. HEAD gets the same header,
    // declared length included, but no body.
    bool head_only = head.rfind(HEAD_METHOD, 0) == 0;
    send_all(connection, response_head() + (head_only ? "" : body_));
    shutdown(connection, SHUT_WR);
}

std::vector<std::string> udp_payloads_to(const std::string &pcap, uint16_t port) {
    std::string file = file_bytes(pcap.c_str());
    std::vector<std::string> payloads;
    if (file.size() < PCAP_HEADER_BYTES) {
        return payloads;
    }
    bool big_endian = false;
    // The magic shows the byte order of the machine that wrote the file. It is tried as
    // little-endian, then as big-endian, and the order that fits is used for every later field; if
    // neither fits, the file is no pcap and the result is empty.
    uint32_t magic = file_u32(file, 0, false);
    if (magic != PCAP_MAGIC_MICROSECONDS && magic != PCAP_MAGIC_NANOSECONDS) {
        big_endian = true;
        magic = file_u32(file, 0, true);
        if (magic != PCAP_MAGIC_MICROSECONDS && magic != PCAP_MAGIC_NANOSECONDS) {
            return payloads;
        }
    }
    // Another link type puts other bytes before the IP header, so the fixed Ethernet offsets would
    // read nonsense.
    if (file_u32(file, PCAP_LINKTYPE_AT, big_endian) != LINKTYPE_ETHERNET) {
        return payloads;
    }
    size_t at = PCAP_HEADER_BYTES;
    // The position never passes the file's end, so the subtraction below cannot wrap. A first
    // record of 62 captured bytes has its header at 24, its frame at 40 and the next record at
    // 102.
    while (at + PCAP_RECORD_HEADER_BYTES <= file.size()) {
        size_t captured = file_u32(file, at + PCAP_RECORD_CAPTURED_AT, big_endian);
        at += PCAP_RECORD_HEADER_BYTES;
        if (captured > file.size() - at) {
            break; // the last record, cut off as QEMU was killed
        }
        std::string payload;
        if (udp_payload(file.substr(at, captured), port, &payload)) {
            payloads.push_back(payload);
        }
        at += captured;
    }
    return payloads;
}

NetworkMachine::NetworkMachine(const std::string &folder, BootForm form, const std::string &name)
    : folder_(folder), session_folder_(folder + "/" + name), form_(form),
      boot_file_(form == BootForm::PXE ? PROGRAM_NAME : web_url(std::string("/") + PROGRAM_NAME)) {
    std::filesystem::create_directories(tftp_folder());
    const std::string vars = folder_ + "/" + VARS_NAME;
    if (!std::filesystem::exists(vars)) {
        std::filesystem::copy_file(OVMF_VARS_TEMPLATE, vars);
    }
    session_ = std::make_unique<QemuSession>(session_folder_);
    session_->set_flash_firmware(OVMF_CODE_FIRMWARE, vars);
    session_->boot_without_disk();
    session_->add_recording_port(stickboot::DATA_PORT, stickboot::FIXED_BYTE);
    session_->add_recording_port(stickboot::COMMAND_PORT, stickboot::STATUS_READY);
    session_->set_smbios_system(stickboot::SMBIOS_MAKER, stickboot::SMBIOS_MODEL,
                                stickboot::SMBIOS_SERIAL);
    session_->trace_8042();
}

// Used by the PXE form only: network_arguments() gives QEMU no TFTP folder for HTTP.
void NetworkMachine::add_tftp_file(const std::string &name, const std::string &bytes) {
    write_file(tftp_folder() + "/" + name, bytes);
}

// A relay of its own for each connection (slirp runs the command per connection), not a chardev:
// that is one connection to the server made at QEMU's start, which every guest connection shares
// and which is gone for good once the server closes it (a refused PUT, a body cut short). socat's
// messages go to a file, since its standard error is the guest's connection too.
void NetworkMachine::forward(const std::string &address, uint16_t port, uint16_t host_port) {
    // The server's port names the log, so relays to different servers write to different files.
    // Call this before run(), and use a folder without commas, since the text becomes part of one
    // comma-separated -netdev option.
    const std::string host = std::to_string(host_port);
    forwards_.push_back("tcp:" + address + ":" + std::to_string(port) + "-cmd:" + SOCAT_PROGRAM +
                        " -lf " + session_folder_ + "/relay-" + host + ".log - TCP:" + LOOPBACK +
                        ":" + host);
}

void NetworkMachine::link_down_after(const std::string &console_text, int delay_ms) {
    session_->monitor_command_after(console_text, delay_ms,
                                    std::string("set_link ") + NETDEV_ID + " off");
}

void NetworkMachine::link_up_after(const std::string &console_text, int delay_ms) {
    session_->monitor_command_after(console_text, delay_ms,
                                    std::string("set_link ") + NETDEV_ID + " on");
}

std::string NetworkMachine::pcap(void) const {
    return session_folder_ + "/" + PCAP_NAME;
}

std::vector<std::string> NetworkMachine::network_arguments(void) const {
    std::string netdev = std::string("user,id=") + NETDEV_ID + ",restrict=on,ipv6=off";
    if (form_ == BootForm::PXE) {
        netdev += ",tftp=" + tftp_folder();
    }
    netdev += ",bootfile=" + boot_file_;
    // Each forward is one more guestfwd in the same -netdev value, because they belong to this one
    // network.
    for (const std::string &forward : forwards_) {
        netdev += ",guestfwd=" + forward;
    }
    // The empty romfile keeps QEMU from loading an option ROM for the NIC. The dump is tied to the
    // netdev by its id, so it sees frames in both directions.
    std::vector<std::string> args = {
        "-netdev",
        netdev,
        "-device",
        std::string("virtio-net-pci,netdev=") + NETDEV_ID + ",mac=" + GUEST_MAC + ",romfile=",
        "-object",
        std::string("filter-dump,id=dump0,netdev=") + NETDEV_ID + ",file=" + pcap(),
        "-fw_cfg",
        OVMF_NO_IPV6};
    // Left out for PXE, where it would switch off the very boot under test.
    if (form_ == BootForm::HTTP) {
        args.insert(args.end(), {"-fw_cfg", OVMF_NO_PXE});
    }
    return args;
}

bool NetworkMachine::run(int timeout_seconds, std::string *problem) {
    // A dump of an earlier run in this folder must not be read as this one's if QEMU fails to
    // start.
    std::filesystem::remove(pcap());
    // Built only now, so forwards and a boot file set after construction are included.
    session_->add_arguments(network_arguments());
    return session_->run(timeout_seconds, problem);
}

double NetworkMachine::seconds_until(const std::string &text) const {
    // The first occurrence counts. Its offset in the output is what console_time() turns into a
    // moment.
    size_t at = session_->serial_output().find(text);
    if (at == std::string::npos) {
        return -1;
    }
    return std::chrono::duration<double>(session_->console_time(at) - session_->started()).count();
}

} // namespace netboot
