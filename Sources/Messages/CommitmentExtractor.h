#pragma once
// The on-device commitment extractor: for one message the user already sent
// to one other person, whether it commits the user to a future action, and if
// so the commitment copied word for word from the message.

#include "Platform/LanguageModel.h"

#include <QDateTime>
#include <QString>
#include <QCoroTask>

#include <memory>
#include <optional>
#include <variant>

namespace Messages {

// Whether the extractor can run; an unavailable one carries a sentence for
// the user.
struct ExtractorReadiness {
    std::optional<QString> unavailableReason; // absent: ready

    static ExtractorReadiness ready() { return {}; }
    static ExtractorReadiness unavailable(QString reason) { return {std::move(reason)}; }
    bool isReady() const { return !unavailableReason; }
    bool operator==(const ExtractorReadiness &) const = default;
};

struct ImportedCommitment {
    double confidence = 0;               // as the model gave it, not clamped
    QString promise;                     // never empty
    std::optional<QString> nextAction;   // absent when the model gave an empty text
    bool workRelated = false;
    bool operator==(const ImportedCommitment &) const = default;
};

struct ExtractionError {
    QString description;
    bool operator==(const ExtractionError &) const = default;
};

// A commitment, no commitment, or the model's failure.
using ExtractionResult = std::variant<std::optional<ImportedCommitment>, ExtractionError>;

class CommitmentExtracting {
public:
    virtual ~CommitmentExtracting() = default;
    virtual QCoro::Task<ExtractorReadiness> probe() = 0;
    virtual QCoro::Task<ExtractionResult> extract(QString text, QDateTime sentAt) = 0;
};

// Never ready; only carries the reason.
class NoExtractor : public CommitmentExtracting {
public:
    explicit NoExtractor(QString reason) : m_reason(std::move(reason)) {}
    QString reason() const { return m_reason; }
    QCoro::Task<ExtractorReadiness> probe() override;
    QCoro::Task<ExtractionResult> extract(QString text, QDateTime sentAt) override;

private:
    QString m_reason;
};

// Drives the system's on-device model; every probe and every extraction has
// a session of its own.
class FoundationModelsExtractor : public CommitmentExtracting {
public:
    explicit FoundationModelsExtractor(std::shared_ptr<Platform::LanguageModel> model);
    QCoro::Task<ExtractorReadiness> probe() override;
    QCoro::Task<ExtractionResult> extract(QString text, QDateTime sentAt) override;

    // The instructions of every extraction session and the structure the
    // model fills.
    static QString instructions();
    static Platform::GuidedSchema outputSchema();

private:
    std::shared_ptr<Platform::LanguageModel> m_model;
};

// The extractor callers use: the model's extractor where the system has an
// on-device model layer, otherwise NoExtractor with the reason why.
std::shared_ptr<CommitmentExtracting> makeCommitmentExtractor(
    std::shared_ptr<Platform::LanguageModel> model = Platform::LanguageModel::systemDefault());

} // namespace Messages
