// A folder of its own for the running test, so tests that CTest runs side by side (and two runs
// of one test program) never share a file: ROOT/Suite.Name.PID, emptied when the test first asks
// for it, and removed when the test passes (a failed test leaves its files to look at). Suites
// that share one costly run between their tests take a folder per process instead.
#ifndef MORVI_TESTS_SUPPORT_TEST_FOLDER_H
#define MORVI_TESTS_SUPPORT_TEST_FOLDER_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace detail {

// The folders made for the running test; forgotten (and removed when it passed) at its end.
class TestFolders : public ::testing::EmptyTestEventListener {
  public:
    static TestFolders &instance() {
        static TestFolders *folders = [] {
            auto *made = new TestFolders; // the listener list owns it
            ::testing::UnitTest::GetInstance()->listeners().Append(made);
            return made;
        }();
        return *folders;
    }

    std::string folder(const std::string &root, bool short_name) {
        const std::string name = short_name ? short_test_name() : test_name();
        const std::string path = root + "/" + name + "." + std::to_string(getpid());
        for (const std::string &made : made_) {
            if (made == path) {
                return path;
            }
        }
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        made_.push_back(path);
        return path;
    }

    std::string process_folder(const std::string &root, const std::string &name) {
        const std::string path = root + "/" + name + "." + std::to_string(getpid());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        process_made_.push_back(path);
        return path;
    }

    void OnTestProgramEnd(const ::testing::UnitTest &unit_test) override {
        if (!unit_test.Failed()) {
            remove_all(process_made_);
        }
    }

    void OnTestEnd(const ::testing::TestInfo &info) override {
        if (!info.result()->Failed()) { // passed or skipped
            remove_all(made_);
        }
        made_.clear();
    }

  private:
    static void remove_all(const std::vector<std::string> &paths) {
        for (const std::string &path : paths) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }

    static std::string test_name() {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        if (info == nullptr) {
            // Outside a test nobody would remove it, and two suites could pick the same one.
            std::fprintf(stderr, "fresh_test_folder: called outside a test\n");
            std::abort();
        }
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char &c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        return name;
    }

    // Eight hex digits of the full name's FNV-1a hash.
    static std::string short_test_name() {
        uint32_t hash = 2166136261u;
        for (char c : test_name()) {
            hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
        }
        char text[16];
        std::snprintf(text, sizeof text, "t%08x", static_cast<unsigned>(hash));
        return text;
    }

    std::vector<std::string> made_;
    std::vector<std::string> process_made_;
};

} // namespace detail

// ROOT/Suite.Name.PID for the running test: the same folder for every call within one test.
// A file's path as the tool is given it: relative to the working folder, since an argument that
// begins with "/" is a switch.
inline std::string path_from_here(const std::string &path) {
    return std::filesystem::relative(path).string();
}

inline std::string fresh_test_folder(const std::string &root) {
    return detail::TestFolders::instance().folder(root, false);
}

// The same with a short name, ROOT/tHASH.PID, for paths that must fit a DOS command tail.
inline std::string fresh_short_test_folder(const std::string &root) {
    return detail::TestFolders::instance().folder(root, true);
}

// ROOT/NAME.PID, emptied now, removed at the end of the program when every test passed.
inline std::string fresh_process_folder(const std::string &root, const std::string &name) {
    return detail::TestFolders::instance().process_folder(root, name);
}

} // namespace testsupport

#endif
