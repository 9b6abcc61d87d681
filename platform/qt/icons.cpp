/*
 * Turns the program's embedded .ico resources into toolkit icons and caches each one by id until
 * the toolkit's application runs its post routines. IconFromIcoFile uses the program's own decoder
 * and falls back to the toolkit's image reader, which DeepestIcoImages also serves on its own.
 * LoadIconResource hands out pointers to the cached entries as HICON values.
 */
#include "platform/qt/icons.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <map>
#include <memory>

#include "platform/common/icon_file.h"
#include "platform/resource_table.h"

namespace {

QIcon IconFromAnyIcoFile(std::span<const std::byte> file) {
    QIcon icon;
    for (const auto& [size, image] : DeepestIcoImages(file)) {
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// The program's own icons are all 32-bit images, read here without the plugins,
// which would cost the start-up a search of the plugin folder and two libraries.
QIcon IconFromIcoFile(std::span<const std::byte> file) {
    const std::vector<IconImage> images = ReadIconFile(file);
    // An empty result means the program's own reader did not take the file, so the plugin-based
    // path reads it instead.
    if (images.empty()) {
        return IconFromAnyIcoFile(file);
    }
    QIcon icon;
    for (const IconImage& image : images) {
        // The view borrows image.pixels at four bytes per pixel, so copy() is needed before that
        // vector goes away.
        const QImage view(reinterpret_cast<const uchar*>(image.pixels.data()), image.width,
                          image.height, image.width * 4, QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(view.copy()));
    }
    return icon;
}

std::map<UINT, std::unique_ptr<IconImpl>>& LoadedIcons() {
    static std::map<UINT, std::unique_ptr<IconImpl>> loaded;
    return loaded;
}

// Pixmaps must go while the toolkit's application still exists; the application
// runs its post routines first thing as it is destroyed.
void ReleaseLoadedIcons() {
    LoadedIcons().clear();
}

}  // namespace

std::map<int, QImage> DeepestIcoImages(std::span<const std::byte> file) {
    QByteArray bytes(reinterpret_cast<const char*>(file.data()),
                     static_cast<qsizetype>(file.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    std::map<int, QImage> deepest;
    // Keeps the deepest image for each width; when depths are equal, the later image in the file
    // wins.
    for (int index = 0; index < reader.imageCount(); ++index) {
        reader.jumpToImage(index);
        QImage image = reader.read();
        if (image.isNull()) {
            continue;
        }
        QImage& current = deepest[image.width()];
        if (current.isNull() || image.depth() >= current.depth()) {
            current = std::move(image);
        }
    }
    return deepest;
}

HICON LoadIconResource(UINT id) {
    auto& loaded = LoadedIcons();
    auto found = loaded.find(id);
    if (found == loaded.end()) {
        const IconResource* resource = FindIconResource(id);
        // An unknown id caches nothing, so it is looked up again on every call.
        if (resource == nullptr) {
            return nullptr;
        }
        // The post routine is registered with the first icon loaded. After ReleaseLoadedIcons
        // empties the map, a later load registers it again.
        if (loaded.empty()) {
            qAddPostRoutine(&ReleaseLoadedIcons);
        }
        auto icon = std::make_unique<IconImpl>(IconImpl{IconFromIcoFile(resource->icoFile)});
        found = loaded.emplace(id, std::move(icon)).first;
    }
    return found->second.get();
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
            // Only the icon size is answered, 32 in both directions; every other metric reads 0.
            return 32;
        default:
            return 0;
    }
}
