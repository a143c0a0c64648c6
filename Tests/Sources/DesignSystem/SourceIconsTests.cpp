#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/SourceIcons.h"

#include "APPKit/Cards/CardHandoff.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

namespace {

Cards::CardSource source(QString app, std::optional<QString> identity = {}, std::optional<QString> link = {},
                         std::optional<QString> provider = {})
{
    Cards::CardSource s;
    s.appName = std::move(app);
    s.bundleID = std::move(identity);
    if (link)
        s.deepLink = QUrl(*link);
    s.providerIconName = std::move(provider);
    return s;
}

// Desktop entries on the suite's XDG_DATA_DIRS, written fresh per test.
class InstalledApps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(m_dir.path() + "/applications");
        m_previous = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", m_dir.path().toUtf8());
        AppIconCache::clear();
        ProviderArtwork::clearCache();
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_DIRS", m_previous);
        AppIconCache::clear();
        Artwork::setSearchFolders({});
        ProviderArtwork::clearCache();
    }
    void install(const QString &identity, const QString &icon)
    {
        QFile file(m_dir.path() + "/applications/" + identity + ".desktop");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString("[Desktop Entry]\nType=Application\nName=%1\nExec=true\nIcon=%2\n").arg(identity, icon).toUtf8());
    }
    QString fixtureIcon() const { return QStringLiteral(CRAYONED_TEST_DATA) + "/fixtures/icons/fixture-app.png"; }

    QTemporaryDir m_dir;
    QByteArray m_previous;
};

} // namespace

TEST(SourceAppBrand, RecognisesKnownServicesInOrder)
{
    using B = SourceAppBrand;
    struct Case { Cards::CardSource source; std::optional<B> brand; };
    const Case cases[] = {
        {source("Slack", "com.tinyspeck.slackmacgap", {}, "gmail"), B::gmail},
        {source("Firefox", {}, {}, "Gmail"), std::nullopt},
        {source("Messages", "com.apple.MobileSMS"), B::messages},
        {source("Chat", "com.apple.MobileSMS"), B::messages},
        {source("Slack", "com.tinyspeck.slackmacgap", "https://mail.google.com/mail/u/0/#inbox/1"), B::gmail},
        {source("Firefox", {}, "https://www.linkedin.com/messaging/thread/1"), B::linkedin},
        {source("Firefox", {}, "https://linkedin.com.evil.example/x"), std::nullopt},
        {source("Firefox", {}, "https://notlinkedin.com/x"), std::nullopt},
        {source("Something", {}, "slack://channel?id=1"), B::slack},
        {source("Terminal", "org.gnome.Terminal"), std::nullopt},
        {source("LINEAR"), B::linear},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SourceAppBrands::resolve(c.source), c.brand) << c.source.appName.toStdString();
    EXPECT_EQ(SourceAppBrands::fromRawValue("linkedin"), B::linkedin);
    EXPECT_EQ(SourceAppBrands::fromRawValue("LinkedIn"), std::nullopt);
    EXPECT_EQ(SourceAppBrands::displayName(B::linkedin), "LinkedIn");
}

TEST(ProviderArtwork, BrandNamesAndLookups)
{
    using namespace Cards::CardHandoff;
    EXPECT_EQ(claudeWeb().brandName(), "claude");
    EXPECT_EQ(claudeCLI().brandName(), "claude");
    EXPECT_EQ(codexCLI().brandName(), "codex");
    EXPECT_EQ(chatgptWeb().brandName(), "chatgpt");
    EXPECT_EQ(geminiWeb().brandName(), geminiWeb().id);

    QTemporaryDir art;
    Artwork::setSearchFolders({art.path()});
    ProviderArtwork::clearCache();
    EXPECT_FALSE(ProviderArtwork::image("claude"));
    // A plain-named image serves the source lookup and is then cached.
    QImage dot(4, 4, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(art.path() + "/messages.png"));
    ASSERT_TRUE(ProviderArtwork::sourceImage("messages"));
    QFile::remove(art.path() + "/messages.png");
    EXPECT_TRUE(ProviderArtwork::sourceImage("messages"));
    // Misses are not cached: artwork that appears later is found.
    ASSERT_TRUE(dot.save(art.path() + "/provider-claude.png"));
    EXPECT_TRUE(ProviderArtwork::image("claude"));
    // A file that isn't an image is a miss.
    QFile broken(art.path() + "/provider-codex.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a png");
    broken.close();
    EXPECT_FALSE(ProviderArtwork::image("codex"));
    Artwork::setSearchFolders({});
    ProviderArtwork::clearCache();
}

