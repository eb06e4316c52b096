#pragma once
// A colour as the colour wells and the engines hand it around: an immutable shared object.
// Engines compare colours by identity (the same object means "unchanged"), so every change
// makes a new object.

#include "platform/graphics/Geometry.h"

#include <array>
#include <memory>

struct Color {
    // RGBA: red, green, blue, alpha. Grey: white level, alpha (the last two unused).
    std::array<double, 4> components{};
    int numberOfComponents = 4;
};

using ColorRef = std::shared_ptr<const Color>;

ColorRef makeRGBAColor(double r, double g, double b, double a = 1.0);
ColorRef makeGreyColor(double white, double alpha = 1.0);

// The colour rule: four components are red, green, blue and alpha; anything else is read as
// a grey level for all three channels followed by alpha.
RGBA rgbaOf(const Color& c);
// An absent colour reads as all zeros, like a message to nil.
RGBA rgbaOf(const ColorRef& c);
