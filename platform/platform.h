// Platform operations: everything the core does outside its own memory goes through these.
// Each backend (platform/dos, platform/sim, platform/uefi) is one folder that defines all of
// them; the core is linked against exactly one.
#ifndef MORVI_PLATFORM_PLATFORM_H
#define MORVI_PLATFORM_PLATFORM_H

#include <stdint.h>

// A buffer lives wherever the backend keeps it (outside the program's segments under DOS), so the
// core only holds a handle and reaches the bytes through the buffer operations below.
typedef uint16_t Buffer;
const Buffer NO_BUFFER = 0;

// An open image file; none is a null pointer.
struct PlatformFile;
typedef PlatformFile *Stream;

// I/O ports: exactly one access per call, in program order. Port first.
uint8_t port_read_byte(uint16_t port);
void port_write_byte(uint16_t port, uint8_t value);

// Text screen. Columns and rows count from 1 at the top left.
void console_clear(void);
void console_goto(uint8_t column, uint8_t row);
// Width of the text mode found at start, in columns.
uint8_t console_columns(void);
// Formats "%s", "%X", "%c" and "%lu" and places the text into the screen at the shared cursor.
void console_write(const char *format, ...);
// Same formatting, to standard output; each "\n" goes out as CR LF.
void stdout_print(const char *format, ...);

// Busy wait of real time, measured on a hardware clock.
void delay_ms(uint16_t count);
// Free-running millisecond clock for bounded waits; wraps at 2^32. Callers read it at least
// every few milliseconds while they wait and only compare differences.
uint32_t clock_ms(void);

// The date and time of day as the machine's clock gives them (DOS INT 21h AH=2Ah/2Ch, UEFI
// GetTime; the simulated PC's is set per run and stands still).
struct DateTime {
    uint16_t year;
    uint8_t month; // 1 to 12
    uint8_t day;   // 1 to 31
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};
void clock_date_time(DateTime *now);
// Seconds since midnight on the machine's real-time clock (DOS: the BIOS tick count, 18.2 per
// second; UEFI: GetTime), which runs whatever the tool does; a run's length is the difference
// of two readings, across one midnight at most.
const uint32_t SECONDS_PER_DAY = 86400;
uint32_t clock_seconds_of_day(void);

// True where a file name may begin with "/" (the host's), so that an argument beginning with "/"
// is taken for a switch only in a switch's form; under DOS and UEFI "/" always begins a switch.
bool file_names_may_begin_with_slash(void);

// Image file.
Stream file_open_read(const char *name);
// Size in bytes as the file system reports it; leaves the position at the start.
uint32_t file_size(Stream stream);
// Reads up to item_size * item_count bytes into the buffer from offset 0; returns whole items.
// Bytes of a trailing partial item are stored too; the rest of the buffer is left as it was.
uint16_t file_read_items(Buffer buffer, uint16_t item_size, uint16_t item_count, Stream stream);
// True once a read failed for a reason other than the end of the file.
bool file_read_failed(Stream stream);
void file_close(Stream stream);
// True for a file on a disk; false for a character device (CON, NUL, AUX, a COM or LPT port)
// and, on the host, for anything that is not a regular file. Reading a device may wait for a
// key that can no longer come, or never end.
bool file_is_disk_file(Stream stream);
// Reads the whole file once from its start and goes back to the start, so that a bad sector
// shows before anything is sent. Where the backend keeps the whole file in memory (MORVI.EFI), a
// file larger than the memory it can get is told apart from a read error.
// Each piece read is handed to sink, when one is given, in the file's order: the one pass that
// can hash the image without reading it a second time.
enum ReadThroughResult { READ_THROUGH_OK, READ_THROUGH_FAILED, READ_THROUGH_NO_MEMORY };
typedef void (*ReadThroughSink)(void *context, const uint8_t *bytes, uint16_t count);
ReadThroughResult file_read_through(Stream stream, ReadThroughSink sink, void *context);
// Back to the start of the file, for the final pass to read it again; false when that fails.
bool file_rewind(Stream stream);

