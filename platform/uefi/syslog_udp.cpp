// One syslog datagram to UDP port 514. After PXE the base code that booted the program sends it
// (UdpWrite, which resolves the address and waits for the frame to go by itself); otherwise a
// child of the NIC's UDP service binding, configured with the station's address, whose token is
// waited for on the program's own timer for the network timeout and cancelled after it.
// References: UEFI Specification, EFI_PXE_BASE_CODE_PROTOCOL.UdpWrite,
// EFI_UDP4_SERVICE_BINDING_PROTOCOL, EFI_UDP4_PROTOCOL (Configure, Routes, Transmit, Cancel,
// Poll); RFC 5426 (syslog over UDP).
#include "platform/platform.h"
#include "platform/uefi/network_boot.h"
#include "platform/uefi/remote_transfer.h"

namespace {

EFI_GUID udp_binding_guid = EFI_UDP4_SERVICE_BINDING_PROTOCOL;
EFI_GUID udp_guid = EFI_UDP4_PROTOCOL;

const uint8_t IPV4_BYTES = 4;
const UINT8 SYSLOG_TIME_TO_LIVE = 64;

struct Datagram {
    EFI_SERVICE_BINDING *binding;
    EFI_HANDLE child;
    EFI_UDP4 *udp;
    EFI_EVENT event;
    volatile bool done;
    EFI_UDP4_CONFIG_DATA config;
    EFI_UDP4_TRANSMIT_DATA data;
    EFI_UDP4_COMPLETION_TOKEN token;
};

// Kept here: the firmware holds the token until it is signalled or the child is gone.
Datagram datagram;

void EFIAPI token_signalled(EFI_EVENT, void *context) {
    *static_cast<volatile bool *>(context) = true;
}

void copy_address(const uint8_t *from, EFI_IPv4_ADDRESS *to) {
    for (uint8_t i = 0; i < IPV4_BYTES; ++i) {
        to->Addr[i] = from[i];
    }
}

bool address_zero(const EFI_IPv4_ADDRESS &address) {
    for (uint8_t i = 0; i < IPV4_BYTES; ++i) {
        if (address.Addr[i] != 0) {
            return false;
        }
    }
    return true;
}

bool send_by_pxe(EFI_PXE_BASE_CODE_PROTOCOL *pxe, const uint8_t address[4], const char *text,
                 uint16_t count) {
    EFI_IP_ADDRESS to = {};
    copy_address(address, &to.v4);
    EFI_PXE_BASE_CODE_UDP_PORT port = SYSLOG_PORT;
    EFI_PXE_BASE_CODE_UDP_PORT from_port = 0;
    UINTN size = count;
    return !EFI_ERROR(pxe->UdpWrite(pxe, EFI_PXE_BASE_CODE_UDP_OPFLAGS_ANY_SRC_PORT, &to, &port,
                                    nullptr, nullptr, &from_port, nullptr, nullptr, &size,
                                    const_cast<char *>(text)));
}

// The default route of the boot, so that a receiver beyond the subnet is reached.
bool configure(const uint8_t address[4]) {
    EFI_UDP4_CONFIG_DATA &config = datagram.config;
    config.TimeToLive = SYSLOG_TIME_TO_LIVE;
    config.UseDefaultAddress = !network_station(&config.StationAddress, &config.SubnetMask);
    copy_address(address, &config.RemoteAddress);
    config.RemotePort = SYSLOG_PORT;
    if (EFI_ERROR(datagram.udp->Configure(datagram.udp, &config))) {
        return false;
    }
    EFI_IPv4_ADDRESS gateway = network_gateway();
    EFI_IPv4_ADDRESS any = {};
    if (!config.UseDefaultAddress && !address_zero(gateway)) {
        datagram.udp->Routes(datagram.udp, FALSE, &any, &any, &gateway);
    }
    return true;
}

bool send_by_udp(const uint8_t address[4], const char *text, uint16_t count) {
    void *interface = nullptr;
    EFI_HANDLE nic = network_nic();
    if (nic == nullptr ||
        EFI_ERROR(uefi_boot->HandleProtocol(nic, &udp_binding_guid, &interface))) {
        return false;
    }
    datagram.binding = static_cast<EFI_SERVICE_BINDING *>(interface);
    if (EFI_ERROR(datagram.binding->CreateChild(datagram.binding, &datagram.child)) ||
        EFI_ERROR(uefi_boot->HandleProtocol(datagram.child, &udp_guid, &interface))) {
        return false;
    }
    datagram.udp = static_cast<EFI_UDP4 *>(interface);
    if (!configure(address) ||
        EFI_ERROR(uefi_boot->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, token_signalled,
                                         const_cast<bool *>(&datagram.done), &datagram.event))) {
        return false;
    }
    datagram.data.DataLength = count;
    datagram.data.FragmentCount = 1;
    datagram.data.FragmentTable[0].FragmentLength = count;
    datagram.data.FragmentTable[0].FragmentBuffer = const_cast<char *>(text);
    datagram.token.Event = datagram.event;
    datagram.token.Packet.TxData = &datagram.data;
    if (EFI_ERROR(datagram.udp->Transmit(datagram.udp, &datagram.token))) {
        return false;
    }
    Deadline deadline = {};
    deadline_start(&deadline, transfer_timeout_ms());
    while (!datagram.done && !deadline_passed(&deadline)) {
        datagram.udp->Poll(datagram.udp);
    }
    deadline_end(&deadline);
    if (!datagram.done) {
        datagram.udp->Cancel(datagram.udp, &datagram.token);
        return false;
    }
    return !EFI_ERROR(datagram.token.Status);
}

void datagram_release(void) {
    if (datagram.udp != nullptr) {
        datagram.udp->Configure(datagram.udp, nullptr);
    }
    if (datagram.child != nullptr) {
        datagram.binding->DestroyChild(datagram.binding, datagram.child);
    }
    if (datagram.event != nullptr) {
        uefi_boot->CloseEvent(datagram.event);
    }
    datagram = Datagram{};
}

} // namespace

bool syslog_send(const uint8_t address[4], const char *text, uint16_t count) {
    if (!network_mode() || task_priority_raised()) {
        return false;
    }
    if (!network_link_up()) {
        return false;
    }
    EFI_PXE_BASE_CODE_PROTOCOL *pxe = network_pxe();
    if (pxe != nullptr) {
        return send_by_pxe(pxe, address, text, count);
    }
    datagram = Datagram{};
    bool sent = send_by_udp(address, text, count);
    datagram_release();
    return sent;
}
