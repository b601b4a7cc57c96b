// HTTP through the firmware's EFI_HTTP_PROTOCOL: one child of the NIC's service binding per
// request, configured with the station's own address (after HTTP boot the default address is
// refused), destroyed after the answer on every path. Each token is waited for on the
// program's clock and cancelled when the transfer's time is up; the calls that block inside the
// firmware are bounded by it alone: Request() while TCP connects, Response() while it waits for
// the answer's head (a few seconds, so it is asked again while time is left).
// The head is asked for without a body, then the body into memory of its Content-Length: a body
// without one, or one that stops short of it, is not whole.
// References: UEFI Specification, EFI_HTTP_SERVICE_BINDING_PROTOCOL, EFI_HTTP_PROTOCOL
// (Configure, Request, Response, Cancel, Poll), EFI_BOOT_SERVICES.CreateEvent; RFC 9110 (Host,
// Content-Length, If-None-Match, status codes 200, 201, 204, 404, 412); RFC 9112.
#include "platform/platform.h"
#include "platform/uefi/efi_http.h"
#include "platform/uefi/network_boot.h"
#include "platform/uefi/remote_transfer.h"

namespace {

EFI_GUID http_binding_guid = MORVI_EFI_HTTP_SERVICE_BINDING_PROTOCOL_GUID;
EFI_GUID http_guid = MORVI_EFI_HTTP_PROTOCOL_GUID;

const uint32_t MS_PER_S = 1000;
const uint16_t HTTP_OK = 200;
const uint16_t HTTP_CREATED = 201;
const uint16_t HTTP_NO_CONTENT = 204;
const uint16_t HTTP_NOT_FOUND = 404;
// EFI_HTTP_STATUS_CODE in its order, as numbers; 0 for a status the firmware does not name.
const uint16_t STATUS_NUMBERS[] = {0,   100, 101, 200, 201, 202, 203, 204, 205, 206, 300,
                                   301, 302, 303, 304, 305, 307, 400, 401, 402, 403, 404,
                                   405, 406, 407, 408, 409, 410, 411, 412, 413, 414, 415,
                                   416, 417, 500, 501, 502, 503, 504, 505, 308};

const char SCHEME_END[] = "//";
const CHAR16 SLASH = '/';
const CHAR16 HIGHEST_ASCII = 0x7F;
const char HOST_HEADER[] = "Host";
const char LENGTH_HEADER[] = "Content-Length";
const char CONDITION_HEADER[] = "If-None-Match";
const char ANY_ENTITY[] = "*";
const char BLANK = ' ';
const char TAB = '\t';
const uint8_t DECIMAL_BASE = 10;
const UINTN HOST_MOST = 255;
const UINTN LENGTH_DIGITS_MOST = 20;
const uint8_t MOST_HEADERS = 3;
// A body larger than this is taken for a wrong length rather than asked of the pool.
const UINTN LARGEST_BODY = 0x40000000;

uint32_t timeout_ms = NETWORK_TIMEOUT_DEFAULT_S * MS_PER_S;

// One request and its answer. Kept here rather than on the stack: the firmware writes into the
// token until the child is destroyed.
struct Exchange {
    EFI_SERVICE_BINDING *binding;
    EFI_HANDLE child;
    MORVI_EFI_HTTP_PROTOCOL *http;
    EFI_EVENT event;
    volatile bool done;
    bool pending;       // a token the firmware holds
    EFI_STATUS settled; // how the last token ended: the call's error, else the token's status
    Deadline deadline;
    EFI_HTTPv4_ACCESS_POINT access;
    EFI_HTTP_CONFIG_DATA config;
    EFI_HTTP_TOKEN token;
    EFI_HTTP_MESSAGE message;
    EFI_HTTP_REQUEST_DATA request;
    EFI_HTTP_RESPONSE_DATA response;
    EFI_HTTP_HEADER headers[MOST_HEADERS];
    CHAR8 host[HOST_MOST + 1];
    CHAR8 length_text[LENGTH_DIGITS_MOST + 1];
};

Exchange exchange;

TransferOutcome outcome(TransferFailure failure, uint16_t status = 0) {
    return TransferOutcome{failure, status};
}

void EFIAPI token_signalled(EFI_EVENT, void *context) {
    *static_cast<volatile bool *>(context) = true;
}

bool time_left(void) {
    return !deadline_passed(&exchange.deadline);
}

void free_answer_headers(void) {
    EFI_HTTP_MESSAGE &message = exchange.message;
    if (message.Headers == nullptr) {
        return;
    }
    for (UINTN i = 0; i < message.HeaderCount; ++i) {
        if (message.Headers[i].FieldName != nullptr) {
            uefi_boot->FreePool(message.Headers[i].FieldName);
        }
        if (message.Headers[i].FieldValue != nullptr) {
            uefi_boot->FreePool(message.Headers[i].FieldValue);
        }
    }
    uefi_boot->FreePool(message.Headers);
    message.Headers = nullptr;
    message.HeaderCount = 0;
}

void exchange_close(void) {
    if (exchange.pending && exchange.http != nullptr) {
        exchange.http->Cancel(exchange.http, &exchange.token);
    }
    free_answer_headers();
    if (exchange.child != nullptr) {
        exchange.binding->DestroyChild(exchange.binding, exchange.child);
    }
    if (exchange.event != nullptr) {
        uefi_boot->CloseEvent(exchange.event);
    }
    deadline_end(&exchange.deadline);
    exchange = Exchange{};
}

// Without the station's address known the firmware's default is all there is.
bool exchange_open(void) {
    exchange = Exchange{};
    deadline_start(&exchange.deadline, timeout_ms);
    void *interface = nullptr;
    EFI_HANDLE nic = network_http_nic();
    if (nic == nullptr || !network_link_up() ||
        EFI_ERROR(uefi_boot->HandleProtocol(nic, &http_binding_guid, &interface))) {
        return false;
    }
    exchange.binding = static_cast<EFI_SERVICE_BINDING *>(interface);
    if (EFI_ERROR(exchange.binding->CreateChild(exchange.binding, &exchange.child)) ||
        EFI_ERROR(uefi_boot->HandleProtocol(exchange.child, &http_guid, &interface))) {
        return false;
    }
    exchange.http = static_cast<MORVI_EFI_HTTP_PROTOCOL *>(interface);
    exchange.access.UseDefaultAddress =
        !network_station(&exchange.access.LocalAddress, &exchange.access.LocalSubnet);
    exchange.config.HttpVersion = HttpVersion11;
    exchange.config.TimeOutMillisec = timeout_ms;
    exchange.config.LocalAddressIsIPv6 = FALSE;
    exchange.config.AccessPoint.IPv4Node = &exchange.access;
    return !EFI_ERROR(exchange.http->Configure(exchange.http, &exchange.config)) &&
           !EFI_ERROR(uefi_boot->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, token_signalled,
                                             const_cast<bool *>(&exchange.done), &exchange.event));
}

