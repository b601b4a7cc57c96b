// What the firmware's network stack offers beyond gnu-efi's headers: the HTTP protocol and its
// service binding, the IPv4 configuration II protocol, and the offsets of the device path nodes
// a network boot leaves (IPv4, URI, RAM disk), which are packed. Declared with the layouts and
// names the UEFI Specification gives.
// References: UEFI Specification 2.5 and later, EFI_HTTP_PROTOCOL and
// EFI_HTTP_SERVICE_BINDING_PROTOCOL, EFI_IP4_CONFIG2_PROTOCOL, the IPv4, URI and RAM disk device
// path nodes.
#ifndef MORVI_PLATFORM_UEFI_EFI_HTTP_H
#define MORVI_PLATFORM_UEFI_EFI_HTTP_H

#include "platform/uefi/uefi.h"

// A brace initialiser, not an object: a call such as HandleProtocol takes a GUID's address, so it
// must first initialise an EFI_GUID variable.
#define MORVI_EFI_HTTP_SERVICE_BINDING_PROTOCOL_GUID                                               \
    {                                                                                              \
        0xbdc8e6af, 0xd9bc, 0x4379, {                                                              \
            0xa7, 0x2a, 0xe0, 0xc4, 0xe7, 0x5d, 0xae, 0x1c                                         \
        }                                                                                          \
    }
// Found on the child handle that the service binding's CreateChild gives, so the binding comes
// first; the child goes back through DestroyChild.
#define MORVI_EFI_HTTP_PROTOCOL_GUID                                                               \
    {                                                                                              \
        0x7a59b29b, 0x910b, 0x4171, {                                                              \
            0x82, 0x42, 0xa8, 0x5a, 0x0d, 0xf2, 0x5b, 0x5b                                         \
        }                                                                                          \
    }
// This one sits on the network interface's own handle, so no child is made for it.
#define MORVI_EFI_IP4_CONFIG2_PROTOCOL_GUID                                                        \
    {                                                                                              \
        0x5b446ed1, 0xe30b, 0x4faa, {                                                              \
            0x87, 0x1a, 0x36, 0x54, 0xec, 0xa3, 0x60, 0x80                                         \
        }                                                                                          \
    }

