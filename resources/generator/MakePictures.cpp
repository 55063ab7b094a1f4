// Renders the eight code pictures, the brand logo and the application icon into a resources folder:
//   make_pictures <resources folder>
// writes pictures/code2.jpg ... code9.jpg, pictures/logo.jpg and icons/MAINICON.ico. The output is
// committed; run this again only to change the pictures. Everything is drawn from fixed numbers, so the
// output depends only on this file, the codes and the installed fonts.

#include "order/ChallengeCodes.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A small fixed-seed generator: the same pictures on every run and every machine.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : state(seed) {}
    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Uniform in [lo, hi].
    double between(double lo, double hi) { return lo + (hi - lo) * (next() % 10001) / 10000.0; }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint32_t state;
};

bool SaveJpeg(const QImage& image, const QString& path) {
    // A plain JFIF file: the image carries no text, so no comment marker is written.
    QImage plain = image.convertToFormat(QImage::Format_RGB32);
    if (!plain.save(path, "JPG", 92)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// ---- Code pictures -------------------------------------------------------------------------------------

constexpr int CodeWidth = 120;
constexpr int CodeHeight = 36;

struct CodeStyle {
    int hue;            // blue ... violet
    const char* family; // every picture in a bold face, for legibility once shrunk
    double slant;       // shear of the whole word
};

// One style per picture, so that pictures differ beyond their letters as well.
constexpr std::array<CodeStyle, 8> CodeStyles = {{
    {228, "DejaVu Sans", -0.10},
    {262, "Liberation Sans", 0.00},
    {214, "DejaVu Sans", 0.12},
    {276, "DejaVu Sans", -0.06},
    {240, "Liberation Sans", 0.10},
    {252, "DejaVu Sans", 0.00},
    {284, "Liberation Sans", -0.08},
    {220, "DejaVu Serif", 0.06},
}};

// Speckles of one design pixel each, which at a larger scale cover scale x scale image pixels.
void DrawSpeckles(QImage& image, Dice& dice, int hue, int count, int scale) {
    for (int i = 0; i < count; ++i) {
        const int x = dice.below(image.width() / scale);
        const int y = dice.below(image.height() / scale);
        const QColor colour = QColor::fromHsv(hue, 40 + dice.below(60), 200 + dice.below(50));
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx)
                image.setPixelColor(x * scale + dx, y * scale + dy, colour);
    }
}

// The picture at its designed size (scale 1) or drawn afresh at a multiple of it for screens with more
// pixels per point, where Qt picks the "@2x" file: the same drawing, not an enlarged copy.
QImage CodePicture(int picture, int scale) {
    const QByteArray code(PictureCode(picture));
    const CodeStyle& style = CodeStyles.at(static_cast<std::size_t>(picture - FirstPicture));
    Dice dice(0x5eed0000u + static_cast<std::uint32_t>(picture) * 7919u);

    QImage image(CodeWidth * scale, CodeHeight * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    // Faint background strokes: texture, well below the lettering in contrast.
    for (int i = 0; i < 3; ++i) {
        QPainterPath wave;
        const double y0 = dice.between(6, CodeHeight - 6);
        wave.moveTo(0, y0);
        wave.cubicTo(40, dice.between(0, CodeHeight), 80, dice.between(0, CodeHeight), CodeWidth,
                     dice.between(6, CodeHeight - 6));
        p.setPen(QPen(QColor::fromHsv(style.hue, 50, 235), 1.2));
        p.drawPath(wave);
    }

    QFont font(style.family);
    font.setBold(true);
    font.setPixelSize(25);
    const QFontMetricsF metrics(font);

    // Lay the six glyphs out on one baseline, each turned and lifted a little.
    QPainterPath word;
    double x = 0;
    for (char c : code) {
        QPainterPath glyph;
        glyph.addText(0, 0, font, QString(QChar(c)));
        const QRectF box = glyph.boundingRect();
        QTransform turn;
        turn.translate(x + box.center().x(), dice.between(-1.5, 1.5));
        turn.rotate(dice.between(-9, 9));
        turn.translate(-box.center().x(), 0);
        word.addPath(turn.map(glyph));
        x += metrics.horizontalAdvance(QChar(c)) - 0.5;
    }

    // Fit the word into the picture with a margin, shrinking it only where it would not fit.
    const QRectF bounds = word.boundingRect();
    const double scaleX = std::min(1.0, (CodeWidth - 10) / bounds.width());
    const double scaleY = std::min(1.0, (CodeHeight - 6) / bounds.height());
    QTransform fit;
    fit.translate(CodeWidth / 2.0, CodeHeight / 2.0);
    fit.shear(style.slant, 0);
    fit.scale(scaleX, scaleY);
    fit.translate(-bounds.center().x(), -bounds.center().y());
    const QPainterPath placed = fit.map(word);

    // Shadow, then the body shaded from a light top to a deep bottom, then a thin dark rim.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv(style.hue, 60, 200));
    p.drawPath(placed.translated(1.6, 1.6));
    const QRectF body = placed.boundingRect();
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0.0, QColor::fromHsv(style.hue, 110, 245));
    shade.setColorAt(0.45, QColor::fromHsv(style.hue, 200, 200));
    shade.setColorAt(1.0, QColor::fromHsv(style.hue, 235, 110));
    p.setBrush(shade);
    p.setPen(QPen(QColor::fromHsv(style.hue, 240, 80), 0.7));
    p.drawPath(placed);
    p.end();

    DrawSpeckles(image, dice, style.hue, 90, scale);
    return image;
}

// ---- Logo ----------------------------------------------------------------------------------------------

constexpr int LogoWidth = 216;
constexpr int LogoHeight = 221;

// A head in profile facing right, in a unit box (0,0)-(1,1).
QPainterPath HeadProfile() {
    QPainterPath head;
    head.moveTo(0.30, 1.00);                           // back of the neck, bottom
    head.cubicTo(0.30, 0.86, 0.22, 0.78, 0.12, 0.66);  // nape
    head.cubicTo(-0.04, 0.46, 0.02, 0.10, 0.36, 0.02); // back of the skull to the crown
    head.cubicTo(0.58, -0.03, 0.78, 0.06, 0.82, 0.26); // crown to the forehead
    head.cubicTo(0.84, 0.33, 0.83, 0.37, 0.85, 0.40);  // brow
    head.lineTo(0.96, 0.55);                           // nose ridge
    head.cubicTo(0.97, 0.57, 0.95, 0.59, 0.90, 0.59);  // tip of the nose
    head.cubicTo(0.88, 0.61, 0.89, 0.63, 0.90, 0.64);  // under the nose
    head.cubicTo(0.93, 0.66, 0.90, 0.68, 0.88, 0.69);  // upper lip
    head.cubicTo(0.91, 0.71, 0.90, 0.74, 0.86, 0.75);  // lower lip
    head.cubicTo(0.88, 0.79, 0.87, 0.84, 0.80, 0.85);  // chin
    head.cubicTo(0.72, 0.86, 0.64, 0.85, 0.60, 0.84);  // under the jaw
    head.cubicTo(0.60, 0.90, 0.62, 0.95, 0.64, 1.00);  // throat
    head.closeSubpath();
    return head;
}

// The brand word drawn from a font of `pixelSize`, stretched to fill `box`.
QPainterPath BrandWordIn(const QRectF& box, int pixelSize) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(pixelSize);
    QPainterPath word;
    word.addText(0, 0, font, QStringLiteral("KESTOLA"));
    const QRectF wordBox = word.boundingRect();
    QTransform fit;
    fit.translate(box.left(), box.top());
    fit.scale(box.width() / wordBox.width(), box.height() / wordBox.height());
    fit.translate(-wordBox.left(), -wordBox.top());
    return fit.map(word);
}

