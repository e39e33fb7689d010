// Vellumbird's window: the program `vellumbird` starts in its own place for
// every start but `vellumbird invoke`. It links GTK and WebKitGTK.
#include <malloc.h>

#include <cstdlib>

#include "host/app/application.h"

int main(int argc, char** argv) {
  // Each thread that allocates gets a malloc arena of its own, up to eight per
  // core, and what a finished request, document read or page drawing freed
  // stays resident in it. Two arenas serve this process's few busy threads in
  // less memory. Set before any thread starts; the engine's helper processes
  // read it from the environment they inherit (a user's own setting wins).
  mallopt(M_ARENA_MAX, 2);
  setenv("MALLOC_ARENA_MAX", "2", 0);
  // Blocks of 256 KiB and more (page pictures, a document's text, a bridge
  // message carrying either) are mapped apart and go back to the system when
  // freed. glibc would otherwise raise that bound to the size of the largest
  // block freed so far and serve the next ones from the heap, where a scan's
  // pictures leave it grown: over thirty pictures of a 300 dpi scan, the
  // window's processes peak about 10 MB lower.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  setenv("MALLOC_MMAP_THRESHOLD_", "262144", 0);
  return vellumbird::run_application(argc, argv);
}
