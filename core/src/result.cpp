// Result is header-only; this unit keeps orvella_core a real library until the
// model arrives and checks that the header stands on its own.
#include "orvella/core/result.hpp"
