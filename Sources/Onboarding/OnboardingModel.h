#pragma once
// The first-run model. Observable on the main thread; every property tells
// its observers only when its value really changes.
//
// The tour's place is kept in two user-defaults keys: the step last moved to
// (so a relaunch resumes there) and a flag set once the tour was finished or
// skipped (so it never shows again until it is replayed).

#include <QObject>
#include <QString>
#include <array>
#include <optional>

namespace Support {
class UserDefaults;
}

class OnboardingModel : public QObject {
    Q_OBJECT

public:
    // The tour's steps, in the order shown (also the order of its dots).
    enum class Step { intro = 0, access = 1, firstReply = 2, voice = 3, calendar = 4, memory = 5, finale = 6 };
    static constexpr std::array<Step, 7> allSteps{Step::intro,    Step::access, Step::firstReply, Step::voice,
                                                  Step::calendar, Step::memory, Step::finale};
    // The step of a raw value; none outside 0 to 6.
    static std::optional<Step> stepFromRaw(qint64 raw);
    static int raw(Step step) { return int(step); }

    // A step's explanation, symbol name and title (kept in OnboardingStepTexts.cpp).
    // The voice step names the hold key by `holdKeyLegend` ("Right Ctrl");
    // the first reply's body asks for Tab only where Tab can insert a reply.
    static QString body(Step step, const QString &holdKeyLegend, bool tabInsertion = true);
    static QString symbol(Step step);
    static QString title(Step step);

    // How far the practice reply has come in this run; only moves forward
    // except through restart().
    enum class ReplyProgress { waiting = 0, prepared = 1, inserted = 2, confirmed = 3 };

    // Where the import of sent Messages history stands.
    struct ImportState {
        enum class Kind {
            running,     // `read` messages looked at, `found` cards made so far
            finished,    // `count` cards made by the run
            unavailable, // `message`: a reason for the user
            failed,      // `message`: an error description
            idle,        // nothing started
            declined,    // the user's switch is off, or the database may not be read
        };

        Kind kind = Kind::idle;
        int read = 0;
        int found = 0;
        int count = 0;
        QString message;

        static ImportState running(int read, int found) { return {Kind::running, read, found, 0, {}}; }
        static ImportState finished(int count) { return {Kind::finished, 0, 0, count, {}}; }
        static ImportState unavailable(QString reason) { return {Kind::unavailable, 0, 0, 0, std::move(reason)}; }
        static ImportState failed(QString description) { return {Kind::failed, 0, 0, 0, std::move(description)}; }
        static ImportState idle() { return {}; }
        static ImportState declined() { return {Kind::declined, 0, 0, 0, {}}; }

        friend bool operator==(const ImportState &, const ImportState &) = default;
    };

    // User-defaults keys.
    static const QString completedKey; // "onboarding.completed.v2", a Bool
    static const QString stepKey;      // "onboarding.step.v2", a step's raw value

    // A model over the standard user defaults.
    explicit OnboardingModel(QObject *parent = nullptr);
    // A model over the given store (which must outlive it).
    explicit OnboardingModel(Support::UserDefaults &defaults, QObject *parent = nullptr);

    std::optional<Step> step() const { return m_step; }
    ReplyProgress replyProgress() const { return m_replyProgress; }
    // Sets the progress directly (the application core uses it for `confirmed`).
    void setReplyProgress(ReplyProgress progress);

    // False only on the practice step before a reply was inserted (while an
    // insertion is possible at all).
    bool canAdvance() const;

    // Whether the practice step waits for an inserted reply. Where key input
    // can't be watched, Tab can't insert one, so the step can't wait for it.
    bool insertionRequired() const { return m_insertionRequired; }
    void setInsertionRequired(bool required);

    // Once at start: enters the stored step (or the first) unless the tour
    // was finished or skipped.
    void startIfNeeded();
    // The practice reply's progress, reported whether or not the tour shows.
    void replyPrepared();
    void replyInserted();

    // The overlay's controls.
    void goBack();
    void advance();
    void skip();
    // The settings' replay: the tour again from its first step.
    void restart();

    const ImportState &importState() const { return m_importState; }
    // Stores the value; observers hear of it only when it differs.
    void setImportState(const ImportState &state);

    // True while the tour shows its demo board.
    bool showingDemo() const { return m_showingDemo; }
    void setShowingDemo(bool showing);

signals:
    void stepChanged(std::optional<OnboardingModel::Step> step);
    void replyProgressChanged(OnboardingModel::ReplyProgress progress);
    void importStateChanged(const OnboardingModel::ImportState &state);
    void showingDemoChanged(bool showing);
    void insertionRequiredChanged(bool required);

private:
    void go(Step step);
    void finish();
    void setStep(std::optional<Step> step);
    void recordShown(Step step, const QString &entry);

    Support::UserDefaults &m_defaults;
    std::optional<Step> m_step;
    ReplyProgress m_replyProgress = ReplyProgress::waiting;
    ImportState m_importState;
    bool m_showingDemo = false;
    bool m_insertionRequired = true;
};
