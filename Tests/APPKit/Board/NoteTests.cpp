#include "APPKit/Board/Note.h"
#include "APPKit/Support/Json.h"
#include "BoardFixtures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

using namespace BoardFixtures;
using Board::Note;
using Cards::CardEvent;
using Cards::CardPayload;

namespace {

QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

std::optional<Note> read(const char *json)
{
    try {
        return Note::fromJson(object(json));
    } catch (const Support::Json::DecodeError &) {
        return std::nullopt;
    }
}

const Support::Calendar berlin(QStringLiteral("Europe/Berlin"));

} // namespace

TEST(Note, ReadingIsTolerantOnlyWhereTheRowAllowsIt)
{
    struct Case {
        const char *json;
        bool reads;
        Note::Kind kind;
        bool pinned;
    };
    const Case cases[] = {
        {R"({"id":"6f1c0a52-1d3b-4e7a-9c55-0b6b7e2c1a01","text":"t","createdAt":"2026-01-02T10:00:00Z"})", true,
         Note::Kind::dictation, false},
        {R"({"id":"6F1C0A52-1D3B-4E7A-9C55-0B6B7E2C1A01","text":"t","createdAt":"2026-01-02T10:00:00Z","kind":null,"pinned":null})",
         true, Note::Kind::dictation, false},
        {R"({"id":"6F1C0A52-1D3B-4E7A-9C55-0B6B7E2C1A01","text":"t","createdAt":"2026-01-02T10:00:00Z","kind":"link","pinned":true})",
         true, Note::Kind::link, true},
        {R"({"id":"6F1C0A52-1D3B-4E7A-9C55-0B6B7E2C1A01","text":"t","createdAt":"2026-01-02T10:00:00Z","kind":"Card"})", false,
         {}, false},
        {R"({"id":"6F1C0A52-1D3B-4E7A-9C55-0B6B7E2C1A01","text":"t","createdAt":"2026-01-02T10:00:00Z","pinned":"yes"})", false,
         {}, false},
        {R"({"text":"t","createdAt":"2026-01-02T10:00:00Z"})", false, {}, false},
        {R"({"id":"6F1C0A52-1D3B-4E7A-9C55-0B6B7E2C1A01","createdAt":"2026-01-02T10:00:00Z"})", false, {}, false},
        {R"({"id":"6F1C0A52-1D3B-4E7A-9C55-0B6B7E2C1A01","text":"t","createdAt":"last Tuesday"})", false, {}, false},
        {R"({"id":"not-a-uuid","text":"t","createdAt":"2026-01-02T10:00:00Z"})", false, {}, false},
        // A card log that does not read fails the whole row.
        {R"({"id":"6F1C0A52-1D3B-4E7A-9C55-0B6B7E2C1A01","text":"t","createdAt":"2026-01-02T10:00:00Z","kind":"card","card":{"events":[]}})",
         false, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const std::optional<Note> note = read(c.json);
        ASSERT_EQ(note.has_value(), c.reads);
        if (note) {
            EXPECT_EQ(note->kind, c.kind);
            EXPECT_EQ(note->pinned, c.pinned);
        }
    }
}

TEST(Note, WritingAlwaysNamesPinAndKindAndLeavesOutWhatIsAbsent)
{
    const Note bare = *read(R"({"id":"6f1c0a52-1d3b-4e7a-9c55-0b6b7e2c1a01","text":"Call Wren","createdAt":"2026-01-02T10:00:00.750Z"})");
    EXPECT_EQ(bare.toJson(), object(R"({"id":"6F1C0A52-1D3B-4E7A-9C55-0B6B7E2C1A01","text":"Call Wren",
        "createdAt":"2026-01-02T10:00:00Z","pinned":false,"kind":"dictation"})"));

    Note hold(uuid("1"), QStringLiteral("Dentist"), utc(2026, 1, 2), true, Note::Kind::hold, QStringLiteral("Tue 09:00"),
              QStringLiteral("EV-1"));
    EXPECT_EQ(Note::fromJson(hold.toJson()), hold);
}

TEST(Note, CardRowsDeriveTheirTextFromTheLogOnlyWhenAsked)
{
    const QDateTime t0 = utc(2026, 1, 5, 9);
    CardPayload log = CardPayload::created(created("e1", t0, QStringLiteral("I'll ring the plumber")));
    log.append(event("e2", t0.addSecs(60), CardEvent::NextActionSet{QStringLiteral("Call for a quote")}));
    log.append(event("e3", t0.addSecs(120), CardEvent::HoldPlaced{QStringLiteral("EV-9")}));

    Note row = Note::fromCard(uuid("c1"), log);
    EXPECT_EQ(row.id(), uuid("c1"));
    EXPECT_EQ(row.kind, Note::Kind::card);
    EXPECT_EQ(row.createdAt(), t0);
    EXPECT_EQ(row.text, QStringLiteral("I'll ring the plumber"));
    EXPECT_EQ(row.detail, QStringLiteral("Call for a quote"));
    EXPECT_EQ(row.eventID, QStringLiteral("EV-9"));
    ASSERT_TRUE(row.projectedCard());
    EXPECT_EQ(row.projectedCard()->id, uuid("c1"));

    // The derived fields follow the log on refresh; the user's pin stays.
    row.pinned = true;
    row.card->append(event("e4", t0.addSecs(180), CardEvent::HoldRemoved{QStringLiteral("EV-9")}));
    row.card->append(event("e5", t0.addSecs(240), CardEvent::NextActionSet{std::nullopt}));
    EXPECT_EQ(row.eventID, QStringLiteral("EV-9")) << "nothing is recomputed before a refresh";
    row.refreshDerivedFields(berlin);
    EXPECT_EQ(row.eventID, std::nullopt);
    EXPECT_EQ(row.detail, std::nullopt);
    EXPECT_TRUE(row.pinned);
    EXPECT_EQ(row.createdAt(), t0);
}

TEST(Note, RowsWithoutAUsableLogHaveNoCardAndIgnoreRefresh)
{
    const CardPayload withoutCreation(QList<CardEvent>{event("e1", utc(2026, 1, 5), CardEvent::Closed{})});
    const Note fromEmptyLog = Note::fromCard(uuid("c1"), withoutCreation, utc(2026, 1, 4));
    EXPECT_EQ(fromEmptyLog.text, QString());
    EXPECT_EQ(fromEmptyLog.detail, std::nullopt);
    EXPECT_EQ(fromEmptyLog.eventID, std::nullopt);
    EXPECT_EQ(fromEmptyLog.createdAt(), utc(2026, 1, 4));
    const QDateTime before = QDateTime::currentDateTimeUtc();
    EXPECT_GE(Note::fromCard(uuid("c1"), withoutCreation).createdAt(), before);

    const CardPayload log = CardPayload::created(created("e1", utc(2026, 1, 5), QStringLiteral("promise")));
    Note dictation(uuid("1"), QStringLiteral("kept"), utc(2026, 1, 5), false, Note::Kind::dictation, std::nullopt,
                   std::nullopt, log);
    Note cardWithoutLog(uuid("2"), QStringLiteral("kept"), utc(2026, 1, 5), false, Note::Kind::card,
                        QStringLiteral("old detail"));
    Note stale = Note::fromCard(uuid("3"), withoutCreation, utc(2026, 1, 5));
    stale.text = QStringLiteral("kept");
    for (Note *row : {&dictation, &cardWithoutLog, &stale}) {
        const Note unchanged = *row;
        EXPECT_FALSE(row->projectedCard());
        row->refreshDerivedFields(berlin);
        EXPECT_EQ(*row, unchanged);
    }
}

namespace {

const QDateTime awkwardAt(QDate(2026, 3, 5), QTime(14, 7, 9), Qt::UTC);

const QString awkwardTexts[] = {
    QStringLiteral("plain"),
    QString(),
    QStringLiteral("quote \" backslash \\ slash / del \x7f"),
    QStringLiteral("tab\tnew\nline\r bell \x07 nul-free"),
    QStringLiteral("Straße, café, 東京, emoji 🙂"),
    QString(QChar(0xD83D)) + QStringLiteral(" lone surrogate"),
    QStringLiteral("\u2028 line separator \uFEFF bom"),
};

// A row of each kind and a card with an event of every kind, all carrying the text.
QList<Note> awkwardRows(const QString &text)
{
    const QDateTime &at = awkwardAt;
    Cards::CardSource source;
    source.appName = text;
    source.windowTitle = text;
    source.deepLink = QUrl(QStringLiteral("imessage://open?x=1"));
    source.capturedAt = at;
    source.hasText = true;
    const QList<CardEvent> events{
        CardEvent{QUuid::createUuid(), at, CardEvent::Actor::mac(),
                  CardEvent::Created{text, text, QUuid::createUuid(), source,
                                     CardEvent::Detection{0.93, text, text}}},
        CardEvent{QUuid::createUuid(), at.addSecs(1), CardEvent::Actor::system(),
                  CardEvent::Created{text, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        CardEvent{QUuid::createUuid(), at.addSecs(2), CardEvent::Actor::channel(text), CardEvent::NextActionSet{text}},
        CardEvent{QUuid::createUuid(), at.addSecs(3), CardEvent::Actor::system(), CardEvent::NextActionSet{}},
        CardEvent{QUuid::createUuid(), at.addSecs(4), CardEvent::Actor::system(),
                  CardEvent::DueSet{Cards::DueDate{QStringLiteral("2026-03-20"), text, QStringLiteral("Europe/Berlin")}}},
        CardEvent{QUuid::createUuid(), at.addSecs(5), CardEvent::Actor::system(), CardEvent::DueSet{}},
        CardEvent{QUuid::createUuid(), at.addSecs(6), CardEvent::Actor::system(), CardEvent::HoldPlaced{text}},
        CardEvent{QUuid::createUuid(), at.addSecs(7), CardEvent::Actor::system(), CardEvent::HoldRemoved{text}},
        CardEvent{QUuid::createUuid(), at.addSecs(8), CardEvent::Actor::system(), CardEvent::HandedOff{text}},
        CardEvent{QUuid::createUuid(), at.addSecs(9), CardEvent::Actor::system(), CardEvent::SourceVisited{text}},
        CardEvent{QUuid::createUuid(), at.addSecs(10), CardEvent::Actor::system(), CardEvent::Closed{}},
        CardEvent{QUuid::createUuid(), at.addSecs(11), CardEvent::Actor::system(), CardEvent::Reopened{}},
        CardEvent{QUuid::createUuid(), at.addSecs(12), CardEvent::Actor::system(),
                  CardEvent::Unknown{text, Cards::JSONValue::parse(R"({"b":[1,2.5,-0,1e300,null,true],"a":"x\u0001"})")}},
        CardEvent{QUuid::createUuid(), at.addSecs(13), CardEvent::Actor::system(), CardEvent::Unknown{text, {}}},
    };
    return {
        Note(QUuid::createUuid(), text, at, false, Note::Kind::dictation),
        Note(QUuid::createUuid(), text, at, true, Note::Kind::link, text, text),
        Note::fromCard(QUuid::createUuid(), CardPayload(events), at),
    };
}

} // namespace

// Rows are written to the board file and into sealed boxes by a writer of
// their own; its bytes must be those of the JSON writer for every kind of
// row, event and text.
TEST(Note, CompactTextIsTheJSONWritersBytes)
{
    const QDateTime &at = awkwardAt;
    for (const QString &text : awkwardTexts) {
        const QList<Note> rows = awkwardRows(text);
        for (const Note &row : rows) {
            EXPECT_EQ(row.toCompactJson(), QJsonDocument(row.toJson()).toJson(QJsonDocument::Compact))
                << qPrintable(text);
        }
    }
    for (const double confidence : {0.0, -0.0, 1.0, 0.1, 1e-7, 123456789.125, 1e21, 5e-324, std::nan("")}) {
        const Note row = Note::fromCard(
            QUuid::createUuid(),
            CardPayload({CardEvent{QUuid::createUuid(), at, CardEvent::Actor::mac(),
                                   CardEvent::Created{QStringLiteral("p"), std::nullopt, std::nullopt, std::nullopt,
                                                      CardEvent::Detection{confidence, QStringLiteral("c"), std::nullopt}}}}),
            at);
        EXPECT_EQ(row.toCompactJson(), QJsonDocument(row.toJson()).toJson(QJsonDocument::Compact)) << confidence;
    }
}

// The board file and opened sync rows are read straight from their text when
// it is plain JSON; the rows must be those QJsonDocument's reading gives, to
// the byte when written again.
TEST(Note, RowsReadStraightFromTheTextAreTheRowsQtsReaderGives)
{
    using Support::Json::Tree;
    const auto check = [](const Note &row, int &readStraight) {
        const QByteArray text = row.toCompactJson();
        std::optional<Note> viaQt;
        try {
            viaQt = Note::fromJson(QJsonDocument::fromJson(text).object());
        } catch (const Support::Json::DecodeError &) {
        }
        const std::optional<Tree> tree = Tree::parse(text);
        if (!tree)
            return; // left to QJsonDocument
        if (!viaQt) {
            EXPECT_THROW(Note::fromJson(tree->root()), Support::Json::DecodeError) << text.constData();
            return;
        }
        const Note straight = Note::fromJson(tree->root());
        EXPECT_EQ(straight, *viaQt);
        EXPECT_EQ(straight.toCompactJson(), viaQt->toCompactJson());
        ++readStraight;
    };
    int readStraight = 0;
    for (const QString &text : awkwardTexts) {
        SCOPED_TRACE(qPrintable(text));
        const QList<Note> rows = awkwardRows(text);
        ASSERT_EQ(rows.size(), 3);
        check(rows.at(0), readStraight);
        check(rows.at(1), readStraight);
        // Events of unknown kinds keep their data as only QJsonValue carries it.
        const QList<CardEvent> &events = rows.at(2).card->events();
        if (const std::optional<Tree> tree = Tree::parse(rows.at(2).toCompactJson())) {
            EXPECT_THROW(Note::fromJson(tree->root()), Support::Json::TreeNotHandled);
        }
        QList<CardEvent> known;
        std::copy_if(events.begin(), events.end(), std::back_inserter(known),
                     [](const CardEvent &e) { return !e.payload.as<CardEvent::Unknown>(); });
        check(Note::fromCard(rows.at(2).id(), CardPayload(known), awkwardAt), readStraight);
    }
    EXPECT_EQ(readStraight, 18) << "every text but the lone surrogate is plain";

    for (const double confidence : {0.0, -0.0, 1.0, 0.1, 1e-7, 123456789.125, 1e21, 5e-324, std::nan("")}) {
        SCOPED_TRACE(confidence);
        check(Note::fromCard(QUuid::createUuid(),
                             CardPayload({CardEvent{QUuid::createUuid(), awkwardAt, CardEvent::Actor::mac(),
                                                    CardEvent::Created{QStringLiteral("p"), std::nullopt, std::nullopt,
                                                                       std::nullopt,
                                                                       CardEvent::Detection{confidence, QStringLiteral("c"),
                                                                                            std::nullopt}}}}),
                             awkwardAt),
              readStraight);
    }
    EXPECT_EQ(readStraight, 25) << "all confidences but a subnormal and NaN (which no reader takes)";
}
