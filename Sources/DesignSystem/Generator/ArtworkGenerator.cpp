// Writes the design system's generated artwork into a resources folder:
//   Images/mineral-abstract.png  a procedural mineral texture (layered value
//                                noise with banded veins), the same bytes on
//                                every run
//   Brand/crayoned-wordmark.svg  the product name as outlines of the rounded
//                                face (Quicksand Bold, OFL), 833:184
// Usage: design_artwork_generator <Resources folder>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

std::uint32_t hash(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

double lattice(int x, int y, std::uint32_t seed) { return (hash(x, y, seed) & 0xFFFF) / 65535.0; }

double smooth(double t) { return t * t * (3 - 2 * t); }

double valueNoise(double x, double y, std::uint32_t seed)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = smooth(x - x0), fy = smooth(y - y0);
    const double a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
    const double c = lattice(x0, y0 + 1, seed), d = lattice(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

double fbm(double x, double y, std::uint32_t seed, int octaves)
{
    double sum = 0, amplitude = 0.5, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * valueNoise(x, y, seed + std::uint32_t(i) * 101u);
        total += amplitude;
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum / total;
}

struct Stop { double at; double r, g, b; };

QRgb palette(double v)
{
    static const Stop stops[] = {
        {0.00, 0.20, 0.27, 0.30}, {0.30, 0.36, 0.45, 0.44}, {0.52, 0.64, 0.62, 0.54},
        {0.70, 0.80, 0.70, 0.52}, {0.86, 0.72, 0.52, 0.38}, {1.00, 0.93, 0.90, 0.84}};
    v = std::clamp(v, 0.0, 1.0);
    for (int i = 1; i < 6; ++i)
        if (v <= stops[i].at) {
            const double t = (v - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
            auto mix = [&](double a, double b) { return int(std::lround((a + (b - a) * t) * 255)); };
            return qRgb(mix(stops[i - 1].r, stops[i].r), mix(stops[i - 1].g, stops[i].g), mix(stops[i - 1].b, stops[i].b));
        }
    return qRgb(237, 230, 214);
}

bool writeMineral(const QString &path)
{
    const int w = 1200, h = 640;
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double u = x / 260.0, v = y / 260.0;
            // Domain warping bends the strata like folded rock.
            const double wx = fbm(u + 3.1, v + 1.7, 11, 4), wy = fbm(u - 2.3, v + 4.9, 23, 4);
            const double base = fbm(u + 1.8 * wx, v + 1.8 * wy, 37, 5);
            const double strata = 0.5 + 0.5 * std::sin((base * 9.0 + v * 1.3) * M_PI);
            const double vein = std::pow(1.0 - std::abs(2.0 * fbm(u * 1.7 + wy, v * 1.7 + wx, 53, 4) - 1.0), 14.0);
            const double value = 0.62 * base + 0.28 * strata + 0.35 * vein;
            line[x] = palette(value);
        }
    }
    return image.save(path, "PNG", 9);
}

bool writeWordmark(const QString &path)
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"));
    if (id < 0) {
        std::fprintf(stderr, "Quicksand-Bold.ttf not found (fonts-quicksand)\n");
        return false;
    }
    QFont font(QFontDatabase::applicationFontFamilies(id).first());
    font.setPixelSize(200);
    QPainterPath text;
    text.addText(0, 0, font, QStringLiteral("crayoned"));
    const QRectF box = text.boundingRect();
    // Fit the lettering into 833 × 184 with a small margin, centred.
    const double scale = std::min(813.0 / box.width(), 164.0 / box.height());
    QTransform t;
    t.translate(833.0 / 2, 184.0 / 2);
    t.scale(scale, scale);
    t.translate(-box.center().x(), -box.center().y());
    const QPainterPath fitted = t.map(text);
    QString d;
    QTextStream out(&d);
    out.setRealNumberPrecision(5);
    for (int i = 0; i < fitted.elementCount(); ++i) {
        const QPainterPath::Element e = fitted.elementAt(i);
        if (e.isMoveTo())
            out << "M" << e.x << " " << e.y;
        else if (e.isLineTo())
            out << "L" << e.x << " " << e.y;
        else if (e.isCurveTo()) {
            const auto c2 = fitted.elementAt(i + 1), end = fitted.elementAt(i + 2);
            out << "C" << e.x << " " << e.y << " " << c2.x << " " << c2.y << " " << end.x << " " << end.y;
            i += 2;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream svg(&file);
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"833\" height=\"184\" viewBox=\"0 0 833 184\">"
        << "<path fill=\"#000\" fill-rule=\"nonzero\" d=\"" << d << "\"/></svg>\n";
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Resources folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const bool ok = writeMineral(root + "/Images/mineral-abstract.png") && writeWordmark(root + "/Brand/crayoned-wordmark.svg");
    return ok ? 0 : 1;
}
