// The coupling of the two size fields: the other side follows the picture's proportions, a side
// over 3000 pixels gives the largest size that fits with the tip shown, and a text without a
// usable number gives the picture's size in points. The tip names the same limit.
#include "Control/BaseToolControl.h"
#include "Model/Limits.h"
#include "Model/SketchImageModel.h"
#include "ui_MainMenu.h"
#include "views/MainMenu.h"
#include "views/QualityView.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <string>

namespace {

// Points the quality view's width, height and tip at the struct's own widgets and hands the view
// and model to the control, so the control's handlers edit these fields without any window.
struct Coupling {
    SketchImageModel model;
    BaseToolControl control;
    QualityView accessory;
    QLineEdit width, height;
    QLabel tip;

    Coupling() {
        control.setSketchModel(&model);
        accessory.tfWidth = &width;
        accessory.tfHeight = &height;
        accessory.tipText = &tip;
        control.qualityview = &accessory;
    }
    // The scale shows up in the expected sizes only for cases without a usable number, as with the
    // empty field at scale 2, which gives 750 x 500.
    void setPicture(int w, int h, double scale) {
        model.setCurrentImgRef(PixelImage::create(w, h, PixelLayout::Native));
        model.updateImageBili();
        model.setScale(scale);
        control.setImageWidth(w);
        control.setImageHeight(h);
    }
    // What the user's edit leaves in the field, then the notification of that edit.
    void type(QLineEdit& field, const char* text) {
        field.setText(text);
        control.textDidChange(&field);
    }
};

} // namespace

TEST(SaveCoupling, SizeFieldsFollowTheProportionsWithinTheLimit) {
    enum Field { W, H };
    struct Case {
        const char* what;
        int pictureW, pictureH;
        double scale;
        Field edited;
        const char* typed;
        int width, height;
        bool tip;
    };
    // Worked examples: a 1500 x 1000 picture with width 1000 gives 1000 / 1.5 = 666.67, truncated
    // to 666. For a tall 1000 x 1500 picture, width 2500 would need height 3750, so the height is
    // held at 3000 and the width becomes 2000. A 6001 x 2000 picture with height 1000 gives width
    // 3000.5, which truncates to 3000 and shows no tip. Zero, negative or unparsable text falls
    // back to the picture's size divided by the scale.
    const Case cases[] = {
        {"4:3 divides in single precision", 1500, 1125, 1, W, "1500", 1500, 1125, false},
        {"width, height truncated", 1500, 1000, 1, W, "1000", 1000, 666, false},
        {"height", 1500, 1000, 1, H, "1000", 1500, 1000, false},
        {"leading number of a text", 1500, 1000, 1, W, "12abc", 12, 8, false},
        {"typed width over the limit", 1500, 1000, 1, W, "3001", 3000, 2000, true},
        {"computed width over the limit", 1500, 1000, 1, H, "3000", 3000, 2000, true},
        {"tall picture over the limit", 1000, 1500, 1, W, "2500", 2000, 3000, true},
        {"computed 3000.5 is taken", 6001, 2000, 1, H, "1000", 3000, 1000, false},
        {"computed side below 1", 1500, 1000, 1, W, "1", 1, 0, false},
        {"empty field, scale 2", 1500, 1000, 2, W, "", 750, 500, false},
        {"zero", 1500, 1000, 1, W, "0", 1500, 1000, false},
        {"minus sign alone", 1500, 1000, 2, W, "-", 750, 500, false},
        {"negative", 1500, 1000, 1, H, "-5", 1500, 1000, false},
        {"letters in the height", 1500, 1000, 2, H, "abc", 750, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Coupling k;
        k.setPicture(c.pictureW, c.pictureH, c.scale);
        // The tip starts out shown, so each case checks that the edit leaves it visible only when
        // a side was held at the limit.
        k.tip.setHidden(false);
        k.type(c.edited == W ? k.width : k.height, c.typed);
        EXPECT_EQ(k.width.text(), QString::number(c.width));
        EXPECT_EQ(k.height.text(), QString::number(c.height));
        EXPECT_EQ(k.control.imageWidth(), c.width);
        EXPECT_EQ(k.control.imageHeight(), c.height);
        EXPECT_EQ(!k.tip.isHidden(), c.tip);
    }
}

TEST(SaveCoupling, AnotherTextFieldOnlyHidesTheTip) {
    Coupling k;
    k.setPicture(1500, 1000, 1);
    // 4000 is held at 3000 and shows the tip; the unrelated field then hides the tip without
    // touching the sizes.
    k.type(k.width, "4000");
    ASSERT_FALSE(k.tip.isHidden());
    QLineEdit other;
    k.type(other, "4000");
    EXPECT_TRUE(k.tip.isHidden());
    EXPECT_EQ(k.width.text(), "3000");
    EXPECT_EQ(k.height.text(), "2000");
}

TEST(SaveCoupling, WithoutAPictureTheFieldsStayAsTyped) {
    Coupling k; // no picture: the ratio is not a number
    // Gives the height field a known 0, which none of the typed widths below may change.
    k.control.setImageHeight(0);
    for (const char* typed : {"3001", "120", "", "x"}) {
        k.type(k.width, typed);
        EXPECT_EQ(k.width.text(), typed);
        EXPECT_EQ(k.height.text(), "0");
        EXPECT_TRUE(k.tip.isHidden());
    }
}

TEST(SaveCoupling, TheTipNamesTheLimitTheFieldsKeep) {
    MainMenu menu;
    const QString tip = menu.ui().tipText->text();
    QStringList figures;
    for (const QRegularExpressionMatch& m : QRegularExpression("\\d+").globalMatch(tip)) figures << m.captured();
    // The tip's digit runs must form exactly the one figure kLargestSaveSide, so the text cannot
    // name a different limit or a second number.
    EXPECT_EQ(figures.join(' ').toStdString(), std::to_string(kLargestSaveSide)) << tip.toStdString();
}