QImage Logo() {
    QImage image(LogoWidth, LogoHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The brand word, shaded dark blue, as wide as the panel.
    const QPainterPath brand = BrandWordIn(QRectF(8, 8, 200, 36), 40);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 160, 190));
    p.drawPath(brand.translated(2, 2));
    QLinearGradient ink(0, 8, 0, 44);
    ink.setColorAt(0, QColor(40, 70, 170));
    ink.setColorAt(1, QColor(10, 25, 90));
    p.setBrush(ink);
    p.drawPath(brand);

    // The orange panel.
    const QRectF panel(8, 54, 200, 159);
    QLinearGradient orange(panel.topLeft(), panel.bottomRight());
    orange.setColorAt(0, QColor(255, 170, 40));
    orange.setColorAt(1, QColor(235, 100, 10));
    p.setBrush(orange);
    p.setPen(QPen(QColor(150, 60, 0), 2));
    p.drawRoundedRect(panel, 10, 10);

    // A grid of letters in the upper right of the panel.
    QFont tileFont("DejaVu Sans");
    tileFont.setBold(true);
    tileFont.setPixelSize(13);
    p.setFont(tileFont);
    const char* letters = "ABCDEFGHIKLMNOPR";
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            const QRectF tile(128 + col * 19, 64 + row * 19, 16, 16);
            p.setPen(QPen(QColor(150, 60, 0), 1));
            p.setBrush(QColor(255, 240, 215));
            p.drawRoundedRect(tile, 2, 2);
            p.setPen(QColor(60, 40, 20));
            p.drawText(tile, Qt::AlignCenter, QString(QChar(letters[row * 4 + col])));
        }
    }

    // The head, dark on orange, facing right.
    QTransform headBox;
    headBox.translate(18, 98);
    headBox.scale(100, 115);
    const QPainterPath head = headBox.map(HeadProfile());
    QLinearGradient skin(18, 98, 118, 213);
    skin.setColorAt(0, QColor(90, 60, 50));
    skin.setColorAt(1, QColor(40, 20, 15));
    p.setBrush(skin);
    p.setPen(QPen(QColor(30, 10, 5), 1.2));
    p.drawPath(head);

    // Sound waves leaving the mouth.
    const QPointF mouth(18 + 0.92 * 100, 98 + 0.70 * 115);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i) {
        const double r = 12 + i * 12;
        p.setPen(QPen(QColor(255, 255, 255, 235), 3.2 - i * 0.4, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(mouth.x() - r, mouth.y() - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
    }
    p.end();
    return image;
}

// ---- Icon ----------------------------------------------------------------------------------------------

// The sizes Windows asks an application icon for (title bar, task bar, Start menu, Explorer's views and
// the settings' list of apps, at 100 % to 200 % scale), each drawn for its size, in full colour with alpha.
constexpr std::array<int, 6> IconSizes = {16, 24, 32, 48, 64, 256};
// From this size up the brand name is drawn in a real face; below, the smallest sizes carry a band only.
constexpr int IconNamedFrom = 48;

// 5-pixel-high capitals for the brand name at 32 pixels, one row per string; K needs four columns to
// read as K.
struct PixelGlyph {
    char letter;
    std::array<const char*, 5> rows;
};
constexpr std::array<PixelGlyph, 7> PixelFont = {{
    {'K', {"#..#", "#.#.", "##..", "#.#.", "#..#"}},
    {'E', {"###", "#..", "##.", "#..", "###"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}},
    {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}},
}};

void DrawPixelText(QImage& image, const char* text, int left, int top, QRgb colour) {
    int x = left;
    for (const char* c = text; *c; ++c) {
        for (const PixelGlyph& glyph : PixelFont) {
            if (glyph.letter != *c)
                continue;
            const int width = static_cast<int>(std::strlen(glyph.rows[0]));
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < width; ++col)
                    if (glyph.rows[static_cast<std::size_t>(row)][col] == '#')
                        image.setPixel(x + col, top + row, colour);
            x += width + 1;
        }
    }
}

