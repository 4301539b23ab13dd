// Writing the new area file. The layout's records are copied in order into one buffer, a
// cleared name getting its length set to 0 in the copy, and the buffer is written whole each
// time it fills. The disk is asked to start on what is written every megabyte, so that the sync
// before the rename has less left to wait for.
#include "engine/layout_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {
constexpr std::size_t buffer_size = 256 * 1024;
constexpr std::uint64_t write_back_size = 1024 * 1024;

struct BufferedWrite {
    SystemFile* file = nullptr;
    // How much has been written, which is where the next write goes, and how far the disk has
    // been asked to start on it.
    std::uint64_t written = 0;
    std::uint64_t asked = 0;
    // The error code of the write that failed; 0 while none has.
    int error = 0;
    std::array<unsigned char, buffer_size> bytes;
    std::size_t filled = 0;
};

// Kept off the stack, which the buffer would take a good part of.
BufferedWrite buffered;
} // namespace

// After a failed write nothing more is written: the caller reports the first failure.
static void write_buffer(BufferedWrite& write) {
    const std::size_t size = write.filled;
    write.filled = 0;
    if (write.error != 0 || size == 0)
        return;
    if (const SystemError error = write_at(*write.file, write.written, write.bytes.data(), size)) {
        write.error = error.code != 0 ? error.code : EIO;
        return;
    }
    write.written += size;
    if (write.written - write.asked < write_back_size)
        return;
    start_writing_back(*write.file, write.asked, write.written - write.asked);
    write.asked = write.written;
}

static void add_bytes(BufferedWrite& write, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        if (write.filled == buffer_size)
            write_buffer(write);
        const std::size_t piece = std::min(size, buffer_size - write.filled);
        std::memcpy(write.bytes.data() + write.filled, data, piece);
        write.filled += piece;
        data += piece;
        size -= piece;
    }
}

static void add_cleared(BufferedWrite& write, const unsigned char* record, std::size_t size) {
    if (write.filled + size > buffer_size)
        write_buffer(write);
    unsigned char* copy = write.bytes.data() + write.filled;
    std::memcpy(copy, record, size);
    copy[name_length_offset] = 0;
    write.filled += size;
}

static void write_piece(BufferedWrite& write, const AreaFileContent& areas,
                        const LayoutPiece& piece) {
    const std::size_t record_size = areas.record_size;
    const unsigned char* first = areas.bytes.data + std::size_t{piece.first} * record_size;
    if (piece.naming == Naming::Kept) {
        add_bytes(write, first, std::size_t{piece.count} * record_size);
        return;
    }
    for (std::uint32_t record = 0; record < piece.count; ++record)
        add_cleared(write, first + std::size_t{record} * record_size, record_size);
}

// The records of a sorted file lie scattered over the old one: those a few pieces ahead are
// asked for while one is copied, so that the waits for them overlap rather than follow one
// another. A long piece is read in order, which needs no asking.
constexpr std::size_t pieces_ahead = 12;
constexpr std::size_t cache_line_size = 64;

static void fetch_ahead(const AreaFileContent& areas, const LayoutPiece& piece) {
    const unsigned char* record = areas.bytes.data + std::size_t{piece.first} * areas.record_size;
    for (std::size_t offset = 0; offset < areas.record_size; offset += cache_line_size)
        __builtin_prefetch(record + offset);
}

int write_layout(SystemFile& file, std::uint64_t& written, const AreaFileContent& areas,
                 const AreaLayout& layout) {
    BufferedWrite& write = buffered;
    write.file = &file;
    write.written = written;
    write.asked = written;
    write.error = 0;
    write.filled = 0;
    const std::size_t count = layout.pieces.count;
    for (std::size_t index = 0; index < count && write.error == 0; ++index) {
        if (index + pieces_ahead < count)
            fetch_ahead(areas, layout.pieces.items[index + pieces_ahead]);
        write_piece(write, areas, layout.pieces.items[index]);
    }
    write_buffer(write);
    written = write.written;
    return write.error;
}
