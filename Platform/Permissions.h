#pragma once
// The honest Linux answers behind the permission states: whether an audio
// input exists, whether a file can be read, and whether this session lets
// an application watch the keyboard.

#include <QString>

namespace Platform::Permissions {

// A default audio input device is present. There is no per-application
// microphone grant on this desktop: a present input is a usable one.
bool audioInputPresent();

enum class FileAccess { readable, missing, unreadable };
// Opens the file read-only and closes it at once.
FileAccess readAccess(const QString &path);

enum class InputMonitoring { granted, denied, unknown };
// X11 lets every client watch the keyboard; Wayland lets none (only the
// portal's shortcuts reach an application); unknown without a session.
InputMonitoring inputMonitoring();

} // namespace Platform::Permissions
