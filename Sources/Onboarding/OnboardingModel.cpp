#include "Sources/Onboarding/OnboardingModel.h"

#include "APPKit/Support/UserDefaults.h"
#include "Sources/Services/Analytics.h"

#include <QMetaType>
#include <cmath>

const QString OnboardingModel::completedKey = QStringLiteral("onboarding.completed.v2");
const QString OnboardingModel::stepKey = QStringLiteral("onboarding.step.v2");

namespace {

// A stored step counts only when it is a whole number: a Bool, a text or a
// fraction is no step at all.
std::optional<qint64> storedWholeNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        // JSON numbers may come back as doubles; only integral ones count.
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 1e15)
            return std::nullopt;
        return qint64(number);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<OnboardingModel::Step> OnboardingModel::stepFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 6)
        return std::nullopt;
    return Step(raw);
}

OnboardingModel::OnboardingModel(QObject *parent) : OnboardingModel(Support::UserDefaults::standard(), parent) {}

OnboardingModel::OnboardingModel(Support::UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
}

bool OnboardingModel::canAdvance() const
{
    return !(m_step == Step::firstReply && m_insertionRequired && m_replyProgress < ReplyProgress::inserted);
}

void OnboardingModel::setInsertionRequired(bool required)
{
    if (required == m_insertionRequired)
        return;
    m_insertionRequired = required;
    emit insertionRequiredChanged(m_insertionRequired);
}

void OnboardingModel::startIfNeeded()
{
    if (m_defaults.boolValue(completedKey))
        return;
    Step step = Step::intro;
    QString entry = QStringLiteral("start");
    if (const auto stored = storedWholeNumber(m_defaults.object(stepKey))) {
        step = stepFromRaw(*stored).value_or(Step::intro);
        entry = QStringLiteral("resume");
    }
    setStep(step);
    setShowingDemo(false);
    recordShown(step, entry);
}

void OnboardingModel::go(Step step)
{
    setStep(step);
    m_defaults.setValue(stepKey, raw(step));
    recordShown(step, QStringLiteral("navigation"));
}

void OnboardingModel::finish()
{
    Analytics::capture(QStringLiteral("onboarding_finished"), {{QStringLiteral("cards_imported"), qint64(0)}});
    m_defaults.setValue(completedKey, true);
    m_defaults.remove(stepKey);
    setStep(std::nullopt);
}

void OnboardingModel::goBack()
{
    if (!m_step || *m_step == Step::intro)
        return;
    go(Step(raw(*m_step) - 1));
}

void OnboardingModel::advance()
{
    if (!m_step || !canAdvance())
        return;
    if (*m_step == Step::finale)
        finish();
    else
        go(Step(raw(*m_step) + 1));
}

void OnboardingModel::skip()
{
    Analytics::capture(QStringLiteral("onboarding_skipped"), {{QStringLiteral("step"), qint64(m_step ? raw(*m_step) : 0)}});
    finish();
}

void OnboardingModel::restart()
{
    m_defaults.remove(completedKey);
    m_defaults.remove(stepKey);
    setReplyProgress(ReplyProgress::waiting);
    setStep(Step::intro);
    setShowingDemo(false);
    recordShown(Step::intro, QStringLiteral("replay"));
}

void OnboardingModel::replyPrepared()
{
    if (m_replyProgress == ReplyProgress::waiting)
        setReplyProgress(ReplyProgress::prepared);
}

void OnboardingModel::replyInserted()
{
    if (m_replyProgress < ReplyProgress::inserted)
        setReplyProgress(ReplyProgress::inserted);
}

void OnboardingModel::setReplyProgress(ReplyProgress progress)
{
    if (progress == m_replyProgress)
        return;
    m_replyProgress = progress;
    emit replyProgressChanged(m_replyProgress);
}

void OnboardingModel::setStep(std::optional<Step> step)
{
    if (step == m_step)
        return;
    m_step = step;
    emit stepChanged(m_step);
}

void OnboardingModel::recordShown(Step step, const QString &entry)
{
    Analytics::capture(QStringLiteral("onboarding_step_shown"),
                       {{QStringLiteral("step"), qint64(raw(step))}, {QStringLiteral("entry"), entry}});
}

void OnboardingModel::setImportState(const ImportState &state)
{
    if (state == m_importState)
        return;
    m_importState = state;
    emit importStateChanged(m_importState);
}

void OnboardingModel::setShowingDemo(bool showing)
{
    if (showing == m_showingDemo)
        return;
    m_showingDemo = showing;
    emit showingDemoChanged(m_showingDemo);
}
