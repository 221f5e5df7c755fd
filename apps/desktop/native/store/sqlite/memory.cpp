#include "apps/desktop/native/store/sqlite/memory.h"

#include <sqlite3.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/base/large_buffer.h"

namespace quorvane::store::sqlite {
namespace {

// Before every block: its size as asked for, and for a block mapped on its
// own, the threads that fault its pages in while the library fills it (a
// record is copied in as soon as its block is there). A multiple of sixteen
// bytes keeps the heap's alignment.
struct alignas(16) Header {
    std::size_t size;
    Prefault* prefault;
    bool mapped;
};

Header* header_of(void* block) {
    return static_cast<Header*>(block) - 1;
}

void* block_of(Header* header) {
    return header + 1;
}

void* allocate(int bytes) {
    if (bytes <= 0) return nullptr;
    const auto size = static_cast<std::size_t>(bytes);
    const std::size_t total = size + sizeof(Header);
    Header* header = nullptr;
    if (size >= kLargeBufferBytes) {
        void* map = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) return nullptr;
        advise_large_buffer(map, total);
        header = static_cast<Header*>(map);
        header->mapped = true;
        header->prefault = new (std::nothrow) Prefault(map, total);
    } else {
        header = static_cast<Header*>(std::malloc(total));
        if (header == nullptr) return nullptr;
        header->mapped = false;
        header->prefault = nullptr;
    }
    header->size = size;
    return block_of(header);
}

void release(void* block) {
    if (block == nullptr) return;
    Header* header = header_of(block);
    if (header->mapped) {
        delete header->prefault;
        ::munmap(header, header->size + sizeof(Header));
    } else {
        std::free(header);
    }
}

int size_of(void* block) {
    return block == nullptr ? 0 : static_cast<int>(header_of(block)->size);
}

void* reallocate(void* block, int bytes) {
    if (bytes <= 0) return nullptr;
    Header* header = header_of(block);
    const auto size = static_cast<std::size_t>(bytes);
    if (!header->mapped && size < kLargeBufferBytes) {
        auto* moved = static_cast<Header*>(std::realloc(header, size + sizeof(Header)));
        if (moved == nullptr) return nullptr;
        moved->size = size;
        return block_of(moved);
    }
    void* grown = allocate(bytes);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, header->size < size ? header->size : size);
    release(block);
    return grown;
}

int round_up(int bytes) {
    return (bytes + 7) & ~7;
}

int start(void*) {
    return SQLITE_OK;
}

void stop(void*) {}

}  // namespace

void install_memory() {
    // Once, before any connection: the library takes its allocator only
    // while it is not yet initialised.
    static const bool installed = [] {
        static const sqlite3_mem_methods methods = {allocate, release, reallocate, size_of,
                                                    round_up,  start,   stop,       nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    }();
    (void)installed;
}

}  // namespace quorvane::store::sqlite
