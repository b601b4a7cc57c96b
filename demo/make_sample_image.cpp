// Writes the demo's sample image: four blocks of 64 KiB, block 1 blank (all 0xFF).
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample-image FILE\n");
        return 64;
    }
    const size_t block_size = 65536;
    const size_t blocks = 4;
    const size_t blank_block = 1;
    std::vector<uint8_t> image(block_size * blocks);
    uint32_t state = 0x4D4F5256; // any fixed seed: the image is the same on every build
    for (size_t i = 0; i < image.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        image[i] = i / block_size == blank_block ? 0xFF : static_cast<uint8_t>(state >> 24);
    }
    std::FILE *file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(image.data(), 1, image.size(), file) != image.size() ||
        std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
