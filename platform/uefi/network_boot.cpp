// Network mode, found from the loaded image once at start. After HTTP boot the image's device
// path holds the URI it was fetched from and an IPv4 node with the address DHCP gave (a disk
// image booted over HTTP adds a RAM disk node under them); its job is the URI's folder with
// MORVI.JOB. After PXE the image's device is the NIC, with the PXE base code that booted it: the
// job is in the boot file's folder on the boot server, and the station's address is the base
// code's (the device path's IPv4 node holds zeros there). iPXE hands over a device with its own
// file system and PXE base code on it; it has taken the NIC from the firmware, whose services
// come back once connected again.
// References: UEFI Specification, EFI_LOADED_IMAGE_PROTOCOL and
// EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL, EFI_BOOT_SERVICES.LocateDevicePath and
// ConnectController, EFI_PXE_BASE_CODE_PROTOCOL (EFI_PXE_BASE_CODE_MODE),
// EFI_SIMPLE_NETWORK_PROTOCOL, EFI_IP4_CONFIG2_PROTOCOL, HTTP Boot; RFC 951 (BOOTP: siaddr,
// file), RFC 2131 and RFC 2132 (options 3, 52, 54, 67).
#include "platform/uefi/network_boot.h"
#include "platform/platform.h"
#include "platform/uefi/efi_http.h"
#include "platform/uefi/remote_transfer.h"

