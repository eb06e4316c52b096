#pragma once
// The sizes that bound the pictures the program works on and writes, in pixels. Each is
// written here once; the interface description's texts that name one are checked against it.

// A photo's working copy fits into a square of this side: every effect works on it, and the
// save panel offers its size.
inline constexpr int kWorkingSide = 1500;

// The largest side of a saved picture. The size fields keep both sides within it; a side
// computed from the other is taken while it is below kLargestSaveSide + 1 and then truncated,
// so one that comes out a fraction over the limit still counts as in reach.
inline constexpr int kLargestSaveSide = 3000;
