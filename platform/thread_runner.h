// Running the parts of one phase of work side by side on the processors the process may use.
// The threads of a phase end with it.
#pragma once

#include <cstddef>

// Runs work(context, part) for every part from 0 to parts - 1 and returns when all are done;
// the calling thread runs the first part (numbered 0) itself, at once, then takes parts too, and at
// most one thread runs for each processor the process may use, each taking the next part as it
// finishes one. Where no thread can be started, the calling thread runs them all, in order. No
// thread the call started is left when it returns.
void run_in_parallel(std::size_t parts, void (*work)(void* context, std::size_t part),
                     void* context);
