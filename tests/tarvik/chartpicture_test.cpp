// The limits of a picture's size, which `tarvik --render` and the window's
// «Размер рисунка» both keep.
#include "chartpicture.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "dlgpicturesize.h"

namespace {

TEST(PictureSize, TheDialogTakesOnlySizesAPictureMayHave) {
    CDlgPictureSize dialog(QSize(800, 600));
    auto* width = dialog.findChild<QSpinBox*>(QStringLiteral("pictureWidth"));
    auto* height = dialog.findChild<QSpinBox*>(QStringLiteral("pictureHeight"));
    auto* limit = dialog.findChild<QLabel*>(QStringLiteral("pictureSizeLimit"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    // findChild returns null for a missing widget, so the test must stop here before any pointer
    // is used.
    ASSERT_TRUE(width && height && limit && buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    EXPECT_EQ(
        limit->text(),
        QStringLiteral("Каждая сторона от 200 до 20000 точек, всего не больше 100 млн точек"));
    EXPECT_EQ(limit->accessibleName(), limit->text());
    EXPECT_EQ(width->minimum(), 200);
    EXPECT_EQ(height->maximum(), 20000);

    struct Case {
        int width, height;
        bool allowed;
    };
    // The product decides where both sides are in range: 20000 x 5000 is exactly 100 million and
    // passes, one more row does not. The repeated 10000 x 10000 shows that OK comes back after
    // refusals.
    const Case cases[] = {
        {800, 600, true},     {200, 20000, true},    {10000, 10000, true}, {20000, 5000, true},
        {20000, 5001, false}, {20000, 20000, false}, {12000, 9000, false}, {10000, 10000, true},
    };
    for (const Case& c : cases) {
        width->setValue(c.width);
        height->setValue(c.height);
        EXPECT_EQ(ChartPicture::SizeAllowed(QSize(c.width, c.height)), c.allowed) << c.width;
        EXPECT_EQ(ok->isEnabled(), c.allowed) << c.width << "x" << c.height;
        // Enter accepts without the button: the size is checked there too.
        dialog.setResult(QDialog::Rejected);
        // The result was reset because one dialog serves all cases; an Accepted left from the case
        // before would hide an accept() that did nothing.
        dialog.accept();
        EXPECT_EQ(dialog.result(), c.allowed ? QDialog::Accepted : QDialog::Rejected)
            << c.width << "x" << c.height;
    }
    // The spin boxes cannot hold these sizes, so the rule is asked directly. Both areas are far
    // below 100 million, so only the side limits refuse them.
    EXPECT_FALSE(ChartPicture::SizeAllowed(QSize(199, 900)));
    EXPECT_FALSE(ChartPicture::SizeAllowed(QSize(900, 20001)));
}

}  // namespace
