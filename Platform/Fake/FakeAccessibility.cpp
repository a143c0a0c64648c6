#include "Platform/Fake/FakeAccessibility.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <thread>

namespace Platform {

namespace {
// Runs the read hook once the read (and its lock) is over.
struct AfterRead {
    const std::function<void()> &hook;
    ~AfterRead()
    {
        if (hook)
            hook();
    }
};
} // namespace

class FakeAccessibility::Element : public AccessibilityNode {
public:
    explicit Element(std::shared_ptr<Node> node) : node(std::move(node)) {}
    std::shared_ptr<Node> node;
};

FakeAccessibility::FakeAccessibility(const QJsonObject &description)
{
    m_trusted = description.value(QStringLiteral("trusted")).toBool(true);
    const QJsonArray applications = description.value(QStringLiteral("applications")).toArray();
    for (const QJsonValue &value : applications) {
        const QJsonObject object = value.toObject();
        const qint32 pid = object.value(QStringLiteral("pid")).toInt();
        QJsonObject root = object;
        root.insert(QStringLiteral("children"), object.value(QStringLiteral("windows")));
        if (!root.contains(QStringLiteral("AXRole")))
            root.insert(QStringLiteral("AXRole"), QStringLiteral("AXApplication"));
        auto node = buildNode(root, pid, nullptr);
        node->focusedWindow = object.value(QStringLiteral("focusedWindow")).toString();
        node->focused = object.value(QStringLiteral("focused")).toString();
        m_applications[pid] = node;
    }
}

std::shared_ptr<FakeAccessibility> FakeAccessibility::fromFile(const QString &path)
{
    QFile file(path);
    QJsonObject object;
    if (file.open(QIODevice::ReadOnly))
        object = QJsonDocument::fromJson(file.readAll()).object();
    return std::make_shared<FakeAccessibility>(object);
}

std::shared_ptr<FakeAccessibility::Node> FakeAccessibility::buildNode(const QJsonObject &object, qint32 pid,
                                                                      const std::shared_ptr<Node> &parent)
{
    auto node = std::make_shared<Node>();
    node->pid = pid;
    node->parent = parent;
    node->id = object.value(QStringLiteral("id")).toString();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key().startsWith(QStringLiteral("AX")))
            node->attributes[it.key()] = it.value();
    const QJsonArray children = object.value(QStringLiteral("children")).toArray();
    node->children.reserve(children.size());
    for (const QJsonValue &child : children)
        node->children.push_back(buildNode(child.toObject(), pid, node));
    return node;
}

std::shared_ptr<FakeAccessibility::Node> FakeAccessibility::nodeOf(const AXElement &element) const
{
    auto *fake = dynamic_cast<const Element *>(element.get());
    return fake ? fake->node : nullptr;
}

std::shared_ptr<FakeAccessibility::Node> FakeAccessibility::find(const std::shared_ptr<Node> &root, const QString &id) const
{
    if (id.isEmpty() || !root)
        return nullptr;
    std::vector<std::shared_ptr<Node>> stack{root};
    while (!stack.empty()) {
        auto node = stack.back();
        stack.pop_back();
        if (node->id == id)
            return node;
        for (const auto &child : node->children)
            stack.push_back(child);
    }
    return nullptr;
}

std::shared_ptr<FakeAccessibility::Node> FakeAccessibility::findAnywhere(const QString &id) const
{
    for (const auto &[pid, application] : m_applications)
        if (auto node = find(application, id))
            return node;
    return nullptr;
}

AXElement FakeAccessibility::wrap(std::shared_ptr<Node> node) const
{
    return node ? std::make_shared<const Element>(std::move(node)) : nullptr;
}

bool FakeAccessibility::isTrusted()
{
    QMutexLocker lock(&m_mutex);
    return m_trusted;
}

bool FakeAccessibility::requestTrust()
{
    QMutexLocker lock(&m_mutex);
    m_trusted = true;
    return true;
}

