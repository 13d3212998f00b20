// Draws the ten drive-button images of the main window into a folder as 24-bit BMP
// files: play, stop, back (return to the initial position), up and down, each in a
// normal look ("1") and a pressed look ("2"). Usage: make-glyphs <folder>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 44;
constexpr int kHeight = 36;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

struct Point {
    double x = 0;
    double y = 0;
};

using Polygon = std::vector<Point>;

class Image {
public:
    Image(int width, int height, Rgb background)
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), background) {}

    void blend(int x, int y, Rgb colour, double alpha) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0) {
            return;
        }
        alpha = std::min(alpha, 1.0);
        Rgb& p = pixels_[static_cast<std::size_t>(y * width_ + x)];
        const auto mix = [alpha](std::uint8_t from, std::uint8_t to) {
            return static_cast<std::uint8_t>(from + (to - from) * alpha + 0.5);
        };
        p = {mix(p.r, colour.r), mix(p.g, colour.g), mix(p.b, colour.b)};
    }

    void set(int x, int y, Rgb colour) { blend(x, y, colour, 1.0); }

    // Fills a polygon (pixel coordinates) with 4x4 supersampling for smooth edges.
    void fill(const Polygon& polygon, Rgb colour) {
        constexpr int kSub = 4;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                int inside = 0;
                for (int sy = 0; sy < kSub; ++sy) {
                    for (int sx = 0; sx < kSub; ++sx) {
                        const Point s{x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub};
                        inside += contains(polygon, s) ? 1 : 0;
                    }
                }
                blend(x, y, colour, static_cast<double>(inside) / (kSub * kSub));
            }
        }
    }

    // Writes the image as an uncompressed 24-bit BMP (rows bottom-up, padded to 4 bytes).
    bool save(const std::string& path) const {
        const int rowBytes = (width_ * 3 + 3) / 4 * 4;
        const std::uint32_t dataSize = static_cast<std::uint32_t>(rowBytes * height_);
        const std::uint32_t fileSize = 54 + dataSize;
        std::vector<std::uint8_t> out;
        out.reserve(fileSize);
        const auto put16 = [&out](std::uint32_t v) {
            out.push_back(static_cast<std::uint8_t>(v & 0xFFu));
            out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFFu));
        };
        const auto put32 = [&put16](std::uint32_t v) {
            put16(v & 0xFFFFu);
            put16(v >> 16);
        };
        out.push_back('B');
        out.push_back('M');
        put32(fileSize);
        put32(0);
        put32(54);  // offset of the pixel data
        put32(40);  // BITMAPINFOHEADER
        put32(static_cast<std::uint32_t>(width_));
        put32(static_cast<std::uint32_t>(height_));
        put16(1);   // planes
        put16(24);  // bits per pixel
        put32(0);   // no compression
        put32(dataSize);
        put32(2835);  // 72 dpi
        put32(2835);
        put32(0);
        put32(0);
        for (int y = height_ - 1; y >= 0; --y) {
            int written = 0;
            for (int x = 0; x < width_; ++x) {
                const Rgb& p = pixels_[static_cast<std::size_t>(y * width_ + x)];
                out.push_back(p.b);
                out.push_back(p.g);
                out.push_back(p.r);
                written += 3;
            }
            for (; written < rowBytes; ++written) {
                out.push_back(0);
            }
        }
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        return static_cast<bool>(file);
    }

private:
    static bool contains(const Polygon& polygon, Point p) {
        bool inside = false;
        for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
            const Point& a = polygon[i];
            const Point& b = polygon[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
                inside = !inside;
            }
        }
        return inside;
    }

    int width_;
    int height_;
    std::vector<Rgb> pixels_;
};

struct Look {
    Rgb face;
    Rgb light;   // bevel edge at the top and left
    Rgb shadow;  // bevel edge at the bottom and right
    double shift;
};

// Normal: a raised face with the symbol in its quiet colour. Pressed: a sunken, brighter
// face with the symbol lit and moved one pixel down and right, as a pushed key looks.
constexpr Look kNormal{{212, 208, 200}, {255, 255, 255}, {128, 128, 128}, 0.0};
constexpr Look kPressed{{236, 240, 226}, {96, 96, 96}, {255, 255, 255}, 1.0};

void drawBevel(Image& image, const Look& look) {
    for (int x = 0; x < kWidth; ++x) {
        image.set(x, 0, look.light);
        image.set(x, kHeight - 1, look.shadow);
    }
    for (int y = 0; y < kHeight; ++y) {
        image.set(0, y, look.light);
        image.set(kWidth - 1, y, look.shadow);
    }
}

Polygon moved(Polygon polygon, double dx, double dy) {
    for (Point& p : polygon) {
        p.x += dx;
        p.y += dy;
    }
    return polygon;
}

Polygon rectangle(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Each symbol is a list of polygons in pixel coordinates of the 44x36 image.
std::vector<Polygon> playSymbol() { return {{{15, 7}, {32, 18}, {15, 29}}}; }

std::vector<Polygon> stopSymbol() { return {rectangle(14, 10, 30, 26)}; }

// Return to the initial position: an arrow pointing left onto a stop bar.
std::vector<Polygon> backSymbol() {
    return {rectangle(9, 8, 12.5, 28),
            {{14, 18}, {23, 9}, {23, 14.5}, {34, 14.5}, {34, 21.5}, {23, 21.5}, {23, 27}}};
}

std::vector<Polygon> upSymbol() { return {{{22, 6}, {32, 17}, {25.5, 17}, {25.5, 30}, {18.5, 30}, {18.5, 17}, {12, 17}}}; }

std::vector<Polygon> downSymbol() {
    return {{{22, 30}, {32, 19}, {25.5, 19}, {25.5, 6}, {18.5, 6}, {18.5, 19}, {12, 19}}};
}

bool drawGlyph(const std::string& path, const std::vector<Polygon>& symbol, const Look& look, Rgb colour) {
    Image image(kWidth, kHeight, look.face);
    drawBevel(image, look);
    for (const Polygon& polygon : symbol) {
        // A soft drop shadow under the symbol gives it some depth.
        image.fill(moved(polygon, 1.0 + look.shift, 1.0 + look.shift), {150, 150, 150});
    }
    for (const Polygon& polygon : symbol) {
        image.fill(moved(polygon, look.shift, look.shift), colour);
    }
    return image.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-glyphs <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    struct Glyph {
        const char* name;
        std::vector<Polygon> symbol;
        Rgb quiet;
        Rgb lit;
    };
    const std::array<Glyph, 5> glyphs{{
        {"play", playSymbol(), {0, 110, 0}, {0, 200, 0}},
        {"stop", stopSymbol(), {150, 0, 0}, {235, 20, 20}},
        {"back", backSymbol(), {0, 60, 150}, {20, 110, 255}},
        {"up", upSymbol(), {40, 40, 40}, {0, 150, 0}},
        {"down", downSymbol(), {40, 40, 40}, {200, 100, 0}},
    }};
    for (const Glyph& g : glyphs) {
        const std::string base = folder + "/" + g.name;
        if (!drawGlyph(base + "1.bmp", g.symbol, kNormal, g.quiet) ||
            !drawGlyph(base + "2.bmp", g.symbol, kPressed, g.lit)) {
            std::fprintf(stderr, "make-glyphs: cannot write %s images\n", base.c_str());
            return 1;
        }
    }
    return 0;
}
