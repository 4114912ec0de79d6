// Images from the bundle, files and bytes; PNG out; stretchable drawing keeps its caps.
#include <gtest/gtest.h>

#include "foundation/NSBundle.h"
#include "foundation/NSNotificationCenter.h"
#include "support/TemporaryFolder.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"

namespace {
// A w x h image of one colour, as PNG bytes.
std::string pngOf(size_t w, size_t h, CGFloat r, CGFloat g, CGFloat b) {
    auto c = CGBitmapContextCreate(w, h);
    CGContextSetRGBFillColor(c.get(), r, g, b, 1);
    CGContextFillRect(c.get(), CGRectMake(0, 0, (CGFloat)w, (CGFloat)h));
    auto bytes = CGBitmapContextCreateImage(c.get())->pngData();
    // PNG data contains zero bytes, so the string is built from a range and not from a C string.
    return std::string(bytes.begin(), bytes.end());
}

class BundleImages : public testing::Test {
protected:
    void SetUp() override {
        // The main bundle is shared by the whole process, so its path is kept here and put back in
        // TearDown.
        saved_ = NSBundle::mainBundle().resourcePath();
        // The two versions differ in colour, red and blue, so a pixel tells which file was loaded.
        folder_.write("images/dot.png", pngOf(4, 6, 1, 0, 0));
        folder_.write("images/dot@2x.png", pngOf(8, 12, 0, 0, 1));
        folder_.write("images/plain.png", pngOf(10, 10, 0, 1, 0));
        folder_.write("images/broken.png", "not an image");
        NSBundle::mainBundle().setResourcePath(folder_.path());
        // An image cached earlier under the same name would be returned in place of the new files.
        UIImage::clearNamedCache();
    }
    void TearDown() override {
        NSBundle::mainBundle().setResourcePath(saved_);
        UIImage::clearNamedCache();
    }
    TemporaryFolder folder_;
    std::string saved_;
};
} // namespace

TEST_F(BundleImages, NamedImagesPreferDoubleResolutionAndAreCached) {
    auto a = UIImage::imageNamed("dot.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->scale(), 2);
    // The file has 8 x 12 pixels, and at scale 2 that is 4 x 6 points, the same size as the plain
    // version.
    EXPECT_EQ(a->size(), CGSizeMake(4, 6));
    EXPECT_EQ(a->CGImage()->pixel(0, 0), 0xFF0000FFu); // the @2x file
    EXPECT_EQ(UIImage::imageNamed("dot.png"), a);
    // A memory warning lets the cache go: the next request decodes afresh.
    NSNotificationCenter::defaultCenter().postNotificationName("UIApplicationDidReceiveMemoryWarningNotification");
    auto again = UIImage::imageNamed("dot.png");
    // The test still holds the first image, so its address cannot be reused and a different
    // pointer proves a new object.
    EXPECT_NE(again, a);
    EXPECT_EQ(again->size(), a->size());
    // The name has no extension and still finds plain.png. There is no @2x file beside it, so the
    // scale is 1.
    auto plain = UIImage::imageNamed("plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->scale(), 1);
    EXPECT_EQ(plain->size(), CGSizeMake(10, 10));
    EXPECT_EQ(plain->name(), "plain");
}

TEST_F(BundleImages, MissingBrokenOrEscapingNamesGiveNoImage) {
    // Seen from the images folder, "../images/plain.png" leads to a file that exists and decodes,
    // so the null result comes from the name itself being refused.
    for (const char* name : {"missing.png", "broken.png", "", "../images/plain.png", "/etc/hosts"})
        EXPECT_EQ(UIImage::imageNamed(name), nullptr) << name;
}

TEST(UIImageTests, DataRoundTripThroughPNG) {
    std::string png = pngOf(3, 5, 0, 1, 0);
    auto img = UIImage::imageWithData(std::vector<uint8_t>(png.begin(), png.end()));
    ASSERT_TRUE(img);
    auto out = UIImagePNGRepresentation(img);
    auto back = UIImage::imageWithData(out);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), CGSizeMake(3, 5));
    // The last pixel of 3 x 5, which is right only if the whole image came through both
    // conversions.
    EXPECT_EQ(back->CGImage()->pixel(2, 4), 0xFF00FF00u);
    EXPECT_TRUE(UIImagePNGRepresentation(nullptr).empty());
    EXPECT_EQ(UIImage::imageWithData({1, 2, 3}), nullptr);
}

TEST(UIImageTests, StretchableImageKeepsItsCapsAndStretchesTheMiddle) {
    // 5 x 1 image: red cap, 3 white pixels, blue cap.
    auto c = CGBitmapContextCreate(5, 1);
    CGContextSetRGBFillColor(c.get(), 1, 1, 1, 1);
    CGContextFillRect(c.get(), CGRectMake(0, 0, 5, 1));
    CGContextSetRGBFillColor(c.get(), 1, 0, 0, 1);
    CGContextFillRect(c.get(), CGRectMake(0, 0, 1, 1));
    CGContextSetRGBFillColor(c.get(), 0, 0, 1, 1);
    CGContextFillRect(c.get(), CGRectMake(4, 0, 1, 1));
    auto img = UIImage::imageWithCGImage(CGBitmapContextCreateImage(c.get()));
    // A left cap of 1 in a width of 5 leaves one pixel to stretch and 5 - 1 - 1 = 3 for the right
    // cap. This form cannot give the two equal caps wanted below, so the drawing uses explicit
    // insets.
    auto stretch = img->stretchableImageWithLeftCapWidthTopCapHeight(1, 0);
    EXPECT_EQ(stretch->capInsets().left, 1);
    EXPECT_EQ(stretch->capInsets().right, 3); // width - left - 1, as the platform computes it
    auto resizable = img->resizableImageWithCapInsets(UIEdgeInsetsMake(0, 1, 0, 1));
    // Eight times as wide as the image. Plain scaling would paint pixels 0 to 7 red; with the caps
    // kept, red and blue have one pixel each and white fills the 38 between.
    UIGraphicsBeginImageContext(CGSizeMake(40, 2));
    resizable->drawInRect(CGRectMake(0, 0, 40, 2));
    auto out = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(out);
    // Reads the second row, so the one-pixel height must have been stretched as well.
    auto px = [&](size_t x) { return out->CGImage()->pixel(x, 1); };
    EXPECT_EQ(px(0), 0xFFFF0000u);
    EXPECT_EQ(px(1), 0xFFFFFFFFu);
    EXPECT_EQ(px(20), 0xFFFFFFFFu);
    EXPECT_EQ(px(38), 0xFFFFFFFFu);
    EXPECT_EQ(px(39), 0xFF0000FFu);
}
