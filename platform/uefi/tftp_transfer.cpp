// A TFTP read through the PXE base code that booted the program: the file's size first (the
// tsize option), then the file into memory of that size, so that a file shorter or longer than
// announced shows. Mtftp() returns only when the transfer ended: the bound is the base code's
// own (its timeout and retries per packet), which no caller can shorten.
// References: UEFI Specification, EFI_PXE_BASE_CODE_PROTOCOL.Mtftp
// (EFI_PXE_BASE_CODE_TFTP_GET_FILE_SIZE, EFI_PXE_BASE_CODE_TFTP_READ_FILE) and Mode.TftpError;
// RFC 1350 (error code 1, file not found), RFC 2348 (blksize), RFC 2349 (tsize).
#include "platform/uefi/network_boot.h"
#include "platform/uefi/remote_transfer.h"

namespace {

const UINT8 TFTP_FILE_NOT_FOUND = 1;
// OVMF keeps the high byte of the error packet's big-endian code: every code reads as 0 there.
const UINT8 TFTP_CODE_HIGH_BYTE = 0;
// The largest block one Ethernet frame carries: fewer packets than the default 512.
const UINTN TFTP_BLOCK_BYTES = 1468;
// A size larger than this is taken for a wrong answer rather than asked of the pool.
const UINT64 LARGEST_FILE = 0x40000000;

TransferOutcome failure_of(EFI_PXE_BASE_CODE_PROTOCOL *pxe, EFI_STATUS status, bool sized) {
    const EFI_PXE_BASE_CODE_MODE *mode = pxe->Mode;
    if (status == EFI_TFTP_ERROR && mode->TftpErrorReceived &&
        (mode->TftpError.ErrorCode == TFTP_FILE_NOT_FOUND ||
         mode->TftpError.ErrorCode == TFTP_CODE_HIGH_BYTE)) {
        return TransferOutcome{TRANSFER_MISSING, 0};
    }
    // Once the server has said how long the file is, a read that stops is a file cut short.
    return TransferOutcome{sized ? TRANSFER_NOT_WHOLE : TRANSFER_NO_ANSWER, 0};
}

} // namespace

TransferOutcome tftp_get(const EFI_IPv4_ADDRESS &server, const CHAR8 *name, uint8_t **bytes,
                         UINTN *length) {
    *bytes = nullptr;
    *length = 0;
    EFI_PXE_BASE_CODE_PROTOCOL *pxe = network_pxe();
    if (pxe == nullptr) {
        return TransferOutcome{TRANSFER_NO_ANSWER, 0};
    }
    EFI_IP_ADDRESS address = {};
    address.v4 = server;
    UINT8 *file = reinterpret_cast<UINT8 *>(const_cast<CHAR8 *>(name));
    UINTN block_size = TFTP_BLOCK_BYTES;
    UINT64 size = 0;
    EFI_STATUS status = pxe->Mtftp(pxe, EFI_PXE_BASE_CODE_TFTP_GET_FILE_SIZE, nullptr, FALSE, &size,
                                   &block_size, &address, file, nullptr, FALSE);
    if (EFI_ERROR(status)) {
        return failure_of(pxe, status, false);
    }
    void *memory = nullptr;
    if (size > LARGEST_FILE ||
        EFI_ERROR(uefi_boot->AllocatePool(EfiLoaderData, size == 0 ? 1 : size, &memory))) {
        return TransferOutcome{TRANSFER_NOT_WHOLE, 0};
    }
    UINT64 received = size;
    status = pxe->Mtftp(pxe, EFI_PXE_BASE_CODE_TFTP_READ_FILE, memory, FALSE, &received,
                        &block_size, &address, file, nullptr, FALSE);
    if (EFI_ERROR(status) || received != size) {
        uefi_boot->FreePool(memory);
        return EFI_ERROR(status) ? failure_of(pxe, status, true)
                                 : TransferOutcome{TRANSFER_NOT_WHOLE, 0};
    }
    *bytes = static_cast<uint8_t *>(memory);
    *length = static_cast<UINTN>(size);
    return TransferOutcome{TRANSFER_NONE, 0};
}
