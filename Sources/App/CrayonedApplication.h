#pragma once
// The process's entry: one instance per user (a second start hands its
// addresses to the running one and exits 0), the light appearance, the
// analytics start, the application model, the tray icon with its panel and
// the main window that receives the application's links.

int runCrayoned(int argc, char **argv, const char *version);