AXElement FakeAccessibility::application(qint32 pid)
{
    QMutexLocker lock(&m_mutex);
    if (!m_trusted)
        return nullptr;
    auto it = m_applications.find(pid);
    return it == m_applications.end() ? nullptr : wrap(it->second);
}

AXElement FakeAccessibility::element(const AXElement &element, const QString &attribute)
{
    AfterRead after{m_readHook};
    QMutexLocker lock(&m_mutex);
    ++m_reads;
    auto node = nodeOf(element);
    if (!node || !m_trusted)
        return nullptr;
    if (attribute == AX::parent)
        return wrap(node->parent.lock());
    if (attribute == AX::focusedWindow)
        return wrap(find(node, node->focusedWindow));
    if (attribute == AX::focusedUIElement)
        return wrap(find(node, node->focused));
    return nullptr;
}

std::optional<QString> FakeAccessibility::string(const AXElement &element, const QString &attribute)
{
    AfterRead after{m_readHook};
    QMutexLocker lock(&m_mutex);
    ++m_reads;
    auto node = nodeOf(element);
    if (!node || !m_trusted)
        return std::nullopt;
    auto it = node->attributes.find(attribute);
    if (it == node->attributes.end() || !it->second.isString())
        return std::nullopt;
    return it->second.toString();
}

QList<AXElement> FakeAccessibility::children(const AXElement &element)
{
    AfterRead after{m_readHook};
    QMutexLocker lock(&m_mutex);
    ++m_reads;
    auto node = nodeOf(element);
    QList<AXElement> result;
    if (!node || !m_trusted)
        return result;
    result.reserve(qsizetype(node->children.size()));
    for (const auto &child : node->children)
        result.append(wrap(child));
    return result;
}

std::optional<bool> FakeAccessibility::boolean(const AXElement &element, const QString &attribute)
{
    AfterRead after{m_readHook};
    QMutexLocker lock(&m_mutex);
    ++m_reads;
    auto node = nodeOf(element);
    if (!node || !m_trusted)
        return std::nullopt;
    auto it = node->attributes.find(attribute);
    if (it == node->attributes.end() || !it->second.isBool())
        return std::nullopt;
    return it->second.toBool();
}

void FakeAccessibility::perform(std::function<void()> job)
{
    std::thread(std::move(job)).detach();
}

void FakeAccessibility::setReadHook(std::function<void()> hook)
{
    QMutexLocker lock(&m_mutex);
    m_readHook = std::move(hook);
}

bool FakeAccessibility::setFocused(const AXElement &element)
{
    QMutexLocker lock(&m_mutex);
    auto node = nodeOf(element);
    if (!node || !m_trusted)
        return false;
    m_focusRequests.append(node->id);
    auto it = m_applications.find(node->pid);
    if (it == m_applications.end() || node->id.isEmpty())
        return false;
    it->second->focused = node->id;
    return true;
}

bool FakeAccessibility::isEqual(const AXElement &a, const AXElement &b)
{
    auto first = nodeOf(a);
    return first && first == nodeOf(b);
}

void FakeAccessibility::setTrusted(bool trusted)
{
    QMutexLocker lock(&m_mutex);
    m_trusted = trusted;
}

void FakeAccessibility::setFocus(qint32 pid, const QString &id)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_applications.find(pid);
    if (it == m_applications.end())
        return;
    it->second->focused = id;
    // The focused element's window becomes the focused window.
    for (auto node = find(it->second, id); node; node = node->parent.lock())
        if (auto parent = node->parent.lock(); parent == it->second)
            it->second->focusedWindow = node->id;
}

void FakeAccessibility::setAttribute(const QString &id, const QString &attribute, const QJsonValue &value)
{
    QMutexLocker lock(&m_mutex);
    if (auto node = findAnywhere(id))
        node->attributes[attribute] = value;
}

QString FakeAccessibility::idOf(const AXElement &element) const
{
    auto node = nodeOf(element);
    return node ? node->id : QString();
}

int FakeAccessibility::readCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_reads;
}

QStringList FakeAccessibility::focusRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_focusRequests;
}

} // namespace Platform
