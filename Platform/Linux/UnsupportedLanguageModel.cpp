// Linux has no on-device language model: the default model says so, and a
// session made anyway answers every prompt with an error.

#include "Platform/LanguageModel.h"

namespace Platform {

namespace {

const QString noModel = QStringLiteral("there is no on-device language model on this system");

class UnsupportedSession : public LanguageModelSession {
public:
    QCoro::Task<LanguageModelResult<QString>> respond(QString) override
    {
        co_return LanguageModelError{noModel};
    }
    QCoro::Task<LanguageModelResult<QJsonObject>> respond(QString, GuidedSchema, bool) override
    {
        co_return LanguageModelError{noModel};
    }
};

class UnsupportedLanguageModel : public LanguageModel {
public:
    bool isSupported() const override { return false; }
    Availability availability() const override { return {Availability::Reason::other}; }
    std::unique_ptr<LanguageModelSession> makeSession(QString) override
    {
        return std::make_unique<UnsupportedSession>();
    }
};

} // namespace

std::shared_ptr<LanguageModel> LanguageModel::systemDefault()
{
    static const auto model = std::make_shared<UnsupportedLanguageModel>();
    return model;
}

} // namespace Platform
