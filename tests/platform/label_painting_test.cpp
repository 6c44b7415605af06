// Label painting: picture placement, blending onto the background and the caption's place.
#include "platform/label_painting.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace quavik {
namespace {

// Each expected rectangle follows one rule: scale = min(label_w / picture_w, label_h / picture_h,
// 1), sizes truncated, then centred with the spare room halved and truncated. For example, a 256 ×
// 256 picture in a 64 × 56 label scales by 56/256 to 56 × 56 at x = (64 − 56) / 2 = 4, and a 300 ×
// 200 picture in a 50 × 50 label scales to 50 × 33 at y = 17 / 2 = 8.
TEST(PlacePicture, CentredAndShrunkToFit) {
    struct Case {
        const char* name;
        int label_w, label_h, picture_w, picture_h;
        Rect expected;
    };
    const Case cases[] = {
        {"the badge in its label", 64, 56, 256, 256, {4, 0, 56, 56}},
        {"fits: own size, centred", 64, 56, 32, 20, {16, 18, 32, 20}},
        {"exact fit", 64, 56, 64, 56, {0, 0, 64, 56}},
        {"never enlarged", 300, 300, 10, 10, {145, 145, 10, 10}},
        {"wide picture limited by width", 64, 56, 128, 32, {0, 20, 64, 16}},
        {"scaled size truncated", 50, 50, 300, 200, {0, 8, 50, 33}},
        // 77 · (40 / 77) is 39.999… in floating point: the exact rule fills the label.
        {"shrunk to exactly the label's width", 40, 40, 77, 77, {0, 0, 40, 40}},
        {"tall picture limited by height", 64, 56, 49, 98, {18, 0, 28, 56}},
        {"no room at all", 0, 0, 10, 10, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // One loop checks every case, so the trace names the case that failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(place_picture(c.label_w, c.label_h, c.picture_w, c.picture_h), c.expected);
    }
}

// The rule is (pixel·alpha + background·(255 − alpha)) / 255 in integers. White over white gives
// 255·77 + 255·178 = 255·255, so truncation loses nothing and 255 stays 255.
TEST(BlendChannel, WeighsPixelAndBackgroundByAlphaAndTruncates) {
    struct Case {
        const char* name;
        int pixel, alpha, background, expected;
    };
    const Case cases[] = {
        {"opaque pixel drawn as it is", 173, 255, 240, 173},
        {"transparent pixel shows the background", 173, 0, 240, 240},
        {"half: 128/255*200 + 127/255*100 = 150.19", 200, 128, 100, 150},
        {"truncated, not rounded: 1/255*255 + 254/255*0 = 1", 255, 1, 0, 1},
        {"white over white stays white", 255, 77, 255, 255},
        {"any colour over itself stays", 200, 77, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            blend_channel(static_cast<std::uint8_t>(c.pixel), static_cast<std::uint8_t>(c.alpha),
                          static_cast<std::uint8_t>(c.background)),
            c.expected);
    }
}

// Walks all 256³ inputs. The largest n is 255·255 = 65025, so the unsigned arithmetic in the check
// cannot wrap.
TEST(BlendChannel, IsTheExactRationalResultTruncatedForEveryInput) {
    // q = trunc(n / 255) for n = pixel·alpha + background·(255 − alpha) is the one integer with
    // 255·q <= n < 255·(q + 1).
    int mismatches = 0;
    for (unsigned alpha = 0; alpha < 256; ++alpha) {
        for (unsigned pixel = 0; pixel < 256; ++pixel) {
            for (unsigned background = 0; background < 256; ++background) {
                const unsigned q = blend_channel(static_cast<std::uint8_t>(pixel),
                                                 static_cast<std::uint8_t>(alpha),
                                                 static_cast<std::uint8_t>(background));
                const unsigned n = pixel * alpha + background * (255 - alpha);
                // The count only rises on a mismatch. Only the first five are printed, which keeps
                // a broken rule from flooding the log, but all of them are counted for the final
                // check.
                if (!(255 * q <= n && n < 255 * (q + 1)) && ++mismatches <= 5) {
                    ADD_FAILURE() << "pixel " << pixel << ", alpha " << alpha << ", background "
                                  << background << ": " << q;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// An output pixel averages the source area it covers. Colour is weighted by alpha, so fully
// transparent source pixels add coverage but no colour, and the result is rounded to nearest.
TEST(ScalePicture, AveragesTheCoveredAreaExactly) {
    // Two columns, opaque red and opaque blue, each 3 pixels wide: scaled to 2 × 1 the halves
    // are pure, scaled to 1 × 1 the colours meet half and half (127.5 rounds up).
    RgbaImage stripes{6, 1, {}};
    // Pixels are stored row-major, four bytes each in R, G, B, A order, so pushing them one after
    // another builds the row.
    for (int x = 0; x < 6; ++x) {
        const std::array<std::uint8_t, 4> rgba = x < 3
                                                     ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                                                     : std::array<std::uint8_t, 4>{0, 0, 255, 255};
        stripes.pixels.insert(stripes.pixels.end(), rgba.begin(), rgba.end());
    }
    EXPECT_EQ(scale_picture(stripes, 2, 1).pixels,
              (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
    EXPECT_EQ(scale_picture(stripes, 1, 1).pixels, (std::vector<std::uint8_t>{128, 0, 128, 255}));

    // 3 → 2: the middle source pixel is split in halves. A transparent pixel lends no colour:
    // (0,0,0,0) (90,60,30,255) (0,0,0,0) gives 90,60,30 on both sides, alpha 255·1/3 = 85.
    const RgbaImage middle{3, 1, {0, 0, 0, 0, 90, 60, 30, 255, 0, 0, 0, 0}};
    // Each output pixel covers 1.5 source pixels: one transparent pixel and half the opaque one.
    // Alpha is therefore (0 + 255·0.5) / 1.5 = 85, and the colour comes from the opaque half
    // alone.
    EXPECT_EQ(scale_picture(middle, 2, 1).pixels,
              (std::vector<std::uint8_t>{90, 60, 30, 85, 90, 60, 30, 85}));

    // Nothing to scale to, or nothing to scale from.
    EXPECT_TRUE(scale_picture(stripes, 0, 5).pixels.empty());
    // A negative width is treated like zero: nothing is produced.
    EXPECT_TRUE(scale_picture(stripes, -3, 2).pixels.empty());
    // An empty source still gives the requested 1 × 1 size, filled with transparent black.
    EXPECT_EQ(scale_picture(RgbaImage{}, 1, 1).pixels, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

// Builds a square RGBA picture whose every pixel is the given colour.
RgbaImage solid_picture(int size, std::array<std::uint8_t, 4> rgba) {
    RgbaImage image{size, size, {}};
    for (int i = 0; i < size * size; ++i) {
        image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
    }
    return image;
}

std::array<int, 3> pixel_at(const RgbImage& image, int x, int y) {
    // RGB images use three bytes per pixel, row-major. The index is widened to size_t before the
    // multiplication.
    const std::uint8_t* p = &image.pixels[(std::size_t(y) * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// After placement the 256 × 256 picture occupies x 4..59 and y 0..55 of the label. Its 64-pixel
// transparent corners shrink by 56/256 to 14-pixel corners, so label pixel (4, 0) maps to a
// transparent source pixel.
TEST(PaintLabelBackground, OpaqueEverywhereWithThePictureBlendedInItsPlace) {
    // A 256 × 256 picture: transparent corners around an opaque purple centre.
    RgbaImage picture = solid_picture(256, {173, 55, 140, 255});
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            if ((x < 64 || x >= 192) && (y < 64 || y >= 192)) {
                // Offset 3 within a pixel is its alpha byte.
                picture.pixels[(std::size_t(y) * 256 + x) * 4 + 3] = 0;
            }
        }
    }
    const Rgb face{240, 240, 240};
    const RgbImage label = paint_label_background(64, 56, face, &picture);

    ASSERT_EQ(label.width, 64);
    ASSERT_EQ(label.height, 56);
    // Left and right of the 56 × 56 picture at (4, 0): background.
    EXPECT_EQ(pixel_at(label, 0, 0), (std::array<int, 3>{240, 240, 240}));
    EXPECT_EQ(pixel_at(label, 63, 55), (std::array<int, 3>{240, 240, 240}));
    // The picture's transparent corner shows the background, not black.
    EXPECT_EQ(pixel_at(label, 4, 0), (std::array<int, 3>{240, 240, 240}));
    EXPECT_EQ(pixel_at(label, 59, 55), (std::array<int, 3>{240, 240, 240}));
    // Its opaque centre is drawn as it is; its left column starts at x = 4.
    EXPECT_EQ(pixel_at(label, 32, 28), (std::array<int, 3>{173, 55, 140}));
    EXPECT_EQ(pixel_at(label, 3, 28), (std::array<int, 3>{240, 240, 240}));
    EXPECT_EQ(pixel_at(label, 4, 28), (std::array<int, 3>{173, 55, 140}));
    EXPECT_EQ(pixel_at(label, 59, 28), (std::array<int, 3>{173, 55, 140}));
    EXPECT_EQ(pixel_at(label, 60, 28), (std::array<int, 3>{240, 240, 240}));
}

// Per channel: 128·200 + 127·100 = 38300, /255 → 150; 127·50 = 6350, /255 → 24; 128·255 = 32640,
// /255 → 128.
TEST(PaintLabelBackground, HalfTransparentPixelsBlendByTheRule) {
    const RgbaImage picture = solid_picture(8, {200, 0, 255, 128});
    const RgbImage label = paint_label_background(8, 8, Rgb{100, 50, 0}, &picture);
    // 128/255 × pixel + 127/255 × background, truncated.
    EXPECT_EQ(pixel_at(label, 3, 3), (std::array<int, 3>{150, 24, 128}));
}

TEST(PaintLabelBackground, NoPictureOrAnUndecodablePictureLeavesTheBackground) {
    const RgbImage plain = paint_label_background(5, 3, Rgb{1, 2, 3}, nullptr);
    const RgbaImage empty;
    // An empty picture (zero size, no pixels) is handled the same as no picture at all.
    const RgbImage broken = paint_label_background(5, 3, Rgb{1, 2, 3}, &empty);
    for (const RgbImage* image : {&plain, &broken}) {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(pixel_at(*image, x, y), (std::array<int, 3>{1, 2, 3}));
            }
        }
    }
}

// The caption's y is (label height − text height) / 2, truncated: (24 − 14) / 2 = 5. With Raised,
// the highlight copy sits at that normal place and the caption moves right and down by the offset,
// 1 by default. So (48 − 21) / 2 = 13 gives a highlight at (0, 13) and a caption at (1, 14).
TEST(PlaceCaption, LeftAlignedVerticallyCentredWithTheRaisedCopyAtTheNormalPlace) {
    const CaptionPlacement plain = place_caption(24, 14, TextEffect::None);
    EXPECT_EQ(plain.caption, (Point{0, 5}));
    EXPECT_FALSE(plain.has_highlight);

    const CaptionPlacement raised = place_caption(48, 21, TextEffect::Raised);
    EXPECT_TRUE(raised.has_highlight);
    EXPECT_EQ(raised.highlight, (Point{0, 13}));
    EXPECT_EQ(raised.caption, (Point{1, 14}));

    // At 150 % the raised caption stands 2 pixels off.
    const CaptionPlacement scaled = place_caption(72, 32, TextEffect::Raised, 2);
    EXPECT_EQ(scaled.highlight, (Point{0, 20}));
    // With the offset 2, (72 − 32) / 2 = 20 gives a highlight at (0, 20) and a caption at (2, 22).
    EXPECT_EQ(scaled.caption, (Point{2, 22}));
}

}  // namespace
}  // namespace quavik
