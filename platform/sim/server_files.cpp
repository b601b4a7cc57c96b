/*
 * Maps server names to host paths and keeps each upload in memory until it is stored whole. A
 * stream from create gathers bytes through append, put writes them to the host file, and close
 * frees the stream with whatever was not stored. Both get and put ask faulted first and leave
 * their outcome in last_. No bytes pass through get: its caller opens the host file and says
 * whether it was found.
 */
#include "platform/sim/server_files.h"

#include "platform/sim/file_table.h"

#include <algorithm>
#include <fstream>

namespace sim {

namespace {

const uint16_t HTTP_NOT_FOUND = 404;

} // namespace

ServerFiles::ServerFiles(const MachineConfig &config)
    : folder_(config.network_folder), faults_(config.transfer_faults) {}

// Defined here, where PlatformFile is a complete type, because destroying open_ deletes such
// objects.
ServerFiles::~ServerFiles() = default;

bool ServerFiles::on_server(const char *name) const {
    const std::string prefix = NETWORK_SERVER_PREFIX;
    return network() && std::string(name).rfind(prefix, 0) == 0;
}

std::string ServerFiles::host_path(const char *name) const {
    std::string path = std::string(name).substr(std::string(NETWORK_SERVER_PREFIX).size());
    std::replace(path.begin(), path.end(), '\\', '/');
    return folder_ + "/" + path;
}

// Counts a matching fault down as it is asked. With after 1 and times 2, the first transfer
// passes, the next two fail and the fourth passes again. A times below zero is never used up.
bool ServerFiles::faulted(const std::string &name, bool put) {
    for (TransferFault &fault : faults_) {
        if (fault.name == name && fault.put == put && fault.after > 0) {
            --fault.after;
            // Ends the search, so a later fault for the same name and direction is neither applied
            // nor counted yet.
            return false;
        }
        if (fault.name == name && fault.put == put && fault.times != 0) {
            if (fault.times > 0) {
                --fault.times;
            }
            last_ = TransferOutcome{static_cast<TransferFailure>(fault.failure), fault.http_status};
            return true;
        }
    }
    return false;
}

bool ServerFiles::get(const char *name, bool found) {
    if (faulted(name, false)) {
        return false;
    }
    last_ = found ? TransferOutcome{TRANSFER_NONE, 0}
                  : TransferOutcome{TRANSFER_MISSING, HTTP_NOT_FOUND};
    return found;
}

Stream ServerFiles::create(const char *name) {
    auto file = std::make_unique<PlatformFile>();
    file->descriptor = -1;
    file->regular = true;
    file->server_name = name;
    open_.push_back(std::move(file));
    // The pointer stays good when open_ grows, because the vector moves only the unique_ptrs.
    return open_.back().get();
}

bool ServerFiles::owns(Stream stream) const {
    return std::any_of(open_.begin(), open_.end(),
                       [stream](const auto &file) { return file.get() == stream; });
}

void ServerFiles::append(Stream stream, const uint8_t *bytes, size_t count) {
    stream->server_bytes.insert(stream->server_bytes.end(), bytes, bytes + count);
    // New bytes make the stored copy out of date, so the next put writes the whole file again.
    stream->server_stored = false;
}

bool ServerFiles::put(Stream stream) {
    // A finish straight after a flush makes no second transfer: it uses up no fault and leaves
    // last_ as it was.
    if (stream->server_stored) {
        return true;
    }
    if (faulted(stream->server_name, true)) {
        return false;
    }
    std::ofstream file(host_path(stream->server_name.c_str()), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(stream->server_bytes.data()),
               static_cast<std::streamsize>(stream->server_bytes.size()));
    // Closing writes out what the stream still buffers, so the state is tested only afterwards; a
    // full disk may show only here.
    file.close();
    stream->server_stored = static_cast<bool>(file);
    last_ = stream->server_stored ? TransferOutcome{TRANSFER_NONE, 0}
                                  : TransferOutcome{TRANSFER_NO_ANSWER, 0};
    return stream->server_stored;
}

void ServerFiles::close(Stream stream) {
    // The stream must be one that owns accepts, as the search result is erased unchecked. The
    // pointer is dead afterwards.
    open_.erase(std::find_if(open_.begin(), open_.end(),
                             [stream](const auto &file) { return file.get() == stream; }));
}

} // namespace sim
