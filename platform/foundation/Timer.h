#pragma once
// One-shot timers on the main thread.

#include <functional>

class QObject;

// Runs fn once on the main thread's event loop, about `seconds` after the call (never
// earlier). Destroying context before then cancels it; an object that is not a QObject can
// own a plain QObject as its context. Call it on the main thread.
void scheduleOnce(double seconds, QObject* context, std::function<void()> fn);
