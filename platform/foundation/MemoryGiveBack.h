#pragma once
// Memory the C library keeps once large pictures are freed, given back to the system.
//
// Freed blocks stay with the allocator, in the arenas of the threads that freed them; over a long
// session of large pictures the resident size grows far past the memory in use. Once the
// application has been idle for a moment that free memory is handed back. The block pools keep
// what they hold: they are meant to keep pictures' memory warm, and only memory nobody holds is
// given back.

// Main thread. Gives the free memory back, on a thread of its own, once a second passes without
// another call: each call puts it off again, so a run of renders (a slider being dragged) is not
// slowed by it. Does nothing without an application object.
void giveBackFreeMemoryWhenIdle();

// How many times the free memory was given back so far (tests).
int freeMemoryGiveBacks();