namespace {

EFI_GUID loaded_image_guid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
EFI_GUID loaded_image_path_guid = EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID;
EFI_GUID device_path_guid = EFI_DEVICE_PATH_PROTOCOL_GUID;
EFI_GUID pxe_guid = EFI_PXE_BASE_CODE_PROTOCOL_GUID;
EFI_GUID file_system_guid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
EFI_GUID simple_network_guid = EFI_SIMPLE_NETWORK_PROTOCOL_GUID;
EFI_GUID http_binding_guid = MORVI_EFI_HTTP_SERVICE_BINDING_PROTOCOL_GUID;
EFI_GUID ip4_config2_guid = MORVI_EFI_IP4_CONFIG2_PROTOCOL_GUID;

const char JOB_FILE[] = "MORVI.JOB";
const char TFTP_SCHEME[] = "tftp://";
const UINTN JOB_URL_MOST = 255;
const char SLASH = '/';
const char BACKSLASH = '\\';
const char QUERY = '?';
const char FRAGMENT = '#';
const uint8_t IPV4_BYTES = 4;
const uint8_t DECIMAL_BASE = 10;

// BOOTP and DHCP, in the packet as the base code keeps it.
const UINTN BOOTP_SIADDR = 20;
const UINTN BOOTP_FILE = 108;
const UINTN BOOTP_FILE_BYTES = 128;
const UINTN DHCP_OPTIONS = 240; // after the magic cookie
const uint8_t DHCP_OPTION_PAD = 0;
const uint8_t DHCP_OPTION_ROUTER = 3;
const uint8_t DHCP_OPTION_END = 255;
const uint8_t DHCP_OPTION_OVERLOAD = 52;
const uint8_t DHCP_OPTION_SERVER_ID = 54;
const uint8_t DHCP_OPTION_BOOTFILE = 67;
const uint8_t OVERLOAD_FILE = 0x01; // the file field holds options, not a name

// iPXE's NIC: how long DHCP through the firmware may take, and how often it is looked at.
const uint32_t DHCP_WAIT_MS = 30000;
const UINTN DHCP_POLL_US = 100000;

struct BootState {
    NetworkBoot kind;
    EFI_HANDLE device;
    EFI_DEVICE_PATH *path;
    EFI_HANDLE http_nic;
    EFI_HANDLE nic;
    bool station_known;
    EFI_IPv4_ADDRESS station;
    EFI_IPv4_ADDRESS subnet;
    EFI_IPv4_ADDRESS gateway;
    EFI_PXE_BASE_CODE_PROTOCOL *pxe;
    bool job_named;
    char job[JOB_URL_MOST + 1];
};

BootState boot;

// What the device path says of a network boot.
struct PathFacts {
    const uint8_t *uri;
    UINTN uri_length;
    bool ram_disk;
    bool ipv4;
    EFI_IPv4_ADDRESS local;
    EFI_IPv4_ADDRESS subnet;
    EFI_IPv4_ADDRESS gateway;
};

// Appends to the job's name; false once it does not fit.
struct NameInto {
    char *text;
    UINTN length;
    bool fits;
};

void put(NameInto &into, char c) {
    if (into.length >= JOB_URL_MOST) {
        into.fits = false;
        return;
    }
    into.text[into.length++] = c;
    into.text[into.length] = 0;
}

void put_text(NameInto &into, const char *text) {
    for (; *text != 0; ++text) {
        put(into, *text);
    }
}

void put_decimal(NameInto &into, uint8_t value) {
    const uint8_t HUNDRED = 100;
    if (value >= HUNDRED) {
        put(into, static_cast<char>('0' + value / HUNDRED));
    }
    if (value >= DECIMAL_BASE) {
        put(into, static_cast<char>('0' + value / DECIMAL_BASE % DECIMAL_BASE));
    }
    put(into, static_cast<char>('0' + value % DECIMAL_BASE));
}

void put_address(NameInto &into, const uint8_t *address) {
    for (uint8_t i = 0; i < IPV4_BYTES; ++i) {
        if (i != 0) {
            put(into, '.');
        }
        put_decimal(into, address[i]);
    }
}

void copy_address(const uint8_t *from, EFI_IPv4_ADDRESS *to) {
    for (uint8_t i = 0; i < IPV4_BYTES; ++i) {
        to->Addr[i] = from[i];
    }
}

bool address_zero(const uint8_t *address) {
    for (uint8_t i = 0; i < IPV4_BYTES; ++i) {
        if (address[i] != 0) {
            return false;
        }
    }
    return true;
}

// A node shorter than its header ends the walk: the path is not whole.
void read_path(const EFI_DEVICE_PATH *node, PathFacts *facts) {
    *facts = PathFacts{};
    for (; !IsDevicePathEnd(node); node = NextDevicePathNode(node)) {
        UINTN bytes = DevicePathNodeLength(node);
        if (bytes < DEVICE_PATH_NODE_HEADER_BYTES) {
            return;
        }
        const uint8_t *raw = reinterpret_cast<const uint8_t *>(node);
        if (DevicePathType(node) == MESSAGING_DEVICE_PATH &&
            DevicePathSubType(node) == MESSAGING_URI_SUBTYPE &&
            bytes > DEVICE_PATH_NODE_HEADER_BYTES) {
            facts->uri = raw + DEVICE_PATH_NODE_HEADER_BYTES;
            facts->uri_length = bytes - DEVICE_PATH_NODE_HEADER_BYTES;
        } else if (DevicePathType(node) == MESSAGING_DEVICE_PATH &&
                   DevicePathSubType(node) == MSG_IPv4_DP && bytes >= IPV4_NODE_BYTES) {
            facts->ipv4 = true;
            copy_address(raw + IPV4_NODE_LOCAL_ADDRESS, &facts->local);
            copy_address(raw + IPV4_NODE_SUBNET_MASK, &facts->subnet);
            copy_address(raw + IPV4_NODE_GATEWAY, &facts->gateway);
        } else if (DevicePathType(node) == MEDIA_DEVICE_PATH &&
                   DevicePathSubType(node) == MEDIA_RAM_DISK_SUBTYPE) {
            facts->ram_disk = true;
        }
    }
}

// The URI up to its last "/" (a query or a fragment left out), then the job's file.
bool name_http_job(const PathFacts &facts) {
    UINTN folder = 0;
    for (UINTN i = 0; i < facts.uri_length; ++i) {
        char c = static_cast<char>(facts.uri[i]);
        if (c == 0 || c == QUERY || c == FRAGMENT) {
            break;
        }
        if (c == SLASH) {
            folder = i + 1;
        }
    }
    NameInto into = {boot.job, 0, true};
    boot.job[0] = 0;
    for (UINTN i = 0; i < folder; ++i) {
        put(into, static_cast<char>(facts.uri[i]));
    }
    put_text(into, JOB_FILE);
    return folder != 0 && into.fits;
}

// The packet the boot file came from: a boot server's reply, else a proxy's offer, else the
// DHCP server's acknowledgement.
const uint8_t *boot_packet(const EFI_PXE_BASE_CODE_MODE *mode) {
    if (mode->PxeReplyReceived) {
        return mode->PxeReply.Raw;
    }
    if (mode->ProxyOfferReceived) {
        return mode->ProxyOffer.Raw;
    }
    return mode->DhcpAckReceived ? mode->DhcpAck.Raw : nullptr;
}

// The option's value and length, or null; the walk stops at the packet's end.
const uint8_t *dhcp_option(const uint8_t *packet, uint8_t code, uint8_t *length) {
    const UINTN packet_bytes = sizeof(EFI_PXE_BASE_CODE_PACKET);
    for (UINTN at = DHCP_OPTIONS; at < packet_bytes && packet[at] != DHCP_OPTION_END;) {
        if (packet[at] == DHCP_OPTION_PAD) {
            ++at;
            continue;
        }
        if (at + 1 >= packet_bytes || at + 2 + packet[at + 1] > packet_bytes) {
            return nullptr;
        }
        if (packet[at] == code) {
            *length = packet[at + 1];
            return packet + at + 2;
        }
        at += 2 + packet[at + 1];
    }
    return nullptr;
}

// As the base code itself takes the boot file: option 67 first, else the file field unless
// option 52 says it holds options.
void boot_file(const uint8_t *packet, const uint8_t **name, UINTN *length) {
    uint8_t option_length = 0;
    const uint8_t *option = dhcp_option(packet, DHCP_OPTION_BOOTFILE, &option_length);
    if (option != nullptr) {
        *name = option;
        *length = option_length;
        return;
    }
    uint8_t overload_length = 0;
    const uint8_t *overload = dhcp_option(packet, DHCP_OPTION_OVERLOAD, &overload_length);
    *name = packet + BOOTP_FILE;
    *length = 0;
    if (overload != nullptr && overload_length != 0 && (overload[0] & OVERLOAD_FILE) != 0) {
        return;
    }
    while (*length < BOOTP_FILE_BYTES && (*name)[*length] != 0) {
        ++*length;
    }
}

bool name_tftp_job(const EFI_PXE_BASE_CODE_MODE *mode) {
    const uint8_t *packet = boot_packet(mode);
    if (packet == nullptr) {
        return false;
    }
    const uint8_t *server = packet + BOOTP_SIADDR;
    uint8_t server_length = 0;
    if (address_zero(server)) {
        server = dhcp_option(packet, DHCP_OPTION_SERVER_ID, &server_length);
        if (server == nullptr || server_length != IPV4_BYTES) {
            return false;
        }
    }
    const uint8_t *file = nullptr;
    UINTN file_length = 0;
    boot_file(packet, &file, &file_length);
    UINTN folder = 0;
    for (UINTN i = 0; i < file_length && file[i] != 0; ++i) {
        if (file[i] == SLASH || file[i] == BACKSLASH) {
            folder = i + 1;
        }
    }
    NameInto into = {boot.job, 0, true};
    boot.job[0] = 0;
    put_text(into, TFTP_SCHEME);
    put_address(into, server);
    put(into, SLASH);
    for (UINTN i = 0; i < folder; ++i) {
        put(into, static_cast<char>(file[i]));
    }
    put_text(into, JOB_FILE);
    return into.fits;
}

bool on_handle(EFI_HANDLE handle, EFI_GUID *protocol, void **interface) {
    return handle != nullptr && !EFI_ERROR(uefi_boot->HandleProtocol(handle, protocol, interface));
}

// The handle along the path that holds the protocol; LocateDevicePath moves its own copy.
EFI_HANDLE along_path(EFI_GUID *protocol) {
    if (boot.path == nullptr) {
        return nullptr;
    }
    EFI_DEVICE_PATH *rest = boot.path;
    EFI_HANDLE handle = nullptr;
    if (EFI_ERROR(uefi_boot->LocateDevicePath(protocol, &rest, &handle))) {
        return nullptr;
    }
    return handle;
}

// The whole path the image was loaded from, else its device's.
EFI_DEVICE_PATH *image_path(EFI_HANDLE device) {
    void *path = nullptr;
    if (on_handle(uefi_image, &loaded_image_path_guid, &path) ||
        on_handle(device, &device_path_guid, &path)) {
        return static_cast<EFI_DEVICE_PATH *>(path);
    }
    return nullptr;
}

void find_nics(void) {
    boot.http_nic = along_path(&http_binding_guid);
    boot.nic = along_path(&simple_network_guid);
}

void take_pxe_station(const EFI_PXE_BASE_CODE_MODE *mode) {
    copy_address(mode->StationIp.v4.Addr, &boot.station);
    copy_address(mode->SubnetMask.v4.Addr, &boot.subnet);
    boot.station_known = !address_zero(boot.station.Addr);
    uint8_t length = 0;
    const uint8_t *router = mode->DhcpAckReceived
                                ? dhcp_option(mode->DhcpAck.Raw, DHCP_OPTION_ROUTER, &length)
                                : nullptr;
    if (router != nullptr && length >= IPV4_BYTES) {
        copy_address(router, &boot.gateway);
    }
}

NetworkBoot classify(const PathFacts &facts, bool file_system, bool pxe) {
    if (facts.uri != nullptr || facts.ram_disk) {
        return NETWORK_BOOT_HTTP;
    }
    void *network = nullptr;
    if (file_system && (pxe || on_handle(boot.device, &simple_network_guid, &network))) {
        return NETWORK_BOOT_IPXE;
    }
    return pxe ? NETWORK_BOOT_PXE : NETWORK_BOOT_NONE;
}

} // namespace

