#pragma once
// This binary's global operator new counts the allocations of each thread, so
// that a test can show that a frame (video, input) allocates nothing. The
// replacement passes straight to malloc and free.

// The allocations made through operator new by the calling thread so far.
long AllocationCount();
