#pragma once
// Rules that keep a sent message from ever becoming a card, whatever it says:
// group conversations, short-code recipients, messages too short to hold a
// commitment, bare links, machine-like messages and conversations that touch a
// sensitive subject.

#include <QString>
#include <QStringList>
#include <optional>

namespace ImportFilter {

struct Candidate {
    QString text;          // the sent message
    int participantCount;  // other participants of the conversation
    QString handle;        // the recipient's address as stored
    QStringList threadContext; // nearby messages of the same conversation

    friend bool operator==(const Candidate &, const Candidate &) = default;
};

// Why a candidate was rejected; the tests run in this order.
enum class Rejection { group, shortcode, automated, linkOnly, tooShort, sensitiveThread };

QString rawValue(Rejection rejection);
std::optional<Rejection> rejectionFromRawValue(const QString &raw);

const QStringList &automatedPhrases();
const QStringList &sensitiveTerms();

// nullopt when the message may go on.
std::optional<Rejection> reject(const Candidate &candidate);

// The individual tests, on the handle, the trimmed message and the thread.
bool isShortcode(const QString &handle);
bool isLinkOnly(const QString &message);
bool isAutomated(const QString &message);
bool isSensitive(const QStringList &thread);

} // namespace ImportFilter
