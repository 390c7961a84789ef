// Rewrites the state file forever with crash_object(0), (1), …; the crash test
// kills it at random moments.
#include <cstdio>

#include "crash_objects.h"
#include "store/store.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <state file>\n", argv[0]);
    return 2;
  }
  tessalock::store::Store store(argv[1]);
  for (std::int64_t step = 0;; ++step) {
    auto outcome = store.set(tessalock::store::crash_object(step));
    if (tessalock::failed(outcome)) {
      std::fprintf(stderr, "%s\n", std::get<tessalock::Failure>(outcome).text.c_str());
      return 1;
    }
  }
}