NetworkBoot network_boot_find(void) {
    boot = BootState{};
    void *image = nullptr;
    if (!on_handle(uefi_image, &loaded_image_guid, &image)) {
        return NETWORK_BOOT_NONE;
    }
    boot.device = static_cast<EFI_LOADED_IMAGE *>(image)->DeviceHandle;
    boot.path = image_path(boot.device);
    PathFacts facts = {};
    if (boot.path != nullptr) {
        read_path(boot.path, &facts);
    }
    void *file_system = nullptr;
    void *pxe = nullptr;
    bool has_file_system = on_handle(boot.device, &file_system_guid, &file_system);
    bool has_pxe = on_handle(boot.device, &pxe_guid, &pxe);
    boot.kind = classify(facts, has_file_system, has_pxe);
    if (boot.kind == NETWORK_BOOT_HTTP) {
        boot.job_named = facts.uri != nullptr && name_http_job(facts);
        boot.station = facts.local;
        boot.subnet = facts.subnet;
        boot.gateway = facts.gateway;
        boot.station_known = facts.ipv4 && !address_zero(facts.local.Addr);
    } else if (boot.kind == NETWORK_BOOT_PXE) {
        boot.pxe = static_cast<EFI_PXE_BASE_CODE_PROTOCOL *>(pxe);
        boot.job_named = name_tftp_job(boot.pxe->Mode);
        take_pxe_station(boot.pxe->Mode);
    } else if (boot.kind == NETWORK_BOOT_IPXE && has_pxe) {
        take_pxe_station(static_cast<EFI_PXE_BASE_CODE_PROTOCOL *>(pxe)->Mode);
    }
    find_nics();
    return boot.kind;
}

