// A server's files, held whole in pool memory. The first PUT of each name asks for it to be new
// (If-None-Match: *); once stored, later PUTs of the name replace it. When that first PUT went
// without an answer, the server may hold the bytes already, so a 412 on the next one counts as
// stored only if a GET of the name returns the same bytes. Every call on a server's name says
// how it went through network_last_transfer: a success clears it.
// References: RFC 9110 (PUT, If-None-Match, 412); UEFI Specification, EFI_FILE_INFO; the
// transfers are remote_transfer.h's.
#include "platform/uefi/remote_files.h"
#include "platform/platform.h"
#include "platform/uefi/remote_transfer.h"

namespace {

const uint8_t MOST_REMOTE_FILES = 6;
const uint8_t MOST_STORED_NAMES = 4;
const UINTN SMALLEST_ROOM = 65536;
const uint16_t HTTP_PRECONDITION_FAILED = 412;
const CHAR16 SLASH = '/';
const CHAR16 BACKSLASH = '\\';
const CHAR16 COLON = ':';
const CHAR16 DOT = '.';
const char HTTP_SCHEME[] = "http";
const char TFTP_SCHEME[] = "tftp";
const uint8_t IPV4_BYTES = 4;
const uint8_t DECIMAL_BASE = 10;
const uint16_t LARGEST_OCTET = 255;

struct RemoteFile {
    bool used;
    bool http;
    bool changed;    // bytes the server does not hold yet
    bool unanswered; // a first PUT got no answer
    uint8_t *bytes;
    UINTN length;
    UINTN room;
    UINTN position;
    CHAR16 url[LONGEST_NAME + 1]; // with "/"
};

RemoteFile remote_files[MOST_REMOTE_FILES];
// Names stored during this run, so that only the first PUT of each asks for it to be new.
CHAR16 stored_names[MOST_STORED_NAMES][LONGEST_NAME + 1];
TransferOutcome last_outcome;

TransferOutcome settle(TransferOutcome outcome) {
    last_outcome = outcome;
    return outcome;
}

bool succeeded(void) {
    settle(TransferOutcome{TRANSFER_NONE, 0});
    return true;
}

CHAR16 folded(CHAR16 c) {
    return c >= 'a' && c <= 'z' ? static_cast<CHAR16>(c - 'a' + 'A') : c;
}

bool is_separator(CHAR16 c) {
    return c == SLASH || c == BACKSLASH;
}

// "SCHEME:" and two separators.
bool has_scheme(const CHAR16 *name, const char *scheme) {
    for (; *scheme != 0; ++scheme, ++name) {
        if (folded(*name) != folded(static_cast<CHAR16>(*scheme))) {
            return false;
        }
    }
    return name[0] == COLON && is_separator(name[1]) && is_separator(name[2]);
}

bool same_url(const CHAR16 *first, const CHAR16 *second) {
    for (; *first != 0; ++first, ++second) {
        bool both_separators = is_separator(*first) && is_separator(*second);
        if (!both_separators && folded(*first) != folded(*second)) {
            return false;
        }
    }
    return *second == 0;
}

RemoteFile *file_of(FileHandle handle) {
    for (RemoteFile &file : remote_files) {
        if (file.used && &file == handle) {
            return &file;
        }
    }
    return nullptr;
}

bool stored_before(const CHAR16 *url) {
    for (const CHAR16 *name : stored_names) {
        if (name[0] != 0 && same_url(name, url)) {
            return true;
        }
    }
    return false;
}

// A name that does not fit is asked for as new each time, which a server that honours the
// condition refuses: the table is larger than the files of one run.
void note_stored(const CHAR16 *url) {
    for (CHAR16 *name : stored_names) {
        if (name[0] == 0) {
            UINTN i = 0;
            for (; url[i] != 0; ++i) {
                name[i] = url[i];
            }
            name[i] = 0;
            return;
        }
    }
}

void free_file(RemoteFile *file) {
    if (file->bytes != nullptr) {
        uefi_boot->FreePool(file->bytes);
    }
    *file = RemoteFile{};
}

RemoteFile *new_file(const CHAR16 *name) {
    for (RemoteFile &file : remote_files) {
        if (!file.used) {
            file = RemoteFile{};
            UINTN i = 0;
            for (; name[i] != 0 && i < LONGEST_NAME; ++i) {
                file.url[i] = name[i] == BACKSLASH ? SLASH : name[i];
            }
            file.url[i] = 0;
            file.used = true;
            file.http = has_scheme(name, HTTP_SCHEME);
            return &file;
        }
    }
    return nullptr;
}

// "tftp://A.B.C.D/NAME": the server's dotted address and the name as it asks for it.
bool tftp_parts(const CHAR16 *url, EFI_IPv4_ADDRESS *server, CHAR8 *name) {
    const CHAR16 *at = url + sizeof TFTP_SCHEME - 1 + 3;
    for (uint8_t octet = 0; octet < IPV4_BYTES; ++octet) {
        uint16_t value = 0;
        const CHAR16 *digits = at;
        for (; *at >= '0' && *at <= '9' && value <= LARGEST_OCTET; ++at) {
            value = static_cast<uint16_t>(value * DECIMAL_BASE + (*at - '0'));
        }
        bool last = octet + 1 == IPV4_BYTES;
        if (at == digits || value > LARGEST_OCTET || *at != (last ? SLASH : DOT)) {
            return false;
        }
        server->Addr[octet] = static_cast<UINT8>(value);
        ++at;
    }
    UINTN length = 0;
    for (; *at != 0; ++at) {
        name[length++] = static_cast<CHAR8>(*at);
    }
    name[length] = 0;
    return length != 0;
}

bool fetch(RemoteFile *file) {
    TransferOutcome outcome = {TRANSFER_NO_ANSWER, 0};
    if (file->http) {
        outcome = http_get(file->url, &file->bytes, &file->length);
    } else {
        EFI_IPv4_ADDRESS server = {};
        CHAR8 name[LONGEST_NAME + 1];
        if (tftp_parts(file->url, &server, name)) {
            outcome = tftp_get(server, name, &file->bytes, &file->length);
        }
    }
    file->room = file->length;
    return settle(outcome).failure == TRANSFER_NONE;
}

bool room_for(RemoteFile *file, UINTN end) {
    if (end <= file->room) {
        return true;
    }
    UINTN room = file->room * 2 > end ? file->room * 2 : end;
    room = room < SMALLEST_ROOM ? SMALLEST_ROOM : room;
    void *memory = nullptr;
    if (EFI_ERROR(uefi_boot->AllocatePool(EfiLoaderData, room, &memory))) {
        return false;
    }
    uint8_t *bytes = static_cast<uint8_t *>(memory);
    for (UINTN i = 0; i < file->length; ++i) {
        bytes[i] = file->bytes[i];
    }
    if (file->bytes != nullptr) {
        uefi_boot->FreePool(file->bytes);
    }
    file->bytes = bytes;
    file->room = room;
    return true;
}

// A 412 to the first PUT after one that went unanswered: stored if the server holds these bytes.
TransferOutcome same_on_server(const RemoteFile *file, TransferOutcome refused) {
    uint8_t *held = nullptr;
    UINTN length = 0;
    TransferOutcome fetched = http_get(file->url, &held, &length);
    bool same = fetched.failure == TRANSFER_NONE && length == file->length;
    for (UINTN i = 0; same && i < length; ++i) {
        same = held[i] == file->bytes[i];
    }
    if (held != nullptr) {
        uefi_boot->FreePool(held);
    }
    return same ? TransferOutcome{TRANSFER_NONE, 0} : refused;
}

} // namespace

