#pragma once
// Counts the calls of this program into the GL driver: the GL entry points
// the facade, the fonts and the device layer use are defined here, counted
// and passed on to the driver's own (found with dlsym(RTLD_NEXT)).

namespace vesk_bench {

unsigned glCalls();
unsigned glDrawCalls();
void resetGlCalls();

}  // namespace vesk_bench
