#pragma once
// The user's switches. Ten are kept in the standard user-defaults store under
// a key equal to the property's name, with registered (never written)
// defaults; the eleventh, productAnalyticsEnabled, is the analytics consent,
// stored by the analytics wrapper under its own key.
//
// Values are loaded once, when the object is made; readers get the held
// value. Every assignment writes the store, also an unchanged value; the
// change signals fire only for real changes. Main thread only.

#include <QObject>
#include <QString>

class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool contextualRepliesEnabled READ contextualRepliesEnabled WRITE setContextualRepliesEnabled NOTIFY contextualRepliesEnabledChanged)
    Q_PROPERTY(bool replyMessagesEnabled READ replyMessagesEnabled WRITE setReplyMessagesEnabled NOTIFY replyMessagesEnabledChanged)
    Q_PROPERTY(bool replyGmailEnabled READ replyGmailEnabled WRITE setReplyGmailEnabled NOTIFY replyGmailEnabledChanged)
    Q_PROPERTY(bool gmailHistoryEnabled READ gmailHistoryEnabled WRITE setGmailHistoryEnabled NOTIFY gmailHistoryEnabledChanged)
    Q_PROPERTY(bool replyLinkedInEnabled READ replyLinkedInEnabled WRITE setReplyLinkedInEnabled NOTIFY replyLinkedInEnabledChanged)
    Q_PROPERTY(bool cloudRepliesEnabled READ cloudRepliesEnabled WRITE setCloudRepliesEnabled NOTIFY cloudRepliesEnabledChanged)
    Q_PROPERTY(bool detectCommitments READ detectCommitments WRITE setDetectCommitments NOTIFY detectCommitmentsChanged)
    Q_PROPERTY(bool captureSourceContext READ captureSourceContext WRITE setCaptureSourceContext NOTIFY captureSourceContextChanged)
    Q_PROPERTY(bool productAnalyticsEnabled READ productAnalyticsEnabled WRITE setProductAnalyticsEnabled NOTIFY productAnalyticsEnabledChanged)
    Q_PROPERTY(bool demoMode READ demoMode WRITE setDemoMode NOTIFY demoModeChanged)
    Q_PROPERTY(bool importMessages READ importMessages WRITE setImportMessages NOTIFY importMessagesChanged)

public:
    // Other keys of the same store that the application core uses.
    static inline const QString firstCardCreatedReportedKey = QStringLiteral("firstCardCreatedReported");

    explicit AppSettings(QObject *parent = nullptr);

    bool contextualRepliesEnabled() const { return m_contextualRepliesEnabled; }
    bool replyMessagesEnabled() const { return m_replyMessagesEnabled; }
    bool replyGmailEnabled() const { return m_replyGmailEnabled; }
    bool gmailHistoryEnabled() const { return m_gmailHistoryEnabled; }
    bool replyLinkedInEnabled() const { return m_replyLinkedInEnabled; }
    bool cloudRepliesEnabled() const { return m_cloudRepliesEnabled; }
    bool detectCommitments() const { return m_detectCommitments; }
    bool captureSourceContext() const { return m_captureSourceContext; }
    bool productAnalyticsEnabled() const { return m_productAnalyticsEnabled; }
    bool demoMode() const { return m_demoMode; }
    bool importMessages() const { return m_importMessages; }

    void setContextualRepliesEnabled(bool value);
    void setReplyMessagesEnabled(bool value);
    void setReplyGmailEnabled(bool value);
    void setGmailHistoryEnabled(bool value);
    void setReplyLinkedInEnabled(bool value);
    void setCloudRepliesEnabled(bool value);
    void setDetectCommitments(bool value);
    void setCaptureSourceContext(bool value);
    // Hands the consent to the analytics wrapper on every assignment.
    void setProductAnalyticsEnabled(bool value);
    void setDemoMode(bool value);
    // Shows the demo board for this run only: nothing is written, so the
    // stored choice is back at the next start.
    void showDemoForThisRun();
    // Read when the application starts: switching it on starts no import now.
    void setImportMessages(bool value);

signals:
    void contextualRepliesEnabledChanged(bool value);
    void replyMessagesEnabledChanged(bool value);
    void replyGmailEnabledChanged(bool value);
    void gmailHistoryEnabledChanged(bool value);
    void replyLinkedInEnabledChanged(bool value);
    void cloudRepliesEnabledChanged(bool value);
    void detectCommitmentsChanged(bool value);
    void captureSourceContextChanged(bool value);
    void productAnalyticsEnabledChanged(bool value);
    void demoModeChanged(bool value);
    void importMessagesChanged(bool value);

private:
    void assign(bool &field, bool value, const char *key, void (AppSettings::*changed)(bool));

    bool m_contextualRepliesEnabled = true;
    bool m_replyMessagesEnabled = true;
    bool m_replyGmailEnabled = true;
    bool m_gmailHistoryEnabled = true;
    bool m_replyLinkedInEnabled = true;
    bool m_cloudRepliesEnabled = false;
    bool m_detectCommitments = true;
    bool m_captureSourceContext = true;
    bool m_productAnalyticsEnabled = true;
    bool m_demoMode = false;
    bool m_importMessages = false;
};
