#include "fuzz/work_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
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

// An exception that nobody caught: said, as the default handler would, then the folder goes.
[[noreturn]] void on_terminate() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "fuzz: uncaught exception: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "fuzz: uncaught exception\n");
    }
    remove_work_folder();
    std::abort();
}

// libFuzzer insists on its own argv[0].
void make_paths_absolute(int *argc, char ***argv) {
    static std::vector<std::string> arguments;
    static std::vector<char *> pointers;
    const std::string from = fs::current_path().string();
    for (int i = 1; i < *argc; ++i) {
        arguments.push_back(with_absolute_path((*argv)[i], from));
    }
    pointers.push_back((*argv)[0]);
    for (std::string &argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    *argv = pointers.data();
}

std::string in_folder(const std::string &name) {
    return folder + "/" + name;
}

void remove_other_files() {
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) {
            fs::remove_all(entry.path());
        }
    }
}

} // namespace

void make_work_folder(int *argc, char ***argv) {
    make_paths_absolute(argc, argv);
    std::string pattern = (fs::temp_directory_path() / "morvi-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        violated("the harness gets a folder of its own");
    }
    folder = pattern;
    std::atexit(remove_work_folder);
    std::set_terminate(on_terminate);
}

void remove_work_folder() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void write_input_file(const std::string &name, const std::vector<uint8_t> &bytes) {
    if (!sim::write_host_file(in_folder(name), bytes)) {
        violated("the harness writes its files");
    }
}

void keep_file(const std::string &name, const std::vector<uint8_t> &bytes) {
    write_input_file(name, bytes);
    kept.push_back(name);
}

void keep_folder(const std::string &name) {
    fs::create_directories(in_folder(name));
    kept.push_back(name);
}

InWorkFolder::InWorkFolder() : previous_(fs::current_path().string()) {
    fs::current_path(folder);
}

InWorkFolder::~InWorkFolder() {
    fs::current_path(previous_);
    remove_other_files();
}

} // namespace fuzz
