// A program of several parts: each part is a 64 KiB program of its own (code, data and stack in
// one segment), carried in the next 64 KiB of the file after the one before it, so that together
// they hold more code than one segment can. DOS loads and enters the first part alone, the later
// ones lying in the file after the image its header names; the first hands the run to another
// before the run has made any file call, reading that part from the file into a block of its
// own and moving it down over the first, to the PSP's segment, so that a run starts in the
// first part's 64 KiB and one part's image, and then holds one part's 64 KiB. It starts
// there as DOS would start it, with a few bytes of the first part's in its PSP.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The most bytes a part can be handed: they lie where the PSP holds DOS's two default FCBs,
// which no part reads.
constexpr uint16_t handed_room = 36;

// Why enter_part came back: the first part runs the command itself, or the part could not be
// had (no DOS block for its image; ZELMOR.EXE could not be opened or read whole; what was read
// is not the part this copy of the first part was built with). Nothing else has been done then.
enum class PartEntry : uint8_t { FirstRuns, NotEnoughMemory, Unreadable, NotThisCopy };

// Called by the first part before any other DOS call of the run: goes on in `part`, read from
// ZELMOR.EXE and moved to the PSP's segment, which starts from its own entry with the PSP's
// command tail and environment and with the `size` bytes of `handed` for it to read with
// read_handed; where `part` is the first itself (0), returns for it to run the command.
PartEntry enter_part(uint8_t part, const void* handed, uint16_t size);

// In a part entered by the first, the bytes the first handed it.
void read_handed(void* target, uint16_t size);
