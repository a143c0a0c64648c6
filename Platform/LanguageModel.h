#pragma once
// The system's on-device language model: its availability with a reason,
// sessions made with an instructions text and no tools, and two kinds of
// answer to a prompt: plain text, and guided generation that fills the
// properties of a schema. Every answer is asynchronous; a failure of the model
// comes back as an error value with the model's own description.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <memory>
#include <variant>

namespace Platform {

struct LanguageModelError {
    QString description;
    bool operator==(const LanguageModelError &) const = default;
};

template <typename T>
using LanguageModelResult = std::variant<T, LanguageModelError>;

// The structure a guided answer fills: named, described properties, in order.
struct GuidedSchema {
    struct Property {
        enum class Type { boolean, number, string, stringArray }; // stringArray: a list of texts
        QString name;
        Type type = Type::string;
        QString description;
        bool operator==(const Property &) const = default;
    };
    QString name;
    QList<Property> properties;
    bool operator==(const GuidedSchema &) const = default;
};

class LanguageModelSession {
public:
    virtual ~LanguageModelSession() = default;
    // A plain text answer, with the model's default generation options.
    virtual QCoro::Task<LanguageModelResult<QString>> respond(QString prompt) = 0;
    // A guided answer: an object holding every property of `schema`, each of
    // its declared type. `includeSchemaInPrompt` also shows the schema to the
    // model as part of the prompt.
    virtual QCoro::Task<LanguageModelResult<QJsonObject>> respond(QString prompt, GuidedSchema schema,
                                                                  bool includeSchemaInPrompt) = 0;
};

class LanguageModel {
public:
    struct Availability {
        enum class Reason { none, deviceNotEligible, notEnabled, modelNotReady, other };
        Reason unavailableReason = Reason::none; // none: available
        bool isAvailable() const { return unavailableReason == Reason::none; }
        bool operator==(const Availability &) const = default;
    };

    virtual ~LanguageModel() = default;

    // Whether this system has an on-device model layer at all. Where it has
    // none, callers take their unavailable road without asking further.
    virtual bool isSupported() const = 0;
    virtual Availability availability() const = 0;
    // A new session with no tools and the given instructions.
    virtual std::unique_ptr<LanguageModelSession> makeSession(QString instructions) = 0;

    // The system's default model. On Linux there is none: the answer is
    // unsupported and unavailable, and every session fails.
    static std::shared_ptr<LanguageModel> systemDefault();
};

} // namespace Platform
