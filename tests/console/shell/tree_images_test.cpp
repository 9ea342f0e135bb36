// The console's tree pictures read from the built resource library.

#include "console/shell/tree_images.h"

#include <gtest/gtest.h>

#include "console/shell/dll_res.h"
#include "platform/log/logger.h"
#include "tests/console/support/console_fixture.h"
#include "tests/console/support/tree_pictures.h"

namespace shell {
namespace {

// Each member is built from the one before it, so their order matters: the log, the logger writing
// to it, then the library reporting through that logger.
class TreeImagesTest : public test::ConsoleFixture {
  protected:
    platform::log::Log m_log{platform::log::Level::Warning};
    platform::log::Logger m_logger{m_log, "dovrance-console"};
    TDLLRes m_res{m_context.directories.ResourceFile(), m_logger};
};

struct Shown {
    int index;
    int bitmap;
    QColor transparent;
};

TEST_F(TreeImagesTest, AnIndexShowsItsResourceBitmapWithItsColourSeeThrough) {
    ASSERT_TRUE(m_res.IsLoaded());
    const TreeImages images(&m_res);
    // The bitmap number does not follow from the index, so each pair is spelled out; index 37 is
    // the row whose see-through colour is green instead of magenta.
    for (const Shown& shown : {Shown{0, 170, Qt::magenta},
                               Shown{5, 285, Qt::magenta},
                               Shown{12, 160, Qt::magenta},
                               Shown{23, 193, Qt::magenta},
                               Shown{26, 258, Qt::magenta},
                               Shown{28, 260, Qt::magenta},
                               Shown{36, 163, Qt::magenta},
                               Shown{37, 271, Qt::green},
                               Shown{39, 274, Qt::magenta}}) {
        SCOPED_TRACE(shown.index);
        const QImage expected = test::ResourcePixels(m_res, shown.bitmap, shown.transparent);
        ASSERT_FALSE(expected.isNull());
        // The pixmap and the icon for an index must both show the same masked pixels.
        EXPECT_EQ(test::Pixels(images.Picture(shown.index)), expected);
        EXPECT_EQ(test::IconPixels(images.Image(shown.index), m_res, shown.bitmap), expected);
    }
}

TEST(MaskedTest, OnlyTheGivenColourBecomesSeeThrough) {
    QImage raw(3, 1, QImage::Format_RGB32);
    raw.setPixelColor(0, 0, Qt::magenta);
    raw.setPixelColor(1, 0, Qt::green);
    raw.setPixelColor(2, 0, Qt::white);
    // Two keys over the same three pixels show that the colour is not fixed: with green, pixel 1
    // gets alpha 0 while magenta and white keep 255.
    for (const QColor& key : {QColor(Qt::magenta), QColor(Qt::green)}) {
        SCOPED_TRACE(key.name().toStdString());
        const QImage masked = test::Pixels(Masked(QPixmap::fromImage(raw), key));
        for (int x = 0; x < raw.width(); ++x) {
            EXPECT_EQ(masked.pixelColor(x, 0).alpha(), raw.pixelColor(x, 0) == key ? 0 : 255) << x;
        }
    }
    // A null pixmap stays null instead of becoming an empty picture of some size.
    EXPECT_TRUE(Masked(QPixmap(), Qt::magenta).isNull());
}

TEST_F(TreeImagesTest, OutOfRangeOrWithoutResourcesTheIconIsEmpty) {
    const TreeImages loaded(&m_res);
    const TreeImages none(nullptr);
    // Valid indexes run from 0 to kCount - 1, so these are the nearest ones outside on either
    // side.
    for (int index : {-1, TreeImages::kCount}) {
        EXPECT_TRUE(loaded.Image(index).isNull()) << index;
        EXPECT_TRUE(loaded.Picture(index).isNull()) << index;
    }
    // These indexes are in range, so the icon can only be empty because there is no library.
    for (int index : {0, 37, TreeImages::kCount - 1}) {
        EXPECT_TRUE(none.Image(index).isNull()) << index;
    }
}

TEST_F(TreeImagesTest, TheContextsListFollowsItsResourceLibraryInPlace) {
    const TreeImages& list = m_context.TreeImageList();
    // Asking before the library is set also shows that an empty answer is not kept: the same index
    // must give a picture below.
    EXPECT_TRUE(list.Image(28).isNull()) << "no resource library yet";
    m_context.dllRes = &m_res;
    // The list must stay the same object, so that a reference taken earlier sees the new library.
    EXPECT_EQ(&m_context.TreeImageList(), &list);
    EXPECT_EQ(test::IconPixels(list.Image(28), m_res, 260), test::ResourcePixels(m_res, 260));
    // m_res belongs to this fixture and is destroyed before the base's m_context, so the pointer
    // must not outlive the test.
    m_context.dllRes = nullptr;
    EXPECT_TRUE(m_context.TreeImageList().Image(28).isNull());
}

}  // namespace
}  // namespace shell
