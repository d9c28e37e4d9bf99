#include "app/ScreenshotCompare.h"

#include <QDir>
#include <QImage>
#include <cstdio>

namespace {

QStringList Pictures(const QDir& dir) {
    return dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

} // namespace

int ComparePictures(const QString& oldPath, const QString& newPath) {
    const QDir oldDir(oldPath), newDir(newPath);
    for (const QDir* dir : {&oldDir, &newDir}) {
        if (!dir->exists()) {
            std::fprintf(stderr, "no folder %s\n", qPrintable(dir->path()));
            return 2;
        }
    }
    const QStringList oldNames = Pictures(oldDir), newNames = Pictures(newDir);
    int identical = 0, different = 0;
    for (const QString& name : oldNames) {
        if (!newNames.contains(name)) {
            std::printf("missing %s\n", qPrintable(name));
            ++different;
            continue;
        }
        const QImage before = QImage(oldDir.filePath(name)).convertToFormat(QImage::Format_ARGB32);
        const QImage after = QImage(newDir.filePath(name)).convertToFormat(QImage::Format_ARGB32);
        if (before.isNull() || after.isNull()) {
            std::printf("unreadable %s\n", qPrintable(name));
            ++different;
            continue;
        }
        if (before.size() != after.size()) {
            std::printf("differs %s: size %dx%d, now %dx%d\n", qPrintable(name), before.width(),
                        before.height(), after.width(), after.height());
            ++different;
            continue;
        }
        long long pixels = 0;
        for (int y = 0; y < before.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
            for (int x = 0; x < before.width(); ++x)
                pixels += a[x] != b[x];
        }
        if (pixels > 0) {
            std::printf("differs %s: %lld pixels\n", qPrintable(name), pixels);
            ++different;
        } else {
            ++identical;
        }
    }
    for (const QString& name : newNames) {
        if (!oldNames.contains(name)) {
            std::printf("new %s\n", qPrintable(name));
            ++different;
        }
    }
    if (different > 0) return 1;
    std::printf("%d pictures identical\n", identical);
    return 0;
}
