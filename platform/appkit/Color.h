#pragma once
// A colour as the colour panel and colour wells hand it out (the stand-in for an NSColor).
// Colours are shared, immutable objects: the engines compare them by identity, so every change
// of a well's colour makes a new object.

#include "platform/graphics/Geometry.h"

#include <memory>

class Color;
using ColorRef = std::shared_ptr<const Color>;

class Color {
public:
    // An RGB colour with alpha: four components.
    static ColorRef rgba(double r, double g, double b, double a = 1.0) {
        return std::make_shared<const Color>(4, r, g, b, a);
    }
    // A grey colour with alpha: two components.
    static ColorRef white(double w, double a = 1.0) { return std::make_shared<const Color>(2, w, w, w, a); }

    Color(int components, double r, double g, double b, double a) : n_(components), r_(r), g_(g), b_(b), a_(a) {}

    int numberOfComponents() const { return n_; }
    double redComponent() const { return r_; }
    double greenComponent() const { return g_; }
    double blueComponent() const { return b_; }
    double whiteComponent() const { return r_; }
    double alphaComponent() const { return a_; }

private:
    int n_;
    double r_, g_, b_, a_;
};

// The colour rule: four components are red, green, blue and alpha; any other colour is its
// white level for all three channels, with its alpha. No colour reads as transparent black.
inline RGBA rgbaOf(const ColorRef& c) {
    if (!c) return {0, 0, 0, 0};
    if (c->numberOfComponents() == 4) return {c->redComponent(), c->greenComponent(), c->blueComponent(), c->alphaComponent()};
    return {c->whiteComponent(), c->whiteComponent(), c->whiteComponent(), c->alphaComponent()};
}
