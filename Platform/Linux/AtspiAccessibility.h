#pragma once
// Accessibility over AT-SPI (libatspi). libatspi is not thread-safe, so every
// call runs on one thread of its own with its own GLib main context, shared
// by every instance in the process; a caller
// posts its read there and waits at most the read's bound, after which the
// read counts as missing (the thread finishes it and drops the answer).

#include "Platform/Accessibility.h"

namespace Platform {

class AtspiAccessibility : public Accessibility {
public:
    AtspiAccessibility();
    ~AtspiAccessibility() override;

    bool isTrusted() override;
    bool requestTrust() override;
    AXElement application(qint32 pid) override;
    AXElement element(const AXElement &element, const QString &attribute) override;
    std::optional<QString> string(const AXElement &element, const QString &attribute) override;
    QList<AXElement> children(const AXElement &element) override;
    bool setFocused(const AXElement &element) override;
    std::optional<bool> boolean(const AXElement &element, const QString &attribute) override;
    bool isEqual(const AXElement &a, const AXElement &b) override;
    void perform(std::function<void()> job) override;

    struct Worker;

private:
    std::shared_ptr<Worker> d;
};

} // namespace Platform
