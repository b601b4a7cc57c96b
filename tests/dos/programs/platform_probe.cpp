// PROBE.EXE: the DOS platform operations, start-up code included, with this file in place of
// the core. "PROBE.EXE ARGS ...", "MEMORY", "FILE NAME", "DISK NAME", "REWIND NAME",
// "CREATE NAME", "DELETE NAME", "THREE IMAGE NEW", "WRITEIMAGE NAME", "KEYBOARD", "CONSOLE",
// "SCREENSIZE" and "CLOCK" each print what the DOSBox tests compare.
#include "driver/morvi_main.h"
#include "platform/dos/bios_video.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/far_memory.h"
#include "platform/dos/interrupt_flag.h"
#include "platform/dos/text_screen.h"
#include "platform/platform.h"

namespace {

// 32768 fits an unsigned 16-bit value but not a signed one, so offsets and sizes up to it stay in
// uint16_t.
const uint16_t HALF = 32768;
const uint16_t BUFFER_COUNT = 4;
// A paragraph is 16 bytes, the step between neighbouring segment numbers, so one buffer spans 2048
// of them.
const uint16_t BUFFER_PARAGRAPHS = HALF / 16;
// Buffers are filled with this before a read, so bytes the read did not store can be told from
// file data.
const uint8_t UNTOUCHED = 0xA5;
const uint8_t FILL_BASE = 0x10;      // buffer i is filled with FILL_BASE + i
const uint8_t LAST_BYTE_BASE = 0xE0; // and its last byte then set to LAST_BYTE_BASE + i
const uint16_t ITEM_SIZE = 4;
const uint16_t SHOWN_BYTES = 12;
const uint8_t DOS_INPUT_STATUS = 0x0B;
const uint8_t INPUT_WAITING = 0xFF;
const uint16_t KEY_A = 0x1E61; // scan code, then character
const int PROBE_OK = 0;
const int PROBE_BAD_USE = 1;

// The loop ends at the first difference or at the end of a, and the final comparison is true only
// if both strings end together: "ARG" against "ARGS" compares a zero with 'S' and fails. Case
// counts, and neither pointer may be null.
bool same(const char *a, const char *b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

const char *yes_no(bool value) {
    return value ? "yes" : "no";
}

// The program name counts as argument 0, so "ARGS one two three" gives argc 5. The brackets would
// show a blank or tab left inside an argument.
int print_arguments(int argc, char **argv) {
    stdout_print("argc %lu\n", static_cast<unsigned long>(argc));
    for (int i = 0; i < argc; ++i) {
        stdout_print("[%s]\n", argv[i]);
    }
    return PROBE_OK;
}

uint16_t program_segment(void) {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// Treats the buffers as segment numbers. Each must lie above the program's code segment, and two
// buffers must be at least 2048 paragraphs apart: 2000h and 2800h pass, 2000h and 27FFh overlap by
// one paragraph and fail.
bool buffers_apart(const Buffer *buffers) {
    for (uint16_t i = 0; i < BUFFER_COUNT; ++i) {
        if (buffers[i] <= program_segment()) {
            return false;
        }
        // Stopping below i compares each pair once and never a buffer with itself.
        for (uint16_t j = 0; j < i; ++j) {
            // The lower segment is subtracted from the higher one, since an unsigned difference
            // the other way round would wrap and look like a large gap.
            uint16_t low = buffers[i] < buffers[j] ? buffers[i] : buffers[j];
            uint16_t high = buffers[i] < buffers[j] ? buffers[j] : buffers[i];
            if (high - low < BUFFER_PARAGRAPHS) {
                return false;
            }
        }
    }
    return true;
}

// Meant to run after all the buffers are filled, because a fill that ran into another buffer shows
// only then.
bool contents_kept(const Buffer *buffers) {
    for (uint16_t i = 0; i < BUFFER_COUNT; ++i) {
        for (uint16_t offset = 0; offset < HALF; ++offset) {
            // The last byte differs from the rest, so a fill or access that misses offset 32767 is
            // noticed: buffer 2 holds 12 up to offset 32766 and E2 at the end.
            uint8_t expected = offset == HALF - 1 ? static_cast<uint8_t>(LAST_BYTE_BASE + i)
                                                  : static_cast<uint8_t>(FILL_BASE + i);
            if (buffer_read_byte(buffers[i], offset) != expected) {
                return false;
            }
        }
    }
    return true;
}

// Conventional memory holds about 20 blocks of 32 KiB; asking for more must end in none.
bool runs_out(void) {
    // 48 blocks would be 1.5 MiB, more than real mode can address, so a working allocator refuses
    // before the array is full. The limit also ends the loop if it never refuses.
    const uint16_t MOST_BLOCKS = 48;
    Buffer taken[MOST_BLOCKS];
    uint16_t count = 0;
    bool refused = false;
    while (count < MOST_BLOCKS && !refused) {
        taken[count] = mem_alloc(HALF);
        refused = taken[count] == NO_BUFFER;
        // The refused entry is counted too, so the release loop below also passes NO_BUFFER to
        // mem_free.
        ++count;
    }
    for (uint16_t i = 0; i < count; ++i) {
        mem_free(taken[i]);
    }
    return refused;
}

// Each step builds on the bytes the previous one left, so the order of writes and checks decides
// the expected answers. The buffers are released before the last two checks, which need the memory
// free.
int probe_memory(void) {
    Buffer buffers[BUFFER_COUNT];
    for (uint16_t i = 0; i < BUFFER_COUNT; ++i) {
        buffers[i] = mem_alloc(HALF);
        stdout_print("buffer %c %s\n", '1' + i, buffers[i] == NO_BUFFER ? "none" : "obtained");
    }
    for (uint16_t i = 0; i < BUFFER_COUNT; ++i) {
        buffer_fill(buffers[i], static_cast<uint8_t>(FILL_BASE + i), HALF);
        buffer_write_byte(buffers[i], HALF - 1, static_cast<uint8_t>(LAST_BYTE_BASE + i));
    }
    stdout_print("apart and outside the program %s\n", yes_no(buffers_apart(buffers)));
    stdout_print("contents kept %s\n", yes_no(contents_kept(buffers)));
    // Buffer 0 holds 10 and buffer 1 holds 11, so the first answer is no.
    stdout_print("compare %s", yes_no(buffers_equal(buffers[0], buffers[1], HALF)));
    // Now the buffers differ only in the last byte, E0 against 10: the full length still compares
    // unequal, while one byte less compares equal.
    buffer_fill(buffers[1], FILL_BASE, HALF);
    stdout_print(" %s", yes_no(buffers_equal(buffers[0], buffers[1], HALF)));
    stdout_print(" %s\n", yes_no(buffers_equal(buffers[0], buffers[1], HALF - 1)));
    buffer_write_byte(buffers[1], HALF - 1, LAST_BYTE_BASE);
    stdout_print("compare after the last byte %s\n",
                 yes_no(buffers_equal(buffers[0], buffers[1], HALF)));
    // Buffer 0 still ends in E0, so the full length says no and one byte less says yes. A length
    // of 0 says yes whatever the value, as no byte contradicts it.
    stdout_print("only %s", yes_no(buffer_holds_only(buffers[0], FILL_BASE, HALF)));
    stdout_print(" %s", yes_no(buffer_holds_only(buffers[0], FILL_BASE, HALF - 1)));
    stdout_print(" %s", yes_no(buffer_holds_only(buffers[0], LAST_BYTE_BASE, 0)));
    // A wrong byte at offset 0 must be found too, so both ends of the range are tested.
    buffer_write_byte(buffers[0], 0, LAST_BYTE_BASE);
    stdout_print(" %s\n", yes_no(buffer_holds_only(buffers[0], FILL_BASE, HALF - 1)));
    // The segment is noted before the release. With all four blocks free again, a request of the
    // same size should get the same place, which shows that the memory really went back to DOS.
    Buffer first = buffers[0];
    for (uint16_t i = 0; i < BUFFER_COUNT; ++i) {
        mem_free(buffers[i]);
    }
    // Releasing no buffer must do nothing, and the allocation that follows would suffer if it did.
    mem_free(NO_BUFFER);
    Buffer again = mem_alloc(HALF);
    stdout_print("freed block given again %s\n", yes_no(again == first));
    mem_free(again);
    stdout_print("runs out with none %s\n", yes_no(runs_out()));
    return PROBE_OK;
}

// Each byte is printed with a blank before it and without a leading zero, so 5 appears as " 5" and
// 165 as " A5".
void print_bytes(Buffer buffer, uint16_t from, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        stdout_print(" %X", static_cast<unsigned>(buffer_read_byte(buffer, from + i)));
    }
}

// Reads the file in halves until a read counts no whole item, and prints that last read too, so
// the behaviour at the end of the file is part of the output.
int probe_file(const char *name) {
    Stream stream = file_open_read(name);
    if (stream == nullptr) {
        stdout_print("open none\n");
        return PROBE_OK;
    }
    stdout_print("size %lu\n", static_cast<unsigned long>(file_size(stream)));
    Buffer buffer = mem_alloc(HALF);
    uint16_t items = 0;
    do {
        // Refilled before every read, otherwise data from the previous half would pass for bytes
        // the new read stored.
        buffer_fill(buffer, UNTOUCHED, HALF);
        items = file_read_items(buffer, ITEM_SIZE, HALF / ITEM_SIZE, stream);
        // Only whole items are counted here. A partial item at the end of the file lies just
        // behind this offset and shows up in the bytes after the bar.
        uint16_t stored = static_cast<uint16_t>(items * ITEM_SIZE);
        stdout_print("items %lu:", static_cast<unsigned long>(items));
        print_bytes(buffer, 0, SHOWN_BYTES);
        // With no items, stored - 2 would wrap to 65534. For the 1116 items at the end of BIG.BIN
        // the four bytes start at 4462: two of the file, then two untouched ones.
        if (stored >= 2) {
            stdout_print(" |");
            print_bytes(buffer, static_cast<uint16_t>(stored - 2), 4);
        }
        stdout_print("\n");
    } while (items != 0);
    // An item count of 0 alone does not tell the end of the file from an error, so the error state
    // is asked for separately.
    stdout_print("read failed %s\n", yes_no(file_read_failed(stream)));
    file_close(stream);
    mem_free(buffer);
    return PROBE_OK;
}

// Shows four bytes but reads up to a whole half, so each call moves the stream on by up to 32768
// bytes. Two calls in a row on BIG.BIN therefore show 0 1 2 3 and then 8A 8B 8C 8D, which is how
// callers see the file position.
void print_first_bytes(Buffer buffer, Stream stream) {
    buffer_fill(buffer, UNTOUCHED, HALF);
    uint16_t items = file_read_items(buffer, ITEM_SIZE, HALF / ITEM_SIZE, stream);
    stdout_print("items %lu:", static_cast<unsigned long>(items));
    print_bytes(buffer, 0, ITEM_SIZE);
    stdout_print("\n");
}

int probe_disk_file(const char *name) {
    Stream stream = file_open_read(name);
    if (stream == nullptr) {
        stdout_print("open none\n");
        return PROBE_OK;
    }
    // DOS opens device names such as NUL just like files, so a successful open does not answer the
    // question.
    stdout_print("disk file %s\n", yes_no(file_is_disk_file(stream)));
    file_close(stream);
    return PROBE_OK;
}

// Reads from the start after each of file_read_through and file_rewind; once the handle is
// closed DOS refuses each call.
int probe_rewind(const char *name) {
    Stream stream = file_open_read(name);
    if (stream == nullptr) {
        stdout_print("open none\n");
        return PROBE_OK;
    }
    Buffer buffer = mem_alloc(HALF);
    // Moves the position away from the start, so that the next operation has something to undo.
    print_first_bytes(buffer, stream);
    stdout_print("read through %s\n",
                 yes_no(file_read_through(stream, nullptr, nullptr) == READ_THROUGH_OK));
    print_first_bytes(buffer, stream);
    // The second read in a row again leaves the start, otherwise the rewind below would succeed
    // without having moved anything.
    print_first_bytes(buffer, stream);
    stdout_print("rewind %s\n", yes_no(file_rewind(stream)));
    print_first_bytes(buffer, stream);
    stdout_print("read failed %s\n", yes_no(file_read_failed(stream)));
    file_close(stream);
    stdout_print("closed: disk file %s, read through %s, rewind %s\n",
                 yes_no(file_is_disk_file(stream)),
                 yes_no(file_read_through(stream, nullptr, nullptr) == READ_THROUGH_OK),
                 yes_no(file_rewind(stream)));
    mem_free(buffer);
    return PROBE_OK;
}

// A result other than the two tested here prints as "failed".
const char *create_result(CreateResult result) {
    return result == CREATE_OK ? "ok" : result == CREATE_EXISTS ? "exists" : "failed";
}

// Byte i of a written file is i % 253 (a period that no half or block length shares).
void fill_written(Buffer buffer, uint32_t from) {
    const uint16_t PERIOD = 253;
    // The parameter from is the file offset of the buffer's first byte, which lets a second buffer
    // continue the pattern of the first: with from = 10 the buffer starts with 10, 11, 12.
    for (uint16_t offset = 0; offset < HALF; ++offset) {
        buffer_write_byte(buffer, offset, static_cast<uint8_t>((from + offset) % PERIOD));
    }
}

// Opens the file by name again, so what it prints is what reached the disk and not the state of
// the handle that wrote it. The buffer's contents are lost.
void print_size_and_bytes(const char *name, Buffer buffer) {
    Stream stream = file_open_read(name);
    if (stream == nullptr) {
        stdout_print("open none\n");
        return;
    }
    // The size and the reads are for disk files; a device is only named and closed.
    if (!file_is_disk_file(stream)) {
        stdout_print("a device\n");
        file_close(stream);
        return;
    }
    stdout_print("size %lu\n", static_cast<unsigned long>(file_size(stream)));
    print_first_bytes(buffer, stream);
    // Starts at offset 32768. In the written file of 32778 bytes 10 are left there, which makes 2
    // items, the first beginning with 32768 % 253 = 131 (83).
    print_first_bytes(buffer, stream);
    file_close(stream);
}

// Writes 10 bytes, none, then a half: the file holds the first 10 bytes of one buffer and all
// of the next. A device is closed as the core refuses it, unwritten.
void write_new_file(const char *name, Stream stream, Buffer buffer) {
    // This function takes over the stream and closes it on both paths, so the caller must not use
    // it afterwards.
    bool disk_file = file_is_disk_file(stream);
    stdout_print("disk file %s\n", yes_no(disk_file));
    if (!disk_file) {
        file_close(stream);
        return;
    }
    fill_written(buffer, 0);
    bool first = file_write_buffer(stream, buffer, 10);
    // An empty write must succeed and leave the size alone: 10 + 0 + 32768 gives the 32778 bytes
    // the test expects.
    bool empty = file_write_buffer(stream, buffer, 0);
    // The file position is now 10, so the pattern is made to continue from there and the two
    // writes join without a break.
    fill_written(buffer, 10);
    bool half = file_write_buffer(stream, buffer, HALF);
    stdout_print("writes %s %s %s\n", yes_no(first), yes_no(empty), yes_no(half));
    // Closed before the check, because DOS brings the directory entry with the size up to date on
    // close.
    file_close(stream);
    print_size_and_bytes(name, buffer);
    stdout_print("delete %s\n", yes_no(file_delete(name)));
    // After the delete this should print "open none", which proves that the name is gone and not
    // just that the call reported success.
    print_size_and_bytes(name, buffer);
}

int probe_create(const char *name) {
    Buffer buffer = mem_alloc(HALF);
    Stream stream = nullptr;
    CreateResult result = file_create_new(name, &stream);
    stdout_print("create %s\n", create_result(result));
    if (result == CREATE_OK) {
        write_new_file(name, stream, buffer);
    } else {
        // Shows what stands under the name after a refusal: an existing file with its old size and
        // bytes, or none if the folder is missing.
        print_size_and_bytes(name, buffer);
    }
    mem_free(buffer);
    return PROBE_OK;
}

int probe_delete(const char *name) {
    stdout_print("delete %s\n", yes_no(file_delete(name)));
    return PROBE_OK;
}

// The image, a backup being written and the backup read back, open at once: a half of the
// image is copied, then read back while the other two stay open.
int probe_three_files(const char *image_name, const char *new_name) {
    Buffer buffer = mem_alloc(HALF);
    Stream image = file_open_read(image_name);
    Stream backup = nullptr;
    stdout_print("image %s\n", yes_no(image != nullptr));
    stdout_print("create %s\n", create_result(file_create_new(new_name, &backup)));
    print_first_bytes(buffer, image);
    // The buffer still holds the half just read from the image, and that is what gets copied.
    stdout_print("write %s\n", yes_no(file_write_buffer(backup, buffer, HALF)));
    Stream read_back = file_open_read(new_name);
    stdout_print("read back %s\n", yes_no(read_back != nullptr));
    print_first_bytes(buffer, read_back);
    // The image continues with its second half, so the other two handles have not moved its
    // position.
    print_first_bytes(buffer, image);
    // All three are closed before the delete, since the backup is open through two handles until
    // then.
    file_close(read_back);
    file_close(backup);
    file_close(image);
    stdout_print("delete %s\n", yes_no(file_delete(new_name)));
    mem_free(buffer);
    return PROBE_OK;
}

// DOS refuses a write through a handle opened read-only, with carry set.
int probe_write_image(const char *name) {
    Buffer buffer = mem_alloc(HALF);
    Stream stream = file_open_read(name);
    if (stream == nullptr) {
        stdout_print("open none\n");
        return PROBE_OK;
    }
    fill_written(buffer, 0);
    stdout_print("write %s\n", yes_no(file_write_buffer(stream, buffer, 10)));
    file_close(stream);
    print_size_and_bytes(name, buffer);
    mem_free(buffer);
    return PROBE_OK;
}

const uint8_t OTHER_BREAK_FLAG_BIT = 0x01;

// As the keyboard interrupt does: the key goes in at the tail, which wraps at the buffer's end.
void type_key(uint16_t key) {
    // A real key press between reading and writing the tail would otherwise be lost or
    // overwritten.
    uint16_t flags = interrupts_off();
    // The tail is an offset in the BIOS data segment, so it serves directly as the address to
    // store the key at. The head is not looked at, so the buffer needs room; the probes type at
    // most two keys before emptying it.
    uint16_t tail = far_read_word(BIOS_DATA_SEGMENT, BDA_KEYBOARD_TAIL);
    far_write_word(BIOS_DATA_SEGMENT, tail, key);
    tail = static_cast<uint16_t>(tail + 2);
    if (tail >= far_read_word(BIOS_DATA_SEGMENT, BDA_KEYBOARD_END)) {
        tail = far_read_word(BIOS_DATA_SEGMENT, BDA_KEYBOARD_START);
    }
    far_write_word(BIOS_DATA_SEGMENT, BDA_KEYBOARD_TAIL, tail);
    interrupts_restore(flags);
}

// What DOS's console checks see.
bool key_waiting(void) {
    InterruptRegisters registers = interrupt_registers(high_low(DOS_INPUT_STATUS, 0));
    dos_interrupt(&registers);
    // The answer is in AL alone, so AH is cut off before the comparison. The call only asks and
    // leaves the key in the buffer.
    return static_cast<uint8_t>(registers.ax) == INPUT_WAITING;
}

// The flags from before the switch-off hold the answer, and restoring them leaves the state as it
// was found.
bool interrupts_on(void) {
    uint16_t flags = interrupts_off();
    interrupts_restore(flags);
    return (flags & FLAGS_INTERRUPT) != 0;
}

int probe_keyboard(void) {
    type_key(KEY_A);
    // A second key shows that the flush empties the buffer instead of taking out one key.
    type_key(KEY_A);
    stdout_print("keys waiting %s\n", yes_no(key_waiting()));
    keyboard_buffer_flush();
    stdout_print("after the flush %s, interrupts on %s\n", yes_no(key_waiting()),
                 yes_no(interrupts_on()));
    type_key(KEY_A);
    // Checks that the flush restores the earlier interrupt state and does not simply turn
    // interrupts on. The memory clobber keeps the compiler from moving memory accesses across the
    // instruction.
    asm volatile("cli" : : : "memory");
    keyboard_buffer_flush();
    // Noted before interrupts come back on and printed afterwards.
    bool stayed_off = !interrupts_on();
    asm volatile("sti" : : : "memory");
    stdout_print("flushed with interrupts off: %s, they stayed off %s\n", yes_no(key_waiting()),
                 yes_no(stayed_off));
    // A Ctrl-Break the BIOS saw, with a bit beside it that is not the tool's to clear.
    type_key(KEY_A);
    far_write_byte(BIOS_DATA_SEGMENT, BDA_BREAK_FLAG, BDA_BREAK_SEEN | OTHER_BREAK_FLAG_BIT);
    keyboard_keys_discard();
    stdout_print("discarded: keys waiting %s, break flag %X, interrupts on %s\n",
                 yes_no(key_waiting()),
                 static_cast<unsigned int>(far_read_byte(BIOS_DATA_SEGMENT, BDA_BREAK_FLAG)),
                 yes_no(interrupts_on()));
    // Clears the remaining bit as well, so the programs run after this one find the flag as if
    // nothing had happened.
    far_write_byte(BIOS_DATA_SEGMENT, BDA_BREAK_FLAG, 0);
    return PROBE_OK;
}

// The console rules one by one; the DOSBox test compares the screen afterwards.
int probe_console(void) {
    console_clear();
    // Positions are column, then row, both from 1. The texts on rows 1 and 2 are there to be
    // scrolled away, so a missing scroll would leave one of them in the dump.
    console_goto(1, 1);
    console_write("top");
    console_goto(1, 2);
    console_write("second");
    console_goto(1, 10);
    // A line feed moves down and keeps the column, so the X below lands in column 10.
    console_write("Erase   :\n");
    console_write("X");
    // The carriage return goes back to column 1 of the same row, and 287 is cut to one byte, 287 -
    // 256 = 31 (1F).
    console_write("\r%c", 287);
    console_goto(5, 12);
    // Backspace moves left without erasing: from column 7 three steps lead to column 4, so the c
    // stands before the a.
    console_write("ab\b\b\bc");
    console_goto(1, 13);
    // In column 1 a backspace has nowhere to go and must not climb to the row above.
    console_write("\bq");
    console_goto(79, 14);
    // The b fills column 80 and the c wraps to the first column of the next row.
    console_write("abc");
    console_goto(3, 16);
    // The bell takes no cell, so the z stands in column 3.
    console_write("\az");
    console_goto(1, 25);
    console_write("last\n");
    console_write("end");
    stdout_print("out\n");
    return PROBE_OK;
}

uint32_t bios_ticks(void) {
    // The high word is widened before the shift, since a 16-bit value shifted by 16 would lose all
    // its bits.
    return static_cast<uint32_t>(far_read_word(BIOS_DATA_SEGMENT, BDA_TIMER_TICKS + 2)) << 16 |
           far_read_word(BIOS_DATA_SEGMENT, BDA_TIMER_TICKS);
}

// One second covers 36 wraps of the PIT counter; the BIOS's tick count is the outside measure.
int probe_clock(void) {
    uint32_t start_ms = clock_ms();
    uint32_t start_ticks = bios_ticks();
    delay_ms(1000);
    // Unsigned subtraction gives the right span even if the counter passes its maximum in between.
    uint32_t passed_ms = clock_ms() - start_ms;
    uint32_t passed_ticks = bios_ticks() - start_ticks;
    // The delay may not be short, and one millisecond is allowed for the calls around it.
    stdout_print("clock_ms counts the delay %s\n", yes_no(passed_ms >= 1000 && passed_ms <= 1001));
    // The BIOS counts about 18.2 ticks a second, so the range leaves room for the partial ticks at
    // both ends.
    stdout_print("BIOS ticks agree %s\n", yes_no(passed_ticks >= 17 && passed_ticks <= 20));
    uint32_t before = clock_ms();
    delay_ms(0);
    // A difference of 1 is accepted, because the clock may step between the two readings even
    // without a wait.
    stdout_print("delay of 0 returns at once %s\n", yes_no(clock_ms() - before <= 1));
    return PROBE_OK;
}

// Each pair is what the BIOS data area claims, columns then rows - 1; the size the console
// takes from it is printed for each.
const uint8_t CLAIMED_SIZES[][2] = {{80, 24}, {40, 24}, {132, 59}, {80, 49}, {39, 24},  {133, 24},
                                    {0, 24},  {80, 23}, {80, 60},  {80, 0},  {40, 255}, {255, 49}};

int probe_screen_size(void) {
    // The true values are saved first and put back at the end, as the BIOS relies on them for its
    // own output.
    uint16_t columns = far_read_word(BIOS_DATA_SEGMENT, BDA_COLUMNS);
    uint8_t last_row = far_read_byte(BIOS_DATA_SEGMENT, BDA_LAST_ROW);
    for (const uint8_t *claimed : CLAIMED_SIZES) {
        far_write_word(BIOS_DATA_SEGMENT, BDA_COLUMNS, claimed[0]);
        far_write_byte(BIOS_DATA_SEGMENT, BDA_LAST_ROW, claimed[1]);
        // Makes the console take its size from the data area again, which has just been changed.
        // Columns and rows fall back separately: 255 by 50 becomes 80x50, and 40 by 256 becomes
        // 40x25.
        text_screen_start();
        // The row count is computed as a long, so a stored 255 prints as 256 and not as 0.
        stdout_print("%lu %lu: %lux%lu\n", static_cast<unsigned long>(claimed[0]), claimed[1] + 1ul,
                     static_cast<unsigned long>(text_screen.columns),
                     static_cast<unsigned long>(text_screen.rows));
    }
    far_write_word(BIOS_DATA_SEGMENT, BDA_COLUMNS, columns);
    far_write_byte(BIOS_DATA_SEGMENT, BDA_LAST_ROW, last_row);
    return PROBE_OK;
}

} // namespace

// Picks the probe by its word and an exact argument count; only ARGS takes any number. A probe
// reports what went wrong in its printed lines and still returns PROBE_OK, so the return value
// only tells whether the command was understood.
int morvi_main(int argc, char **argv) {
    if (argc >= 2 && same(argv[1], "ARGS")) {
        return print_arguments(argc, argv);
    }
    if (argc == 2 && same(argv[1], "MEMORY")) {
        return probe_memory();
    }
    if (argc == 3 && same(argv[1], "FILE")) {
        return probe_file(argv[2]);
    }
    if (argc == 3 && same(argv[1], "DISK")) {
        return probe_disk_file(argv[2]);
    }
    if (argc == 3 && same(argv[1], "REWIND")) {
        return probe_rewind(argv[2]);
    }
    if (argc == 3 && same(argv[1], "CREATE")) {
        return probe_create(argv[2]);
    }
    if (argc == 3 && same(argv[1], "DELETE")) {
        return probe_delete(argv[2]);
    }
    if (argc == 4 && same(argv[1], "THREE")) {
        return probe_three_files(argv[2], argv[3]);
    }
    if (argc == 3 && same(argv[1], "WRITEIMAGE")) {
        return probe_write_image(argv[2]);
    }
    if (argc == 2 && same(argv[1], "KEYBOARD")) {
        return probe_keyboard();
    }
    if (argc == 2 && same(argv[1], "CONSOLE")) {
        return probe_console();
    }
    if (argc == 2 && same(argv[1], "SCREENSIZE")) {
        return probe_screen_size();
    }
    if (argc == 2 && same(argv[1], "CLOCK")) {
        return probe_clock();
    }
    return PROBE_BAD_USE;
}