TransferOutcome network_last_transfer(void) {
    return last_outcome;
}

bool remote_name(const CHAR16 *name) {
    return network_mode() && (has_scheme(name, HTTP_SCHEME) || has_scheme(name, TFTP_SCHEME));
}

bool remote_handle(FileHandle handle) {
    return file_of(handle) != nullptr;
}

bool remote_names_one_file(const CHAR16 *first, const CHAR16 *second) {
    return same_url(first, second);
}

void remote_outcome_clear(void) {
    succeeded();
}

bool remote_open(const CHAR16 *name, UINT64 mode, FileHandle *handle) {
    *handle = nullptr;
    RemoteFile *file = new_file(name);
    if (file == nullptr) {
        settle(TransferOutcome{TRANSFER_NONE, 0});
        return false;
    }
    if ((mode & EFI_FILE_MODE_CREATE) != 0) {
        file->changed = true;
        *handle = file;
        return succeeded();
    }
    if (!fetch(file)) {
        free_file(file);
        return false;
    }
    *handle = file;
    return true;
}

EFI_FILE_INFO *remote_info(FileHandle handle) {
    RemoteFile *file = file_of(handle);
    void *memory = nullptr;
    if (file == nullptr ||
        EFI_ERROR(uefi_boot->AllocatePool(EfiLoaderData, sizeof(EFI_FILE_INFO), &memory))) {
        return nullptr;
    }
    EFI_FILE_INFO *info = static_cast<EFI_FILE_INFO *>(memory);
    *info = EFI_FILE_INFO{};
    info->Size = sizeof(EFI_FILE_INFO);
    info->FileSize = file->length;
    info->PhysicalSize = file->length;
    return info;
}

