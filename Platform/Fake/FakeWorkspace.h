#pragma once
// A workspace for tests: the frontmost and running applications are set by
// the test, and every address asked to open is recorded.

#include "Platform/Workspace.h"

namespace Platform {

class FakeWorkspace : public Workspace {
    Q_OBJECT
public:
    using Workspace::Workspace;

    std::optional<RunningApplication> frontmost;
    QList<RunningApplication> running;
    bool openSucceeds = true;
    QList<QUrl> opened;

    std::optional<RunningApplication> frontmostApplication() override { return frontmost; }
    QList<RunningApplication> runningApplications() override { return running; }
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return openSucceeds;
    }

    // Sets the frontmost application and announces the change.
    void setFrontmost(std::optional<RunningApplication> app)
    {
        frontmost = std::move(app);
        emit frontmostApplicationChanged();
    }
};

} // namespace Platform
