// How the firmware started the program when it did so over the network, found once at start
// from the loaded image: HTTP boot (a URI node on the image's device path, also for a disk image
// held on a RAM disk), PXE (the PXE base code on the image's device), or a program chained by
// iPXE (its read-only file system and the PXE base code on the device). What the transfers need
// of it: the NIC, the station's address, the PXE base code.
#ifndef MORVI_PLATFORM_UEFI_NETWORK_BOOT_H
#define MORVI_PLATFORM_UEFI_NETWORK_BOOT_H

#include "platform/uefi/uefi.h"

enum NetworkBoot {
    NETWORK_BOOT_NONE, // a stick, a disk, the shell
    NETWORK_BOOT_HTTP,
    NETWORK_BOOT_PXE,
    NETWORK_BOOT_IPXE,
};

// Started by the firmware: looks at the loaded image once. The job of an HTTP or PXE boot is
// then a server's name (network_boot_job); iPXE's is on its file system, as a stick's is.
NetworkBoot network_boot_find(void);
// "http://HOST[:PORT]/FOLDER/MORVI.JOB" or "tftp://SERVER/FOLDER/MORVI.JOB" beside the program
// after an HTTP or PXE boot; null otherwise.
const char *network_boot_job(void);
// After iPXE: the firmware's network services are connected to the NIC again and the station
// gets its address by DHCP, within the bound; false when no address came.
bool network_services_restore(void);
NetworkBoot network_boot_kind(void);

// The NIC's handle that holds the HTTP service binding; null when the firmware has none there.
EFI_HANDLE network_http_nic(void);
// The NIC's handle that holds the simple network protocol (the UDP service binding is there).
EFI_HANDLE network_nic(void);
// The station's own address and subnet mask, for the children of the firmware's services;
// false when none is known.
bool network_station(EFI_IPv4_ADDRESS *address, EFI_IPv4_ADDRESS *subnet);
// The default gateway the boot gave, all zeros when none.
EFI_IPv4_ADDRESS network_gateway(void);
// False when the NIC says its link is down (a cable pulled, a switch restarting): a transfer
// then ends at once, where TCP would wait inside the firmware for the link to come back.
bool network_link_up(void);
// The PXE base code that booted the program; null after any other boot.
EFI_PXE_BASE_CODE_PROTOCOL *network_pxe(void);

#endif
