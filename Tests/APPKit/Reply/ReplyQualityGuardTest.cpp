#include "APPKit/Reply/ReplyQualityGuard.h"
#include "APPKit/Reply/ReplyToneProfile.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Reply;

namespace {

constexpr auto U = ReplySpeaker::user;
constexpr auto C = ReplySpeaker::counterpart;
constexpr auto X = ReplySpeaker::unknown;

struct Line {
    ReplySpeaker speaker;
    const char *text;
};

ReplyContext conversation(std::initializer_list<Line> lines)
{
    ReplyContext context;
    for (const Line &line : lines)
        context.turns.append({QUuid::createUuid(), line.speaker, QString::fromUtf8(line.text)});
    return context;
}

QStringList texts(const QList<ReplyTurn> &turns)
{
    QStringList out;
    for (const auto &t : turns)
        out.append(t.text);
    return out;
}

} // namespace

TEST(ReplyQualityGuard, Tokens)
{
    EXPECT_EQ(ReplyQualityGuard::tokens("I'll do that!"), (QStringList{"i", "ll", "do", "that"}));
    EXPECT_EQ(ReplyQualityGuard::tokens(QStringLiteral("Cafe\u0301 \U0001F389 3pm-ish DON\u2019T")),
              (QStringList{QStringLiteral("cafe\u0301"), "3pm", "ish", "don", "t"}))
        << "a combining mark stays in its word";
    EXPECT_EQ(ReplyQualityGuard::longestCommonRun({"a", "b", "c", "d"}, {"x", "b", "c", "d", "a"}), 3);
    EXPECT_EQ(ReplyQualityGuard::longestCommonRun({}, {"a"}), 0);
}

TEST(ReplyQualityGuard, Acceptance)
{
    const char *question = "What time works for you?";
    struct Case {
        const char *name;
        ReplyContext context;
        const char *reply;
        bool accepted;
    };
    const Case cases[] = {
        {"punctuation and emoji only", conversation({}), "!!! \xF0\x9F\x8E\x89", false},
        {"nothing from the other party", conversation({{U, "running late"}, {C, "\xF0\x9F\x91\x8D"}}), "running late",
         true},
        {"bare acknowledgement of a question", conversation({{C, question}}), "Sounds good!", false},
        {"acknowledgement with content", conversation({{C, question}}), "Sounds good, 3pm works", true},
        {"acknowledgement of a statement", conversation({{C, "See you tomorrow"}}), "Sounds good!", true},
        {"nine acknowledgement tokens", conversation({{C, question}}), "yes yes sure okay ok sounds good great thing",
         true},
        {"yes to a clarifying question", conversation({{C, "At the office?"}}), "Yes", true},
        {"off-subject answer to a clarifying question", conversation({{C, "At the office?"}}), "Sounds great", false},
        {"answer sharing the subject", conversation({{C, "At the office?"}}), "Yes, see you at the office", true},
        {"clarifying question written by the user", conversation({{C, "Hello there"}, {U, "At the office?"}}),
         "Sounds great", false},
        {"time for a when question", conversation({{C, "For when?"}}), "Tomorrow at 3", false},
        {"yes for a when question", conversation({{C, "For when?"}}), "Yes", false},
        {"seven-token question", conversation({{C, "At the office near the big station?"}}), "Sounds great", true},
        {"question not opening with a preposition", conversation({{C, "The office?"}}), "Sounds great", true},
        {"echo", conversation({{C, "See you soon!"}}), "see you soon", false},
        {"repeat of the user", conversation({{U, "Running late"}, {C, "ok"}}), "running late", false},
        {"five borrowed tokens", conversation({{C, "let us meet at noon then"}}), "meet at noon let us", true},
        {"eight of ten tokens borrowed", conversation({{C, "alpha beta gamma delta epsilon zeta eta theta"}}),
         "theta one alpha two gamma beta epsilon delta eta zeta", false},
        {"seven of ten tokens borrowed", conversation({{C, "alpha beta gamma delta epsilon zeta eta theta"}}),
         "theta one alpha two gamma beta epsilon delta eta three", true},
        {"copied run of four", conversation({{C, "we could meet at the cafe tomorrow"}}),
         "meet at the cafe sounds lovely", false},
        {"copied run of three", conversation({{C, "we could meet at the cafe tomorrow"}}),
         "meet at the sounds lovely cafe", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplyQualityGuard::accepts(QString::fromUtf8(c.reply), c.context), c.accepted) << c.name;
}

TEST(ReplyQualityGuard, BlocksAndInvitations)
{
    const ReplyContext invited = conversation({{U, "hi"}, {C, "R u keen"}, {X, "(photo)"}, {C, "for dinner?"}});
    EXPECT_EQ(texts(ReplyQualityGuard::latestIncomingBlock(invited)), (QStringList{"R u keen", "for dinner?"}));
    EXPECT_TRUE(ReplyQualityGuard::requiresUserIntent(invited)) << "the block's texts are joined with a space";
    EXPECT_EQ(texts(ReplyQualityGuard::priorConversation(invited)), QStringList{"hi"});

    const ReplyContext answered = conversation({{C, "Any plans tonight?"}, {U, "not sure"}});
    EXPECT_TRUE(ReplyQualityGuard::latestIncomingBlock(answered).isEmpty());
    EXPECT_FALSE(ReplyQualityGuard::requiresUserIntent(answered));

    const ReplyContext noUser = conversation({{C, "one"}, {X, "two"}, {C, "Would you like to come?"}});
    EXPECT_EQ(texts(ReplyQualityGuard::latestIncomingBlock(noUser)), (QStringList{"one", "Would you like to come?"}));
    EXPECT_TRUE(ReplyQualityGuard::requiresUserIntent(noUser));
    EXPECT_TRUE(ReplyQualityGuard::priorConversation(noUser).isEmpty());

    for (const char *text : {"What are you up to", "do u wanna go", "ARE YOU COMING", "got any plans"})
        EXPECT_TRUE(ReplyQualityGuard::requiresUserIntent(conversation({{C, text}}))) << text;
    for (const char *text : {"whatever you want", "See you at 3", "are youkeen"})
        EXPECT_FALSE(ReplyQualityGuard::requiresUserIntent(conversation({{C, text}}))) << text;
}

TEST(ReplyToneProfile, Describe)
{
    EXPECT_EQ(ReplyToneProfile::describe(conversation({{C, "hello"}, {U, " \n "}}).turns), std::nullopt);
    EXPECT_EQ(ReplyToneProfile::describe(conversation({{U, "hey, can't wait"}}).turns),
              "very concise; plain conversational language; no automatic sign-off; contractions are natural; "
              "avoid unnecessary exclamation marks; often begins informally");
    EXPECT_EQ(ReplyToneProfile::describe(conversation({{U, "One two three four five six seven eight!"}}).turns),
              "very concise; plain conversational language; no automatic sign-off");
    EXPECT_TRUE(ReplyToneProfile::describe(
                    conversation({{U, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18"}}).turns)
                    ->startsWith("concise;"));
    EXPECT_TRUE(ReplyToneProfile::describe(
                    conversation({{U, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19"}}).turns)
                    ->startsWith("moderately detailed;"));

    const auto withQuestions = [](std::initializer_list<Line> lines) {
        return ReplyToneProfile::describe(conversation(lines).turns)->contains("comfortable asking a short follow-up");
    };
    EXPECT_TRUE(withQuestions({{U, "A?"}, {U, "B?"}, {U, "C?"}, {U, "D."}}));
    EXPECT_FALSE(withQuestions({{U, "A?"}, {U, "B?"}, {U, "C."}, {U, "D."}}));
}
