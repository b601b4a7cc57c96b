// The texts a network run makes: the names its results go under, the server a line names, and
// the syslog line a shop's collector counts units by.
#include "driver/network_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(NetworkRun, NamesEachUnitsResultsByItsSerialAddressAndTime) {
    const uint8_t mac[MAC_ADDRESS_BYTES] = {0x52, 0x54, 0x00, 0x0a, 0xbc, 0xde};
    const struct {
        const char *stem;
        DateTime at;
        const char *expected;
    } cases[] = {
        {"TB0042A7", {2027, 1, 2, 8, 5, 9}, "TB0042A7-5254000ABCDE-20270102080509"},
        {"NOSERIAL", {2026, 12, 31, 23, 59, 59}, "NOSERIAL-5254000ABCDE-20261231235959"},
        {"SNCON", {2027, 10, 20, 0, 0, 0}, "SNCON-5254000ABCDE-20271020000000"},
    };
    for (const auto &c : cases) {
        char stem[RESULT_STEM_BYTES];
        result_stem(c.stem, mac, c.at, stem);
        EXPECT_EQ(std::string(stem), c.expected);
    }
}

TEST(NetworkRun, TellsTheServerOfAName) {
    const struct {
        const char *name;
        const char *server;
    } cases[] = {
        {"http://10.0.2.2/row/EC.BIN", "10.0.2.2"},
        {"http://10.0.2.100:8080/row/MORVI.JOB", "10.0.2.100:8080"},
        {"tftp://10.0.2.2/MORVI.JOB", "10.0.2.2"},
        {"http://server.shop.lan", "server.shop.lan"},
        {"EC.BIN", "EC.BIN"},
    };
    for (const auto &c : cases) {
        char server[64];
        name_server(c.name, server, sizeof server);
        EXPECT_EQ(std::string(server), c.server) << c.name;
    }
    char small[6];
    name_server("http://10.0.2.100/x", small, sizeof small);
    EXPECT_EQ(std::string(small), "10.0.");
}

// A run as far as the end of a flash over the network: its machine, its image's hash, its log.
std::unique_ptr<RunState> flashed_run(const char *serial, const char *model) {
    auto run = std::make_unique<RunState>();
    run->machine.read = true;
    run->machine.known = true;
    snprintf(run->machine.system.manufacturer, sizeof run->machine.system.manufacturer, "%s",
             "Tessaline Labs");
    snprintf(run->machine.system.product, sizeof run->machine.system.product, "%s", model);
    snprintf(run->machine.system.serial, sizeof run->machine.system.serial, "%s", serial);
    for (uint8_t i = 0; i < SHA256_DIGEST_BYTES; ++i) {
        run->record.image_digest.bytes[i] = static_cast<uint8_t>(i);
    }
    run->record.image_digest_done = true;
    return run;
}

const std::string DIGEST_HEX = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

TEST(NetworkRun, MakesOneSyslogLinePerRun) {
    auto run = flashed_run("TB0042A7", "EC-Bench 2");
    static char log_text[] = "MORVI.LOG";
    run->job_files.job.log = JobText{log_text, 9};
    snprintf(run->job_files.log, sizeof run->job_files.log, "%s",
             "http://10.0.2.2/results/TB0042A7-525400123456-20270102080509.LOG");
    char line[SYSLOG_LINE_MOST];
    const uint8_t mac[MAC_ADDRESS_BYTES] = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};
    uint16_t length = syslog_line(*run, 0, mac, line, sizeof line);
    EXPECT_EQ(std::string(line),
              "<14>1 - 525400123456 morvi - flash - serial=\"TB0042A7\" model=\"EC-Bench "
              "2\" sha256=" +
                  DIGEST_HEX + " status=0 record=\"TB0042A7-525400123456-20270102080509.LOG\"");
    EXPECT_EQ(length, std::string(line).size());

    // A failed run is an error; a serial that names no unit is none; quotes are escaped; no log.
    auto failed = flashed_run("To Be Filled By O.E.M.", "Bench \"7\"");
    failed->record.image_digest_done = false;
    // No NIC address known: the line's host is the nil value.
    syslog_line(*failed, 3, nullptr, line, sizeof line);
    EXPECT_EQ(std::string(line), "<11>1 - - morvi - flash - serial=\"(none)\" model=\"Bench "
                                 "\\\"7\\\"\" sha256=- status=3 record=\"-\"");
}

TEST(NetworkRun, CutsASyslogLineToItsRoom) {
    auto run = flashed_run("TB0042A7", "EC-Bench 2");
    char line[20];
    uint16_t length = syslog_line(*run, 0, nullptr, line, sizeof line);
    EXPECT_EQ(length, 19u);
    EXPECT_EQ(std::string(line), "<14>1 - - morvi - f");
}

TEST(NetworkRun, WritesTheNotesTime) {
    char text[RECORD_TIME_BYTES];
    date_time_text(DateTime{2027, 1, 2, 8, 5, 9}, text);
    EXPECT_EQ(std::string(text), "2027-01-02 08:05:09");
}

} // namespace
