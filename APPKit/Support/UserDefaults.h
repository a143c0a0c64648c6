#pragma once
// The user-defaults store: small named values of the user, kept in one JSON
// file through QSettings (organization "larkspur", application "vellum"), so
// that value types survive a restart: a Bool stays a Bool, an integer an
// integer, a text a text.
//
// Registered defaults live in memory only: they answer for a key that holds
// nothing and are never written. Every call is safe from any thread.

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace Support {

class UserDefaults {
public:
    // A store over the given JSON file (created on the first write).
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // The process-wide store in the user's configuration folder
    // (XDG_CONFIG_HOME/larkspur/vellum.json).
    static UserDefaults &standard();
    // The QSettings format of these files.
    static QSettings::Format jsonFormat();

    QString filePath() const;

    // Merges the given values into the registered defaults.
    void registerDefaults(const QVariantMap &defaults);

    // The stored value, else the registered default, else an invalid QVariant.
    QVariant object(const QString &key) const;
    // True only when the file itself holds a value under the key.
    bool hasStoredValue(const QString &key) const;

    // Readings of object(key): a Bool is itself, a number is true when not 0,
    // a text is true for "true", "yes" or a non-zero number; anything else false.
    bool boolValue(const QString &key) const;
    // The value when it is a text.
    std::optional<QString> stringValue(const QString &key) const;
    // The value when it is a number.
    std::optional<double> doubleValue(const QString &key) const;

    // Writes at once (the file is replaced atomically); a value equal to the
    // stored one (same type) writes nothing.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    // Forgets every stored value and every registered default. Tests use it
    // to start each case from a fresh store.
    void reset();

private:
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};

} // namespace Support
