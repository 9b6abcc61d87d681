#include <gtest/gtest.h>

#include <QImage>
#include <map>

#include "platform/common/icon_file.h"
#include "platform/qt/icons.h"
#include "resources/embedded_icon.h"
#include "resources/resource_ids.h"

namespace {

// The program's icon, read without the toolkit's image plugins, has the same
// pixels as the toolkit's own reader gives for each size at its deepest colour.
TEST(ProgramIconTest, ReadsAsTheToolkitsReaderDoes) {
    const std::span<const std::byte> file = EmbeddedMainIcon();
    std::map<int, QImage> deepest = DeepestIcoImages(file);
    ASSERT_EQ(deepest.size(), 3U) << "the toolkit's reader finds the three sizes";

    const std::vector<IconImage> ours = ReadIconFile(file);
    ASSERT_EQ(ours.size(), deepest.size());
    for (const IconImage& image : ours) {
        SCOPED_TRACE(image.width);
        const QImage& expected = deepest[image.width];
        ASSERT_EQ(QSize(image.width, image.height), expected.size());
        const QImage mine(reinterpret_cast<const uchar*>(image.pixels.data()), image.width,
                          image.height, image.width * 4, QImage::Format_ARGB32);
        // Compared as drawn: the toolkit's reader gives premultiplied pixels.
        EXPECT_EQ(mine.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    const QList<QSize> sizes = LoadIconResource(IDR_MAINFRAME)->icon.availableSizes();
    EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
}

}  // namespace