// The token, handed to the firmware by call, until it is signalled or the time is up (then it
// is cancelled); false unless it ended with one of the two statuses that carry an answer.
bool token_done(EFI_STATUS (*call)(void)) {
    exchange.done = false;
    exchange.token.Event = exchange.event;
    exchange.token.Status = EFI_SUCCESS;
    exchange.token.Message = &exchange.message;
    exchange.settled = call();
    if (EFI_ERROR(exchange.settled)) {
        return false;
    }
    exchange.pending = true;
    while (!exchange.done) {
        if (!time_left()) {
            exchange.http->Cancel(exchange.http, &exchange.token);
            exchange.settled = EFI_ABORTED;
            return false;
        }
        exchange.http->Poll(exchange.http);
    }
    exchange.pending = false;
    exchange.settled = exchange.token.Status;
    return exchange.settled == EFI_SUCCESS || exchange.settled == MORVI_EFI_HTTP_ERROR;
}

EFI_STATUS call_request(void) {
    return exchange.http->Request(exchange.http, &exchange.token);
}

EFI_STATUS call_response(void) {
    return exchange.http->Response(exchange.http, &exchange.token);
}

// "HOST[:PORT]" of the URL, in ASCII.
bool host_of(const CHAR16 *url) {
    const CHAR16 *at = url;
    for (; *at != 0 && !(at[0] == SCHEME_END[0] && at[1] == SCHEME_END[1]); ++at) {
    }
    if (*at == 0) {
        return false;
    }
    at += 2;
    UINTN length = 0;
    for (; *at != 0 && *at != SLASH; ++at) {
        if (length == HOST_MOST || *at > HIGHEST_ASCII) {
            return false;
        }
        exchange.host[length++] = static_cast<CHAR8>(*at);
    }
    exchange.host[length] = 0;
    return length != 0;
}