bool remote_read(FileHandle handle, UINTN *count, void *bytes) {
    RemoteFile *file = file_of(handle);
    if (file == nullptr) {
        return false;
    }
    UINTN left = file->position < file->length ? file->length - file->position : 0;
    *count = *count < left ? *count : left;
    uint8_t *to = static_cast<uint8_t *>(bytes);
    for (UINTN i = 0; i < *count; ++i) {
        to[i] = file->bytes[file->position + i];
    }
    file->position += *count;
    return succeeded();
}

// Past the end the gap reads as zeros, as a file system's does.
bool remote_write(FileHandle handle, UINTN *count, const void *bytes) {
    RemoteFile *file = file_of(handle);
    UINTN asked = *count;
    *count = 0;
    if (file == nullptr || !room_for(file, file->position + asked)) {
        return false;
    }
    for (UINTN i = file->length; i < file->position; ++i) {
        file->bytes[i] = 0;
    }
    const uint8_t *from = static_cast<const uint8_t *>(bytes);
    for (UINTN i = 0; i < asked; ++i) {
        file->bytes[file->position + i] = from[i];
    }
    file->position += asked;
    file->length = file->position > file->length ? file->position : file->length;
    file->changed = file->changed || asked != 0;
    *count = asked;
    return succeeded();
}

bool remote_position(FileHandle handle, UINT64 position) {
    RemoteFile *file = file_of(handle);
    if (file == nullptr) {
        return false;
    }
    file->position = position == FILE_POSITION_END ? file->length : static_cast<UINTN>(position);
    return succeeded();
}

// Nothing is ever written by TFTP: a server's TFTP write can hang the base code for good.
bool remote_flush(FileHandle handle) {
    RemoteFile *file = file_of(handle);
    if (file == nullptr || !file->http) {
        settle(TransferOutcome{TRANSFER_NONE, 0});
        return false;
    }
    bool first = !stored_before(file->url);
    if (!first && !file->changed) {
        return succeeded();
    }
    TransferOutcome outcome = http_put(file->url, file->bytes, file->length, first);
    if (first && file->unanswered && outcome.failure == TRANSFER_ANSWERED &&
        outcome.http_status == HTTP_PRECONDITION_FAILED) {
        outcome = same_on_server(file, outcome);
    }
    if (outcome.failure == TRANSFER_NONE) {
        note_stored(file->url);
        file->changed = false;
        file->unanswered = false;
    } else if (first && outcome.failure == TRANSFER_NO_ANSWER) {
        file->unanswered = true;
    }
    return settle(outcome).failure == TRANSFER_NONE;
}

void remote_close(FileHandle handle) {
    RemoteFile *file = file_of(handle);
    if (file != nullptr) {
        free_file(file);
    }
    succeeded();
}

void remote_files_release(void) {
    for (RemoteFile &file : remote_files) {
        free_file(&file);
    }
}
