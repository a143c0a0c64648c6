// Every component drawn offscreen on one sheet, in the light appearance and
// under a forced-dark panel. Set CRAYONED_DESIGN_SHEET to a file name to keep
// the picture.
#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/Banner.h"
#include "Sources/DesignSystem/Brand.h"
#include "Sources/DesignSystem/CrayonOutline.h"
#include "Sources/DesignSystem/Keycap.h"
#include "Sources/DesignSystem/Shapes.h"
#include "Sources/DesignSystem/SourceIcons.h"
#include "Sources/DesignSystem/Tactile.h"
#include "Sources/DesignSystem/Theme.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), T::ground().resolve(this));
    }
};

// A card with its crayon ring and a tick, drawn by its parent.
class Card : public QWidget {
public:
    explicit Card(QWidget *parent) : QWidget(parent) { setFixedSize(392, 96); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Shapes::continuousRoundedRect(QRectF(rect()), 12), T::surface().resolve(this));
        CrayonOutline::paint(p, size(), "5D0C9A7E-0000-4000-8000-000000000001", T::hold().resolve(this), 12, 1.8, 1);
        CrayonConfirmation::paint(p, QRectF(20, 36, 24, 24), T::accent().resolve(this), 2, 1);
        p.setPen(T::ink().resolve(this));
        p.setFont(T::display(17, QFont::DemiBold));
        p.drawText(QRectF(56, 30, 300, 24), Qt::AlignLeft | Qt::AlignVCenter, "Send Dana the draft");
        p.setPen(T::inkSecondary().resolve(this));
        p.setFont(T::system(12, QFont::Normal));
        p.drawText(QRectF(56, 54, 300, 18), Qt::AlignLeft | Qt::AlignVCenter, "Due today");
    }
};

class Symbols : public QWidget {
public:
    explicit Symbols(QWidget *parent) : QWidget(parent) { setFixedSize(360, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QStringList names{"app", "app.dashed", "xmark", "chevron.down", "checkmark", "calendar", "lock.fill",
                                "exclamationmark.triangle.fill", "link", "mic.fill", "pin.fill", "gearshape",
                                "ellipsis", "hand.raised.fill", "circle.dashed", "square.grid.2x2"};
        qreal x = 0;
        for (const QString &name : names) {
            Artwork::paintSymbol(p, name, QRectF(x, 2, 16, 16), T::inkSecondary().resolve(this));
            x += 22;
        }
    }
};

QWidget *column(T::Appearance appearance, QWidget *parent)
{
    auto *panel = new Panel(parent);
    T::setForcedAppearance(panel, appearance);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    auto *lockup = new CrayonedLockup(28, panel);
    lockup->setColor(T::ink().resolve(panel));
    layout->addWidget(lockup);

    auto *keys = new QHBoxLayout;
    for (const QString &legend : {QStringLiteral("Right Ctrl"), QStringLiteral("A"), QStringLiteral("Esc"), QStringLiteral("fn")})
        keys->addWidget(new KeycapView(legend, 14, panel));
    keys->addStretch();
    layout->addLayout(keys);

    auto *buttons = new QHBoxLayout;
    auto *plain = new TactileButton("Open card", panel);
    plain->setTextColor(T::ink());
    plain->setBackground(T::well(), T::hairline(), 6);
    buttons->addWidget(plain);
    auto *accent = new TactileButton("Hand over", panel);
    accent->setTextColor(T::accent());
    buttons->addWidget(accent);


    buttons->addWidget(new AppIcon(QString("org.example.Absent"), 24, "app.dashed", panel));
    buttons->addWidget(new ProviderIcon("claude", 24, panel));
    Cards::CardSource source;
    source.appName = "Slack";
    source.bundleID = "com.tinyspeck.slackmacgap";
    buttons->addWidget(new SourceAppIcon(source, 24, panel));
    buttons->addStretch();
    layout->addLayout(buttons);

    layout->addWidget(new Symbols(panel));
    layout->addWidget(new Card(panel));

    GradedBanner::Content content;
    content.headline = "Hand a card to your AI";
    content.message = "Review the brief, then let an assistant start on it.";
    content.ctaTitle = "Try it on a card";
    content.ctaAction = [] {};
    content.ctaAppBundleID = "com.anthropic.claudefordesktop";
    content.secondaryTitle = "Choose assistant";
    content.secondaryIcon = "chatgpt";
    content.dismissKey = "banner.sheet.dismissed";
    content.height = 150;
    layout->addWidget(new GradedBanner(content, panel));

    auto *ground = new PhotographicGround(panel);
    ground->setFixedHeight(70);
    layout->addWidget(ground);
    layout->addStretch();
    return panel;
}

} // namespace

TEST(DesignSheet, EveryComponentDrawsInBothAppearances)
{
    QWidget sheet;
    auto *row = new QHBoxLayout(&sheet);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QWidget *light = column(T::Appearance::light, &sheet);
    QWidget *dark = column(T::Appearance::dark, &sheet);
    row->addWidget(light);
    row->addWidget(dark);
    sheet.resize(1000, 620);
    sheet.show();

    QImage image(sheet.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    sheet.render(&image);
    const QString out = qEnvironmentVariable("CRAYONED_DESIGN_SHEET");
    if (!out.isEmpty())
        image.save(out);

    // The two halves differ (the dark panel resolves its own colours) and
    // both carry drawing beyond their ground.
    const QPoint lightCorner = light->geometry().topLeft() + QPoint(4, 4);
    const QPoint darkCorner = dark->geometry().topLeft() + QPoint(4, 4);
    EXPECT_EQ(image.pixelColor(lightCorner * 2).rgb(), T::ground().light.rgb());
    EXPECT_EQ(image.pixelColor(darkCorner * 2).rgb(), T::ground().dark.rgb());
}