extern "C" {

typedef enum { HttpVersion10, HttpVersion11, HttpVersionUnsupported } EFI_HTTP_VERSION;

// The firmware receives the number, not the name, so the order is part of the interface:
// HttpMethodGet is 0 and HttpMethodHead 5. A value put in between would turn later requests into
// other methods.
typedef enum {
    HttpMethodGet,
    HttpMethodPost,
    HttpMethodPatch,
    HttpMethodOptions,
    HttpMethodConnect,
    HttpMethodHead,
    HttpMethodPut,
    HttpMethodDelete,
    HttpMethodTrace,
    HttpMethodMax
} EFI_HTTP_METHOD;

// The status codes the protocol names, in its order; http_transfer.cpp maps them back to numbers.
typedef enum {
    // Values count up by one from here and are not HTTP's numbers: 200 is 3, 404 is 21. Comparing
    // a StatusCode with 200 or dividing it by 100 tells nothing.
    HTTP_STATUS_UNSUPPORTED_STATUS = 0,
    HTTP_STATUS_100_CONTINUE,
    HTTP_STATUS_101_SWITCHING_PROTOCOLS,
    HTTP_STATUS_200_OK,
    HTTP_STATUS_201_CREATED,
    HTTP_STATUS_202_ACCEPTED,
    HTTP_STATUS_203_NON_AUTHORITATIVE_INFORMATION,
    HTTP_STATUS_204_NO_CONTENT,
    HTTP_STATUS_205_RESET_CONTENT,
    HTTP_STATUS_206_PARTIAL_CONTENT,
    HTTP_STATUS_300_MULTIPLE_CHOICES,
    HTTP_STATUS_301_MOVED_PERMANENTLY,
    HTTP_STATUS_302_FOUND,
    HTTP_STATUS_303_SEE_OTHER,
    HTTP_STATUS_304_NOT_MODIFIED,
    HTTP_STATUS_305_USE_PROXY,
    // There is no entry for 306, so this is 16, straight after 305's 15; an offset from the 300
    // entry does not give the HTTP number.
    HTTP_STATUS_307_TEMPORARY_REDIRECT,
    HTTP_STATUS_400_BAD_REQUEST,
    HTTP_STATUS_401_UNAUTHORIZED,
    HTTP_STATUS_402_PAYMENT_REQUIRED,
    HTTP_STATUS_403_FORBIDDEN,
    HTTP_STATUS_404_NOT_FOUND,
    HTTP_STATUS_405_METHOD_NOT_ALLOWED,
    HTTP_STATUS_406_NOT_ACCEPTABLE,
    HTTP_STATUS_407_PROXY_AUTHENTICATION_REQUIRED,
    HTTP_STATUS_408_REQUEST_TIME_OUT,
    HTTP_STATUS_409_CONFLICT,
    HTTP_STATUS_410_GONE,
    HTTP_STATUS_411_LENGTH_REQUIRED,
    HTTP_STATUS_412_PRECONDITION_FAILED,
    HTTP_STATUS_413_REQUEST_ENTITY_TOO_LARGE,
    HTTP_STATUS_414_REQUEST_URI_TOO_LARGE,
    HTTP_STATUS_415_UNSUPPORTED_MEDIA_TYPE,
    HTTP_STATUS_416_REQUESTED_RANGE_NOT_SATISFIED,
    HTTP_STATUS_417_EXPECTATION_FAILED,
    HTTP_STATUS_500_INTERNAL_SERVER_ERROR,
    HTTP_STATUS_501_NOT_IMPLEMENTED,
    HTTP_STATUS_502_BAD_GATEWAY,
    HTTP_STATUS_503_SERVICE_UNAVAILABLE,
    HTTP_STATUS_504_GATEWAY_TIME_OUT,
    HTTP_STATUS_505_HTTP_VERSION_NOT_SUPPORTED,
    // Out of numeric order: it follows 505 (40) as 41, so a range test from the 300 entry to the
    // 307 entry misses this redirect.
    HTTP_STATUS_308_PERMANENT_REDIRECT
} EFI_HTTP_STATUS_CODE;

typedef struct {
    // When true the interface's default address is used, and LocalAddress and LocalSubnet do not
    // count.
    BOOLEAN UseDefaultAddress;
    EFI_IPv4_ADDRESS LocalAddress;
    EFI_IPv4_ADDRESS LocalSubnet;
    UINT16 LocalPort;
} EFI_HTTPv4_ACCESS_POINT;

typedef struct {
    EFI_IPv6_ADDRESS LocalAddress;
    UINT16 LocalPort;
} EFI_HTTPv6_ACCESS_POINT;

typedef struct {
    EFI_HTTP_VERSION HttpVersion;
    UINT32 TimeOutMillisec;
    // Chooses which pointer of the union below is read; the two must be set together, since the
    // pointers themselves carry no mark of their kind.
    BOOLEAN LocalAddressIsIPv6;
    union {
        EFI_HTTPv4_ACCESS_POINT *IPv4Node;
        EFI_HTTPv6_ACCESS_POINT *IPv6Node;
    } AccessPoint;
} EFI_HTTP_CONFIG_DATA;

typedef struct {
    EFI_HTTP_METHOD Method;
    // The URL is in 16-bit characters, unlike the header fields, which are 8-bit strings ending in
    // NUL.
    CHAR16 *Url;
} EFI_HTTP_REQUEST_DATA;

typedef struct {
    EFI_HTTP_STATUS_CODE StatusCode;
} EFI_HTTP_RESPONSE_DATA;

typedef struct {
    CHAR8 *FieldName;
    CHAR8 *FieldValue;
} EFI_HTTP_HEADER;

typedef struct {
    // Request for a token given to Request, Response for one given to Response. A call that only
    // fetches more of the same body leaves it null, with no headers.
    union {
        EFI_HTTP_REQUEST_DATA *Request;
        EFI_HTTP_RESPONSE_DATA *Response;
    } Data;
    UINTN HeaderCount;
    // The caller supplies this array for a request; for a response the driver allocates it, and
    // the caller must free it.
    EFI_HTTP_HEADER *Headers;
    // In a response this goes in as the room at Body and comes back as the bytes received, so it
    // must be set again before each further read.
    UINTN BodyLength;
    VOID *Body;
} EFI_HTTP_MESSAGE;

// Request and Response return before the transfer ends. Token, message and buffers must stay in
// place until Event is signalled or the token is cancelled; only then does Status hold the
// outcome.
typedef struct {
    EFI_EVENT Event;
    EFI_STATUS Status;
    EFI_HTTP_MESSAGE *Message;
} EFI_HTTP_TOKEN;

struct MORVI_EFI_HTTP_PROTOCOL;
typedef EFI_STATUS(EFIAPI *EFI_HTTP_GET_MODE_DATA)(MORVI_EFI_HTTP_PROTOCOL *This,
                                                   EFI_HTTP_CONFIG_DATA *HttpConfigData);
// A null HttpConfigData resets the instance, which must be configured again before another
// request.
typedef EFI_STATUS(EFIAPI *EFI_HTTP_CONFIGURE)(MORVI_EFI_HTTP_PROTOCOL *This,
                                               EFI_HTTP_CONFIG_DATA *HttpConfigData);
typedef EFI_STATUS(EFIAPI *EFI_HTTP_REQUEST)(MORVI_EFI_HTTP_PROTOCOL *This, EFI_HTTP_TOKEN *Token);
typedef EFI_STATUS(EFIAPI *EFI_HTTP_CANCEL)(MORVI_EFI_HTTP_PROTOCOL *This, EFI_HTTP_TOKEN *Token);
typedef EFI_STATUS(EFIAPI *EFI_HTTP_RESPONSE)(MORVI_EFI_HTTP_PROTOCOL *This, EFI_HTTP_TOKEN *Token);
typedef EFI_STATUS(EFIAPI *EFI_HTTP_POLL)(MORVI_EFI_HTTP_PROTOCOL *This);

// The firmware fills this table, so the members' order and types are its binary layout: moving one
// would call another function through the wrong pointer.
struct MORVI_EFI_HTTP_PROTOCOL {
    EFI_HTTP_GET_MODE_DATA GetModeData;
    EFI_HTTP_CONFIGURE Configure;
    EFI_HTTP_REQUEST Request;
    EFI_HTTP_CANCEL Cancel;
    EFI_HTTP_RESPONSE Response;
    EFI_HTTP_POLL Poll;
};

typedef enum {
    Ip4Config2DataTypeInterfaceInfo,
    Ip4Config2DataTypePolicy,
    Ip4Config2DataTypeManualAddress,
    Ip4Config2DataTypeGateway,
    Ip4Config2DataTypeDnsServer,
    Ip4Config2DataTypeMaximum
} EFI_IP4_CONFIG2_DATA_TYPE;

// Counts CHAR16 units, so Name takes 64 bytes.
const UINTN EFI_IP4_CONFIG2_INTERFACE_INFO_NAME_SIZE = 32;

typedef struct {
    CHAR16 Name[EFI_IP4_CONFIG2_INTERFACE_INFO_NAME_SIZE];
    UINT8 IfType;
    // Says how many bytes of HwAddress count; the rest of that fixed-size field is no part of the
    // address.
    UINT32 HwAddressSize;
    EFI_MAC_ADDRESS HwAddress;
    EFI_IPv4_ADDRESS StationAddress;
    EFI_IPv4_ADDRESS SubnetMask;
    UINT32 RouteTableSize;
    EFI_IP4_ROUTE_TABLE *RouteTable;
} EFI_IP4_CONFIG2_INTERFACE_INFO;

// A manual address, gateway or DNS server can be set only under the static policy, so the policy
// is changed first.
typedef enum {
    Ip4Config2PolicyStatic,
    Ip4Config2PolicyDhcp,
    Ip4Config2PolicyMax
} EFI_IP4_CONFIG2_POLICY;

struct MORVI_EFI_IP4_CONFIG2_PROTOCOL;
// EFI_NOT_READY means the setting is still under way, not refused; a notify event registered for
// the data type tells when it is done.
typedef EFI_STATUS(EFIAPI *EFI_IP4_CONFIG2_SET_DATA)(MORVI_EFI_IP4_CONFIG2_PROTOCOL *This,
                                                     EFI_IP4_CONFIG2_DATA_TYPE DataType,
                                                     UINTN DataSize, VOID *Data);
// DataSize goes in as the room at Data; if that is too small, EFI_BUFFER_TOO_SMALL comes back with
// the size needed, as with GetInfo in file_access_volume_info.
typedef EFI_STATUS(EFIAPI *EFI_IP4_CONFIG2_GET_DATA)(MORVI_EFI_IP4_CONFIG2_PROTOCOL *This,
                                                     EFI_IP4_CONFIG2_DATA_TYPE DataType,
                                                     UINTN *DataSize, VOID *Data);
typedef EFI_STATUS(EFIAPI *EFI_IP4_CONFIG2_REGISTER_NOTIFY)(MORVI_EFI_IP4_CONFIG2_PROTOCOL *This,
                                                            EFI_IP4_CONFIG2_DATA_TYPE DataType,
                                                            EFI_EVENT Event);

struct MORVI_EFI_IP4_CONFIG2_PROTOCOL {
    EFI_IP4_CONFIG2_SET_DATA SetData;
    EFI_IP4_CONFIG2_GET_DATA GetData;
    // Both notify members share one function type, so the compiler does not notice if they are
    // swapped.
    EFI_IP4_CONFIG2_REGISTER_NOTIFY RegisterDataNotify;
    EFI_IP4_CONFIG2_REGISTER_NOTIFY UnregisterDataNotify;
};

} // extern "C"

