// Makes every built-in picture of the application from code: fixed seeds, so running it again
// gives the same files. Usage: drawlight_resgen <resource folder>
#include "tools/Chrome.h"
#include "tools/Papers.h"

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <cmath>
#include <cstdio>

namespace {

// Written through a temporary file, so a failed run leaves the previous picture whole.
bool save(const QImage& image, const QString& path, const char* format, int quality) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&file, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QImage toQImage(const Image& img) {
    QImage out(img.w, img.h, QImage::Format_RGB32);
    for (int y = 0; y < img.h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < img.w; ++x) {
            const Colour& c = img.px[size_t(y) * img.w + x];
            auto byte = [](float v) { return int(std::lround(clamp01(v) * 255.f)); };
            row[x] = qRgb(byte(c.r), byte(c.g), byte(c.b));
        }
    }
    return out;
}

QImage toQImage(cairo_surface_t* s) {
    cairo_surface_flush(s);
    // Cairo's ARGB32 is Qt's premultiplied ARGB32; copy before the surface goes.
    return QImage(cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                  cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s),
                  QImage::Format_ARGB32_Premultiplied)
        .copy();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resource folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const char* sub : {"SketchBg.bundle", "SketchMask.bundle", "tools"})
        if (!root.mkpath(sub)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(root.filePath(sub)));
            return 1;
        }

    bool ok = true;
    auto write = [&](const QImage& image, const QString& rel) {
        const bool jpeg = rel.endsWith(".jpg");
        const bool saved = save(image, root.filePath(rel), jpeg ? "jpg" : "png", jpeg ? 90 : -1);
        std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "FAILED", qPrintable(rel));
        ok = ok && saved;
    };

    // Big pictures are 4:3, as most photos are; they are stretched to the photo anyway.
    const int w = 1024, h = 768;
    write(toQImage(frameMask(w, h)), "mask.jpg");
    cairo_surface_t* swatch = colourSwatch(512);
    write(toQImage(swatch), "SketchBg.bundle/00-colour.png");
    cairo_surface_destroy(swatch);
    for (const NamedPicture& p : backgroundPictures(w, h))
        write(toQImage(p.make()), "SketchBg.bundle/" + QString::fromStdString(p.name));
    for (const NamedPicture& p : texturePictures(w, h))
        write(toQImage(p.make()), "SketchMask.bundle/" + QString::fromStdString(p.name));
    for (const NamedSurface& p : chromePictures()) {
        cairo_surface_t* s = p.make();
        write(toQImage(s), QString::fromStdString(p.name));
        cairo_surface_destroy(s);
    }
    return ok ? 0 : 1;
}
