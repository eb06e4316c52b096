#pragma once
// Items for the image browser tests, and index sets that print readably.

#include "platform/appkit/ImageBrowserView.h"

#include <QString>

#include <memory>
#include <ostream>

struct PathItem : ImageBrowserItem {
    explicit PathItem(QString p) : path(std::move(p)) {}
    QString imageRepresentationType() const override { return ImageBrowserPathRepresentationType; }
    QString imageRepresentation() const override { return path; }
    QString imageUID() const override { return path; }
    QString path;
};

// Index sets read as {1, 3} in failure messages.
inline void PrintTo(const IndexSet& set, std::ostream* os) {
    *os << "{";
    for (std::size_t i : set) *os << (i == set.firstIndex() ? "" : ", ") << i;
    *os << "}";
}