// The head in profile at 32 pixels, drawn pixel by pixel: a scaled outline loses nose, lips and chin at
// this size. k outline, g face, . background.
constexpr std::array<const char*, 23> PixelHead = {
    "...kkkkkk......", //  9
    ".kkggggggkk....", // 10
    "kgggggggggggk..", // 11
    "kgggggggggggk..", // 12
    "kgggggggggggk..", // 13
    "kgggggggggkgk..", // 14 eye
    "kgggggggggggkk.", // 15 brow
    "kgggggggggggk..", // 16
    "kggggggggggggk.", // 17 nose
    "kgggggggggggggk", // 18 tip of the nose
    "kgggggggggggkkk", // 19
    ".kgggggggggggk.", // 20 upper lip
    ".kggggggggggk..", // 21 mouth
    ".kgggggggggggk.", // 22 lower lip
    "..kgggggggggk..", // 23
    "..kgggggggggk..", // 24 chin
    "...kggggkkkk...", // 25 jaw
    "...kggggk......", // 26 neck
    "...kggggk......", // 27
    "...kgggggk.....", // 28
    "..kggggggk.....", // 29
    ".kggggggggk....", // 30
    "kggggggggggk...", // 31 shoulders
};
constexpr int PixelHeadTop = 9;
const QPointF PixelMouth(13.5, 21.5);

