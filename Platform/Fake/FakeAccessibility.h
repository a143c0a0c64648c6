#pragma once
// An accessibility tree held in memory, built from a small JSON document:
//
//   {"trusted": true,
//    "applications": [{"pid": 42, "focusedWindow": "w", "focused": "f",
//                      "windows": [<node>, ...]}]}
//   <node> = {"id": "f", "AXRole": "AXTextField", "AXValue": "hi", ...,
//             "children": [<node>, ...]}
//
// Every "AX…" key of a node is a text attribute; a value that is not a text
// reads as missing, the way a read of another type does; JSON Booleans are
// the boolean attributes ("AXFocused": true). "id" names a node
// for the focus references. Reads are counted, and the focus can be moved.

#include "Platform/Accessibility.h"

#include <QJsonObject>
#include <QMutex>
#include <QStringList>
#include <map>
#include <vector>

namespace Platform {

class FakeAccessibility : public Accessibility {
public:
    explicit FakeAccessibility(const QJsonObject &description);
    // Reads a JSON file; an unreadable one gives an empty, trusted desktop.
    static std::shared_ptr<FakeAccessibility> fromFile(const QString &path);

    bool isTrusted() override;
    bool requestTrust() override;
    AXElement application(qint32 pid) override;
    AXElement element(const AXElement &element, const QString &attribute) override;
    std::optional<QString> string(const AXElement &element, const QString &attribute) override;
    QList<AXElement> children(const AXElement &element) override;
    bool setFocused(const AXElement &element) override;
    std::optional<bool> boolean(const AXElement &element, const QString &attribute) override;
    bool isEqual(const AXElement &a, const AXElement &b) override;
    // Runs the job on a thread of its own and returns at once.
    void perform(std::function<void()> job) override;

    void setTrusted(bool trusted);
    // Moves the focused element (and its window) of an application to the node
    // with that id; an empty id leaves it without a focused element.
    void setFocus(qint32 pid, const QString &id);
    // Sets or replaces an attribute of the node with that id (a text, a
    // Boolean, or null to make it unreadable).
    void setAttribute(const QString &id, const QString &attribute, const QJsonValue &value);
    // The id of the node an element stands for ("" for none or no id).
    QString idOf(const AXElement &element) const;
    // Element reads of any kind so far.
    int readCount() const;
    // Called after every element read (outside the tree's lock), e.g. to
    // advance a test clock by the read's cost.
    void setReadHook(std::function<void()> hook);
    // Ids of the nodes `setFocused` was called on, in order.
    QStringList focusRequests() const;

private:
    struct Node {
        QString id;
        qint32 pid = 0;
        std::map<QString, QJsonValue> attributes;
        std::vector<std::shared_ptr<Node>> children;
        std::weak_ptr<Node> parent;
        QString focusedWindow; // applications only
        QString focused;       // applications only
    };
    class Element;

    std::shared_ptr<Node> buildNode(const QJsonObject &object, qint32 pid, const std::shared_ptr<Node> &parent);
    std::shared_ptr<Node> nodeOf(const AXElement &element) const;
    std::shared_ptr<Node> find(const std::shared_ptr<Node> &root, const QString &id) const;
    std::shared_ptr<Node> findAnywhere(const QString &id) const;
    AXElement wrap(std::shared_ptr<Node> node) const;

    mutable QMutex m_mutex;
    bool m_trusted = true;
    std::map<qint32, std::shared_ptr<Node>> m_applications;
    mutable int m_reads = 0;
    QStringList m_focusRequests;
    std::function<void()> m_readHook;
};

} // namespace Platform
