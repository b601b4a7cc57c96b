// The files of the server a simulated PC was network-booted from (MachineConfig::network_folder):
// "http://sim/PATH" is the host file network_folder/PATH. A read is a GET of the whole file,
// served by the host file table; a file the tool writes is held here and stored whole only when
// it is flushed or finished, as a PUT, so that what the tool never sent is never there. The
// config's transfer faults make a GET or a PUT of a name fail as they say.
#ifndef MORVI_PLATFORM_SIM_SERVER_FILES_H
#define MORVI_PLATFORM_SIM_SERVER_FILES_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sim/machine_config.h"

struct PlatformFile;

namespace sim {

class ServerFiles {
  public:
    explicit ServerFiles(const MachineConfig &config);
    ~ServerFiles();
    ServerFiles(const ServerFiles &) = delete;
    ServerFiles &operator=(const ServerFiles &) = delete;

    bool network() const { return !folder_.empty(); }
    bool on_server(const char *name) const;
    std::string host_path(const char *name) const;
    // A GET of the name, as far as the faults go: false with the last transfer set when one
    // says it fails; a missing file is a 404.
    bool get(const char *name, bool found);
    // A new file of the name, held here until it is stored.
    Stream create(const char *name);
    bool owns(Stream stream) const;
    void append(Stream stream, const uint8_t *bytes, size_t count);
    // Stores all the file holds (nothing when that was stored already); false when a fault
    // says the PUT fails, or the host file cannot be written.
    bool put(Stream stream);
    void close(Stream stream);
    TransferOutcome last() const { return last_; }

  private:
    bool faulted(const std::string &name, bool put);
    std::string folder_;
    std::vector<TransferFault> faults_;
    std::vector<std::unique_ptr<PlatformFile>> open_;
    TransferOutcome last_ = {TRANSFER_NONE, 0};
};

} // namespace sim

#endif
