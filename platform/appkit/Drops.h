#pragma once
// Reading what a drag carries: dropped file names and dragged colours.

#include <string>
#include <vector>

class QMimeData;

// The drag carries a list of file names (a URI list), whatever it holds.
bool hasFileNames(const QMimeData* data);
// The local files of the drag's URI list as paths, in the list's order; other addresses are
// left out. Nothing for a drag without a list.
std::vector<std::string> fileNames(const QMimeData* data);
// The drag carries a colour.
bool hasColor(const QMimeData* data);
