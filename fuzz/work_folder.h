// The folder a fuzz harness runs the tool in: made fresh under the system's temporary folder,
// holding the files the harness puts there, and left as it was after each input, so one input
// never sees what another made (a backup file the tool created, say).
#ifndef MORVI_FUZZ_WORK_FOLDER_H
#define MORVI_FUZZ_WORK_FOLDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Makes the folder, removed when the process ends. Called from LLVMFuzzerInitialize before
// libFuzzer reads its own arguments, whose paths (corpus folders, input files, -artifact_prefix
// and the like) it makes absolute, so that libFuzzer finds them whatever the working folder is
// when it needs them: a crash inside a run writes its input from the work folder.
void make_work_folder(int *argc, char ***argv);
// Removes the folder now: a run that broke a rule ends by abort, which skips what atexit holds.
void remove_work_folder();
// A file the harness keeps for every input.
void keep_file(const std::string &name, const std::vector<uint8_t> &bytes);
void keep_folder(const std::string &name);
// A file for this input only.
void write_input_file(const std::string &name, const std::vector<uint8_t> &bytes);

// The work folder is the working folder while this lives; afterwards everything in it that the
// harness does not keep is removed. libFuzzer itself, which starts its child processes by a
// relative name in fork mode, always runs from where it was started.
class InWorkFolder {
  public:
    InWorkFolder();
    ~InWorkFolder();
    InWorkFolder(const InWorkFolder &) = delete;
    InWorkFolder &operator=(const InWorkFolder &) = delete;

  private:
    std::string previous_;
};

} // namespace fuzz

#endif