void decimal_text(UINTN value, CHAR8 *text) {
    CHAR8 reversed[LENGTH_DIGITS_MOST];
    UINTN count = 0;
    do {
        reversed[count++] = static_cast<CHAR8>('0' + value % DECIMAL_BASE);
        value /= DECIMAL_BASE;
    } while (value != 0 && count < LENGTH_DIGITS_MOST);
    for (UINTN i = 0; i < count; ++i) {
        text[i] = reversed[count - 1 - i];
    }
    text[count] = 0;
}

void add_header(const char *name, CHAR8 *value) {
    EFI_HTTP_HEADER &header = exchange.headers[exchange.message.HeaderCount++];
    header.FieldName = reinterpret_cast<CHAR8 *>(const_cast<char *>(name));
    header.FieldValue = value;
}

bool send(EFI_HTTP_METHOD method, const CHAR16 *url, const uint8_t *body, UINTN length,
          bool only_if_new) {
    if (!host_of(url)) {
        return false;
    }
    exchange.request.Method = method;
    exchange.request.Url = const_cast<CHAR16 *>(url);
    exchange.message = EFI_HTTP_MESSAGE{};
    exchange.message.Data.Request = &exchange.request;
    exchange.message.Headers = exchange.headers;
    add_header(HOST_HEADER, exchange.host);
    if (method == HttpMethodPut) {
        decimal_text(length, exchange.length_text);
        add_header(LENGTH_HEADER, exchange.length_text);
        if (only_if_new) {
            add_header(CONDITION_HEADER, reinterpret_cast<CHAR8 *>(const_cast<char *>(ANY_ENTITY)));
        }
        exchange.message.BodyLength = length;
        exchange.message.Body = const_cast<uint8_t *>(body);
    }
    bool sent = token_done(call_request);
    // The request's headers are ours; what the answer brings is the firmware's.
    exchange.message.Headers = nullptr;
    exchange.message.HeaderCount = 0;
    return sent;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(const CHAR8 *field, const char *name) {
    for (; *field != 0 && lower(static_cast<char>(*field)) == lower(*name); ++field, ++name) {
    }
    return *field == 0 && *name == 0;
}

// Digits alone, blanks around them allowed.
bool decimal_value(const CHAR8 *text, UINTN *value) {
    while (*text == BLANK || *text == TAB) {
        ++text;
    }
    UINTN digits = 0;
    *value = 0;
    for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
        UINTN digit = static_cast<UINTN>(*text - '0');
        if (*value > (LARGEST_BODY - digit) / DECIMAL_BASE) {
            return false;
        }
        *value = *value * DECIMAL_BASE + digit;
    }
    while (*text == BLANK || *text == TAB) {
        ++text;
    }
    return digits != 0 && *text == 0;
}

struct Answer {
    uint16_t status;
    bool has_length;
    UINTN length;
};

