// The board's way out (the evidence export), the Messages history's way in
// (one import run per launch) and the tour's practice page.

#include "Sources/App/AppModel.h"

#include "Platform/Capabilities.h"
#include "Sources/App/AppConfig.h"
#include "Sources/Messages/MessagesImporter.h"
#include "Sources/Messages/MessagesWording.h"
#include "Sources/Services/Analytics.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>

struct AppModel::MessagesImport {
    std::unique_ptr<Messages::MessagesImporter> importer;
    Support::CancelToken cancel;
    std::optional<QCoro::Task<void>> task;
    bool done = false;
};

namespace {

QCoro::Task<void> runImport(std::shared_ptr<AppModel::MessagesImport> run,
                            std::shared_ptr<Messages::CommitmentExtracting> extractor, QPointer<AppModel> model)
{
    co_await run->importer->run(std::move(extractor), run->cancel);
    run->done = true;
    Q_UNUSED(model);
}

} // namespace

QCoro::Task<std::optional<QString>> AppModel::liveChooseExportFile(QWidget *parent, QString proposedName, QString message)
{
    // Qt's own dialog, so that the message can stand above the file list.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QStringLiteral("Export Evidence"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->selectFile(proposedName);
    if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout())) {
        auto *label = new QLabel(message, dialog);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    std::optional<QString> chosen;
    const QStringList files = dialog->selectedFiles();
    if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty())
        chosen = files.first();
    dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<EvidenceExportOutcome> AppModel::exportEvidence()
{
    QPointer<AppModel> self(this);
    const QString name = EvidenceExportDocument::proposedFileName(m_env.now());
    const auto chosen = co_await m_env.chooseExportFile(m_mainWindow.data(), name, EvidenceExport::panelMessage());
    if (!self || !chosen)
        co_return EvidenceExportOutcome::cancelled();
    // The board is read once the user has chosen the file.
    co_return EvidenceExport::exportTo(notes, *chosen, m_env.now);
}

void AppModel::startMessagesImportIfPossible()
{
    if (!settings.detectCommitments())
        return;
    if (!Platform::Capabilities::shared().has(Platform::Capability::messagesHistoryImport)) {
        onboarding.setImportState(OnboardingModel::ImportState::unavailable(Messages::Wording::importNotSupported()));
        return;
    }
    if (!settings.importMessages() || permissions.fullDisk() != Capture::PermissionState::granted) {
        onboarding.setImportState(OnboardingModel::ImportState::declined());
        return;
    }
    cancelMessagesImport();

    QPointer<AppModel> self(this);
    Messages::MessagesImporter::Model model;
    model.owner = this;
    model.importMessages = [self] { return self && self->settings.importMessages(); };
    model.hasEntry = [self](const QUuid &id) { return self && self->notes.hasEntry(id); };
    model.setImportState = [self](const OnboardingModel::ImportState &state) {
        if (self)
            self->onboarding.setImportState(state);
    };
    model.makeImportedCard = [self](const QString &promise, const std::optional<QString> &nextAction,
                                    double confidence, const Messages::MessagesDatabase::Row &row) {
        if (self)
            self->makeImportedCard(promise, nextAction, confidence, row);
    };
    auto run = std::make_shared<MessagesImport>();
    run->importer = std::make_unique<Messages::MessagesImporter>(std::move(model), m_env.makeMessagesDatabase(), m_env.now);
    m_messagesImport = run;
    run->task.emplace(runImport(run, m_env.makeExtractor(), self));
}

bool AppModel::messagesImportRunning() const
{
    return m_messagesImport && !m_messagesImport->done;
}

void AppModel::cancelMessagesImport()
{
    const auto run = std::exchange(m_messagesImport, nullptr);
    if (!run)
        return;
    run->cancel.cancel();
    // The run stops at its next step; its database call ends first, so its
    // private copy of the database is never removed under it.
    if (run->task && !run->done)
        QCoro::waitFor(*run->task);
}

void AppModel::openPracticeConversation()
{
    const auto outcome = [](const QString &value) {
        Analytics::capture(QStringLiteral("onboarding_practice"), {{QStringLiteral("outcome"), value}});
    };
    const QString host = AppConfig::websiteHost().value_or(QString());
    static const QRegularExpression bareHost(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?(?::[0-9]{1,5})?$"));
    const QUrl url(QStringLiteral("https://") + host + QStringLiteral("/practice?crayoned-practice=1&surface=gmail"),
                   QUrl::StrictMode);
    if (!bareHost.match(host).hasMatch() || !url.isValid() || url.host().isEmpty()) {
        outcome(QStringLiteral("invalid_url"));
        return;
    }
    if (m_env.openURL(url)) {
        outcome(QStringLiteral("opened"));
        return;
    }
    outcome(QStringLiteral("open_failed"));
    setHudState(HUDState::trouble(QStringLiteral("Couldn’t open the practice conversation")));
    showHud();
    scheduleHide(3.4);
}
