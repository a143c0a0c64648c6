#pragma once
// The first-run model. Observable on the main thread; every property tells
// its observers only when its value really changes.

#include <QObject>
#include <QString>

class OnboardingModel : public QObject {
    Q_OBJECT

public:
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

    explicit OnboardingModel(QObject *parent = nullptr) : QObject(parent) {}

    const ImportState &importState() const { return m_importState; }
    // Stores the value; observers hear of it only when it differs.
    void setImportState(const ImportState &state);

    // True while the tour shows its demo board.
    bool showingDemo() const { return m_showingDemo; }
    void setShowingDemo(bool showing);

signals:
    void importStateChanged(const OnboardingModel::ImportState &state);
    void showingDemoChanged(bool showing);

private:
    ImportState m_importState;
    bool m_showingDemo = false;
};
