#include "Sources/Reply/ReplyOpaqueID.h"
#include "Sources/Reply/ReplySurfaceSnapshot.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Reply;

TEST(ReplyOpaqueID, HashesTheJoinedPartsWithFnv1a)
{
    EXPECT_EQ(ReplyOpaqueID::make(), "cbf29ce484222325");
    EXPECT_EQ(ReplyOpaqueID::make("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(ReplyOpaqueID::make("a", "b"), "e5eaa319043b0991");
    EXPECT_EQ(ReplyOpaqueID::make("abc"), "e71fa2190541574b");
    EXPECT_EQ(ReplyOpaqueID::make("aa"), "89c4307b54596b7") << "no leading zero";
    EXPECT_EQ(ReplyOpaqueID::make("", ""), "af63d24c8601db8e");
    EXPECT_EQ(ReplyOpaqueID::make(""), ReplyOpaqueID::make());
    EXPECT_NE(ReplyOpaqueID::make("ab", "c"), ReplyOpaqueID::make("a", "bc"));
    // U+2019 is hashed as its three UTF-8 bytes E2 80 99.
    EXPECT_EQ(ReplyOpaqueID::make(QStringLiteral("\u2019")), "56404f1b88509b72");
}

TEST(ReplyAXNode, FindsTheFirstMatchInPreOrder)
{
    auto node = [](const QString &role, std::optional<QString> identifier, QList<ReplyAXNode> children = {}) {
        ReplyAXNode n;
        n.role = role;
        n.identifier = std::move(identifier);
        n.children = std::move(children);
        return n;
    };
    const ReplyAXNode tree = node(
        "AXWindow", std::nullopt,
        {node("first", std::nullopt, {node("deep", std::nullopt, {node("deeper", QStringLiteral("target"))})}),
         node("shallow", QStringLiteral("target")),
         node("parent", QStringLiteral("pair"), {node("child", QStringLiteral("pair"))}),
         node("blank", QStringLiteral(""))});

    ASSERT_NE(tree.first(QStringLiteral("target")), nullptr);
    EXPECT_EQ(tree.first(QStringLiteral("target"))->role, "deeper") << "the earlier sibling's subtree wins";
    EXPECT_EQ(tree.first(QStringLiteral("pair"))->role, "parent");
    EXPECT_EQ(tree.first(QStringLiteral(""))->role, "blank") << "an absent identifier never matches";
    EXPECT_EQ(tree.first(QStringLiteral("Target")), nullptr);

    QStringList visited;
    const ReplyAXNode *hit = tree.first([&](const ReplyAXNode &n) {
        visited.append(n.role);
        return n.role == "shallow";
    });
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(visited, (QStringList{"AXWindow", "first", "deep", "deeper", "shallow"}));

    ReplySurfaceSnapshot a{"com.apple.MobileSMS", "Messages", 42, "", std::nullopt, tree,
                           QDateTime::currentDateTimeUtc()};
    ReplySurfaceSnapshot b = a;
    EXPECT_EQ(a, b);
    b.capturedAt = a.capturedAt.addMSecs(1);
    EXPECT_NE(a, b);
}
