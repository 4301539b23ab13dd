// Describing the new area file, and writing it. The records are gathered through one buffer
// (the kernel takes a few large writes much faster than many small ones), long runs of
// unchanged records go out straight from the old file's bytes, and the disk is asked to start
// on what is written while the rest is gathered, so that the sync before the rename has less
// left to wait for.
#include "areas/area_layout.h"

#include "platform/report.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {
constexpr std::size_t gather_size = 256 * 1024;
constexpr std::uint64_t write_back_size = 1024 * 1024;

struct Gathering {
    FileInProgress* made = nullptr;
    std::array<unsigned char, gather_size> bytes;
    std::size_t filled = 0;
    // Where the disk has been asked to take the bytes up to.
    std::uint64_t written_back = 0;
};

Gathering gathering;
} // namespace

void reserve_layout(AreaLayout& layout, std::size_t most_pieces) {
    if (!reserve_items(layout.pieces, most_pieces))
        refuse_for_memory();
}

// Area files hold at most most_areas records, so every number fits the piece's fields.
void add_to_layout(AreaLayout& layout, std::size_t first, std::size_t count, Naming naming) {
    if (count == 0)
        return;
    MemoryBlock<LayoutPiece>& pieces = layout.pieces;
    if (pieces.count > 0) {
        LayoutPiece& last = pieces.items[pieces.count - 1];
        if (last.naming == naming && last.first + last.count == first) {
            last.count += static_cast<std::uint32_t>(count);
            return;
        }
    }
    const LayoutPiece piece = {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count),
                               naming};
    if (!append_item(pieces, piece))
        refuse_for_memory();
}

static void write_out(Gathering& write, const unsigned char* data, std::size_t size) {
    FileInProgress& made = *write.made;
    write_to_file(made, data, size);
    if (made.written - write.written_back >= write_back_size) {
        start_writing_back(made.file, write.written_back, made.written - write.written_back);
        write.written_back = made.written;
    }
}

static void flush_gathered(Gathering& write) {
    write_out(write, write.bytes.data(), std::exchange(write.filled, 0));
}

static void add_bytes(Gathering& write, const unsigned char* data, std::size_t size) {
    if (size >= write.bytes.size() / 4) {
        flush_gathered(write);
        write_out(write, data, size);
        return;
    }
    if (write.bytes.size() - write.filled < size)
        flush_gathered(write);
    std::memcpy(write.bytes.data() + write.filled, data, size);
    write.filled += size;
}

static void write_piece(Gathering& write, const AreaFileContent& areas, const LayoutPiece& piece) {
    const std::size_t record_size = areas.record_size;
    const unsigned char* start = areas.bytes.data + std::size_t{piece.first} * record_size;
    if (piece.naming == Naming::Kept) {
        add_bytes(write, start, std::size_t{piece.count} * record_size);
        return;
    }
    // Each record lands whole in the buffer, where its name is cleared.
    for (std::size_t record = 0; record < piece.count; ++record) {
        add_bytes(write, start + record * record_size, record_size);
        write.bytes[write.filled - record_size + name_length_offset] = 0;
    }
}

void write_layout(FileInProgress& made, const AreaFileContent& areas, const AreaLayout& layout) {
    Gathering& write = gathering;
    write.made = &made;
    write.filled = 0;
    write.written_back = made.written;
    for (std::size_t index = 0; index < layout.pieces.count; ++index)
        write_piece(write, areas, layout.pieces.items[index]);
    flush_gathered(write);
}
