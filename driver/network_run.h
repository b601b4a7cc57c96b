// A run of MORVI.EFI booted over the network: the job and its image on a server, the record and
// the backup sent to the job's upload folder under names no two machines share, the machine's
// own note in place of a log to read, and one syslog line per run. Outside network mode only the
// note's line of /I comes from here.
#ifndef MORVI_DRIVER_NETWORK_RUN_H
#define MORVI_DRIVER_NETWORK_RUN_H

#include "driver/job_confirm.h"
#include "driver/run_state.h"
#include "platform/platform.h"

#include <stdint.h>

// The server's part of a name ("HOST[:PORT]" of "http://HOST[:PORT]/..."), NUL-terminated into
// size bytes; the name itself when it has no "//".
void name_server(const char *name, char *server, uint16_t size);

// The line of the last failed transfer, with the name (or its server) in it; false when no
// transfer failed, so the caller prints its own line.
bool transfer_failure_told(const char *name);

// "SERIAL-MACADDRESS-YYYYMMDDHHMMSS": the backup stem, 12 upper-case hex digits and the time.
const uint8_t RESULT_STEM_BYTES = BACKUP_STEM_MOST + 1 + 2 * MAC_ADDRESS_BYTES + 1 + 14 + 1;
void result_stem(const char *backup_stem, const uint8_t mac[MAC_ADDRESS_BYTES], const DateTime &at,
                 char stem[RESULT_STEM_BYTES]);

// In network mode, once the job is read: its results need an upload folder and a firmware that
// can send them; the transfers take the job's timeout; the log and the backup are named in the
// upload folder. False with the line printed and *status set when the job is refused.
bool network_job_taken(RunState &run, RunRequest *request, int *status);

// "YYYY-MM-DD HH:MM:SS" into RECORD_TIME_BYTES bytes.
void date_time_text(const DateTime &at, char *text);

// What the machine's note says of this run, in network mode: false when it was flashed with
// this image and the job does not ask for it again (the line is printed, nothing is to be sent);
// else the summary names a run that did not end or the flash before, and *asks is set for them.
bool machine_note_allows_run(RunState &run, const Sha256Digest &image, JobSummary *summary,
                             bool *asks);
// In network mode, before the flash's session: the note names this image, not done. False
// with its line printed when it cannot be written.
bool machine_note_begin(RunState &run, const Sha256Digest &image);
// At the end of a run that began its note: done, with the status. False when that failed.
bool machine_note_end(RunState &run, int status);

// The RFC 5424 line of a run from the machine of that NIC address (null: none known),
// NUL-terminated into size bytes; its length.
const uint16_t SYSLOG_LINE_MOST = 400;
uint16_t syslog_line(const RunState &run, int status, const uint8_t *mac, char *line,
                     uint16_t size);
// Sends it, when the job names a syslog receiver.
void syslog_run(const RunState &run, int status);

// /I's line of the note, where the platform keeps one.
void print_last_flash(void (*print)(const char *format, ...));

#endif