TEST_F(InstalledApps, DesktopEntryIconElseFallbackLookedUpOnce)
{
    install("org.example.Fixture", fixtureIcon());
    install("org.example.Broken", "/nonexistent/icon.png");
    const auto icon = AppIconCache::icon(QString("org.example.Fixture"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixmap(16, 16).toImage().pixelColor(8, 8), QColor(30, 120, 200));

    EXPECT_FALSE(AppIconCache::icon(QString("org.example.Broken")));
    EXPECT_FALSE(AppIconCache::icon(QString("org.example.Absent")));
    // Installed after the first lookup: the cached miss stands.
    install("org.example.Absent", fixtureIcon());
    EXPECT_FALSE(AppIconCache::icon(QString("org.example.Absent")));
    // Empty or absent identities are neither looked up nor cached.
    EXPECT_FALSE(AppIconCache::icon(std::nullopt));
    EXPECT_FALSE(AppIconCache::icon(QString()));

    // An entry the workspace's identity table maps to the identity.
    install("chromium", fixtureIcon());
    EXPECT_TRUE(AppIconCache::icon(QString("com.google.Chrome")));

    // Known identities without an installed application fall back to their
    // artwork, when it ships.
    QTemporaryDir art;
    QImage dot(4, 4, QImage::Format_ARGB32);
    dot.fill(Qt::green);
    ASSERT_TRUE(dot.save(art.path() + "/provider-claude.png"));
    Artwork::setSearchFolders({art.path()});
    EXPECT_TRUE(AppIconCache::icon(QString("com.anthropic.claudefordesktop")));
    // An installed application's own icon wins.
    install("com.linear", fixtureIcon());
    ASSERT_TRUE(dot.save(art.path() + "/provider-linear.png"));
    EXPECT_EQ(AppIconCache::icon(QString("com.linear"))->pixmap(16, 16).toImage().pixelColor(8, 8), QColor(30, 120, 200));
}

TEST_F(InstalledApps, IconViewsFallBackToTheirSymbols)
{
    AppIcon absent(QString("org.example.Absent"), 20, "app.dashed");
    EXPECT_TRUE(absent.showsFallback());
    EXPECT_TRUE(Artwork::hasSymbol("app.dashed"));
    EXPECT_TRUE(absent.accessibleName().isEmpty());
    auto drawn = [](QWidget &w) {
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        w.render(&image, {}, {}, QWidget::DrawChildren);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qAlpha(image.pixel(x, y)) > 0;
        return n;
    };
    EXPECT_GT(drawn(absent), 10);
    SourceAppIcon unknown(source("Terminal", "org.example.Absent"), 20);
    EXPECT_GT(drawn(unknown), 10);
    ProviderIcon provider("nobody", 24);
    EXPECT_GT(drawn(provider), 10);
    EXPECT_DOUBLE_EQ(SourceAppIcon::artworkCornerRadius(20), 4.4);
}

// The "More" menu's symbol is three dots in a row, not a column.
TEST(Symbols, EllipsisLiesFlat)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        ASSERT_TRUE(Artwork::paintSymbol(p, "ellipsis", QRectF(0, 0, 32, 32), Qt::black));
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                ink |= QRect(x, y, 1, 1);
    EXPECT_GT(ink.width(), 2 * ink.height()) << ink.width() << "x" << ink.height();
}