// A response token's status when the answer came with an HTTP error status.
const EFI_STATUS MORVI_EFI_HTTP_ERROR = EFIERR(35);

// Device path nodes, read a byte at a time (they are packed and need not be aligned): offsets
// from the node's start.
const UINT8 DEVICE_PATH_NODE_HEADER_BYTES = 4;
// Messaging, IPv4: local address, remote address, ports, protocol, static flag, then (UEFI 2.0
// and later, 27 bytes) the gateway and the subnet mask.
const UINT8 IPV4_NODE_LOCAL_ADDRESS = 4;
// From the fields before it: header 4, two addresses of 4, two ports of 2, protocol 2 and flag 1
// make 19.
const UINT8 IPV4_NODE_GATEWAY = 19;
const UINT8 IPV4_NODE_SUBNET_MASK = 23;
// The mask's 4 bytes from 23 end here. A node's length must be at least this before gateway or
// mask is read, as the older, shorter form ends at 19.
const UINT8 IPV4_NODE_BYTES = 27;
// Messaging, URI: the URI's characters (RFC 3986, no NUL) after the header.
const UINT8 MESSAGING_URI_SUBTYPE = 24;
// Media, RAM disk.
const UINT8 MEDIA_RAM_DISK_SUBTYPE = 0x09;

#endif
