#include "Sources/Reply/ReplySurfaceDefinition.h"

#include "Sources/Reply/GmailReplyAdapter.h"
#include "Sources/Reply/LinkedInReplyAdapter.h"
#include "Sources/Reply/MessagesReplyAdapter.h"

namespace Reply {

namespace {

const QString messagesID = QStringLiteral("com.apple.MobileSMS");
const QString chromeID = QStringLiteral("com.google.Chrome");
const QString safariID = QStringLiteral("com.apple.Safari");

std::optional<QString> languageOf(const ReplyAXCapture::Environment &environment)
{
    return environment.language ? environment.language() : ReplyAXCapture::preferredLanguage();
}

ReplySurfaceDefinition browser(const QString &applicationID, ReplyFeatureGate::Gate gate, const QString &adapterID,
                               std::function<bool()> isEnabled, ReplySurfaceDefinition::Adapter observe,
                               ReplySurfaceDefinition::Adapter eligible, ReplyAXCapture::Environment environment)
{
    ReplySurfaceDefinition surface;
    surface.adapterID = adapterID;
    surface.gate = gate;
    surface.applicationIDs = {applicationID};
    surface.captureKey = QStringLiteral("browser-ax-") + applicationID;
    surface.isUserEnabled = std::move(isEnabled);
    surface.capture = [applicationID, environment](qint32 processID, QString appName) {
        return ReplyAXCapture::browser(processID, std::move(appName), applicationID, environment);
    };
    surface.observe = std::move(observe);
    surface.eligible = std::move(eligible);
    surface.insertionLease = [environment](qint32 processID, const ReplyContext &observed, const ReplyOwner &owner) {
        return ReplyAXCapture::browserLease(processID, observed, owner, environment);
    };
    surface.confirmedOutgoing = MessagesReplyAdapter::confirmedOutgoing;
    return surface;
}

} // namespace

ReplySurfaceDefinition ReplySurfaceDefinition::messages(std::function<bool()> isEnabled, ReplyAXCapture::Environment environment)
{
    ReplySurfaceDefinition surface;
    surface.adapterID = MessagesReplyAdapter::adapterID;
    surface.gate = ReplyFeatureGate::Gate::messages;
    surface.applicationIDs = {messagesID};
    surface.captureKey = QStringLiteral("messages-native-ax");
    surface.isUserEnabled = std::move(isEnabled);
    surface.capture = [environment](qint32 processID, QString appName) {
        return ReplyAXCapture::messages(processID, std::move(appName), environment);
    };
    surface.observe = [environment](const ReplySurfaceSnapshot &snapshot) {
        return MessagesReplyAdapter::observe(snapshot, languageOf(environment));
    };
    surface.eligible = [environment](const ReplySurfaceSnapshot &snapshot) {
        return MessagesReplyAdapter::parse(snapshot, languageOf(environment));
    };
    surface.insertionLease = [environment](qint32 processID, const ReplyContext &observed, const ReplyOwner &owner) {
        return ReplyAXCapture::messagesLease(processID, observed, owner, environment);
    };
    surface.confirmedOutgoing = MessagesReplyAdapter::confirmedOutgoing;
    return surface;
}

ReplySurfaceDefinition ReplySurfaceDefinition::gmail(const QString &applicationID, ReplyFeatureGate::Gate gate,
                                                     std::function<bool()> isEnabled, ReplyAXCapture::Environment environment)
{
    return browser(applicationID, gate, GmailReplyAdapter::adapterID(applicationID), std::move(isEnabled),
                   GmailReplyAdapter::observe, GmailReplyAdapter::parse, std::move(environment));
}

ReplySurfaceDefinition ReplySurfaceDefinition::linkedIn(const QString &applicationID, ReplyFeatureGate::Gate gate,
                                                        std::function<bool()> isEnabled, ReplyAXCapture::Environment environment)
{
    return browser(applicationID, gate, LinkedInReplyAdapter::adapterID(applicationID), std::move(isEnabled),
                   LinkedInReplyAdapter::observe, LinkedInReplyAdapter::parse, std::move(environment));
}

QList<ReplySurfaceDefinition> ReplySurfaceDefinition::standardTable(Switches switches, std::function<bool()> nativeMessagesReplies,
                                                                    ReplyAXCapture::Environment environment)
{
    using Gate = ReplyFeatureGate::Gate;
    return {
        messages([switches, nativeMessagesReplies] { return switches.messages() && nativeMessagesReplies(); }, environment),
        gmail(chromeID, Gate::gmailChrome, switches.gmail, environment),
        gmail(safariID, Gate::gmailSafari, switches.gmail, environment),
        linkedIn(chromeID, Gate::linkedinChrome, switches.linkedIn, environment),
        linkedIn(safariID, Gate::linkedinSafari, switches.linkedIn, environment),
    };
}

} // namespace Reply
