#include "Platform/Workspace.h"

#include <QDesktopServices>

namespace Platform {

namespace {

class LinuxWorkspace : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    QList<RunningApplication> runningApplications() override { return {}; }
    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

} // namespace

Workspace *liveWorkspace()
{
    static LinuxWorkspace *live = new LinuxWorkspace;
    return live;
}

} // namespace Platform
