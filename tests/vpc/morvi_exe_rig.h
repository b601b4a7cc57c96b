// MORVI.EXE itself on a fresh rig in the test's own folder, for what the shipped binary does on
// a machine that only the rig's settings can describe (its drive letters, a power cut).
#ifndef MORVI_TESTS_VPC_MORVI_EXE_RIG_H
#define MORVI_TESTS_VPC_MORVI_EXE_RIG_H

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sim/ec_interface.h"
#include "tests/support/test_folder.h"
#include "tests/vpc/rig_folder.h"
#include "vpc/rig.h"

namespace vpctest {

struct ExeRun {
    std::unique_ptr<vpc::Rig> rig;
    int status;
    std::string out; // redirected standard output
};

// The folder is the current directory while the test runs, as the rig's DOS finds its files
// there.
class MorviExeFolder : public InOwnFolder<> {
  protected:
    static ExeRun run_exe(const std::vector<std::string> &arguments,
                          const sim::MachineConfig &config, vpc::RigSettings settings) {
        std::ifstream in(MORVI_EXE_FILE, std::ios::binary);
        const std::vector<uint8_t> exe(std::istreambuf_iterator<char>(in), {});
        EXPECT_FALSE(exe.empty()) << MORVI_EXE_FILE;
        settings.stdout_redirected = true;
        ExeRun run{std::make_unique<vpc::Rig>(config, settings), 0, ""};
        run.status = run.rig->run(exe, arguments);
        run.out = run.rig->redirected_stdout();
        return run;
    }

    // Byte i is a function of i and salt.
    static std::vector<uint8_t> pattern(size_t size, uint8_t salt) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) {
            bytes[i] = uint8_t((i * 7 + (i >> 8) * 13 + salt) % 251);
        }
        return bytes;
    }

    static void write_host_file(const std::string &name, const std::vector<uint8_t> &bytes) {
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Empty with *exists false when there is none.
    static std::vector<uint8_t> host_file(const std::string &name, bool *exists) {
        *exists = std::filesystem::is_regular_file(name);
        std::ifstream in(name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // The last line of a redirected output, without its CR LF.
    static std::string last_line(const std::string &out) {
        std::string text = out;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        const size_t end = text.rfind('\n');
        return end == std::string::npos ? text : text.substr(end + 1);
    }

    // Writes to port 0x64 or to any EC port, repeats counted.
    static uint64_t writes_to_kbc_or_ec(const sim::PortBus &bus) {
        uint64_t writes = 0;
        for (const sim::TraceEntry &entry : bus.trace()) {
            bool ec_port = false;
            for (const sim::EcPortPair &pair : sim::EC_PORT_PAIRS) {
                ec_port =
                    ec_port || entry.port == pair.data_port || entry.port == pair.command_port;
            }
            if (entry.write && (ec_port || entry.port == KBC_PORT)) {
                writes += entry.repeat;
            }
        }
        return writes;
    }

    static constexpr uint16_t KBC_PORT = 0x64;
};

} // namespace vpctest

#endif
