// Writing the new area file. One writer hands the system the records as
// runs, many to a call (the kernel takes a few large writes much faster than many small ones):
// long runs of the old file's bytes straight from where they lie, so that no copy of them is
// made first, and short ones and records whose names are cleared laid out side by side. The disk is
// asked to start on what is written while the rest is gathered, so that the sync before the rename
// has less left to wait for.
#include "engine/layout_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {
// The runs of one call that writes, and room for the bytes that are not written from where they
// lie: records whose names are cleared, and short runs, which the kernel walks more slowly than
// it copies their bytes (a sorted file is a run for every record).
constexpr std::size_t most_runs = 1024;
constexpr std::size_t staging_size = 256 * 1024;
constexpr std::size_t shortest_direct_run = 16 * 1024;
constexpr std::uint64_t largest_batch = 1024 * 1024;
constexpr std::uint32_t no_source = UINT32_MAX;

struct Gathering {
    SystemFile* file = nullptr;
    // How much has been written, which is where the next write goes.
    std::uint64_t written = 0;
    // The error code of the write that failed; 0 while none has.
    int error = 0;
    std::array<ByteRun, most_runs> runs;
    std::size_t run_count = 0;
    std::uint64_t batch_size = 0;
    std::array<unsigned char, staging_size> staged;
    std::size_t staged_size = 0;
    // The old area whose cleared copy was staged last, and where: a gap filled with copies of
    // one area writes that copy again.
    std::uint32_t last_cleared = no_source;
    const unsigned char* last_cleared_copy = nullptr;
    // How far the disk has been asked to start on the file.
    std::uint64_t asked = 0;
};

Gathering gathering;
} // namespace

// After a failed write nothing more is written: the caller reports the first failure.
static void flush_runs(Gathering& write) {
    const std::size_t count = write.run_count;
    write.run_count = 0;
    write.staged_size = 0;
    write.last_cleared = no_source;
    const std::uint64_t size = write.batch_size;
    write.batch_size = 0;
    if (write.error != 0 || count == 0)
        return;
    if (const SystemError error =
            write_runs_at(*write.file, write.written, write.runs.data(), count)) {
        write.error = error.code != 0 ? error.code : EIO;
        return;
    }
    write.written += size;
    start_writing_back(*write.file, write.asked, write.written - write.asked);
    write.asked = write.written;
}

// Bytes that follow the last run where they lie join it. The caller has made room for a run.
static void add_run(Gathering& write, const unsigned char* data, std::size_t size) {
    write.batch_size += size;
    if (write.run_count > 0) {
        ByteRun& last = write.runs[write.run_count - 1];
        if (static_cast<const unsigned char*>(last.data) + last.size == data) {
            last.size += size;
            return;
        }
    }
    write.runs[write.run_count++] = {data, size};
}

// Flushed first where needed, so that no run waiting to be written can point at staged bytes
// that later ones overwrite; and once a batch holds a megabyte, so that the disk is asked to
// start on it before the next is gathered.
static void make_room(Gathering& write, std::size_t staged) {
    if (write.run_count == write.runs.size() || write.staged_size + staged > write.staged.size() ||
        write.batch_size >= largest_batch)
        flush_runs(write);
}

static unsigned char* stage(Gathering& write, const unsigned char* data, std::size_t size) {
    unsigned char* copy = write.staged.data() + write.staged_size;
    std::memcpy(copy, data, size);
    write.staged_size += size;
    return copy;
}

// A long run goes a megabyte at a time: written in one call, the disk would be asked to start
// on none of it until the whole run was written, and the sync would wait for it all.
static void add_kept(Gathering& write, const unsigned char* data, std::size_t size) {
    if (size < shortest_direct_run) {
        make_room(write, size);
        add_run(write, stage(write, data, size), size);
        return;
    }
    for (std::size_t done = 0; done < size;) {
        make_room(write, 0);
        const std::size_t piece =
            std::min<std::size_t>(size - done, largest_batch - write.batch_size);
        add_run(write, data + done, piece);
        done += piece;
    }
}

static void add_cleared(Gathering& write, const AreaFileContent& areas, std::uint32_t area) {
    const std::size_t record_size = areas.record_size;
    make_room(write, area == write.last_cleared ? 0 : record_size);
    if (area != write.last_cleared) {
        unsigned char* copy =
            stage(write, areas.bytes.data + std::size_t{area} * record_size, record_size);
        copy[name_length_offset] = 0;
        write.last_cleared = area;
        write.last_cleared_copy = copy;
    }
    add_run(write, write.last_cleared_copy, record_size);
}

static void write_piece(Gathering& write, const AreaFileContent& areas, const LayoutPiece& piece) {
    const std::size_t record_size = areas.record_size;
    if (piece.naming == Naming::Kept) {
        add_kept(write, areas.bytes.data + std::size_t{piece.first} * record_size,
                 std::size_t{piece.count} * record_size);
        return;
    }
    for (std::uint32_t record = 0; record < piece.count; ++record)
        add_cleared(write, areas, piece.first + record);
}

// The records of a sorted file lie scattered over the old one, a miss of the cache each: those
// a few pieces ahead are asked for while one is copied, so that the misses overlap rather than
// follow one another. A long piece is read in order, which the processor foresees by itself.
constexpr std::size_t pieces_ahead = 12;
constexpr std::size_t cache_line_size = 64;

static void fetch_ahead(const AreaFileContent& areas, const LayoutPiece& piece) {
    const unsigned char* record = areas.bytes.data + std::size_t{piece.first} * areas.record_size;
    for (std::size_t offset = 0; offset < areas.record_size; offset += cache_line_size)
        __builtin_prefetch(record + offset);
}

int write_layout(SystemFile& file, std::uint64_t& written, const AreaFileContent& areas,
                 const AreaLayout& layout) {
    Gathering& write = gathering;
    write.file = &file;
    write.written = written;
    write.error = 0;
    write.run_count = 0;
    write.batch_size = 0;
    write.staged_size = 0;
    write.last_cleared = no_source;
    write.asked = written;
    const std::size_t count = layout.pieces.count;
    for (std::size_t index = 0; index < count; ++index) {
        if (index + pieces_ahead < count)
            fetch_ahead(areas, layout.pieces.items[index + pieces_ahead]);
        if (write.error != 0)
            break;
        write_piece(write, areas, layout.pieces.items[index]);
    }
    flush_runs(write);
    written = write.written;
    return write.error;
}
