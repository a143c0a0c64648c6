#pragma once
// The deployment settings fixed when the application is built: the
// information list Resources/Info.json, compiled into the binary. A file named
// by the environment variable CRAYONED_INFO replaces it (tests, deployments).
//
// Nothing is cached: every read looks the key up again.

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>

namespace AppConfig {

inline constexpr const char *overrideVariable = "CRAYONED_INFO";

// "APPAPIBaseURL": the backend's base URL (scheme, host, optional path prefix).
// Absent when missing, not a text, empty, not a URL, or not https; plain http
// is accepted only for a loopback host.
std::optional<QUrl> apiBaseURL();
// "APPSpeechStreamingURL": the streaming speech service's address. Absent
// when missing, empty, not a URL, or neither wss nor ws on a loopback host.
std::optional<QUrl> speechStreamingURL();
// "APPReplyLayerDefaultEnabled": the Bool when it is one, else false.
bool replyLayerDefaultEnabled();

// Sign-in client identifiers and the maker's website host: the non-empty
// text, else absent.
std::optional<QString> appleServicesID();   // "APPAppleServicesID"
std::optional<QString> googleClientID();    // "APPGoogleClientID"
std::optional<QString> websiteHost();       // "APPWebsiteHost"

// The application's version and build: the value when it is a text (also an
// empty one), else absent.
std::optional<QString> applicationVersion(); // "APPVersion"
std::optional<QString> applicationBuild();   // "APPBuild"

// Where analytics events go and the project token; an absent host leaves the
// analytics client inactive.
std::optional<QUrl> analyticsHost();         // "APPAnalyticsHost", same rule as the base URL
QString analyticsProjectToken();             // "APPAnalyticsToken"

// The whole information list (empty when it cannot be read).
QJsonObject information();

// The URL rule of the base URL, for other configured endpoints.
std::optional<QUrl> serviceURL(const QString &text);

} // namespace AppConfig