// The icon's colours.
const QColor IconNavy(20, 40, 130);
const QColor IconNavyLight(50, 85, 190);
const QColor IconRed(210, 30, 35);
const QColor IconYellow(255, 214, 0);
const QColor IconYellowEdge(170, 110, 0);
const QColor IconHeadLight(175, 175, 180);
const QColor IconHeadDark(105, 105, 112);
const QColor IconOutline(25, 25, 30);

// The icon at `size` pixels: the brand name (or, at the smallest sizes, a band) in dark blue across the
// top, a grey head in profile on the left, and yellow sound-wave arcs from its mouth over a red-and-white
// chequered ground on the right. Drawn in a unit square scaled to the size, so that every size has the
// same composition; at 32 pixels the brand name and the head are placed pixel by pixel instead.
QImage IconPicture(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size, size);
    const double pixel = 1.0 / size; // one image pixel in unit coordinates

    // The tile: white, rounded, with a thin dark edge.
    const QRectF tile(pixel / 2, pixel / 2, 1 - pixel, 1 - pixel);
    const double corner = size >= IconNamedFrom ? 0.10 : 0.06;
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, corner, corner);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(tilePath);
    p.setClipPath(tilePath);

    // The band with the brand name.
    const double bandBottom = std::round((size >= IconNamedFrom ? 0.27
                                          : size == 32          ? 0.25
                                                                : 0.19) *
                                         size) /
                              size;
    if (size >= IconNamedFrom) {
        QLinearGradient ink(0, 0.05, 0, bandBottom - 0.05);
        ink.setColorAt(0, IconNavyLight);
        ink.setColorAt(1, IconNavy);
        p.setBrush(ink);
        p.drawPath(BrandWordIn(QRectF(0.07, 0.05, 0.86, bandBottom - 0.10), 100));
    } else if (size != 32) {
        p.setBrush(IconNavy);
        p.drawRect(QRectF(0, 0, 1, bandBottom - pixel));
    }
    p.setBrush(IconNavy);
    p.drawRect(QRectF(0, bandBottom - (size >= IconNamedFrom ? 0.02 : pixel), 1,
                      size >= IconNamedFrom ? 0.02 : pixel));

    // The chequered ground on the right, squares of an eighth, on whole pixels so that they stay crisp.
    const double groundLeft = std::round(0.47 * size) / size;
    const double square = std::max(2.0, std::round(0.125 * size)) / size;
    for (int row = 0; bandBottom + row * square < 1; ++row) {
        for (int col = 0; groundLeft + col * square < 1; ++col) {
            p.setBrush((row + col) % 2 ? QColor(Qt::white) : IconRed);
            p.drawRect(QRectF(groundLeft + col * square, bandBottom + row * square, square, square));
        }
    }

    // The head, a little larger than the left half so that the face reaches the ground.
    QTransform headBox;
    headBox.translate(0.02, bandBottom + 0.05);
    headBox.scale(0.50, 0.98 - bandBottom);
    const QPainterPath head = headBox.map(HeadProfile());
    const QPointF mouth = size == 32 ? PixelMouth / size : headBox.map(QPointF(0.90, 0.70));

    // Three arcs from the mouth, each a dark edge under a yellow stroke so that they read on white too.
    p.setBrush(Qt::NoBrush);
    const double stroke = size < 32 ? 1.2 * pixel : std::max(1.6 * pixel, 0.045);
    const int arcs = size >= 24 ? 3 : 2;
    for (int i = 0; i < arcs; ++i) {
        const double r = size == 32 ? (5.0 + 5 * i) / size : 0.15 + i * (0.42 / arcs);
        const QRectF circle(mouth.x() - r, mouth.y() - r, 2 * r, 2 * r);
        p.setPen(QPen(IconYellowEdge, stroke + (size < 32 ? 0.8 : 1.2) * pixel, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(circle, -45 * 16, 90 * 16);
        p.setPen(QPen(IconYellow, stroke, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(circle, -45 * 16, 90 * 16);
    }

    if (size != 32) {
        QLinearGradient skin(headBox.map(QPointF(0, 0)), headBox.map(QPointF(1, 1)));
        skin.setColorAt(0, IconHeadLight);
        skin.setColorAt(1, IconHeadDark);
        p.setBrush(skin);
        p.setPen(QPen(IconOutline, std::max(pixel, 0.012)));
        p.drawPath(head);
    }

    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 40, 60, 200), pixel));
    p.drawPath(tilePath);
    p.end();

    if (size == 32) {
        DrawPixelText(image, "KESTOLA", 2, 1, IconNavy.rgb());
        const int rows = static_cast<int>(PixelHead.size());
        for (int row = 0; row < rows; ++row) {
            // The face shaded from light at the crown to dark at the shoulders.
            const double depth = static_cast<double>(row) / (rows - 1);
            const QRgb face = qRgb(qRound(IconHeadLight.red() * (1 - depth) + IconHeadDark.red() * depth),
                                   qRound(IconHeadLight.green() * (1 - depth) + IconHeadDark.green() * depth),
                                   qRound(IconHeadLight.blue() * (1 - depth) + IconHeadDark.blue() * depth));
            const char* line = PixelHead[static_cast<std::size_t>(row)];
            for (int x = 0; line[x]; ++x) {
                if (line[x] == 'k')
                    image.setPixel(x, PixelHeadTop + row, IconOutline.rgb());
                else if (line[x] == 'g')
                    image.setPixel(x, PixelHeadTop + row, face);
            }
        }
    }
    return image;
}

