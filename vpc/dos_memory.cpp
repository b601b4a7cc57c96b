/*
 * Tracks conventional memory as a list of blocks in address order, where each block's data ends
 * right at the next block's header. allocate, resize and release change the list through split and
 * merge_free_after, and leave no two free blocks side by side. They then publish the result to the
 * access map, which DosServices consults before it touches the program's buffers. An owner of 0
 * means free, so allocate needs a nonzero owner.
 */
#include "vpc/dos_memory.h"

#include "vpc/guest.h"

namespace vpc {

DosMemory::DosMemory(uint16_t first_header, uint16_t end_segment, AccessMap &access)
    : access_(access) {
    // One paragraph goes to the header: from 0x1000 to 0xA000 the free block holds 0x8FFF
    // paragraphs.
    blocks_.push_back({first_header, uint16_t(end_segment - first_header - 1), 0});
    publish(blocks_.back());
}

int DosMemory::find(uint16_t segment) const {
    for (size_t i = 0; i < blocks_.size(); ++i) {
        if (blocks_[i].header + 1 == segment) {
            return int(i);
        }
    }
    return -1;
}

void DosMemory::publish(const Block &block) {
    // Headers are closed even to the owner, and the data of a free block is closed too, so use
    // after release is noticed.
    access_.set(linear(block.header, 0), PARAGRAPH, ACCESS_NONE);
    access_.set(linear(block.header + 1, 0), uint32_t(block.paragraphs) * PARAGRAPH,
                block.owner == 0 ? ACCESS_NONE : ACCESS_OWNED);
}

// Cuts blocks_[index] down to paragraphs; the rest becomes a free block behind a new header.
void DosMemory::split(size_t index, uint16_t paragraphs) {
    Block &block = blocks_[index];
    if (block.paragraphs <= paragraphs) {
        return;
    }
    // Cutting 0x100 paragraphs at header 0x2000 down to 0x40 puts a new header at 0x2041 with 0xBF
    // behind it. One spare paragraph makes a free block of size 0.
    Block rest{uint16_t(block.header + 1 + paragraphs), uint16_t(block.paragraphs - paragraphs - 1),
               0};
    // Set before the insert, which may move the vector's storage and leave the reference dangling.
    block.paragraphs = paragraphs;
    blocks_.insert(blocks_.begin() + long(index) + 1, rest);
    merge_free_after(index + 1);
    publish(blocks_[index + 1]);
}

// Changes the list only, so the caller must publish. The extra paragraph is the header that
// disappears.
void DosMemory::merge_free_after(size_t index) {
    while (index + 1 < blocks_.size() && blocks_[index + 1].owner == 0) {
        blocks_[index].paragraphs += blocks_[index + 1].paragraphs + 1;
        blocks_.erase(blocks_.begin() + long(index) + 1);
    }
}

uint16_t DosMemory::largest_free() const {
    uint16_t largest = 0;
    for (const Block &block : blocks_) {
        if (block.owner == 0 && block.paragraphs > largest) {
            largest = block.paragraphs;
        }
    }
    return largest;
}

MemoryResult DosMemory::allocate(uint16_t paragraphs, uint16_t owner) {
    for (size_t i = 0; i < blocks_.size(); ++i) {
        if (blocks_[i].owner == 0 && blocks_[i].paragraphs >= paragraphs) {
            // The first block that is large enough wins, not the best fit. It is published after
            // the split, so only the paragraphs asked for are opened.
            blocks_[i].owner = owner;
            split(i, paragraphs);
            publish(blocks_[i]);
            return {true, uint16_t(blocks_[i].header + 1), 0};
        }
    }
    return {false, DOS_ERROR_NOT_ENOUGH_MEMORY, largest_free()};
}

MemoryResult DosMemory::resize(uint16_t segment, uint16_t paragraphs) {
    const int found = find(segment);
    if (found < 0 || blocks_[size_t(found)].owner == 0) {
        return {false, DOS_ERROR_BAD_BLOCK, 0};
    }
    const size_t index = size_t(found);
    uint32_t room = blocks_[index].paragraphs;
    if (index + 1 < blocks_.size() && blocks_[index + 1].owner == 0) {
        room += blocks_[index + 1].paragraphs + 1u;
    }
    // Refused before anything changes, so the block keeps its old size.
    if (paragraphs > room) {
        return {false, DOS_ERROR_NOT_ENOUGH_MEMORY, uint16_t(room)};
    }
    // Takes in the whole free neighbour, then split gives back the excess. Growing 0x40 to 0x60
    // with 0xBF free behind makes 0x100, and leaves 0x9F free.
    merge_free_after(index);
    split(index, paragraphs);
    publish(blocks_[index]);
    return {true, segment, 0};
}

uint16_t DosMemory::release(uint16_t segment) {
    const int found = find(segment);
    if (found < 0 || blocks_[size_t(found)].owner == 0) {
        return DOS_ERROR_BAD_BLOCK;
    }
    size_t index = size_t(found);
    blocks_[index].owner = 0;
    merge_free_after(index);
    // Merging from the free block on the left pulls this one into it, so its old segment is no
    // longer found.
    if (index > 0 && blocks_[index - 1].owner == 0) {
        --index;
        merge_free_after(index);
    }
    publish(blocks_[index]);
    return 0;
}

} // namespace vpc
