#pragma once

namespace archset {

// The number of cores this process may run on: those of its CPU affinity
// (of every processor group, on Windows), at least 1.
int usableCores();

}  // namespace archset
