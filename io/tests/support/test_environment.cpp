// Tests never ask the system for real-time scheduling.
#include <cstdlib>

namespace {
const int k_no_realtime = setenv("ORVELLA_NO_REALTIME", "1", 1);
}