// Files the tool writes (a backup, a copy of the flash). It never overwrites one: creating a
// name that exists fails with CREATE_EXISTS.
enum CreateResult { CREATE_OK, CREATE_EXISTS, CREATE_FAILED };
CreateResult file_create_new(const char *name, Stream *stream);
// Room for this many bytes from the start of a file just created, so that a full disk shows
// before anything is sent; the position stays at the start, where the tool then writes exactly
// that many. False when the room is not there.
bool file_reserve(Stream stream, uint32_t bytes);
// Appends the first count bytes of the buffer; false on a write error or a short write (a full
// disk).
bool file_write_buffer(Stream stream, Buffer buffer, uint16_t count);
// The last step of a file the tool created and wrote whole: what the backend still holds is
// written out, flushed and the file closed. False when any of that failed, so that the bytes
// may not all be on the disk; the stream is closed either way.
bool file_finish(Stream stream);
// The log: the one file the tool appends to. Opened for writing at its end, or created when it
// is missing; never truncated. Null when it can be neither.
Stream file_open_append(const char *name);
// Appends count bytes of near memory; false on a write error or a short write (a full disk).
// file_finish then writes out what the backend holds and closes it.
bool file_write_text(Stream stream, const char *text, uint16_t count);
// Removes a file the tool created and could not complete; close it first.
bool file_delete(const char *name);
// Writes out what the backend holds of a file open for writing and has the file system commit
// it (its data and its size), so that a power cut from now on keeps it; the file stays open.
// False when any of that failed. DOS: INT 21h AH=68h, or a duplicate handle closed before DOS
// 3.3; UEFI: Flush; the host: fsync.
bool file_flush(Stream stream);
// True when the two names reach one file, as the file system resolves them (DOS: INT 21h AH=60h,
// which folds case, ".\", the current folder and the drive letter; UEFI: the same volume and the
// path without regard to case once "/" is "\" and "." and ".." are resolved, and where both
// exist the names their file information gives; the host: the same device and inode, or for a
// name not yet made, its folder's and its name). Either may name a file that does not exist.
bool file_names_one_file(const char *first, const char *second);
// True when a file or a folder of that name exists: a backup's name must be new as either.
bool file_name_taken(const char *name);
// The disk a file of that name is or would be on: an identity that two names on one disk share,
// and its free bytes. False when the platform cannot tell (the run then writes without the
// check, and a full disk shows as a write error).
struct DiskSpace {
    uint32_t disk;
    uint64_t free_bytes;
};
bool disk_space(const char *name, DiskSpace *space);
// False where no file may be read or written while the keyboard interface is disabled: MORVI.EFI
// holds a raised task priority then, at which the firmware allows no file access. A file the run
// writes is then finished only once the keyboard works again, so a backup takes an EC session of
// its own before the flash.
bool file_access_while_keyboard_disabled(void);

// Empties the BIOS keyboard buffer, so that no key typed ahead reaches DOS's console checks
// once the keyboard can no longer answer them.
void keyboard_buffer_flush(void);

// Drive letters. On a machine with one floppy drive DOS serves A: and B: from it and asks for
// the other disk, with a key to press, when the other letter is used.
const char DEFAULT_DRIVE = 0;   // the drive that a name without a letter is on
const char NO_OTHER_LETTER = 0; // the physical drive has this letter alone
struct DriveLetter {
    char letter;    // the drive's own letter, upper case; DOS's default drive for DEFAULT_DRIVE
    char served_as; // the letter DOS now serves its physical drive under, or NO_OTHER_LETTER
};
// For 'A' to 'Z' or DEFAULT_DRIVE. served_as is one of the physical drive's letters when DOS
// serves it under more than one, so two letters of one physical drive give the same served_as;
// NO_OTHER_LETTER when it has one letter only or DOS cannot tell (a fixed disk, a network
// drive, no such drive, a DOS before 3.2, a platform without drive letters).
DriveLetter drive_letter(char letter);

// The stretch in which the keyboard interface is disabled, told to the backend by the core
// rather than guessed from the port writes. Opened before the interrupt masks and the 8042 wait
// that precede 0xAD; closed once the bytes the keyboard sent after 0xAE were dropped and the
// masks are back, or at once when 0xAD was never taken. Under UEFI the task priority is raised
// between the two, so that no firmware driver reads the 8042 and no file may be touched.
void keyboard_window_open(void);
void keyboard_window_close(void);
// Throws away whatever the BIOS or the firmware holds of keys typed so far (DOS: the BIOS
// keyboard buffer and its break flag; UEFI: the console input's queue), so none is replayed or
// acted on: after the window closed where 0xAE was taken, and before a key is asked for, so that
// a key typed ahead answers no question.
void keyboard_keys_discard(void);

// A key the tool asked for: a job's confirmation, the boot mode's countdown and its "Press any
// key.".
// KEY_YES and KEY_NO: Y and N, either case.
enum KeyPressed { KEY_ENTER, KEY_ESCAPE, KEY_YES, KEY_NO, KEY_OTHER, KEY_NONE };
const uint32_t KEY_WAIT_FOREVER = 0xFFFFFFFFul;
// Waits at most most_ms milliseconds (or without end) for one key pressed on the keyboard, read
// through the BIOS (INT 16h) or the firmware's console input, never from standard input, which
// may be redirected; KEY_NONE when the time ran out first. Called only while the keyboard
// interface works, never inside the keyboard window.
KeyPressed key_wait(uint32_t most_ms);