// The answer's head; the firmware gives up on it after a few seconds of its own, and is asked
// again while the transfer's time lasts.
bool receive_head(Answer *answer) {
    *answer = Answer{};
    bool head = false;
    do {
        exchange.message = EFI_HTTP_MESSAGE{};
        exchange.message.Data.Response = &exchange.response;
        head = token_done(call_response);
    } while (!head && exchange.settled == EFI_TIMEOUT && time_left());
    if (!head) {
        return false;
    }
    UINTN code = exchange.response.StatusCode;
    answer->status =
        code < sizeof STATUS_NUMBERS / sizeof STATUS_NUMBERS[0] ? STATUS_NUMBERS[code] : 0;
    for (UINTN i = 0; i < exchange.message.HeaderCount; ++i) {
        const EFI_HTTP_HEADER &header = exchange.message.Headers[i];
        if (header.FieldName != nullptr && header.FieldValue != nullptr &&
            same_name(header.FieldName, LENGTH_HEADER)) {
            answer->has_length = decimal_value(header.FieldValue, &answer->length);
        }
    }
    free_answer_headers();
    return true;
}

// Each answer's piece as it comes; the firmware ends the token early when the server closes.
bool receive_body(uint8_t *into, UINTN length) {
    UINTN received = 0;
    while (received < length) {
        exchange.message = EFI_HTTP_MESSAGE{};
        exchange.message.BodyLength = length - received;
        exchange.message.Body = into + received;
        if (!token_done(call_response) || exchange.message.BodyLength == 0) {
            return false;
        }
        received += exchange.message.BodyLength;
    }
    return true;
}

TransferOutcome status_failure(uint16_t status) {
    return status == HTTP_NOT_FOUND ? outcome(TRANSFER_MISSING)
                                    : outcome(TRANSFER_ANSWERED, status);
}

TransferOutcome get_whole(const CHAR16 *url, uint8_t **bytes, UINTN *length) {
    Answer answer = {};
    if (!exchange_open() || !send(HttpMethodGet, url, nullptr, 0, false) ||
        !receive_head(&answer)) {
        return outcome(TRANSFER_NO_ANSWER);
    }
    if (answer.status != HTTP_OK) {
        return status_failure(answer.status);
    }
    void *memory = nullptr;
    if (!answer.has_length ||
        EFI_ERROR(uefi_boot->AllocatePool(EfiLoaderData, answer.length == 0 ? 1 : answer.length,
                                          &memory))) {
        return outcome(TRANSFER_NOT_WHOLE);
    }
    *bytes = static_cast<uint8_t *>(memory);
    if (!receive_body(*bytes, answer.length)) {
        return outcome(TRANSFER_NOT_WHOLE);
    }
    *length = answer.length;
    return outcome(TRANSFER_NONE);
}

} // namespace

void network_timeout_set(uint16_t seconds) {
    timeout_ms = static_cast<uint32_t>(seconds) * MS_PER_S;
}

uint32_t transfer_timeout_ms(void) {
    return timeout_ms;
}

TransferOutcome http_get(const CHAR16 *url, uint8_t **bytes, UINTN *length) {
    *bytes = nullptr;
    *length = 0;
    TransferOutcome result = get_whole(url, bytes, length);
    exchange_close();
    if (result.failure != TRANSFER_NONE && *bytes != nullptr) {
        uefi_boot->FreePool(*bytes);
        *bytes = nullptr;
    }
    return result;
}

TransferOutcome http_put(const CHAR16 *url, const uint8_t *bytes, UINTN length, bool only_if_new) {
    Answer answer = {};
    TransferOutcome result = outcome(TRANSFER_NO_ANSWER);
    if (exchange_open() && send(HttpMethodPut, url, bytes, length, only_if_new) &&
        receive_head(&answer)) {
        result = answer.status == HTTP_CREATED || answer.status == HTTP_NO_CONTENT
                     ? outcome(TRANSFER_NONE)
                     : status_failure(answer.status);
    }
    exchange_close();
    return result;
}
