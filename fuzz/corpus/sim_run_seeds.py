#!/usr/bin/env python3
"""Writes the seed corpus of the sim_run target (runs worth starting from) and the inputs of its
open findings (fuzz/findings/sim_run, when there are any), each encoded the way
sim_run_fuzzer.cpp reads its input with FuzzedDataProvider: integers from the end of the input,
most significant byte first. Run it again after changing what the harness reads."""
import os

BLOCK = 65536
SCREENS = ["80x25", "80x50", "40x25", "132x60"]
KINDS = ["corrupt", "silent", "silent:id", "stuck-ibf", "read-error", "read-error-pass",
         "flaky-read", "no-memory", "kbc-stuck", "write-error", "ignore-erase"]
MAX_IMAGE_BLOCKS = 4
CORRUPT_COUNTS = [1, 2, 9, 10, 11, 19, 20]


class Input:
    def __init__(self):
        self.consumed = []

    def integer(self, value, low, high, width=8):
        """A value that ConsumeIntegralInRange(low, high) on a width-bit type gives back."""
        span, count = high - low, 0
        while count < width // 8 and (span >> (8 * count)) > 0:
            count += 1
        raw = value - low
        self.consumed += [(raw >> (8 * (count - 1 - i))) & 0xFF for i in range(count)]

    def data(self):
        return bytes(reversed(self.consumed))


FORMS = ["flash", "/B", "/C", "/C /B", "/V", "/R", "/I"]


def fill(run, mode, length):
    """A block (or the old flash) as fill_block makes it."""
    if mode[0] == "blank":
        run.integer(0, 0, 3, 32)
    elif mode[0] == "random":
        run.integer(1, 0, 3, 32)
        run.integer(mode[1], 0, 2**32 - 1, 32)
    elif mode[0] == "byte":
        run.integer(2, 0, 3, 32)
        run.integer(mode[1], 0, length - 1, 64)
        run.integer(mode[2], 0, 255)
    else:
        run.integer(3, 0, 3, 32)
        run.integer(mode[1], 0, 255)


