/*
 * Gives the process a temporary working folder of its own and returns that folder to a known
 * content on request. enter_work_folder has to run first: it sets the folder that
 * remove_other_files walks. keep_file and keep_folder then create entries relative to the working
 * folder and add their names to the list that remove_other_files spares.
 */
#include "fuzz/work_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "fuzz/port_watch.h"
#include "sim/host_file.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

std::string folder;
std::vector<std::string> kept;

// libFuzzer's flags that take a path.
const char *const PATH_FLAGS[] = {
    "-artifact_prefix=", "-exact_artifact_path=", "-dict=",
    "-seed_inputs=",     "-features_dir=",        "-merge_control_file="};

std::string absolute(const std::string &path, const std::string &from) {
    return path.empty() || path[0] == '/' ? path : from + "/" + path;
}

// An argument without a dash counts as a path. From /w, "-dict=a.txt" becomes "-dict=/w/a.txt",
// while a flag not in PATH_FLAGS passes unchanged.
std::string with_absolute_path(const std::string &argument, const std::string &from) {
    if (argument.empty()) {
        return argument;
    }
    if (argument[0] != '-') {
        return absolute(argument, from);
    }
    for (const char *flag : PATH_FLAGS) {
        const std::string name = flag;
        if (argument.compare(0, name.size(), name) == 0) {
            return name + absolute(argument.substr(name.size()), from);
        }
    }
    return argument;
}

void make_paths_absolute(int *argc, char ***argv) {
    // Static, because argv points into these two vectors after the function returns.
    static std::vector<std::string> arguments;
    static std::vector<char *> pointers;
    const std::string from = fs::current_path().string();
    for (int i = 0; i < *argc; ++i) {
        arguments.push_back(i == 0 ? (*argv)[i] : with_absolute_path((*argv)[i], from));
    }
    // Pointers are taken only once the vector has stopped growing, since a reallocation would move
    // the strings.
    for (std::string &argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    *argv = pointers.data();
}

void remove_folder() {
    // Errors are swallowed, as an exception thrown from an exit handler would end the process.
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(ignored), ignored);
    fs::remove_all(folder, ignored);
}

} // namespace

void enter_work_folder(int *argc, char ***argv) {
    // Must precede the change of folder below, because relative paths are resolved against the
    // current one.
    make_paths_absolute(argc, argv);
    std::string pattern = (fs::temp_directory_path() / "morvi-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern afterwards holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) {
        violated("the harness gets a folder of its own");
    }
    folder = pattern;
    fs::current_path(folder);
    std::atexit(remove_folder);
}

void write_input_file(const std::string &name, const std::vector<uint8_t> &bytes) {
    if (!sim::write_host_file(name, bytes)) {
        violated("the harness writes its files");
    }
}

void keep_file(const std::string &name, const std::vector<uint8_t> &bytes) {
    write_input_file(name, bytes);
    kept.push_back(name);
}

void keep_folder(const std::string &name) {
    fs::create_directories(name);
    kept.push_back(name);
}

void remove_other_files() {
    // Only names directly in the folder are compared, so a kept name has to be a plain one without
    // a separator.
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) {
            fs::remove_all(entry.path());
        }
    }
}

} // namespace fuzz
