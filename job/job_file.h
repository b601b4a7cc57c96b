// A job file: the image to flash, its SHA-256, and what the machine must be, written once for a
// row of machines and carried on the stick; with the rules that turn its names into files beside
// it and its text into checks.
#ifndef MORVI_JOB_JOB_FILE_H
#define MORVI_JOB_JOB_FILE_H

#include <stdint.h>

#include "job/sha256.h"

const uint16_t JOB_TEXT_MOST = 4096; // bytes of a job file
const uint8_t JOB_MODELS_MOST = 8;
const uint8_t JOB_INTERFACE_MOST = 2;
const uint16_t JOB_UPLOAD_MOST = 80; // characters of the upload folder's URL
const uint8_t JOB_IPV4_BYTES = 4;
const uint16_t JOB_TIMEOUT_DEFAULT_S = 30;
const uint16_t JOB_TIMEOUT_MOST_S = 600;

// A value as the job's text holds it, blanks at either end left out. Not NUL-terminated: it
// points into the caller's copy of the text, which must outlive the job.
struct JobText {
    const char *text; // null when the job does not give it
    uint16_t length;
};

enum JobChoice { JOB_CHOICE_UNSET, JOB_CHOICE_YES, JOB_CHOICE_NO };

// image, backup and log are names beside the job: folders and the file each 8.3.
struct Job {
    JobText image;
    Sha256Digest sha256;
    uint8_t interface_option; // 0 to 2; 0 when not given
    JobText maker;
    JobText models[JOB_MODELS_MOST];
    uint8_t model_count;
    bool has_flash_id;
    uint8_t flash_id;
    uint32_t flash_size; // bytes; 0 when not given
    JobText backup;      // a name; null when not given or auto
    bool backup_auto;
    bool changed_only;
    JobText log;
    JobChoice confirm; // unset: the caller's default, which depends on how the tool was started
    // Over the network: where the record and the backup are PUT (http://HOST[:PORT]/FOLDER/).
    JobText upload;
    bool has_syslog;
    uint8_t syslog[JOB_IPV4_BYTES];
    uint16_t timeout_s;    // 1 to JOB_TIMEOUT_MOST_S; 0 when not given (JOB_TIMEOUT_DEFAULT_S)
    bool again;            // flash a machine whose own note says it holds this image
    uint16_t results_line; // the first backup or log line; 0 without one
};

enum JobRead {
    JOB_READ_OK,
    JOB_READ_TOO_LONG,       // more than JOB_TEXT_MOST bytes
    JOB_READ_LINE_NOT_VALID, // *line says which
    JOB_READ_UNICODE,        // begins with a UTF-16 byte order mark, or holds a zero byte
};

// Reads the job from the text's length bytes: ASCII lines ended by LF, CR LF or CR alone, each
// blank, a comment (first non-blank character ';'), or "key = value" (keys in either case). A
// UTF-8 byte order mark at the start is skipped; a DOS end-of-file mark (Ctrl-Z) ends the text.
// A text that begins with FF FE or FE FF is JOB_READ_UNICODE whatever its length; else one longer
// than JOB_TEXT_MOST is JOB_READ_TOO_LONG, and one that holds a zero byte JOB_READ_UNICODE. Past
// JOB_TEXT_MOST only the first two bytes are read, so a caller may hand the start of a longer
// file with that file's length. On JOB_READ_LINE_NOT_VALID *line is the first line (from 1) that
// is none of the three kinds, has an unknown or repeated key or a value outside its key's rule;
// or, when every line is valid but image or sha256 is missing, the last line + 1; else *line is 0.
// *job is only whole after JOB_READ_OK.
[[nodiscard]] JobRead read_job(const char *text, uint32_t length, Job *job, uint16_t *line);

// The keys read_job knows, by index from 0 to job_key_count() - 1, in lower case; null past them.
uint8_t job_key_count(void);
const char *job_key_name(uint8_t index);

// The machine's text (an SMBIOS string) equals the job's, ignoring case and blanks at either
// end of both.
bool job_text_matches(JobText wanted, const char *machine);
// The job names a maker or a model, so the machine must name itself.
bool job_names_a_machine(const Job *job);
// The machine is one the job names: its maker, when the job gives one, and one of its models,
// when it gives any.
bool job_accepts_machine(const Job *job, const char *maker, const char *product);

// How a file name is written where the tool runs.
enum NameStyle {
    NAMES_DOS,  // A:\JOBS\ROW.JOB, FS0:\JOBS\ROW.JOB: a folder ends at the last '\', '/' or ':'
    NAMES_HOST, // /media/stick/jobs/row.job: a folder ends at the last '/'
};

// The job's name taken relative to the folder that holds the job file (job_name as the tool was
// given it): that folder, then the name, each separator in it written in the style's own ('\'
// for DOS and UEFI, '/' on the host), NUL-terminated into the size bytes at full. False, with
// full left empty, when it does not fit.
[[nodiscard]] bool job_relative_name(const char *job_name, NameStyle style, JobText name,
                                     char *full, uint16_t size);

const uint8_t BACKUP_STEM_MOST = 8;
const uint8_t BACKUP_NUMBERS = 100; // extensions B00 to B99

// The base name of `backup = auto`: the last 8 letters and digits of the machine's serial number
// in upper case (all of them when fewer), NOSERIAL when it has none, and SN in front of a DOS
// device's name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9); NUL-terminated.
void job_backup_stem(const char *serial, char stem[BACKUP_STEM_MOST + 1]);

// True when a file of that full name exists.
typedef bool (*FileExists)(const char *name, void *context);

enum AutoBackup { AUTO_BACKUP_OK, AUTO_BACKUP_ALL_TAKEN, AUTO_BACKUP_TOO_LONG };

// The full name of `backup = auto` beside the job: the first of STEM.B00 to STEM.B99 for which
// exists is false, into full as job_relative_name writes it; exists is asked in that order.
[[nodiscard]] AutoBackup job_auto_backup_name(const char *job_name, NameStyle style,
                                              const char *serial, FileExists exists, void *context,
                                              char *full, uint16_t size);

#endif