void PutU16(QByteArray& out, unsigned v) {
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>((v >> 8) & 0xff));
}
void PutU32(QByteArray& out, std::uint32_t v) {
    PutU16(out, v & 0xffff);
    PutU16(out, v >> 16);
}

// One image of an icon file as Windows reads it below 256 pixels: a bitmap info header with double height
// (colour rows plus mask rows), 32-bit colour rows bottom-up with their alpha, and the AND mask, set where
// a pixel is fully transparent (what older readers go by).
QByteArray IconBitmap(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    const int maskRowBytes = ((size + 31) / 32) * 4;
    const std::uint32_t bitsSize = static_cast<std::uint32_t>((size * 4 + maskRowBytes) * size);
    QByteArray out;
    PutU32(out, 40);
    PutU32(out, static_cast<std::uint32_t>(size));
    PutU32(out, static_cast<std::uint32_t>(2 * size));
    PutU16(out, 1);  // planes
    PutU16(out, 32); // bits per pixel
    PutU32(out, 0);  // uncompressed
    PutU32(out, bitsSize);
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const QRgb c = image.pixel(x, y);
            out.append(static_cast<char>(qBlue(c)));
            out.append(static_cast<char>(qGreen(c)));
            out.append(static_cast<char>(qRed(c)));
            out.append(static_cast<char>(qAlpha(c)));
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(maskRowBytes, '\0');
        for (int x = 0; x < size; ++x)
            if (qAlpha(image.pixel(x, y)) == 0)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

// The icon file: a directory of the images, then each image; the 256-pixel one as PNG, as Windows
// stores it.
QByteArray IconFile() {
    std::vector<QByteArray> images;
    for (const int size : IconSizes) {
        const QImage picture = IconPicture(size);
        if (size >= 256) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
            images.push_back(png);
        } else {
            images.push_back(IconBitmap(picture));
        }
    }
    QByteArray out;
    PutU16(out, 0); // reserved
    PutU16(out, 1); // icon
    PutU16(out, static_cast<unsigned>(IconSizes.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * IconSizes.size());
    for (std::size_t i = 0; i < IconSizes.size(); ++i) {
        const char side = static_cast<char>(IconSizes[i] >= 256 ? 0 : IconSizes[i]); // 0 means 256
        out.append(side);
        out.append(side);
        out.append('\0'); // no palette
        out.append('\0');
        PutU16(out, 1);  // planes
        PutU16(out, 32); // bits per pixel
        PutU32(out, static_cast<std::uint32_t>(images[i].size()));
        PutU32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const QByteArray& image : images)
        out.append(image);
    return out;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("pictures")) || !out.mkpath(QStringLiteral("icons"))) {
        std::fprintf(stderr, "cannot create the output folders under %s\n", argv[1]);
        return 1;
    }

    bool ok = true;
    for (int picture = FirstPicture; picture <= LastPicture; ++picture) {
        ok &= SaveJpeg(CodePicture(picture, 1),
                       out.filePath(QStringLiteral("pictures/code%1.jpg").arg(picture)));
        ok &= SaveJpeg(CodePicture(picture, 2),
                       out.filePath(QStringLiteral("pictures/code%1@2x.jpg").arg(picture)));
    }
    ok &= SaveJpeg(Logo(), out.filePath(QStringLiteral("pictures/logo.jpg")));
    ok &= WriteFile(out.filePath(QStringLiteral("icons/MAINICON.ico")), IconFile());
    return ok ? 0 : 1;
}