// MORVI.EFI started by the firmware, once a run sent the EC anything: the last lines stay on
// the screen and the tool never returns to the boot manager, which would clear them and start
// the next boot entry; it waits until the power is removed. Returns only where nothing can be
// waited for (the simulated PC).
void power_off_wait(void);

// SMBIOS, read only by the forms that name the machine, before anything is sent to the 8042
// or the EC (a BIOS may switch A20 through the 8042 to reach the table). The places where the
// firmware may have left an entry point, one per call: the first call takes *place = 0, each
// copies SMBIOS_ENTRY_POINT_BYTES bytes from the next place into bytes and moves *place on;
// false once no place is left. The core checks anchors and checksums.
const uint16_t SMBIOS_ENTRY_POINT_BYTES = 32;
bool smbios_entry_point_next(uint32_t *place, uint8_t *bytes);
// count bytes from the physical address into bytes; count is even (the BIOS moves words).
// False where the platform cannot reach them.
bool smbios_table_read(uint64_t address, uint8_t *bytes, uint16_t count);

// MORVI.EFI booted over the network (PXE or HTTP boot, or chained by iPXE): the job and its image
// are files on a server, named "http://HOST[:PORT]/PATH" or "tftp://SERVER/PATH", which the file
// calls above read whole into memory; a file the run writes under an "http://" name is held in
// memory and stored on the server by HTTP PUT when it is flushed or finished (the first PUT of a
// name only where none is stored yet). Nothing is ever written by TFTP. False on DOS and on the
// simulated PC, which have no such names.
bool network_mode(void);
// Seconds any one transfer may take before it is cancelled (a job's timeout; 30 until then).
const uint16_t NETWORK_TIMEOUT_DEFAULT_S = 30;
void network_timeout_set(uint16_t seconds);
// Why the last file call on a server's name failed; TRANSFER_NONE when it did not, or the name
// was no server's. Each failed call sets it afresh.
enum TransferFailure {
    TRANSFER_NONE,
    TRANSFER_NOT_WHOLE, // a body shorter or longer than its Content-Length, none given, or a
                        // TFTP file short of its announced size
    TRANSFER_MISSING,   // HTTP 404, TFTP "file not found"
    TRANSFER_NO_ANSWER, // nothing within the timeout, or no connection
    TRANSFER_ANSWERED,  // any other HTTP status than 200 for a GET, 201 or 204 for a PUT
};
struct TransferOutcome {
    TransferFailure failure;
    uint16_t http_status; // for TRANSFER_ANSWERED
};
TransferOutcome network_last_transfer(void);
// True when the firmware can send a file by HTTP: PXE firmware without an HTTP service binding
// can read a job but store nothing.
bool network_can_upload(void);
// The hardware address of the NIC the machine booted from; false without one.
const uint8_t MAC_ADDRESS_BYTES = 6;
bool network_mac_address(uint8_t mac[MAC_ADDRESS_BYTES]);
// One datagram of count bytes to UDP port 514 of the IPv4 address; false when it could not be
// sent (nothing answers a syslog line, so sent is all that can be known).
const uint16_t SYSLOG_PORT = 514;
bool syslog_send(const uint8_t address[4], const char *text, uint16_t count);

// The machine's own note of the last flash, kept by the firmware across power cuts (a
// non-volatile UEFI variable of the tool's own vendor GUID): set before the flashing session
// sends 0xAD, marked done with the exit status at the end.
struct MachineNote {
    uint8_t image_sha256[32];
    DateTime started;
    bool done;
    uint8_t status; // the exit status, once done
};
// False where the platform keeps no note (DOS, the simulated PC): the run then neither reads
// nor writes one.
bool machine_notes_kept(void);
// False when the machine holds no note (or one that is not whole).
bool machine_note_read(MachineNote *note);
bool machine_note_write(const MachineNote *note);

// Buffers: contents undefined after mem_alloc; mem_free(NO_BUFFER) does nothing.
Buffer mem_alloc(uint16_t size);
void mem_free(Buffer buffer);
void buffer_fill(Buffer buffer, uint8_t value, uint16_t count);
uint8_t buffer_read_byte(Buffer buffer, uint16_t offset);
// The four bytes from offset on, the first the lowest (offset + 4 within the buffer): one read
// where a sum takes the bytes four at a time.
uint32_t buffer_read_four(Buffer buffer, uint16_t offset);
void buffer_write_byte(Buffer buffer, uint16_t offset, uint8_t value);
// Compares the first count bytes of two buffers from offset 0, stopping at the first difference.
bool buffers_equal(Buffer first, Buffer second, uint16_t count);
// True when each of the first count bytes of the buffer is value, stopping at the first that is
// not.
bool buffer_holds_only(Buffer buffer, uint8_t value, uint16_t count);

#endif
