#pragma once
// The remote rollout switches of the reply feature: one master switch and one
// per surface. Values come from the analytics client's remote flags, are
// cached in the user defaults so the last known values apply from the start
// of the next launch, and fall back to the bundle's "APPReplyLayerDefaultEnabled"
// until anything is known. Main thread only; the client's reload completion
// may arrive on any thread and is posted here.

#include "APPKit/Support/UserDefaults.h"

#include <QObject>
#include <QString>
#include <array>
#include <map>
#include <optional>

namespace Reply {

class ReplyFeatureGate : public QObject {
    Q_OBJECT
public:
    enum class Gate { replyLayer, messages, gmailSafari, gmailChrome, linkedinSafari, linkedinChrome, slack };
    static constexpr std::array allGates{Gate::replyLayer,     Gate::messages,       Gate::gmailSafari,
                                         Gate::gmailChrome,    Gate::linkedinSafari, Gate::linkedinChrome,
                                         Gate::slack};

    static QString rawValue(Gate gate); // the remote flag key, e.g. "reply-layer-v1"
    static std::optional<Gate> gateFromRawValue(const QString &raw);
    static QString cacheKey(Gate gate); // "reply.flag.cached." + raw value

    explicit ReplyFeatureGate(Support::UserDefaults &defaults = Support::UserDefaults::standard(),
                              QObject *parent = nullptr);

    // Every gate has an entry; readers count a missing one as off.
    const std::map<Gate, bool> &values() const { return m_values; }
    bool isOn(Gate gate) const;
    bool hasLoadedRemote() const { return m_hasLoadedRemote; }

    // Asks the analytics client for fresh flags; they are applied on the main
    // thread when the client answers. Returns at once.
    void refresh();

signals:
    // Once for every gate written by a remote answer, and when the values change.
    void valuesChanged();
    void hasLoadedRemoteChanged();

private:
    void applyRemoteValues();

    Support::UserDefaults &m_defaults;
    std::map<Gate, bool> m_values;
    bool m_hasLoadedRemote = false;
};

} // namespace Reply
