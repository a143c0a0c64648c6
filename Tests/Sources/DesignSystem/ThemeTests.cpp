#include "Sources/DesignSystem/Animator.h"
#include "Sources/DesignSystem/Theme.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QWidget>

namespace {

void expectRgb(const QColor &c, double r, double g, double b)
{
    EXPECT_NEAR(c.redF(), r, 0.002);
    EXPECT_NEAR(c.greenF(), g, 0.002);
    EXPECT_NEAR(c.blueF(), b, 0.002);
}

} // namespace

TEST(Theme, ColoursResolveByNearestForcedAncestorElseTheApplication)
{
    QWidget window;
    auto *darkPanel = new QWidget(&window);
    auto *inDark = new QWidget(darkPanel);
    auto *lightIsland = new QWidget(inDark);
    T::setForcedAppearance(darkPanel, T::Appearance::dark);
    T::setForcedAppearance(lightIsland, T::Appearance::light);

    expectRgb(T::ground().resolve(&window), 0.98, 0.973, 0.957);
    expectRgb(T::ground().resolve(inDark), 0.106, 0.122, 0.141);
    expectRgb(T::ground().resolve(lightIsland), 0.98, 0.973, 0.957);
    EXPECT_EQ(T::surface().resolve(&window), QColor(Qt::white));
    EXPECT_EQ(T::HUD::amber(), QColor::fromRgbF(0.984f, 0.796f, 0.451f));

    T::setForcedAppearance(darkPanel, std::nullopt);
    expectRgb(T::ground().resolve(inDark), 0.98, 0.973, 0.957);
}

TEST(Motion, SpringsAndCurvesFollowTheirTokens)
{
    // The drop spring overshoots once, to its peak.
    double peak = 0;
    for (double t = 0; t < 2; t += 0.0005)
        peak = std::max(peak, T::Motion::value(T::Motion::drop(), t));
    EXPECT_NEAR(peak, 1.0384, 0.0002);

    // A critically damped spring never passes its end.
    for (double t = 0; t < 3; t += 0.001)
        ASSERT_LE(T::Motion::value(T::Motion::fade(), t), 1.0);
    EXPECT_NEAR(T::Motion::value(T::Motion::fade(), T::Motion::duration(T::Motion::fade())), 1.0, 0.002);

    EXPECT_NEAR(T::Motion::value(T::Motion::draw(), 0.325), 0.8985, 0.001);
    EXPECT_EQ(T::Motion::value(T::Motion::draw(), 0.65), 1.0);
    EXPECT_EQ(T::Motion::value(T::Motion::rubOut(), 0), 0.0);
}

TEST(Motion, AnimatorJumpsWithReduceMotion)
{
    Animator animator;
    animator.setValue(0);
    animator.animateTo(1, T::Motion::drop(), true);
    EXPECT_EQ(animator.value(), 1.0);
    EXPECT_FALSE(animator.isRunning());
    animator.animateTo(0, T::Motion::drop(), false);
    EXPECT_TRUE(animator.isRunning());
}

namespace {

struct FakeFonts {
    QStringList present{"Manrope-Regular", "Manrope-SemiBold"};
    QHash<QString, int> refusals;
    bool semiBold = true;
    QStringList registered;
    QList<QPair<QString, QString>> failures;

    T::FontEnvironment environment()
    {
        T::FontEnvironment e;
        e.locate = [this](const QString &face) -> std::optional<QString> {
            return present.contains(face) ? std::optional<QString>("/fonts/" + face + ".ttf") : std::nullopt;
        };
        e.registerFont = [this](const QString &path) {
            for (auto it = refusals.cbegin(); it != refusals.cend(); ++it)
                if (path.contains(it.key()))
                    return it.value();
            registered << path;
            return int(registered.size());
        };
        e.hasSemiBold = [this](const QString &) { return semiBold && present.contains("Manrope-SemiBold"); };
        e.failure = [this](const QString &kind, const QString &detail) { failures.append({kind, detail}); };
        return e;
    }
};

} // namespace

TEST(DisplayFont, BothFacesOrTheRoundedFallback)
{
    {
        FakeFonts fonts;
        EXPECT_EQ(T::resolveDisplayFamily(fonts.environment()), std::optional<QString>("Manrope"));
        EXPECT_TRUE(fonts.failures.isEmpty());
    }
    {
        FakeFonts fonts;
        fonts.present.removeAll("Manrope-SemiBold");
        EXPECT_EQ(T::resolveDisplayFamily(fonts.environment()), std::nullopt);
        ASSERT_EQ(fonts.failures.size(), 1);
        EXPECT_EQ(fonts.failures[0], qMakePair(QString("display_font_missing"), QString("Manrope-SemiBold")));
        EXPECT_EQ(fonts.registered, QStringList{"/fonts/Manrope-Regular.ttf"});
    }
    {
        FakeFonts fonts;
        fonts.refusals.insert("Manrope-Regular", -1);
        EXPECT_EQ(T::resolveDisplayFamily(fonts.environment()), std::optional<QString>("Manrope"));
        ASSERT_EQ(fonts.failures.size(), 1);
        EXPECT_EQ(fonts.failures[0], qMakePair(QString("display_font_register_failed"), QString("Manrope-Regular -1")));
    }
}

TEST(DisplayFont, WeightsPickTheRegularOrSemiBoldFace)
{
    ASSERT_EQ(T::displayFamily(), std::optional<QString>("Manrope")) << "fonts-manrope must be installed at build time";
    const QFontInfo medium(T::display(20, QFont::Medium));
    EXPECT_EQ(medium.family(), "Manrope");
    EXPECT_EQ(medium.weight(), QFont::Normal);
    const QFontInfo black(T::display(20, QFont::Black));
    EXPECT_EQ(black.family(), "Manrope");
    EXPECT_EQ(black.weight(), QFont::DemiBold);
    // Sizes are logical pixels.
    EXPECT_NEAR(QFontInfo(T::display(20, QFont::Normal)).pixelSize(), 20, 1);
    // The rounded face of keycaps and of the fallback.
    EXPECT_TRUE(QFontInfo(T::rounded(12, QFont::Medium)).family().startsWith("Quicksand"));
}

TEST(DisplayFont, WithoutTheFamilyEveryWeightIsRoundedBold)
{
    for (QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::Black}) {
        const QFontInfo info(T::display(std::nullopt, 16, weight));
        EXPECT_EQ(info.family(), "Quicksand");
        EXPECT_EQ(info.weight(), QFont::Bold);
    }
}
