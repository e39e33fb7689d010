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
  return vellumbird::run_application(argc, argv);
}