const char *network_boot_job(void) {
    return boot.job_named ? boot.job : nullptr;
}

NetworkBoot network_boot_kind(void) {
    return boot.kind;
}

// iPXE's own services stay on the device; the firmware's bind beside them once connected. The
// station's address is the one iPXE's base code holds, else the one the firmware's DHCP gives,
// read from its interface information.
bool network_services_restore(void) {
    uefi_boot->ConnectController(boot.device, nullptr, nullptr, TRUE);
    find_nics();
    void *config = nullptr;
    if (boot.station_known) {
        return true;
    }
    if (!on_handle(boot.nic, &ip4_config2_guid, &config)) {
        return false;
    }
    MORVI_EFI_IP4_CONFIG2_PROTOCOL *ip4 = static_cast<MORVI_EFI_IP4_CONFIG2_PROTOCOL *>(config);
    EFI_IP4_CONFIG2_POLICY policy = Ip4Config2PolicyDhcp;
    ip4->SetData(ip4, Ip4Config2DataTypePolicy, sizeof policy, &policy);
    Deadline deadline = {};
    deadline_start(&deadline, DHCP_WAIT_MS);
    do {
        EFI_IP4_CONFIG2_INTERFACE_INFO info = {};
        UINTN size = sizeof info;
        EFI_STATUS status = ip4->GetData(ip4, Ip4Config2DataTypeInterfaceInfo, &size, &info);
        if (!EFI_ERROR(status) && !address_zero(info.StationAddress.Addr)) {
            boot.station = info.StationAddress;
            boot.subnet = info.SubnetMask;
            boot.station_known = true;
            break;
        }
        uefi_boot->Stall(DHCP_POLL_US);
    } while (!deadline_passed(&deadline));
    deadline_end(&deadline);
    return boot.station_known;
}

