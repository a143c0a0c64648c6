#include "Platform/Fake/ScriptedLanguageModel.h"

namespace Platform {

class ScriptedSession : public LanguageModelSession {
public:
    ScriptedSession(ScriptedLanguageModel &model, QString instructions)
        : m_model(model), m_instructions(std::move(instructions)) {}

    QCoro::Task<LanguageModelResult<QString>> respond(QString prompt) override
    {
        co_return answerText(ScriptedLanguageModel::Call{m_instructions, prompt, std::nullopt, false});
    }

    QCoro::Task<LanguageModelResult<QJsonObject>> respond(QString prompt, GuidedSchema schema,
                                                          bool includeSchemaInPrompt) override
    {
        co_return answerGuided(ScriptedLanguageModel::Call{m_instructions, prompt, schema, includeSchemaInPrompt});
    }

private:
    LanguageModelResult<QString> answerText(const ScriptedLanguageModel::Call &call)
    {
        m_model.m_calls.push_back(call);
        if (!m_model.text)
            return LanguageModelError{QStringLiteral("no scripted answer")};
        return m_model.text(call);
    }

    LanguageModelResult<QJsonObject> answerGuided(const ScriptedLanguageModel::Call &call)
    {
        m_model.m_calls.push_back(call);
        if (!m_model.guided)
            return LanguageModelError{QStringLiteral("no scripted answer")};
        return m_model.guided(call);
    }

    ScriptedLanguageModel &m_model;
    QString m_instructions;
};

std::unique_ptr<LanguageModelSession> ScriptedLanguageModel::makeSession(QString instructions)
{
    ++m_sessions;
    return std::make_unique<ScriptedSession>(*this, std::move(instructions));
}

} // namespace Platform
