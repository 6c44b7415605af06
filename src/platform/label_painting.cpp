/*
 * Paints a label's background into an opaque RGB buffer and places its caption.
 * paint_label_background fills the buffer with the background colour and asks place_picture for
 * the picture's rectangle. It uses the picture as it is when that rectangle keeps the picture's
 * size, and otherwise resizes it with scale_picture. It then blends every RGBA pixel onto the
 * background with blend_channel. place_caption is independent of the painting and only returns the
 * caption's position and the raised effect's second copy.
 */
#include "platform/label_painting.h"

#include <algorithm>
#include <cmath>

namespace quavik {

Rect place_picture(int label_width, int label_height, int picture_width, int picture_height) {
    // An empty or negative-sized picture gets an empty rectangle at the origin, so callers draw
    // nothing.
    if (picture_width <= 0 || picture_height <= 0) {
        return {0, 0, 0, 0};
    }
    if (picture_width <= label_width && picture_height <= label_height) {
        return {(label_width - picture_width) / 2, (label_height - picture_height) / 2,
                picture_width, picture_height};
    }
    // The smaller ratio keeps the aspect and fits both sides. For a 100×50 label and a 200×200
    // picture, scale = min(0.5, 0.25) = 0.25, giving 50×50 at left 25, top 0.
    const double scale = std::min(static_cast<double>(label_width) / picture_width,
                                  static_cast<double>(label_height) / picture_height);
    const int width = static_cast<int>(picture_width * scale);
    const int height = static_cast<int>(picture_height * scale);
    return {(label_width - width) / 2, (label_height - height) / 2, width, height};
}

std::uint8_t blend_channel(std::uint8_t pixel, std::uint8_t alpha, std::uint8_t background) {
    // A fully opaque pixel skips the arithmetic and keeps its exact value.
    if (alpha == 255) {
        return pixel;
    }
    // Integers: the weighted sum over 255, truncated. (The 32-bit build's x87 arithmetic rounds
    // a floating-point form of this below whole values: white over white came out 254.)
    const int value = (alpha * pixel + (255 - alpha) * background) / 255;
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

RgbaImage scale_picture(const RgbaImage& picture, int width, int height) {
    // The pixels start zeroed, so an empty request or picture returns transparent black.
    RgbaImage scaled{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0) {
        return scaled;
    }
    // Each target pixel spans step_x × step_y source pixels, fractions included. Shrinking 4 wide
    // to 2 gives step 2, so target x = 1 covers source columns 2 and 3.
    const double step_x = static_cast<double>(picture.width) / width;
    const double step_y = static_cast<double>(picture.height) / height;
    for (int y = 0; y < height; ++y) {
        const double top = y * step_y;
        const double bottom = top + step_y;
        for (int x = 0; x < width; ++x) {
            const double left = x * step_x;
            const double right = left + step_x;
            // Sum the source pixels under the target pixel, each by its covered area.
            double area = 0, alpha = 0, red = 0, green = 0, blue = 0;
            for (int sy = static_cast<int>(top); sy < std::min<double>(bottom, picture.height);
                 ++sy) {
                // This is the covered fraction of source row sy. Edge rows of a non-integer step
                // contribute less than 1.
                const double cover_y = std::min<double>(sy + 1, bottom) - std::max<double>(sy, top);
                for (int sx = static_cast<int>(left);
                     sx < std::min<double>(right, picture.width); ++sx) {
                    const double cover =
                        cover_y * (std::min<double>(sx + 1, right) - std::max<double>(sx, left));
                    const std::uint8_t* p =
                        &picture.pixels[(std::size_t(sy) * picture.width + sx) * 4];
                    const double weight = cover * p[3];
                    area += cover;
                    alpha += weight;
                    red += weight * p[0];
                    green += weight * p[1];
                    blue += weight * p[2];
                }
            }
            std::uint8_t* out = &scaled.pixels[(std::size_t(y) * width + x) * 4];
            // Colour is divided by total alpha, not area, so transparent sources add nothing. With
            // no alpha at all, the colour stays at its zeroed value.
            if (alpha > 0) {
                out[0] = static_cast<std::uint8_t>(std::lround(red / alpha));
                out[1] = static_cast<std::uint8_t>(std::lround(green / alpha));
                out[2] = static_cast<std::uint8_t>(std::lround(blue / alpha));
            }
            // Alpha is the average over the covered area. Two source pixels with alphas 255 and 0
            // and equal cover give 128.
            out[3] = static_cast<std::uint8_t>(std::lround(alpha / area));
        }
    }
    return scaled;
}

RgbImage paint_label_background(int label_width, int label_height, Rgb background,
                                const RgbaImage* picture) {
    RgbImage canvas{label_width, label_height,
                    std::vector<std::uint8_t>(std::size_t(label_width) * label_height * 3)};
    for (std::size_t i = 0; i < canvas.pixels.size(); i += 3) {
        canvas.pixels[i] = background.r;
        canvas.pixels[i + 1] = background.g;
        canvas.pixels[i + 2] = background.b;
    }
    if (picture == nullptr || picture->width <= 0 || picture->height <= 0) {
        return canvas;
    }
    const Rect place = place_picture(label_width, label_height, picture->width, picture->height);
    // Skipping the scale when sizes match keeps pixels exact. This happens whenever the picture
    // fits the label.
    const RgbaImage scaled = (place.width == picture->width && place.height == picture->height)
                                 ? *picture
                                 : scale_picture(*picture, place.width, place.height);
    for (int y = 0; y < place.height; ++y) {
        for (int x = 0; x < place.width; ++x) {
            const std::uint8_t* p = &scaled.pixels[(std::size_t(y) * place.width + x) * 4];
            // place.left and place.top offset the picture into the label. The row stride is the
            // label's width, not the picture's.
            std::uint8_t* out =
                &canvas.pixels[(std::size_t(place.top + y) * label_width + place.left + x) * 3];
            out[0] = blend_channel(p[0], p[3], background.r);
            out[1] = blend_channel(p[1], p[3], background.g);
            out[2] = blend_channel(p[2], p[3], background.b);
        }
    }
    return canvas;
}

CaptionPlacement place_caption(int label_height, int text_height, TextEffect effect) {
    // The caption is left-aligned at x 0 and vertically centred. Text 14 high in a label 30 high
    // sits at y 8.
    const Point normal{0, (label_height - text_height) / 2};
    if (effect == TextEffect::Raised) {
        // Raised: the caption moves one pixel right and down, and the highlight copy takes the
        // normal place.
        return {{normal.x + 1, normal.y + 1}, true, normal};
    }
    return {normal, false, {}};
}

}  // namespace quavik
