// Running the parts of one phase of work side by side on the processors the process may use,
// with one set of threads for the whole run: they are started by the first phase that asks for
// them and wait for the next, since starting threads anew for every phase costs more than a
// phase of a small sort.
#pragma once

#include <cstddef>

// Runs work(context, part) for every part from 0 to parts - 1 and returns when all are done;
// the calling thread runs the first part (numbered 0) itself, at once, then takes parts too, and at
// most one thread runs for each processor the process may use, each taking the next part as it
// finishes one. Where no thread can be started, the calling thread runs them all, in order.
void run_in_parallel(std::size_t parts, void (*work)(void* context, std::size_t part),
                     void* context);
