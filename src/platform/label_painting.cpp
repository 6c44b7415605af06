#include "platform/label_painting.h"

#include <algorithm>

namespace quavik {

// Every figure here is exact: integer arithmetic only (64-bit where products grow), so the
// 32-bit build, whose floating point runs on the x87 unit, paints the same pixels.

Rect place_picture(int label_width, int label_height, int picture_width, int picture_height) {
    if (picture_width <= 0 || picture_height <= 0) {
        return {0, 0, 0, 0};
    }
    if (picture_width <= label_width && picture_height <= label_height) {
        return {(label_width - picture_width) / 2, (label_height - picture_height) / 2,
                picture_width, picture_height};
    }
    // s = min(W / w, H / h): W / w when W·h <= H·w. Then w·s = W exactly and h·s = h·W / w,
    // truncated; the other way round likewise.
    const std::int64_t label_w = std::max(label_width, 0);
    const std::int64_t label_h = std::max(label_height, 0);
    const std::int64_t w = picture_width;
    const std::int64_t h = picture_height;
    int width = 0;
    int height = 0;
    if (label_w * h <= label_h * w) {
        width = static_cast<int>(label_w);
        height = static_cast<int>(h * label_w / w);
    } else {
        width = static_cast<int>(w * label_h / h);
        height = static_cast<int>(label_h);
    }
    return {(label_width - width) / 2, (label_height - height) / 2, width, height};
}

std::uint8_t blend_channel(std::uint8_t pixel, std::uint8_t alpha, std::uint8_t background) {
    // alpha/255 × pixel + (255 − alpha)/255 × background = (pixel·alpha +
    // background·(255 − alpha)) / 255 exactly; the integer division truncates it, and the
    // result lies between pixel and background.
    const unsigned value = (unsigned{pixel} * alpha + unsigned{background} * (255u - alpha)) / 255u;
    return static_cast<std::uint8_t>(value);
}

namespace {

// n / d rounded to the nearest integer, halves away from zero (as lround), for n >= 0, d > 0.
std::uint64_t divide_rounded(std::uint64_t n, std::uint64_t d) {
    return (2 * n + d) / (2 * d);
}

// The overlap of [a0, a1) and [b0, b1).
std::int64_t overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

}  // namespace

RgbaImage scale_picture(const RgbaImage& picture, int width, int height) {
    RgbaImage scaled{width, height, {}};
    if (width <= 0 || height <= 0) {
        return scaled;
    }
    scaled.pixels.assign(std::size_t(width) * height * 4, 0);
    if (picture.width <= 0 || picture.height <= 0) {
        return scaled;
    }
    // Measured in units of 1/width of a source pixel across and 1/height down, target pixel
    // (x, y) covers [x·pw, (x + 1)·pw) × [y·ph, (y + 1)·ph) and source pixel (sx, sy) covers
    // [sx·width, (sx + 1)·width) × [sy·height, (sy + 1)·height): every covered area is an
    // integer, and each target pixel's area is pw·ph.
    const std::int64_t pw = picture.width;
    const std::int64_t ph = picture.height;
    const std::uint64_t area = static_cast<std::uint64_t>(pw * ph);
    for (int y = 0; y < height; ++y) {
        const std::int64_t top = y * ph;
        const std::int64_t bottom = top + ph;
        const std::int64_t first_row = top / height;
        const std::int64_t end_row = std::min<std::int64_t>((bottom + height - 1) / height, ph);
        for (int x = 0; x < width; ++x) {
            const std::int64_t left = x * pw;
            const std::int64_t right = left + pw;
            const std::int64_t first_column = left / width;
            const std::int64_t end_column = std::min<std::int64_t>((right + width - 1) / width, pw);
            // Sum the source pixels under the target pixel, each by its covered area.
            std::uint64_t alpha = 0, red = 0, green = 0, blue = 0;
            for (std::int64_t sy = first_row; sy < end_row; ++sy) {
                const std::int64_t cover_y = overlap(top, bottom, sy * height, (sy + 1) * height);
                for (std::int64_t sx = first_column; sx < end_column; ++sx) {
                    const std::int64_t cover =
                        cover_y * overlap(left, right, sx * width, (sx + 1) * width);
                    const std::uint8_t* p =
                        &picture.pixels[(std::size_t(sy) * picture.width + std::size_t(sx)) * 4];
                    const std::uint64_t weight = static_cast<std::uint64_t>(cover) * p[3];
                    alpha += weight;
                    red += weight * p[0];
                    green += weight * p[1];
                    blue += weight * p[2];
                }
            }
            std::uint8_t* out = &scaled.pixels[(std::size_t(y) * width + x) * 4];
            if (alpha > 0) {
                out[0] = static_cast<std::uint8_t>(divide_rounded(red, alpha));
                out[1] = static_cast<std::uint8_t>(divide_rounded(green, alpha));
                out[2] = static_cast<std::uint8_t>(divide_rounded(blue, alpha));
            }
            out[3] = static_cast<std::uint8_t>(divide_rounded(alpha, area));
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
    const RgbaImage scaled = (place.width == picture->width && place.height == picture->height)
                                 ? *picture
                                 : scale_picture(*picture, place.width, place.height);
    for (int y = 0; y < place.height; ++y) {
        for (int x = 0; x < place.width; ++x) {
            const std::uint8_t* p = &scaled.pixels[(std::size_t(y) * place.width + x) * 4];
            std::uint8_t* out =
                &canvas.pixels[(std::size_t(place.top + y) * label_width + place.left + x) * 3];
            out[0] = blend_channel(p[0], p[3], background.r);
            out[1] = blend_channel(p[1], p[3], background.g);
            out[2] = blend_channel(p[2], p[3], background.b);
        }
    }
    return canvas;
}

CaptionPlacement place_caption(int label_height, int text_height, TextEffect effect, int raise) {
    const Point normal{0, (label_height - text_height) / 2};
    if (effect == TextEffect::Raised) {
        return {{normal.x + raise, normal.y + raise}, true, normal};
    }
    return {normal, false, {}};
}

}  // namespace quavik
