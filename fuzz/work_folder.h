// The folder a fuzz harness runs the tool in: made fresh under the system's temporary folder,
// holding the files the harness puts there, and left as it was after each input, so one input
// never sees what another made (a backup file the tool created, say).
#ifndef MORVI_FUZZ_WORK_FOLDER_H
#define MORVI_FUZZ_WORK_FOLDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Makes the folder, makes it the working folder, and removes it when the process ends. Called
// from LLVMFuzzerInitialize before libFuzzer reads its own arguments, whose paths (corpus
// folders, input files, -artifact_prefix and the like) it first makes absolute, so that libFuzzer
// still finds them from the new working folder.
void enter_work_folder(int *argc, char ***argv);
// A file the harness keeps for every input.
void keep_file(const std::string &name, const std::vector<uint8_t> &bytes);
// A file for this input only.
void write_input_file(const std::string &name, const std::vector<uint8_t> &bytes);
void keep_folder(const std::string &name);
// Removes everything in the folder but what the harness keeps.
void remove_other_files();

} // namespace fuzz

#endif
