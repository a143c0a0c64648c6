#include "APPKit/Auth/BoardRecoveryCode.h"
#include "APPKit/Auth/Pkce.h"
#include "APPKit/Support/Base64Url.h"
#include "APPKit/Support/Hashing.h"


#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

BoardKey countingKey()
{
    QByteArray bytes;
    for (int i = 0; i < 32; ++i)
        bytes.append(char(i));
    return *BoardKey::fromBytes(bytes);
}

const QString countingCode = QStringLiteral("crayoned-board-v1.AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8.KPc-OyGR");

// A code with the right checksum over any first piece and key bytes.
QString codeFor(const QString &first, const QByteArray &keyBytes, int checksumBytes = 6)
{
    QByteArray input = first.toUtf8();
    input.append('\0');
    input.append(keyBytes);
    return first + '.' + Support::Base64::encodeUrlUnpadded(keyBytes) + '.'
        + Support::Base64::encodeUrlUnpadded(Support::sha256(input).left(checksumBytes));
}

} // namespace

TEST(BoardRecoveryCode, EncodesTheKeyAndReadsItBack)
{
    EXPECT_EQ(BoardRecoveryCode::encode(countingKey()), countingCode);
    EXPECT_EQ(BoardRecoveryCode::decode(countingCode), countingKey());
    for (int i = 0; i < 50; ++i) {
        const BoardKey key = *BoardKey::generate();
        const QString code = BoardRecoveryCode::encode(key);
        EXPECT_EQ(code.size(), 70);
        EXPECT_EQ(BoardRecoveryCode::decode(code), key);
    }
}

TEST(BoardRecoveryCode, ReadsTolerantly)
{
    const QString accepted[] = {
        QStringLiteral("  ") + countingCode + QStringLiteral("\n"),
        QStringLiteral("\t\r\n") + countingCode + QStringLiteral(" \u00a0\u2028"),
        QStringLiteral("crayoned-board-v1.AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=.KPc+OyGR"),
        QStringLiteral("crayoned-board-v1.AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8.KPc+OyGR"),
    };
    for (const QString &text : accepted)
        EXPECT_EQ(BoardRecoveryCode::decode(text), countingKey()) << text.toStdString();
}

TEST(BoardRecoveryCode, RefusesDamagedCodes)
{
    const QByteArray key = countingKey().bytes();
    QString changedFirst = countingCode;
    changedFirst[18] = QLatin1Char('B');
    QString changedChecksum = countingCode;
    changedChecksum[62] = QLatin1Char('L');
    const QString refused[] = {
        codeFor(QStringLiteral("Crayoned-board-v1"), key),
        codeFor(QStringLiteral("crayoned-board-v2"), key),
        countingCode + QLatin1Char('.'),
        QString(countingCode).replace(QStringLiteral("v1."), QStringLiteral("v1..")),
        countingCode + QStringLiteral(".KPc-OyGR"),
        QString(countingCode).insert(30, QLatin1Char(' ')),
        QString(countingCode).insert(30, QLatin1Char('\n')),
        QString(countingCode).insert(65, QLatin1Char(' ')),
        codeFor(BoardRecoveryCode::prefix, key.left(31)),
        codeFor(BoardRecoveryCode::prefix, key + '\x20'),
        codeFor(BoardRecoveryCode::prefix, key, 5),
        codeFor(BoardRecoveryCode::prefix, key, 7),
        changedFirst,
        changedChecksum,
        countingCode.left(69),
        QString(),
    };
    for (const QString &text : refused)
        EXPECT_FALSE(BoardRecoveryCode::decode(text).has_value()) << text.toStdString();
}

TEST(Pkce, ChallengeAndVerifierForms)
{
    EXPECT_EQ(Pkce::s256(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const QString a = *Pkce::randomURLSafe();
    const QString b = *Pkce::randomURLSafe();
    EXPECT_NE(a, b);
    for (const QString &v : {a, b}) {
        EXPECT_EQ(v.size(), 64);
        for (const QChar c : v)
            EXPECT_TRUE(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) << v.toStdString();
    }
}
