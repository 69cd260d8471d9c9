// Interrupt flag; see interrupt.h.
#include "store/interrupt.h"

volatile std::sig_atomic_t interruptRequested = 0;
