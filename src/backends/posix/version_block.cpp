/*
 * Builds and reads the caller-owned block: write_version_block lays down the twelve-byte header,
 * the tree (cut short when needed) and a zeroed conversion area; clear_version_block wipes the
 * header of a failed fill; and view_version_block checks that header against the tree's root
 * before handing out the tree and the writable area.
 */
#include "version_block.h"

#include <algorithm>
#include <cstring>

#include "version_source.h"
#include "version_tree.h"

namespace quavik::version {

bool write_version_block(std::span<const std::uint8_t> tree, void* block, std::size_t capacity) {
    if (block == nullptr) {
        return false;
    }
    // A tree shorter than one node header, or longer than a 16-bit wLength can state, is refused
    // and leaves no header behind.
    if (tree.size() < kNodeHeaderSize || tree.size() > 0xFFFF) {
        clear_version_block(block, capacity);
        return false;
    }
    std::size_t size = tree.size();
    if (version_block_size(size) > capacity) {
        // About two and a half bytes of block per byte of tree; step down to what fits.
        size = std::min(size, capacity / 5 * 2);
        // With a capacity of 1000 the first guess is 400, whose block needs 1016 bytes, so the
        // loop steps down to 393, whose block needs exactly 1000.
        while (size >= kNodeHeaderSize && version_block_size(size) > capacity) {
            --size;
        }
        if (size < kNodeHeaderSize) {
            clear_version_block(block, capacity);
            return false;
        }
    }
    auto* bytes = static_cast<std::uint8_t*>(block);
    const std::size_t total = version_block_size(size);
    std::memcpy(bytes, kBlockSignature, sizeof kBlockSignature);
    store_u32le(bytes + 4, static_cast<std::uint32_t>(size));
    store_u32le(bytes + 8, static_cast<std::uint32_t>(total));
    std::uint8_t* tree_start = bytes + kBlockHeaderSize;
    std::memcpy(tree_start, tree.data(), size);
    // Rewriting the root's wLength to the kept size is what lets view_version_block match the root
    // against the header's size.
    store_u16le(tree_start, static_cast<std::uint16_t>(size));  // the root, when cut short
    std::fill(tree_start + size, bytes + total, std::uint8_t{0});
    return true;
}

void clear_version_block(void* block, std::size_t capacity) {
    if (block != nullptr) {
        std::memset(block, 0, std::min(capacity, kBlockHeaderSize));
    }
}

std::optional<BlockView> view_version_block(const void* block) {
    if (block == nullptr) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    if (std::memcmp(bytes, kBlockSignature, sizeof kBlockSignature) != 0) {
        return std::nullopt;
    }
    const std::size_t size = load_u32le(bytes + 4);
    if (size < kNodeHeaderSize || size > 0xFFFF ||
        load_u32le(bytes + 8) != version_block_size(size) ||
        load_u16le(bytes + kBlockHeaderSize) != size) {
        return std::nullopt;
    }
    BlockView view;
    view.tree = std::span<const std::uint8_t>(bytes + kBlockHeaderSize, size);
    // The block belongs to the caller, who handed it over for the conversion area to be used.
    view.area = const_cast<std::uint8_t*>(bytes + kBlockHeaderSize + align4(size));
    view.area_size = conversion_area_size(size);
    return view;
}

}  // namespace quavik::version
