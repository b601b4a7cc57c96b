// Names and disks on the host: one file is one device and inode (for a name not made yet, its
// folder's and its own name), and a disk is a device, whose free room statvfs gives.
#include "platform/platform.h"
#include "platform/sim/session.h"

#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

struct HostPlace {
    dev_t device;
    ino_t inode;
    std::string name; // empty for a file that exists: its inode says all
};

std::string folder_of(const std::string &name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : name.substr(0, slash);
}

std::string base_of(const std::string &name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool place_of(const char *name, HostPlace &place) {
    struct stat status {};
    if (::stat(name, &status) == 0) {
        place = HostPlace{status.st_dev, status.st_ino, ""};
        return true;
    }
    if (::stat(folder_of(name).c_str(), &status) != 0) {
        return false;
    }
    place = HostPlace{status.st_dev, status.st_ino, base_of(name)};
    return true;
}

} // namespace

// A server's names are one file when they are one name, in either case; never a host file.
bool file_names_one_file(const char *first, const char *second) {
    sim::ServerFiles &server = sim::Session::current().server();
    if (server.on_server(first) || server.on_server(second)) {
        return server.on_server(first) && server.on_server(second) &&
               strcasecmp(first, second) == 0;
    }
    HostPlace a{};
    HostPlace b{};
    return place_of(first, a) && place_of(second, b) && a.device == b.device &&
           a.inode == b.inode && a.name == b.name;
}

// The run's names on a server are its own, and its room cannot be asked for.
bool file_name_taken(const char *name) {
    if (sim::Session::current().server().on_server(name)) {
        return false;
    }
    struct stat status {};
    return ::stat(name, &status) == 0;
}

// The disk's free room is the one --disk-free sets, when it sets one.
bool disk_space(const char *name, DiskSpace *space) {
    if (sim::Session::current().server().on_server(name)) {
        return false;
    }
    struct stat status {};
    const std::string existing = ::stat(name, &status) == 0 ? name : folder_of(name);
    struct statvfs file_system {};
    if (::stat(existing.c_str(), &status) != 0 || ::statvfs(existing.c_str(), &file_system) != 0) {
        return false;
    }
    space->disk = static_cast<uint32_t>(status.st_dev);
    const uint64_t host_free = static_cast<uint64_t>(file_system.f_bavail) * file_system.f_frsize;
    const uint64_t set_free = sim::Session::current().files().disk_free();
    space->free_bytes = set_free < host_free ? set_free : host_free;
    return true;
}
