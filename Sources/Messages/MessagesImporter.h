#pragma once
// One import run: the messages the user sent in the last 60 days, newest
// first, become cards when they hold a commitment the user can stand behind,
// at most 25 per run. Each message passes, in this order, the phrase gate, the
// already-imported test, the one-to-one test, the import filter with the
// user's nearby messages, the classifier and the on-device extractor, whose
// promise must stand word for word in the message.
//
// Main thread. The run reports its progress in the onboarding model's import
// state and in analytics events, and deletes its copy of the database on
// every way out.

#include "APPKit/Support/Cancellation.h"
#include "APPKit/Support/Clock.h"
#include "Sources/Messages/CommitmentExtractor.h"
#include "Sources/Messages/MessagesDatabase.h"
#include "Sources/Onboarding/OnboardingModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace Messages {

class MessagesImporter : public QObject {
    Q_OBJECT

public:
    // What a run reads and changes of the central model, which it holds
    // weakly: when `owner` is gone, the run ends.
    struct Model {
        QPointer<QObject> owner;
        // The user's import switch, read before each message and each card.
        std::function<bool()> importMessages;
        // Whether the board has a row with the id, removed rows included.
        std::function<bool(const QUuid &)> hasEntry;
        std::function<void(const OnboardingModel::ImportState &)> setImportState;
        std::function<void(const QString &promise, const std::optional<QString> &nextAction, double confidence,
                           const MessagesDatabase::Row &row)>
            makeImportedCard;
    };

    static constexpr int windowDays = 60;
    static constexpr int rowLimit = 4000;
    static constexpr int cardLimit = 25;
    static constexpr int progressEvery = 25;
    static constexpr int contextLimit = 40;
    static constexpr double lowestScore = 0.85;

    // `database`: the default source when not given; a subclass may stand in
    // for it.
    explicit MessagesImporter(Model model, std::unique_ptr<MessagesDatabase> database = nullptr,
                              Support::Now now = Support::systemNow(), QObject *parent = nullptr);
    ~MessagesImporter() override;

    MessagesDatabase &database() { return *m_database; }

    // Never fails; stops at the next message (or before the next card) once
    // `cancel` is cancelled (quietly: the next run writes the state) or the
    // import switch is off (the state becomes `declined`). A run that made no
    // card because every context query, or every extraction, it tried
    // failed ends `failed` with unreadableDescription().
    QCoro::Task<void> run(std::shared_ptr<CommitmentExtracting> extractor, Support::CancelToken cancel = {});

    // "Nearby messages you sent in this conversation ..." followed by one
    // "You: " line per text, as a card keeps it.
    static QString sentContext(const QStringList &texts);

    // The state's sentence for a run that could read nothing.
    static QString unreadableDescription();

private:
    Model m_model;
    std::unique_ptr<MessagesDatabase> m_database;
    Support::Now m_now;
};

} // namespace Messages
