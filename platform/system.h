// The few services that differ between operating systems: how the standard streams are set up,
// how a formed path is opened, how an error code is described, and how a file is made durable
// and moved over another. Everything else in the tool is written once on top of these.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Called first thing in the entry: the console streams pass our bytes through untranslated, so
// that the tool writes the same bytes on every system.
void prepare_standard_streams();

// Formed paths use the backslash as separator; this gives the path to hand to the system.
std::string native_path(std::string_view formed_path);

// The system's description of an error code; the code 0 reads "Error 0".
std::string describe_error_code(int code);

// Pushes a flushed stream's file content down to the disk. False, with errno set, on failure.
bool flush_to_disk(std::FILE* file);

// Renames one file over another in one step and makes the rename itself durable. NotRenamed
// (errno set) leaves the target as it was; RenamedNotDurable (errno set) means the target
// already holds the new content, but the system could not confirm that the rename reached the
// disk.
enum class RenameOutcome { Renamed, NotRenamed, RenamedNotDurable };

RenameOutcome rename_over(const std::string& from_native_path, const std::string& to_native_path);

// A new block from the C allocator (free and realloc take it); a large one is laid out so that
// the system may back it with large pages, which spares a fault for every small page of it.
// Null when memory ran out.
void* allocate_block(std::size_t size);
