// The job file: its lines and keys, each key's rule, the line an error names, the 4,096-byte
// bound, the text comparisons of the machine checks, and the names built beside the job.
#include "job/job_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_folder.h"

namespace {

const std::string HASH = "5f3c0b1a9e8d7c6b5a4938271605f4e3d2c1b0a99887766554433221100ffeed";
const std::string BASE = "image = EC.BIN\nsha256 = " + HASH + "\n";
const std::string UTF8_MARK = "\xEF\xBB\xBF";

// A read job with the text it points into.
struct Parsed {
    std::vector<char> text; // exactly the job's bytes, so a read past them is a read past it
    JobRead result;
    // Starts at 0xFFFF, which no test expects, so a line number that read_job fails to set shows
    // up.
    uint16_t line;
    // Its texts point into the vector above. Moving a Parsed keeps them good, since the vector's
    // storage moves along; a copy's job would still point into the original's text.
    Job job;
};

Parsed parse(const std::string &text) {
    Parsed parsed{std::vector<char>(text.begin(), text.end()), JOB_READ_OK, 0xFFFF, Job()};
    // The text is handed over without a NUL at its end, so the length alone bounds the reading.
    parsed.result = read_job(parsed.text.data(), static_cast<uint32_t>(parsed.text.size()),
                             &parsed.job, &parsed.line);
    return parsed;
}

// A text that was not given has a null pointer and prints as "(none)". The length is needed
// because the text runs on into the rest of the job.
std::string str(JobText text) {
    return text.text == nullptr ? "(none)" : std::string(text.text, text.length);
}

std::string hex(const Sha256Digest &digest) {
    char text[SHA256_HEX_DIGITS + 1];
    sha256_to_hex(&digest, text);
    return text;
}

// A confirm that was not given must stay apart from "no", so the choice has three states.
std::string choice(JobChoice c) {
    return c == JOB_CHOICE_YES ? "yes" : c == JOB_CHOICE_NO ? "no" : "unset";
}

// One job also covers CR LF line ends, a comment, an empty line, keys in other cases, and blanks
// and tabs around keys and values. The two model lines, written in different cases, are one key
// and keep their order.
TEST(JobFile, ReadsEveryKey) {
    const Parsed p = parse("; A row of one model, written once.\r\n"
                           "\r\n"
                           "Image = FW\\EC.BIN\r\n"
                           "SHA256 = " +
                           HASH +
                           "\r\n"
                           "  interface=1  \r\n"
                           "\tmaker\t=\tLENOVO\t\r\n"
                           "model = 20XW00ABUS\r\n"
                           "MODEL = 20XX00CDUS\r\n"
                           "flash-id = 0xEF\r\n"
                           "flash-size = 256K\r\n"
                           "backup = OLD.BIN\r\n"
                           "changed-only = yes\r\n"
                           "log = MORVI.LOG\r\n"
                           "confirm = no\r\n");
    ASSERT_EQ(p.result, JOB_READ_OK) << "line " << p.line;
    EXPECT_EQ(p.line, 0);
    const Job &j = p.job;
    EXPECT_EQ(str(j.image), "FW\\EC.BIN");
    EXPECT_EQ(hex(j.sha256), HASH);
    EXPECT_EQ(j.interface_option, 1);
    EXPECT_EQ(str(j.maker), "LENOVO");
    ASSERT_EQ(j.model_count, 2);
    EXPECT_EQ(str(j.models[0]), "20XW00ABUS");
    EXPECT_EQ(str(j.models[1]), "20XX00CDUS");
    EXPECT_TRUE(j.has_flash_id);
    EXPECT_EQ(j.flash_id, 0xEF);
    // 256K is 256 * 1024 = 262144 bytes.
    EXPECT_EQ(j.flash_size, 262144u);
    EXPECT_EQ(str(j.backup), "OLD.BIN");
    EXPECT_FALSE(j.backup_auto);
    EXPECT_TRUE(j.changed_only);
    EXPECT_EQ(str(j.log), "MORVI.LOG");
    EXPECT_EQ(choice(j.confirm), "no");
}

TEST(JobFile, LeavesWhatItDoesNotGiveAtItsDefault) {
    const Parsed p = parse(BASE);
    ASSERT_EQ(p.result, JOB_READ_OK);
    const Job &j = p.job;
    EXPECT_EQ(str(j.image), "EC.BIN");
    EXPECT_EQ(j.interface_option, 0);
    EXPECT_EQ(str(j.maker), "(none)");
    EXPECT_EQ(j.model_count, 0);
    EXPECT_FALSE(j.has_flash_id);
    EXPECT_EQ(j.flash_size, 0u);
    EXPECT_EQ(str(j.backup), "(none)");
    EXPECT_FALSE(j.backup_auto);
    EXPECT_FALSE(j.changed_only);
    EXPECT_EQ(str(j.log), "(none)");
    EXPECT_EQ(choice(j.confirm), "unset");
    EXPECT_FALSE(job_names_a_machine(&j));
    EXPECT_EQ(str(j.upload), "(none)");
    EXPECT_FALSE(j.has_syslog);
    EXPECT_EQ(j.timeout_s, 0u); // the default, JOB_TIMEOUT_DEFAULT_S, is the caller's
    EXPECT_FALSE(j.again);
    EXPECT_EQ(j.results_line, 0u);
}

// Over the network a backup or a log needs an upload folder: the run names the first such line.
TEST(JobFile, NamesTheFirstLineThatSendsResults) {
    const struct {
        std::string text;
        uint16_t line;
    } cases[] = {
        {BASE, 0},
        {BASE + "log = MORVI.LOG\n", 3},
        {BASE + "; a comment\nbackup = auto\nlog = MORVI.LOG\n", 4},
        {"log = MORVI.LOG\n" + BASE + "backup = OLD.BIN\n", 1},
        {BASE + "upload = http://10.0.2.2/r/\nconfirm = no\n", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = parse(c.text);
        ASSERT_EQ(p.result, JOB_READ_OK) << "line " << p.line;
        EXPECT_EQ(p.job.results_line, c.line);
    }
}

// What the job holds for the key, as text.
std::string held(const Job &j, const std::string &key) {
    if (key == "image") {
        return str(j.image);
    }
    if (key == "sha256") {
        return hex(j.sha256);
    }
    if (key == "interface") {
        return std::to_string(j.interface_option);
    }
    if (key == "maker") {
        return str(j.maker);
    }
    if (key == "model") {
        return j.model_count == 1 ? str(j.models[0]) : "count " + std::to_string(j.model_count);
    }
    if (key == "flash-id") {
        return j.has_flash_id ? std::to_string(j.flash_id) : "(none)";
    }
    if (key == "flash-size") {
        return std::to_string(j.flash_size);
    }
    if (key == "backup") {
        return j.backup_auto ? "auto: " + str(j.backup) : str(j.backup);
    }
    if (key == "changed-only") {
        return j.changed_only ? "yes" : "no";
    }
    if (key == "log") {
        return str(j.log);
    }
    if (key == "confirm") {
        return choice(j.confirm);
    }
    if (key == "upload") {
        return str(j.upload);
    }
    if (key == "syslog") {
        return j.has_syslog
                   ? std::to_string(j.syslog[0]) + "." + std::to_string(j.syslog[1]) + "." +
                         std::to_string(j.syslog[2]) + "." + std::to_string(j.syslog[3])
                   : "(none)";
    }
    if (key == "timeout") {
        return std::to_string(j.timeout_s);
    }
    if (key == "again") {
        return j.again ? "yes" : "no";
    }
    return "unknown key " + key;
}

struct RuleCase {
    const char *key;
    // A string and not a pointer, because some values are put together from HASH or LONG_TEXT.
    std::string value;
    const char *held; // what the job then holds; null: the line is not valid
};

// 64 characters are the most that maker and model take; the cases try this length and one
// character more.
const std::string LONG_TEXT(64, 'M');

// The digest in pairs with the separator between them, as some tools print it.
std::string in_pairs(const std::string &hex, const std::string &separator) {
    std::string text;
    for (size_t i = 0; i < hex.size(); i += 2) {
        text += (i == 0 ? "" : separator) + hex.substr(i, 2);
    }
    return text;
}

const RuleCase RULE_CASES[] = {
    {"image", "EC.BIN", "EC.BIN"},
    {"image", "FW\\EC.BIN", "FW\\EC.BIN"},
    {"image", "fw/ec.bin", "fw/ec.bin"},
    {"image", "My Image.bin", "My Image.bin"},
    {"image", "ECFIRMWR.BIN", "ECFIRMWR.BIN"},
    {"image", "E.B", "E.B"},
    {"image", "EC", "EC"},
    {"image", "FOLDER12\\SUB.DIR/EC.BIN", "FOLDER12\\SUB.DIR/EC.BIN"},
    {"image", "ECFIRMWRE.BIN", nullptr},
    {"image", "EC.BINX", nullptr},
    {"image", "EC.", nullptr},
    {"image", ".BIN", nullptr},
    {"image", "EC.B.N", nullptr},
    {"image", "FOLDER123\\EC.BIN", nullptr},
    {"image", "FW.OLDS\\EC.BIN", nullptr},
    {"image", "FW\\\\EC.BIN", nullptr},
    {"image", "..\\EC.BIN", nullptr},
    {"image", "../ec.bin", nullptr},
    {"image", ".\\EC.BIN", nullptr},
    {"image", "A\\.\\B.BIN", nullptr},
    {"image", "A\\..\\B.BIN", nullptr},
    {"image", "A/..", nullptr},
    {"image", "\\EC.BIN", nullptr},
    {"image", "/ec.bin", nullptr},
    {"image", "A:EC.BIN", nullptr},
    {"image", "C:\\FW\\EC.BIN", nullptr},
    {"image", "FS0:\\EC.BIN", nullptr},
    {"image", "FW\\", nullptr},
    {"image", "FW/", nullptr},
    {"image", "EC?.BIN", nullptr},
    {"image", "*.BIN", nullptr},
    {"image", "EC.BIN|MORE", nullptr},
    {"image", "<EC.BIN", nullptr},
    {"image", "EC.BIN>", nullptr},
    {"image", "\"EC.BIN\"", nullptr},
    {"image", "EC.BIN ; the new one", nullptr},
    {"sha256", HASH, HASH.c_str()},
    {"sha256", "5F3C0B1A9E8D7C6B5A4938271605F4E3D2C1B0A99887766554433221100FFEED", HASH.c_str()},
    {"sha256", HASH.substr(1), nullptr},
    {"sha256", HASH + "0", nullptr},
    {"sha256", HASH.substr(0, 32) + " " + HASH.substr(32), HASH.c_str()},
    {"sha256", in_pairs(HASH, " "), HASH.c_str()},
    {"sha256", in_pairs(HASH, " \t  "), HASH.c_str()},
    {"sha256", in_pairs(HASH.substr(2), " "), nullptr},
    {"sha256", in_pairs(HASH + "00", " "), nullptr},
    {"sha256", in_pairs(HASH, ":"), nullptr},
    {"sha256", "0x" + HASH.substr(2), nullptr},
    {"sha256", HASH.substr(0, 63) + "g", nullptr},
    {"interface", "0", "0"},
    {"interface", "1", "1"},
    {"interface", "2", "2"},
    {"interface", "3", nullptr},
    {"interface", "-1", nullptr},
    {"interface", "01", nullptr},
    {"interface", "1 2", nullptr},
    {"interface", "one", nullptr},
    {"maker", "LENOVO", "LENOVO"},
    {"maker", "Dell Inc.", "Dell Inc."},
    {"maker", "To be filled by O.E.M.", "To be filled by O.E.M."},
    {"maker", LONG_TEXT, LONG_TEXT.c_str()},
    {"maker", LONG_TEXT + "M", nullptr}, // no SMBIOS string is read that long
    {"maker", "LENOVO ; the row's maker", nullptr},
    {"maker", "LENOVO;", nullptr},
    {"model", "20XW00ABUS", "20XW00ABUS"},
    {"model", "ThinkPad X1 Carbon Gen 9", "ThinkPad X1 Carbon Gen 9"},
    {"model", LONG_TEXT + "M", nullptr},
    {"model", "20XW00ABUS ; row 7", nullptr},
    {"model", "A;B", nullptr},
    {"flash-id", "0xEF", "239"},
    {"flash-id", "0xef", "239"},
    {"flash-id", "0X0a", "10"},
    {"flash-id", "0x5", "5"},
    {"flash-id", "0x00", "0"},
    {"flash-id", "0xFF", "255"},
    {"flash-id", "0x100", nullptr},
    {"flash-id", "0x", nullptr},
    {"flash-id", "EF", nullptr},
    {"flash-id", "239", nullptr},
    {"flash-id", "0xG", nullptr},
    {"flash-id", "x5", nullptr},
    {"flash-id", "00x5", nullptr},
    {"flash-size", "64K", "65536"},
    {"flash-size", "256k", "262144"},
    {"flash-size", "1M", "1048576"},
    {"flash-size", "16M", "16777216"},
    {"flash-size", "131072", "131072"},
    {"flash-size", "100K", nullptr},
    {"flash-size", "32K", nullptr},
    {"flash-size", "17M", nullptr},
    {"flash-size", "256 K", nullptr},
    {"flash-size", "0x40000", nullptr},
    {"flash-size", std::string(40, '0') + "64K", nullptr},
    {"backup", "OLD.BIN", "OLD.BIN"},
    {"backup", "auto", "auto: (none)"},
    {"backup", "AUTO", "auto: (none)"},
    {"backup", "Auto", "auto: (none)"},
    {"backup", "autos", "autos"},
    {"backup", "BACKUP\\OLD.BIN", "BACKUP\\OLD.BIN"},
    {"backup", "C:\\OLD.BIN", nullptr},
    {"backup", "\\OLD.BIN", nullptr},
    {"backup", "BACKUPS.OLD.BIN", nullptr},
    {"backup", "..\\OLD.BIN", nullptr},
    {"changed-only", "yes", "yes"},
    {"changed-only", "YES", "yes"},
    {"changed-only", "No", "no"},
    {"changed-only", "y", nullptr},
    {"changed-only", "true", nullptr},
    {"changed-only", "1", nullptr},
    {"log", "MORVI.LOG", "MORVI.LOG"},
    {"log", "LOGS\\MORVI.LOG", "LOGS\\MORVI.LOG"},
    {"log", "A:\\MORVI.LOG", nullptr},
    {"log", "MORVI.LOGS", nullptr},
    {"log", "LOGS\\.\\MORVI.LOG", nullptr},
    {"confirm", "yes", "yes"},
    {"confirm", "NO", "no"},
    {"confirm", "ask", nullptr},
    {"confirm", "yes please", nullptr},
    {"upload", "http://10.0.2.2/results/", "http://10.0.2.2/results/"},
    {"upload", "HTTP://server.shop.lan:8080/morvi/row-7/",
     "HTTP://server.shop.lan:8080/morvi/row-7/"},
    {"upload", "http://10.0.2.2/", "http://10.0.2.2/"},
    {"upload", "http://10.0.2.2:65535/r/", "http://10.0.2.2:65535/r/"},
    {"upload", "http://10.0.2.2/results", nullptr},   // a file, not a folder
    {"upload", "https://10.0.2.2/results/", nullptr}, // the firmware's TLS is not asked for
    {"upload", "ftp://10.0.2.2/results/", nullptr},
    {"upload", "http:///results/", nullptr}, // no host
    {"upload", "http://10.0.2.2:0/results/", nullptr},
    {"upload", "http://10.0.2.2:65536/results/", nullptr},
    {"upload", "http://10.0.2.2:/results/", nullptr},
    {"upload", "http://10.0.2.2/../results/", nullptr}, // out of the folder the server gives
    {"upload", "http://10.0.2.2/a/./b/", nullptr},
    {"upload", "http://10.0.2.2//results/", nullptr},
    {"upload", "http://10.0.2.2/a b/", nullptr}, // the name sent would not be the one stored
    {"upload", "http://10.0.2.2/a%20b/", nullptr},
    {"upload", "http://10.0.2.2/r/?x=1/", nullptr},
    {"upload", "http://user@10.0.2.2/r/", nullptr},
    {"upload", "http://10.0.2.2/" + std::string(64, 'r') + "/", nullptr}, // past 80 characters
    {"syslog", "10.0.2.2", "10.0.2.2"},
    {"syslog", "255.255.255.255", "255.255.255.255"},
    {"syslog", "0.0.0.0", "0.0.0.0"},
    {"syslog", "10.0.2", nullptr},
    {"syslog", "10.0.2.2.", nullptr},
    {"syslog", "10.0.2.256", nullptr},
    {"syslog", "10.0.2.0002", nullptr},
    {"syslog", "10..2.2", nullptr},
    {"syslog", "loghost", nullptr},
    {"syslog", "10.0.2.2:514", nullptr},
    {"timeout", "1", "1"},
    {"timeout", "600", "600"},
    {"timeout", "30", "30"},
    {"timeout", "0", nullptr},
    {"timeout", "601", nullptr},
    {"timeout", "1000", nullptr},
    {"timeout", "30s", nullptr},
    {"timeout", "-1", nullptr},
    {"again", "yes", "yes"},
    {"again", "No", "no"},
    {"again", "always", nullptr},
};

TEST(JobFile, HoldsEachKeyToItsRule) {
    for (const RuleCase &c : RULE_CASES) {
        const std::string key = c.key;
        SCOPED_TRACE(key + " = " + c.value);
        // The line under test comes first, so a value outside the rule is line 1.
        std::string text = key + " = " + c.value + "\n";
        // The other required keys are added so that only the line under test can make the job
        // fail. The key being tested is left out here, as giving it twice would be an error of its
        // own.
        if (key != "image") {
            text += "image = EC.BIN\n";
        }
        if (key != "sha256") {
            text += "sha256 = " + HASH + "\n";
        }
        const Parsed p = parse(text);
        if (c.held == nullptr) {
            EXPECT_EQ(p.result, JOB_READ_LINE_NOT_VALID);
            EXPECT_EQ(p.line, 1);
        } else {
            ASSERT_EQ(p.result, JOB_READ_OK) << "line " << p.line;
            // Both sides are text here: held returns a std::string, which compares with the
            // table's characters and not with its pointer.
            EXPECT_EQ(held(p.job, key), c.held);
        }
    }
}

TEST(JobFile, TakesEightModelsAndRefusesEachRepeatedKey) {
    std::string models;
    for (int i = 1; i <= 8; ++i) {
        models += "model = M" + std::to_string(i) + "\n";
    }
    Parsed p = parse(BASE + models);
    ASSERT_EQ(p.result, JOB_READ_OK);
    ASSERT_EQ(p.job.model_count, 8);
    EXPECT_EQ(str(p.job.models[7]), "M8");
    p = parse(BASE + models + "model = M9\n");
    EXPECT_EQ(p.result, JOB_READ_LINE_NOT_VALID);
    EXPECT_EQ(p.line, 11);

    // Every key but model may be given just once. The values are valid ones, so the repeat is the
    // only thing wrong.
    const char *const once[][2] = {
        {"image", "EC.BIN"},  {"sha256", HASH.c_str()}, {"interface", "1"}, {"maker", "LENOVO"},
        {"flash-id", "0xEF"}, {"flash-size", "256K"},   {"backup", "auto"}, {"changed-only", "no"},
        {"log", "MORVI.LOG"}, {"confirm", "yes"},
    };
    for (const auto &key : once) {
        SCOPED_TRACE(key[0]);
        // The same value again, the key in another case: still the same key.
        std::string upper = key[0];
        for (char &c : upper) {
            // std::toupper is undefined for negative values, which a plain char can hold, hence
            // the unsigned char.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        p = parse(BASE + "; a comment\n" + key[0] + " = " + key[1] + "\n" + upper + " = " + key[1] +
                  "\n");
        EXPECT_EQ(p.result, JOB_READ_LINE_NOT_VALID);
        // image and sha256 are already given by the first two lines.
        const bool in_base = std::string(key[0]) == "image" || std::string(key[0]) == "sha256";
        EXPECT_EQ(p.line, in_base ? 4 : 5);
    }
}

struct LineCase {
    const char *name;
    std::string text;
    uint16_t line; // 0: the job is valid
};

const LineCase LINE_CASES[] = {
    {"a line of none of the three kinds", BASE + "flash it now\n", 3},
    {"an unknown key", "; row 7\n\n \t \nflash = EC.BIN\n" + BASE, 4},
    {"a key with a blank inside", BASE + "flash id = 0xEF\n", 3},
    {"no key", BASE + "= EC.BIN\n", 3},
    {"no value", BASE + "log =\n", 3},
    {"only blanks as the value", BASE + "log = \t \n", 3},
    {"the first of two bad lines", BASE + "maker = A\nwhat\nmaker = B\n", 4},
    {"a comment after blanks", " \t; fine\n" + BASE, 0},
    {"a comment without a blank", ";" + BASE, 3},
    {"'=' in a value", BASE + "model = A=B\n", 0},
    {"a missing sha256", "image = EC.BIN\n", 2},
    {"a missing image, comments after", "sha256 = " + HASH + "\n; end\n\n", 4},
    {"a missing key, no line end at the end", "image = EC.BIN", 2},
    {"an empty job", "", 1},
    {"a job of blank lines", "\n\n", 3},
    {"a job of blank lines, CR LF", "\r\n\r\n", 3},
    {"a bad line before a missing key", "image = EC.BIN\nsha = 1\n", 2},
    {"the last line without its line end", "image = EC.BIN\nsha256 = " + HASH, 0},
    {"CR LF", "image = EC.BIN\r\nsha256 = " + HASH + "\r\n", 0},
    {"CR LF and LF mixed", "image = EC.BIN\r\nsha256 = " + HASH + "\n", 0},
    {"CR alone", "image = EC.BIN\rsha256 = " + HASH + "\r", 0},
    {"a CR alone ends a line", "image = EC.BIN\r; note\nsha256 = " + HASH + "\n", 0},
    {"CR CR LF", "image = EC.BIN\r\r\nsha256 = " + HASH + "\n", 0},
    {"a CR at the very end", BASE + "; done\r", 0},
    {"lines counted at CR alone", "; one\r; two\rflash it\r" + BASE, 3},
    {"CR LF counted once", "; one\r\n; two\r\nflash it\r\n" + BASE, 3},
    {"CR, then CR LF", "; one\r\r\nflash it\n" + BASE, 3},
    {"LF, then CR", "; one\n\rflash it\n" + BASE, 3},
    {"CR, LF and CR LF mixed", "; a\r; b\n; c\r\nflash it\n" + BASE, 4},
    {"a missing key after CR alone", "image = EC.BIN\r", 2},
    {"a missing key after two CRs", "image = EC.BIN\r\r", 3},
    {"a UTF-8 byte order mark", UTF8_MARK + BASE, 0},
    {"a line after the mark is still line 1", UTF8_MARK + "flash it\n" + BASE, 1},
    {"the mark alone", UTF8_MARK, 1},
    {"the mark twice", UTF8_MARK + UTF8_MARK + BASE, 1},
    {"half the mark", UTF8_MARK.substr(0, 2) + BASE, 1},
    {"the mark inside the text", BASE + UTF8_MARK + "; note\n", 3},
    {"the mark on a line of its own", "\n" + UTF8_MARK + "\n" + BASE, 2},
    {"a tab as a blank", "\timage\t=\tEC.BIN\t\nsha256=" + HASH + "\n", 0},
    {"a byte past ASCII in a comment", BASE + "; caf\xc3\xa9\n", 3},
    {"a byte past ASCII in a value", BASE + "maker = Caf\xe9\n", 3},
    {"a control character",
     BASE + "maker = A\x01"
            "B\n",
     3},
    {"a DEL", BASE + "maker = A\x7f\n", 3},
    {"a DOS end-of-file mark ends the text", BASE + "\x1a" + "garbage\n", 0},
    {"a mark right after the last value", "image = EC.BIN\nsha256 = " + HASH + "\x1a", 0},
    {"a mark before the keys", "\x1a" + BASE, 1},
};

TEST(JobFile, NamesTheFirstLineThatIsNotValid) {
    for (const LineCase &c : LINE_CASES) {
        SCOPED_TRACE(c.name);
        const Parsed p = parse(c.text);
        EXPECT_EQ(p.result, c.line == 0 ? JOB_READ_OK : JOB_READ_LINE_NOT_VALID);
        EXPECT_EQ(p.line, c.line);
    }
}

// The text, then comment lines up to size bytes.
std::string filled(const std::string &text, size_t size) {
    std::string out = text;
    while (out.size() < size) {
        out += std::string(std::min<size_t>(79, size - out.size() - 1), ';') + "\n";
    }
    return out;
}

TEST(JobFile, ReadsUpTo4096Bytes) {
    const std::string text = filled(BASE, JOB_TEXT_MOST);
    ASSERT_EQ(text.size(), 4096u);
    Parsed p = parse(text);
    EXPECT_EQ(p.result, JOB_READ_OK);
    p = parse(text + "\n");
    EXPECT_EQ(p.result, JOB_READ_TOO_LONG);
    EXPECT_EQ(p.line, 0);
    p = parse(std::string(65536 + 10, '\n')); // not taken for a job of 10 bytes
    EXPECT_EQ(p.result, JOB_READ_TOO_LONG);
    // The byte order mark is among the bytes.
    const std::string marked = filled(UTF8_MARK + BASE, JOB_TEXT_MOST);
    EXPECT_EQ(parse(marked).result, JOB_READ_OK);
    EXPECT_EQ(parse(marked + "\n").result, JOB_READ_TOO_LONG);
}

// The text as UTF-16, low byte first or high byte first.
std::string utf16(const std::string &text, bool low_first) {
    std::string out;
    for (char c : text) {
        out += low_first ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
}

struct UnicodeCase {
    const char *name;
    std::string text;
    JobRead result;
    uint16_t line;
};

const UnicodeCase UNICODE_CASES[] = {
    {"UTF-16, low byte first", "\xFF\xFE" + utf16(BASE, true), JOB_READ_UNICODE, 0},
    {"UTF-16, high byte first", "\xFE\xFF" + utf16(BASE, false), JOB_READ_UNICODE, 0},
    {"UTF-16 without its mark", utf16(BASE, true), JOB_READ_UNICODE, 0},
    {"UTF-16 longer than a job may be", "\xFF\xFE" + utf16(filled(BASE, JOB_TEXT_MOST), true),
     JOB_READ_UNICODE, 0},
    {"the mark before plain text", "\xFF\xFE" + BASE, JOB_READ_UNICODE, 0},
    {"the mark alone", "\xFE\xFF", JOB_READ_UNICODE, 0},
    {"a zero byte in a value", BASE + std::string("maker = A\0B\n", 12), JOB_READ_UNICODE, 0},
    {"a zero byte past the end-of-file mark", BASE + std::string("\x1a\0", 2), JOB_READ_UNICODE, 0},
    {"a zero byte alone", std::string(1, '\0'), JOB_READ_UNICODE, 0},
    {"a zero byte past 4,096 bytes", filled(BASE, JOB_TEXT_MOST) + std::string(1, '\0'),
     JOB_READ_TOO_LONG, 0},
    {"half a mark", "\xFF" + BASE, JOB_READ_LINE_NOT_VALID, 1},
    {"the mark's bytes split by a line end", "\xFE\n\xFF" + BASE, JOB_READ_LINE_NOT_VALID, 1},
    {"the mark inside the text", BASE + "; \xFF\xFE\n", JOB_READ_LINE_NOT_VALID, 3},
};

TEST(JobFile, RefusesAJobSavedAsUnicode) {
    for (const UnicodeCase &c : UNICODE_CASES) {
        SCOPED_TRACE(c.name);
        const Parsed p = parse(c.text);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.line, c.line);
    }
}

TEST(JobFile, PastTheBoundReadsOnlyTheFirstTwoBytes) {
    // The start of a longer file with that file's length, as a caller that kept only the start
    // hands it.
    const char unicode[] = {'\xFF', '\xFE'};
    const char plain[] = {'i', 'm'};
    Job job;
    uint16_t line = 0xFFFF;
    EXPECT_EQ(read_job(unicode, JOB_TEXT_MOST + 1, &job, &line), JOB_READ_UNICODE);
    EXPECT_EQ(line, 0);
    line = 0xFFFF;
    EXPECT_EQ(read_job(plain, 1000000, &job, &line), JOB_READ_TOO_LONG);
    EXPECT_EQ(line, 0);
}

TEST(JobFile, ListsItsKeys) {
    const std::vector<std::string> expected = {
        "image",    "sha256",     "interface", "maker",        "model",
        "flash-id", "flash-size", "backup",    "changed-only", "log",
        "confirm",  "upload",     "syslog",    "timeout",      "again",
    };
    std::vector<std::string> listed;
    for (uint8_t i = 0; i < job_key_count(); ++i) {
        listed.push_back(job_key_name(i));
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(job_key_name(job_key_count()), nullptr);
    // Each listed key is one read_job takes.
    for (const std::string &key : listed) {
        SCOPED_TRACE(key);
        const RuleCase *valid =
            std::find_if(std::begin(RULE_CASES), std::end(RULE_CASES),
                         [&](const RuleCase &c) { return c.key == key && c.held != nullptr; });
        ASSERT_NE(valid, std::end(RULE_CASES));
        std::string text = key + " = " + valid->value + "\n";
        if (key != "image") {
            text += "image = EC.BIN\n";
        }
        if (key != "sha256") {
            text += "sha256 = " + HASH + "\n";
        }
        const Parsed p = parse(text);
        ASSERT_EQ(p.result, JOB_READ_OK) << "line " << p.line;
        EXPECT_EQ(held(p.job, key), valid->held);
    }
}

struct MatchCase {
    const char *wanted;
    const char *machine;
    bool matches;
};

// Only blanks and tabs at the ends are dropped, on either side. Blanks inside must agree in
// number, and neither text may be merely the beginning of the other.
TEST(JobFile, ComparesMachineTextIgnoringCaseAndBlanksAtTheEnds) {
    const MatchCase cases[] = {
        {"LENOVO", "LENOVO", true},
        {"lenovo", "LENOVO", true},
        {"LENOVO", "  LENOVO  ", true},
        {"LENOVO", "\tLENOVO\t", true},
        {"  LENOVO ", "LENOVO", true},
        {"ThinkPad X1", "thinkpad x1", true},
        {"ThinkPad X1", "ThinkPad  X1", false},
        {"LENOVO", "LENOVO2", false},
        {"LENOVO2", "LENOVO", false},
        {"LENOVO", "", false},
        {"Dell Inc.", "Dell Inc", false},
        {"20XW00ABUS", "20XW00ABUS?", false},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(std::string(c.wanted) + " / " + c.machine);
        // The wanted text carries a length, as it would inside a job, while the machine's text
        // ends at its NUL.
        const JobText wanted{c.wanted, static_cast<uint16_t>(std::strlen(c.wanted))};
        EXPECT_EQ(job_text_matches(wanted, c.machine), c.matches);
    }
}

TEST(JobFile, AcceptsTheMachinesTheJobNames) {
    Parsed both = parse(BASE + "maker = LENOVO\nmodel = 20XW00ABUS\nmodel = 20XX00CDUS\n");
    Parsed maker = parse(BASE + "maker = LENOVO\n");
    Parsed model = parse(BASE + "model = 20XX00CDUS\n");
    Parsed neither = parse(BASE);
    // Goes through pointers so that no Parsed is copied: the copy's job would point into the
    // original's text.
    for (Parsed *p : {&both, &maker, &model, &neither}) {
        ASSERT_EQ(p->result, JOB_READ_OK);
    }
    // Either key is enough to name a machine. A job with neither accepts any machine, even one
    // with empty texts, so a caller needs this question to tell a match from no check at all.
    EXPECT_TRUE(job_names_a_machine(&both.job));
    EXPECT_TRUE(job_names_a_machine(&maker.job));
    EXPECT_TRUE(job_names_a_machine(&model.job));
    EXPECT_FALSE(job_names_a_machine(&neither.job));

    EXPECT_TRUE(job_accepts_machine(&both.job, "LENOVO", "20XW00ABUS"));
    // The machine's own texts are compared without regard to case or to blanks at the ends, here
    // as in job_text_matches.
    EXPECT_TRUE(job_accepts_machine(&both.job, "Lenovo ", "20xx00cdus"));
    // The two models are alternatives and one match is enough, but the maker must match as well;
    // each of these two lines breaks one of the conditions.
    EXPECT_FALSE(job_accepts_machine(&both.job, "LENOVO", "20XY00EFUS"));
    EXPECT_FALSE(job_accepts_machine(&both.job, "Dell Inc.", "20XW00ABUS"));
    // A key the job does not give puts no limit on the machine.
    EXPECT_TRUE(job_accepts_machine(&maker.job, "LENOVO", "anything"));
    EXPECT_FALSE(job_accepts_machine(&maker.job, "HP", "anything"));
    EXPECT_TRUE(job_accepts_machine(&model.job, "anyone", "20XX00CDUS"));
    EXPECT_FALSE(job_accepts_machine(&model.job, "anyone", "20XW00ABUS"));
    EXPECT_TRUE(job_accepts_machine(&neither.job, "", ""));
}

struct NameCase {
    const char *job_name;
    NameStyle style;
    const char *name;
    const char *full;
};

// The folder is everything up to and including the last separator. NAMES_DOS takes backslash,
// slash and colon as separators, so "A:ROW.JOB" gives "A:EC.BIN", and it leaves the slashes in the
// name as they are. NAMES_HOST takes the slash only and turns backslashes in the name into
// slashes, but not those in the job's own path. A ".." is passed on, not resolved.
TEST(JobFile, TakesNamesRelativeToTheJobsFolder) {
    const NameCase cases[] = {
        {"A:\\JOBS\\ROW.JOB", NAMES_DOS, "EC.BIN", "A:\\JOBS\\EC.BIN"},
        {"A:\\ROW.JOB", NAMES_DOS, "EC.BIN", "A:\\EC.BIN"},
        {"A:ROW.JOB", NAMES_DOS, "EC.BIN", "A:EC.BIN"},
        {"ROW.JOB", NAMES_DOS, "EC.BIN", "EC.BIN"},
        {"\\ROW.JOB", NAMES_DOS, "EC.BIN", "\\EC.BIN"},
        {"JOBS\\ROW.JOB", NAMES_DOS, "..\\EC.BIN", "JOBS\\..\\EC.BIN"},
        {"A:/JOBS/ROW.JOB", NAMES_DOS, "EC.BIN", "A:/JOBS/EC.BIN"},
        {"A:\\JOBS\\ROW.JOB", NAMES_DOS, "FW/EC.BIN", "A:\\JOBS\\FW\\EC.BIN"},
        {"FS0:\\jobs\\row.job", NAMES_DOS, "fw\\ec.bin", "FS0:\\jobs\\fw\\ec.bin"},
        {"FS0:row.job", NAMES_DOS, "ec.bin", "FS0:ec.bin"},
        {"\\MORVI.JOB", NAMES_DOS, "EC.BIN", "\\EC.BIN"},
        {"/media/stick/row.job", NAMES_HOST, "EC.BIN", "/media/stick/EC.BIN"},
        {"row.job", NAMES_HOST, "EC.BIN", "EC.BIN"},
        {"jobs/row.job", NAMES_HOST, "FW\\EC.BIN", "jobs/FW/EC.BIN"},
        {"odd\\name/a:b.job", NAMES_HOST, "EC.BIN", "odd\\name/EC.BIN"},
        {"odd\\a:b.job", NAMES_HOST, "EC.BIN", "EC.BIN"},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(std::string(c.job_name) + " + " + c.name);
        char full[64];
        const JobText name{c.name, static_cast<uint16_t>(std::strlen(c.name))};
        // ASSERT stops the test when no name could be built, since comparing the buffer would then
        // say nothing.
        ASSERT_TRUE(job_relative_name(c.job_name, c.style, name, full, sizeof full));
        EXPECT_STREQ(full, c.full);
    }
}

TEST(JobFile, BuildsANameOnlyWhereItFits) {
    const char *const job_name = "A:\\JOBS\\ROW.JOB";
    const JobText name{"EC.BIN", 6};
    const std::string full = "A:\\JOBS\\EC.BIN"; // 14 characters and the NUL
    // Runs from no room at all to one byte more than needed; 15 is the first size that fits.
    for (uint16_t size = 0; size <= 16; ++size) {
        SCOPED_TRACE("size " + std::to_string(size));
        // The buffer is larger than any size passed in and filled with a mark, so a write past the
        // given size can be seen.
        std::vector<char> out(20, '#');
        const bool fits = job_relative_name(job_name, NAMES_DOS, name, out.data(), size);
        EXPECT_EQ(fits, size >= full.size() + 1);
        if (fits) {
            EXPECT_EQ(std::string(out.data()), full);
        } else if (size > 0) {
            EXPECT_EQ(out[0], '\0'); // left empty, never half a name
        }
        for (size_t i = size; i < out.size(); ++i) {
            ASSERT_EQ(out[i], '#') << "byte " << i << " written past the size";
        }
    }
}

TEST(JobFile, MakesTheBackupStemFromTheSerialNumber) {
    const char *const cases[][2] = {
        {"PF12345A", "PF12345A"},
        {"pf-123 45a", "PF12345A"},
        {"ABCDEFGHIJ", "CDEFGHIJ"},
        {"S/N 12-34", "SN1234"},
        {"7", "7"},
        {"To be filled by O.E.M.", "LEDBYOEM"},
        {"", "NOSERIAL"},
        {"??? -- ...", "NOSERIAL"},
        // DOS opens a device's name whatever the extension.
        {"CON", "SNCON"},
        {"prn", "SNPRN"},
        {"Aux", "SNAUX"},
        {"NUL", "SNNUL"},
        {"N-U-L", "SNNUL"},
        {"COM1", "SNCOM1"},
        {"com9", "SNCOM9"},
        {"LPT1", "SNLPT1"},
        {"LPT9", "SNLPT9"},
        {"12345678LPT9", "5678LPT9"},
        {"COM0", "COM0"},
        {"LPT10", "LPT10"},
        {"COMA", "COMA"},
        {"LPT", "LPT"},
        {"XCON", "XCON"},
        {"CONS", "CONS"},
        {"NU", "NU"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0]);
        char stem[BACKUP_STEM_MOST + 1];
        job_backup_stem(c[0], stem);
        EXPECT_STREQ(stem, c[1]);
    }
}

// Names that exist, and every name asked about, in order.
struct Names {
    std::set<std::string> existing;
    std::vector<std::string> asked;
};

bool name_exists(const char *name, void *context) {
    // The context pointer comes back just as it was passed to job_auto_backup_name, so it must be
    // the address of a Names.
    Names *names = static_cast<Names *>(context);
    names->asked.push_back(name);
    return names->existing.count(name) != 0;
}

TEST(JobFile, PicksTheFirstFreeBackupName) {
    char full[64];
    Names names;
    EXPECT_EQ(job_auto_backup_name("A:\\JOBS\\ROW.JOB", NAMES_DOS, "PF12345A", name_exists, &names,
                                   full, sizeof full),
              AUTO_BACKUP_OK);
    EXPECT_STREQ(full, "A:\\JOBS\\PF12345A.B00");
    EXPECT_EQ(names.asked, std::vector<std::string>{"A:\\JOBS\\PF12345A.B00"});

    names = Names();
    EXPECT_EQ(job_auto_backup_name("A:\\JOBS\\ROW.JOB", NAMES_DOS, "COM1", name_exists, &names,
                                   full, sizeof full),
              AUTO_BACKUP_OK);
    EXPECT_STREQ(full, "A:\\JOBS\\SNCOM1.B00");

    names = Names();
    for (const char *taken : {"NOSERIAL.B00", "NOSERIAL.B01", "NOSERIAL.B02", "NOSERIAL.B04"}) {
        names.existing.insert(std::string("/stick/") + taken);
    }
    EXPECT_EQ(job_auto_backup_name("/stick/row.job", NAMES_HOST, "", name_exists, &names, full,
                                   sizeof full),
              AUTO_BACKUP_OK);
    EXPECT_STREQ(full, "/stick/NOSERIAL.B03");
    EXPECT_EQ(names.asked.size(), 4u);
}

TEST(JobFile, SaysWhenNoBackupNameIsFree) {
    Names names;
    // Takes all the two-digit numbers, 00 to 99, which are all the names there are for one serial
    // number.
    for (int i = 0; i < 100; ++i) {
        char taken[16];
        std::snprintf(taken, sizeof taken, "PF12345A.B%02d", i);
        names.existing.insert(taken);
    }
    char full[64];
    EXPECT_EQ(job_auto_backup_name("ROW.JOB", NAMES_DOS, "PF12345A", name_exists, &names, full,
                                   sizeof full),
              AUTO_BACKUP_ALL_TAKEN);
    // On failure the buffer is left empty, so a name that is taken cannot be used by mistake.
    EXPECT_STREQ(full, "");
    ASSERT_EQ(names.asked.size(), 100u);
    EXPECT_EQ(names.asked.front(), "PF12345A.B00");
    EXPECT_EQ(names.asked.back(), "PF12345A.B99");

    names = Names();
    // The folder has 8 characters and the name 12, so with the NUL it is one byte too long for the
    // 20 given.
    EXPECT_EQ(job_auto_backup_name("A:\\JOBS\\ROW.JOB", NAMES_DOS, "PF12345A", name_exists, &names,
                                   full, 20),
              AUTO_BACKUP_TOO_LONG); // A:\JOBS\PF12345A.B00 needs 21 bytes
    // The length is the same for every number, so the lack of room is found before the first
    // question is asked.
    EXPECT_TRUE(names.asked.empty());
}

// Asks the real file system and needs no context, so the test below passes a null pointer for it.
bool file_exists(const char *name, void *) {
    return std::filesystem::exists(name);
}

TEST(JobFile, PicksTheFirstBackupNameNotOnTheDisk) {
    // The folder must be a fresh one: backups left from an earlier run would push the result past
    // B01.
    const std::string folder = testsupport::fresh_test_folder(MORVI_TEST_TMP);
    // The stream is a temporary and closes at the end of this statement, so the file is on the
    // disk before the search begins.
    std::ofstream(folder + "/PF12345A.B00") << "an earlier backup";
    char full[512];
    ASSERT_EQ(job_auto_backup_name((folder + "/row.job").c_str(), NAMES_HOST, "PF12345A",
                                   file_exists, nullptr, full, sizeof full),
              AUTO_BACKUP_OK);
    EXPECT_EQ(std::string(full), folder + "/PF12345A.B01");
}

} // namespace
