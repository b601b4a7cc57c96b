#!/usr/bin/env python3
"""Writes the seed corpus of the sim_run target (runs worth starting from) and the inputs of its
open findings (fuzz/findings/sim_run), each encoded the way sim_run_fuzzer.cpp reads its input
with FuzzedDataProvider: integers from the end of the input, most significant byte first. Run it
again after changing what the harness reads."""
import os

BLOCK = 65536
SCREENS = ["80x25", "80x50", "40x25", "132x60"]
KINDS = ["corrupt", "silent", "silent:id", "stuck-ibf", "read-error", "read-error-pass",
         "flaky-read", "no-memory", "kbc-stuck", "write-error"]
CORRUPT_COUNTS = [1, 2, 9, 10, 11]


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


def encode(flash_kib=256, flash_id=0xEF, pair=0, latency=0, erase_latency=100, screen="80x25",
           missing=None, faults=(), old_flash=None, option="pair", size=3 * BLOCK, blocks=None):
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
        run.integer(block, 0, 3, 32)
        run.integer(KINDS.index(kind), 0, 9, 32)
        if kind == "corrupt":
            run.integer(rest[0], 0, 65535, 16)
            run.integer(CORRUPT_COUNTS.index(rest[1]), 0, 4, 64)
        elif kind == "read-error-pass":
            run.integer(rest[0], 1, 2, 32)
        elif kind == "flaky-read":
            run.integer(rest[0], 1, 3, 32)
        elif kind in ("no-memory", "kbc-stuck"):
            run.integer(rest[0], 1, 4 if kind == "no-memory" else 2, 32)
    run.integer(3 if old_flash is not None else 0, 0, 3, 32)
    if old_flash is not None:
        run.integer(old_flash, 0, 255)
    if option == "pair":
        run.integer(2, 0, 7, 32)
    elif option is None:
        run.integer(0, 0, 7, 32)
    else:
        run.integer(1, 0, 7, 32)
        run.integer(option, 0, 3, 32)
    run.integer(size, 0, 3 * BLOCK + BLOCK // 2 - 1, 32)
    for k in range((size + BLOCK - 1) // BLOCK):
        mode = (blocks or {}).get(k, ("random", k + 1))
        if mode[0] == "blank":
            run.integer(0, 0, 3, 32)
        elif mode[0] == "random":
            run.integer(1, 0, 3, 32)
            run.integer(mode[1], 0, 2**32 - 1, 32)
        elif mode[0] == "byte":
            run.integer(2, 0, 3, 32)
            run.integer(mode[1], 0, min(BLOCK, size - k * BLOCK) - 1, 64)
            run.integer(mode[2], 0, 255)
        else:
            run.integer(3, 0, 3, 32)
            run.integer(mode[1], 0, 255)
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
}

# Found by the long runs and still open: see fuzz/README.md.
FINDINGS = {
    "blank_block_0_hides_a_wrapped_erase":
        encode(flash_kib=64, blocks={0: ("blank",), 2: ("blank",)}),
}


def write_all(folder, inputs):
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    for name, data in inputs.items():
        with open(os.path.join(folder, name), "wb") as run:
            run.write(data)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_all(os.path.join(here, "sim_run"), SEEDS)
    write_all(os.path.join(here, "..", "findings", "sim_run"), FINDINGS)