def encode(flash_kib=256, flash_id=0xEF, pair=0, latency=0, erase_latency=100, screen="80x25",
           missing=None, faults=(), old_flash=None, option="pair", size=3 * BLOCK, blocks=None,
           form="flash", read_kib=64, size_in_k=False, lower=False, reverse=False,
           switches_first=False, saved_before=False):
    """old_flash: None (erased), a byte to fill it with, a fill mode as for blocks, or
    ("image", OFFSET, BYTE): the image already flashed, then BYTE at OFFSET."""
    run = Input()
    run.integer(flash_kib // 16, 1, 16, 32)
    run.integer(flash_id, 0, 255)
    run.integer(pair, 0, 2, 32)
    run.integer(1 if latency == 0 else 0, 0, 255)
    if latency:
        run.integer(latency, 1, 2, 32)
    run.integer(erase_latency, 0, 300, 32)
    run.integer(SCREENS.index(screen), 0, 3, 64)
    run.integer(15 if missing else 0, 0, 15, 32)
    if missing:
        run.integer(1 if missing == "ec" else 0, 0, 255)
    run.integer(len(faults), 0, 3, 32)
    for kind, block, *rest in faults:
        run.integer(block, 0, MAX_IMAGE_BLOCKS, 32)
        run.integer(KINDS.index(kind), 0, len(KINDS) - 1, 32)
        if kind == "corrupt":
            run.integer(rest[0], 0, 65535, 16)
            run.integer(CORRUPT_COUNTS.index(rest[1]), 0, len(CORRUPT_COUNTS) - 1, 64)
        elif kind == "read-error-pass":
            run.integer(rest[0], 1, 3, 32)
        elif kind == "flaky-read":
            run.integer(rest[0], 1, 3, 32)
        elif kind in ("no-memory", "kbc-stuck"):
            run.integer(rest[0], 1, 4 if kind == "no-memory" else 2, 32)
    if option == "pair":
        run.integer(2, 0, 7, 32)
    elif option is None:
        run.integer(0, 0, 7, 32)
    else:
        run.integer(1, 0, 7, 32)
        run.integer(option, 0, 3, 32)
    run.integer(size, 0, MAX_IMAGE_BLOCKS * BLOCK + BLOCK // 2 - 1, 32)
    for k in range((size + BLOCK - 1) // BLOCK):
        fill(run, (blocks or {}).get(k, ("random", k + 1)), min(BLOCK, size - k * BLOCK))
    flash_size = flash_kib * 1024
    run.integer(3 if old_flash is not None else 0, 0, 3, 32)
    if isinstance(old_flash, int):
        old_flash = ("fill", old_flash)
    if old_flash is not None and old_flash[0] == "image":
        run.integer(1, 0, 255)
        run.integer(old_flash[1], 0, flash_size - 1, 64)
        run.integer(old_flash[2], 0, 255)
    elif old_flash is not None:
        run.integer(0, 0, 255)
        fill(run, old_flash, flash_size)
    run.integer(FORMS.index(form), 0, 6, 32)
    if form == "/R":
        run.integer(read_kib // 64, 1, (flash_size + BLOCK - 1) // BLOCK + 1, 32)
        run.integer(1 if size_in_k else 0, 0, 255)
    for choice in (lower, reverse, switches_first):
        run.integer(1 if choice else 0, 0, 255)
    run.integer(15 if saved_before else 0, 0, 15, 32)
    return run.data()


SEEDS = {
    "three_blocks": encode(),
    "blank_middle_block": encode(blocks={1: ("blank",)}),
    "one_byte_in_half_b": encode(size=BLOCK, blocks={0: ("byte", 40000, 0x5A)}),
    "short_file": encode(size=30001),
    "stop_rule_tail": encode(size=BLOCK + 20000),
    "retry_once": encode(faults=[("corrupt", 1, 300, 1)]),
    "never_verifies": encode(faults=[("corrupt", 0, 7, 10)]),
    "silent_block_1": encode(size=2 * BLOCK, faults=[("silent", 1)]),
    "silent_identity": encode(faults=[("silent:id", 0)]),
    "stuck_after_erase": encode(size=2 * BLOCK, faults=[("stuck-ibf", 0)]),
    "read_error_first_pass": encode(faults=[("read-error", 1)]),
    "read_error_second_pass": encode(faults=[("read-error-pass", 1, 2)]),
    "flaky_read": encode(faults=[("flaky-read", 2, 2)]),
    "no_third_buffer": encode(faults=[("no-memory", 0, 3)]),
    "kbc_loses_disable": encode(faults=[("kbc-stuck", 0, 1)]),
    "kbc_loses_enable": encode(faults=[("kbc-stuck", 0, 2)]),
    "no_ec": encode(missing="ec"),
    "no_kbc": encode(missing="kbc"),
    "flash_smaller_than_image": encode(flash_kib=64, size=2 * BLOCK),
    "other_pair": encode(pair=1, option=0),
    "pair_2_no_option": encode(pair=2, option=None),
    "old_flash_zero": encode(old_flash=0, blocks={1: ("blank",), 2: ("fill", 0x00)}),
    "slow_ec_small_screen": encode(latency=2, erase_latency=300, screen="40x25", flash_id=0xBF),
    # The forms, mostly on two blocks, which keeps CTest's run short.
    "backup": encode(form="/B", old_flash=("random", 7), size=2 * BLOCK),
    "backup_read_error_restored":
        encode(form="/B", old_flash=0x5A, faults=[("read-error-pass", 2, 2)]),
    "backup_write_back_fails":
        encode(form="/B", old_flash=("random", 7), faults=[("corrupt", 0, 300, 20)], size=BLOCK),
    "backup_ec_stuck_no_write_back":
        encode(form="/B", old_flash=("random", 7), faults=[("stuck-ibf", 1)], size=2 * BLOCK),
    "backup_disk_full":
        encode(form="/B", old_flash=("random", 7), faults=[("write-error", 1)], size=2 * BLOCK),
    "backup_flaky_once":
        encode(form="/B", old_flash=("random", 7), faults=[("flaky-read", 1, 1)], size=2 * BLOCK),
    "backup_flaky_twice_restored":
        encode(form="/B", old_flash=("random", 7),
               faults=[("flaky-read", 0, 2), ("corrupt", 1, 300, 10)], size=2 * BLOCK),
    "backup_flash_smaller_than_image":
        encode(form="/B", flash_kib=64, old_flash=("random", 3), size=2 * BLOCK),
    "backup_exists_already": encode(form="/B", saved_before=True),
    "backup_switch_first_lower":
        encode(form="/B", lower=True, switches_first=True, size=BLOCK, flash_kib=64),
    "changed_only_one_byte_differs":
        encode(form="/C", old_flash=("image", BLOCK + 5, 0x00), size=2 * BLOCK, flash_kib=128),
    "changed_only_all_equal":
        encode(form="/C", old_flash=("image", 5, 0x6B), blocks={0: ("fill", 0x6B)},
               size=2 * BLOCK, flash_kib=128),
    "changed_with_backup_restored":
        encode(form="/C /B", old_flash=("image", BLOCK + 9, 0x00),
               faults=[("corrupt", 1, 9, 10)], reverse=True, size=2 * BLOCK, flash_kib=128),
    "verify_equal":
        encode(form="/V", old_flash=("image", 5, 0x6B), blocks={0: ("fill", 0x6B)},
               size=2 * BLOCK, flash_kib=128),
    "verify_differs":
        encode(form="/V", old_flash=("image", BLOCK + 5, 0x00), size=2 * BLOCK, flash_kib=128),
    "verify_goes_silent": encode(form="/V", faults=[("silent", 1)], size=2 * BLOCK),
    "read_whole_flash":
        encode(form="/R", flash_kib=128, old_flash=("random", 9), read_kib=128, size_in_k=True),
    "read_past_the_flash": encode(form="/R", flash_kib=80, old_flash=("random", 9), read_kib=192),
    "read_disk_full": encode(form="/R", old_flash=("random", 9), read_kib=192,
                             faults=[("write-error", 2)]),
    "read_flaky_once": encode(form="/R", read_kib=128, old_flash=("random", 9),
                              faults=[("flaky-read", 1, 1)]),
    "read_flaky_thrice": encode(form="/R", read_kib=128, faults=[("flaky-read", 1, 3)]),
    "read_exists_already": encode(form="/R", saved_before=True, lower=True),
    "identify": encode(form="/I", flash_id=0xC2, option=None),
    "identify_silent": encode(form="/I", faults=[("silent:id", 0)]),
    # The final pass. The first two were findings of the long runs while only block 0 was read
    # again: a blank block's erase wrapped onto a block with data after it had verified.
    "blank_block_0_hides_a_wrapped_erase":
        encode(flash_kib=64, blocks={0: ("blank",), 2: ("blank",)}),
    "blank_blocks_erase_a_wrapped_block_1":
        encode(flash_kib=80, flash_id=0xFF, erase_latency=158, screen="132x60", size=196822,
               blocks={0: ("blank",), 1: ("byte", 214, 0x00), 2: ("blank",), 3: ("blank",)}),
    "two_banks_that_agree":
        encode(flash_kib=128, size=4 * BLOCK,
               blocks={0: ("random", 1), 1: ("random", 2), 2: ("random", 1), 3: ("random", 2)}),
    "two_banks_that_differ":
        encode(flash_kib=128, size=4 * BLOCK,
               blocks={0: ("random", 1), 1: ("random", 2), 2: ("random", 1), 3: ("random", 3)}),
    "erase_not_taken":
        encode(faults=[("ignore-erase", 1)], blocks={1: ("blank",)}, old_flash=("random", 7)),
    "backup_erase_not_taken_restored":
        encode(form="/B", faults=[("ignore-erase", 1)], blocks={1: ("blank",)},
               old_flash=("random", 7)),
    "read_error_in_the_final_pass": encode(faults=[("read-error-pass", 1, 3)]),
}

# Found by the long runs and still open: see fuzz/README.md. None at present.
FINDINGS = {}


def write_all(folder, inputs):
    """The folder holds exactly these inputs; with none it is removed."""
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    for name, data in inputs.items():
        with open(os.path.join(folder, name), "wb") as run:
            run.write(data)
    if not inputs:
        os.rmdir(folder)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_all(os.path.join(here, "sim_run"), SEEDS)
    write_all(os.path.join(here, "..", "findings", "sim_run"), FINDINGS)
