#pragma once
// Splits a range of rows among a shared pool of threads. The calling thread takes part, so a
// call made from inside another call, or from several threads at once, never waits for a pool
// thread that is waiting for it.

#include <functional>

// Runs body(from, to) over [begin, end) in chunks of at least minChunk items; returns once
// every chunk has run. Small ranges run on the calling thread alone.
void parallelFor(int begin, int end, const std::function<void(int from, int to)>& body, int minChunk = 16);

// How many threads parallelFor uses at most: the processors the process may run on, as many as
// processorsForThisThread() answered when the pool started.
int parallelThreadCount();
// How many processors the calling thread may run on (its CPU affinity), at least 1.
int processorsForThisThread();
