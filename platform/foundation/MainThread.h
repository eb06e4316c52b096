#pragma once
// The main thread: where the application object lives and where every view method, timer and
// notification reaction runs.

#include <functional>

// True on the thread that runs the application's event loop. Before the application object
// exists (or after it is gone), the thread that started the program counts as the main thread.
bool isMainThread();

// Queues fn to run on the main thread's event loop, after everything queued before it, and
// returns at once, also when called on the main thread: the caller never waits for the main
// thread, so a worker can hand work over while the main thread waits for that worker. Work
// handed over while no application object exists is dropped, since nothing would run it.
void runOnMainThread(std::function<void()> fn);