EFI_HANDLE network_http_nic(void) {
    return boot.http_nic;
}

EFI_HANDLE network_nic(void) {
    return boot.nic;
}

bool network_station(EFI_IPv4_ADDRESS *address, EFI_IPv4_ADDRESS *subnet) {
    *address = boot.station;
    *subnet = boot.subnet;
    return boot.station_known;
}

EFI_IPv4_ADDRESS network_gateway(void) {
    return boot.gateway;
}

EFI_PXE_BASE_CODE_PROTOCOL *network_pxe(void) {
    return boot.pxe;
}

bool network_mode(void) {
    return boot.kind != NETWORK_BOOT_NONE;
}

bool network_can_upload(void) {
    return boot.http_nic != nullptr;
}

// A NIC that cannot tell has its link up. GetStatus brings the media state up to date, as the
// firmware's own network driver asks for it.
bool network_link_up(void) {
    void *interface = nullptr;
    if (!on_handle(boot.nic, &simple_network_guid, &interface)) {
        return true;
    }
    EFI_SIMPLE_NETWORK_PROTOCOL *network = static_cast<EFI_SIMPLE_NETWORK_PROTOCOL *>(interface);
    if (network->Mode == nullptr || !network->Mode->MediaPresentSupported) {
        return true;
    }
    UINT32 interrupts = 0;
    network->GetStatus(network, &interrupts, nullptr);
    return network->Mode->MediaPresent;
}

bool network_mac_address(uint8_t mac[MAC_ADDRESS_BYTES]) {
    void *interface = nullptr;
    if (!on_handle(boot.nic, &simple_network_guid, &interface)) {
        return false;
    }
    const EFI_SIMPLE_NETWORK_MODE *mode =
        static_cast<EFI_SIMPLE_NETWORK_PROTOCOL *>(interface)->Mode;
    if (mode == nullptr || mode->HwAddressSize < MAC_ADDRESS_BYTES) {
        return false;
    }
    for (uint8_t i = 0; i < MAC_ADDRESS_BYTES; ++i) {
        mac[i] = mode->CurrentAddress.Addr[i];
    }
    return true;
}
