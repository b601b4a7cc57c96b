// One headless DOSBox run: a fresh host folder mounted as C:, a generated dosbox.conf whose
// [autoexec] runs the commands given and then exits, and a bound on how long it may take.
#ifndef MORVI_TESTS_DOS_DOSBOX_SESSION_H
#define MORVI_TESTS_DOS_DOSBOX_SESSION_H

#include <string>
#include <vector>

class DosboxSession {
  public:
    explicit DosboxSession(const std::string &folder);

    void copy_in(const std::string &host_file, const std::string &dos_name);
    void write_file(const std::string &dos_name, const std::string &contents);
    void add_command(const std::string &line);
    // Writes the exit status of the command before it to dos_name: "0" to "5", or "6 or more".
    void add_status_capture(const std::string &dos_name);

    // False when DOSBox could not be started or did not end within the bound (it is killed).
    bool run(int timeout_seconds, std::string *problem);

    // The file's bytes, or "<missing>".
    std::string read_file(const std::string &dos_name) const;

  private:
    std::string folder_;
    std::vector<std::string> commands_;
    int captures_ = 0;

    std::string config(void) const;
    std::string batch(void) const;
};

#endif
