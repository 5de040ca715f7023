#pragma once

namespace archset {

// Memory set aside at start so that a run short of memory still ends in
// order: every allocation that fails gives back one piece of the reserve
// before std::bad_alloc is thrown, so that the exception itself, the
// unwinding and the end of the run find room. No allocation can then end in
// std::terminate for want of memory for its exception.
//
// One reserve per process.

// Sets the reserve aside and installs the new-handler that gives it back.
// lastResort is called, instead of a throw, by an allocation that fails once
// the reserve is all given back; it must end the process without allocating.
// False, with nothing installed, when not even the reserve could be had.
bool setAsideMemoryReserve(void (*lastResort)());

// Gives back all that is left of the reserve at once: for a run that is
// failing, whose exception and report must find room.
void releaseMemoryReserve();

// Leaves the rest of the reserve to the end of the run: from now on, an
// allocation that fails takes back one piece and tries again, instead of
// throwing, until none is left. An end that needs no room gives nothing back.
void giveMemoryReserveOnDemand();

// Bytes of the reserve still held.
unsigned long memoryReserveHeld();

}  // namespace archset
