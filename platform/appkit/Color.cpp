/*
 * Builds shared immutable colours and reads any colour back as RGBA, where a grey colour's level
 * fills red, green and blue.
 */
#include "platform/appkit/Color.h"

ColorRef makeRGBAColor(double r, double g, double b, double a) {
    return std::make_shared<const Color>(Color{{r, g, b, a}, 4});
}

ColorRef makeGreyColor(double white, double alpha) {
    return std::make_shared<const Color>(Color{{white, alpha, 0, 0}, 2});
}

RGBA rgbaOf(const Color& c) {
    if (c.numberOfComponents == 4)
        return {c.components[0], c.components[1], c.components[2], c.components[3]};
    // Grey 0.5 with alpha 0.8 reads as {0.5, 0.5, 0.5, 0.8}.
    return {c.components[0], c.components[0], c.components[0], c.components[1]};
}

RGBA rgbaOf(const ColorRef& c) {
    return c ? rgbaOf(*c) : RGBA{0, 0, 0, 0};
}
