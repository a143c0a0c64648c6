#pragma once
// A language model for tests: availability set by the test, answers given by
// scripts, and a record of every session and prompt.

#include "Platform/LanguageModel.h"

#include <functional>
#include <optional>
#include <vector>

namespace Platform {

class ScriptedLanguageModel : public LanguageModel {
public:
    struct Call {
        QString instructions;                // of the session that was asked
        QString prompt;
        std::optional<GuidedSchema> schema;  // absent for a plain text answer
        bool includeSchemaInPrompt = false;
    };

    using TextScript = std::function<LanguageModelResult<QString>(const Call &)>;
    using GuidedScript = std::function<LanguageModelResult<QJsonObject>(const Call &)>;

    bool supported = true;
    Availability available;
    // Without a script, an answer is an error.
    TextScript text;
    GuidedScript guided;

    bool isSupported() const override { return supported; }
    Availability availability() const override { return available; }
    std::unique_ptr<LanguageModelSession> makeSession(QString instructions) override;

    int sessionsMade() const { return m_sessions; }
    const std::vector<Call> &calls() const { return m_calls; }

private:
    friend class ScriptedSession;
    int m_sessions = 0;
    std::vector<Call> m_calls;
};

} // namespace Platform
