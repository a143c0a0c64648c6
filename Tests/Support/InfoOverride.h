#pragma once
// Replaces the application's information list for the lifetime of the object:
// writes the given keys to a temporary file and points CRAYONED_INFO at it.
// The previous value of the variable comes back on destruction.

#include <QByteArray>
#include <QJsonObject>
#include <QTemporaryDir>

namespace TestSupport {

class InfoOverride {
public:
    explicit InfoOverride(const QJsonObject &keys);
    // The raw text of the list, e.g. to test a file that is not JSON.
    explicit InfoOverride(const QByteArray &rawText);
    ~InfoOverride();
    InfoOverride(const InfoOverride &) = delete;
    InfoOverride &operator=(const InfoOverride &) = delete;

    // Rewrites the list in place.
    void set(const QJsonObject &keys);
    QString path() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

} // namespace TestSupport
