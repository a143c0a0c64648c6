// GLib and libatspi first: their headers use names that Qt defines as macros.
#include <atspi/atspi.h>
#include <gio/gio.h>

#include "Platform/Linux/AtspiAccessibility.h"

#include "Platform/Linux/AtspiRoles.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace Platform {

namespace {
Q_LOGGING_CATEGORY(lcAccessibility, "com.larkspur.vellum.mac.accessibility")

using namespace std::chrono_literals;

// How long a caller waits for one read, and for a read made of several bus
// calls (a search, an application lookup).
constexpr auto readBound = AX::messagingTimeout + 20ms;
constexpr auto compoundBound = 250ms;
// Bounds of the searches behind a single read.
constexpr int focusSearchBudget = 600;
constexpr int documentSearchBudget = 300;
constexpr int documentSearchDepth = 8;
constexpr int parentWalkLimit = 64;
constexpr int childLimit = 2000;
constexpr int embeddedObjectLimit = 64;

// Set on the worker when a bus call of the current read ran out of time (as
// opposed to failing outright, e.g. for an object that no longer exists).
thread_local bool readTimedOut = false;

bool isTimeout(const GError *error)
{
    // libatspi's own bound, and the bus's when it answers for a peer.
    return strstr(error->message, "timeout from dbind") || strstr(error->message, "Did not receive a reply");
}

struct ErrorSink {
    GError *error = nullptr;
    ~ErrorSink() { clear(); }
    GError **operator&() { clear(); return &error; }
    bool failed() const { return error != nullptr; }
    void clear()
    {
        if (error) {
            if (isTimeout(error))
                readTimedOut = true;
            g_error_free(error);
        }
        error = nullptr;
    }
};

template <typename T>
struct Ref {
    T *p = nullptr;
    Ref() = default;
    explicit Ref(T *p) : p(p) {}
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    Ref(Ref &&o) noexcept : p(std::exchange(o.p, nullptr)) {}
    Ref &operator=(Ref &&o) noexcept
    {
        if (this != &o) {
            if (p)
                g_object_unref(p);
            p = std::exchange(o.p, nullptr);
        }
        return *this;
    }
    ~Ref()
    {
        if (p)
            g_object_unref(p);
    }
    T *get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

QString takeString(gchar *text)
{
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

} // namespace

namespace {

bool sessionBusReachable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

} // namespace

struct AtspiNode : AccessibilityNode {
    AtspiAccessible *object = nullptr;
    std::string bus;
    std::string path;
    std::weak_ptr<AtspiAccessibility::Worker> worker;
    ~AtspiNode() override;
};

struct AtspiAccessibility::Worker : std::enable_shared_from_this<Worker> {
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;
    std::thread thread;
    // Touched on the worker thread only.
    bool ready = false;
    AtspiAccessible *lastFocused = nullptr;
    AtspiEventListener *focusListener = nullptr;

    Worker()
    {
        context = g_main_context_new();
        loop = g_main_loop_new(context, FALSE);
    }

    void start()
    {
        thread = std::thread([self = this] { self->main(); });
    }

    void main()
    {
        pthread_setname_np(pthread_self(), "accessibility");
        g_main_context_push_thread_default(context);
        // libdbus aborts the process when atspi_init() finds no session bus to
        // connect to, so look for one first.
        if (sessionBusReachable() && atspi_init() >= 0) {
            atspi_set_main_context(context);
            atspi_set_timeout(int(AX::messagingTimeout.count()), 1000);
            focusListener = atspi_event_listener_new(&Worker::onFocus, this, nullptr);
            ErrorSink error;
            atspi_event_listener_register(focusListener, "object:state-changed:focused", &error);
            if (error.failed())
                qCDebug(lcAccessibility) << "no focus events:" << error.error->message;
            ready = true;
        } else {
            qCWarning(lcAccessibility) << "the accessibility bus cannot be reached";
        }
        g_main_loop_run(loop);
        if (lastFocused)
            g_object_unref(lastFocused);
        lastFocused = nullptr;
        g_main_context_pop_thread_default(context);
    }

    static void onFocus(AtspiEvent *event, void *data)
    {
        auto *self = static_cast<Worker *>(data);
        if (event->source && event->detail1 == 1) {
            if (self->lastFocused)
                g_object_unref(self->lastFocused);
            self->lastFocused = ATSPI_ACCESSIBLE(g_object_ref(event->source));
        }
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    void post(std::function<void()> job)
    {
        auto *heap = new std::function<void()>(std::move(job));
        g_main_context_invoke_full(
            context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()> *>(data))();
                return G_SOURCE_REMOVE;
            },
            heap, [](gpointer data) { delete static_cast<std::function<void()> *>(data); });
    }

    // Runs a read once more when one of its bus calls ran out of time: the
    // application was busy for a moment (a browser stalls in short spells,
    // e.g. on each tick of a page's own timer), and the repeat usually lands
    // after it. A read that fails otherwise, or twice, stays failed. With a
    // `deadline`, the repeat is made only if it can finish before it.
    template <typename R>
    static R attempt(const std::function<R()> &job,
                     std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt)
    {
        readTimedOut = false;
        R result = job();
        if (!readTimedOut)
            return result;
        readTimedOut = false;
        if (deadline && std::chrono::steady_clock::now() + AX::messagingTimeout > *deadline)
            return result;
        result = job();
        readTimedOut = false;
        return result;
    }

    // Runs `job` on the worker and waits at most `bound` for its answer.
    template <typename R>
    R run(std::function<R()> job, R fallback, std::chrono::milliseconds bound)
    {
        // Inside a job of `perform`: already on the right thread.
        if (std::this_thread::get_id() == thread.get_id())
            return ready ? attempt(job) : fallback;
        auto promise = std::make_shared<std::promise<R>>();
        auto future = promise->get_future();
        const auto deadline = std::chrono::steady_clock::now() + bound;
        post([this, promise, deadline, job = std::move(job)] {
            if (!ready) {
                promise->set_exception(std::make_exception_ptr(std::runtime_error("not ready")));
                return;
            }
            promise->set_value(attempt(job, deadline));
        });
        if (future.wait_for(bound) != std::future_status::ready)
            return fallback;
        try {
            return future.get();
        } catch (...) {
            return fallback;
        }
    }

    // Worker thread from here on.

    AXElement wrap(AtspiAccessible *object, bool adopt)
    {
        if (!object)
            return nullptr;
        auto node = std::make_shared<AtspiNode>();
        node->object = adopt ? object : ATSPI_ACCESSIBLE(g_object_ref(object));
        auto *base = ATSPI_OBJECT(object);
        if (base->app && base->app->bus_name)
            node->bus = base->app->bus_name;
        if (base->path)
            node->path = base->path;
        node->worker = weak_from_this();
        return node;
    }

    static AtspiAccessible *raw(const AXElement &element)
    {
        auto *node = dynamic_cast<const AtspiNode *>(element.get());
        return node ? node->object : nullptr;
    }

    static std::string busOf(AtspiAccessible *object)
    {
        auto *base = ATSPI_OBJECT(object);
        return base->app && base->app->bus_name ? std::string(base->app->bus_name) : std::string();
    }

    static AtspiRole roleOf(AtspiAccessible *object)
    {
        ErrorSink error;
        const AtspiRole role = atspi_accessible_get_role(object, &error);
        return error.failed() ? ATSPI_ROLE_INVALID : role;
    }

    static bool hasState(AtspiAccessible *object, AtspiStateType state)
    {
        Ref<AtspiStateSet> set(atspi_accessible_get_state_set(object));
        return set && atspi_state_set_contains(set.get(), state);
    }

    static std::optional<QString> axRole(AtspiAccessible *object)
    {
        const AtspiRole role = roleOf(object);
        if (role == ATSPI_ROLE_INVALID)
            return std::nullopt;
        const bool multiLine = (role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY) && hasState(object, ATSPI_STATE_MULTI_LINE);
        return AtspiRoles::axRole(takeString(atspi_role_get_name(role)), multiLine);
    }

    static bool isWindowRole(AtspiRole role)
    {
        return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG;
    }

    static std::vector<Ref<AtspiAccessible>> childrenOf(AtspiAccessible *object)
    {
        std::vector<Ref<AtspiAccessible>> result;
        ErrorSink error;
        const int count = atspi_accessible_get_child_count(object, &error);
        if (error.failed())
            return result;
        for (int i = 0; i < std::min(count, childLimit); ++i) {
            ErrorSink childError;
            AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, &childError);
            if (child && !childError.failed())
                result.emplace_back(child);
            else if (child)
                g_object_unref(child);
        }
        return result;
    }

    static std::optional<QString> nameOf(AtspiAccessible *object)
    {
        ErrorSink error;
        gchar *name = atspi_accessible_get_name(object, &error);
        if (error.failed() || !name) {
            g_free(name);
            return std::nullopt;
        }
        QString result = takeString(name);
        return result.isEmpty() ? std::nullopt : std::optional<QString>(result);
    }

    static QString objectAttribute(AtspiAccessible *object, const char *key)
    {
        ErrorSink error;
        GHashTable *attributes = atspi_accessible_get_attributes(object, &error);
        if (!attributes)
            return {};
        QString value = QString::fromUtf8(static_cast<const char *>(g_hash_table_lookup(attributes, key)));
        g_hash_table_unref(attributes);
        return value;
    }

    // The last `AX::maxTextLength` characters of the element's text, each
    // embedded object (U+FFFC) of an editable text replaced by its own text.
    static std::optional<QString> textOf(AtspiAccessible *object, bool replaceEmbedded)
    {
        Ref<AtspiText> text(atspi_accessible_get_text_iface(object));
        if (!text)
            return std::nullopt;
        ErrorSink error;
        const int count = atspi_text_get_character_count(text.get(), &error);
        if (error.failed() || count < 0)
            return std::nullopt;
        const int start = std::max(0, count - int(AX::maxTextLength));
        gchar *raw = atspi_text_get_text(text.get(), start, count, &error);
        if (error.failed() || !raw) {
            g_free(raw);
            return std::nullopt;
        }
        QString content = takeString(raw);
        if (!replaceEmbedded || !content.contains(QChar(0xFFFC)))
            return content;
        Ref<AtspiHypertext> hypertext(atspi_accessible_get_hypertext_iface(object));
        QString result;
        int offset = start;
        int replaced = 0;
        for (qsizetype i = 0; i < content.size(); ++i, ++offset) {
            const QChar c = content.at(i);
            if (c.isHighSurrogate() && i + 1 < content.size()) {
                result += c;
                result += content.at(++i);
                continue;
            }
            if (c != QChar(0xFFFC)) {
                result += c;
                continue;
            }
            if (hypertext && replaced < embeddedObjectLimit) {
                ++replaced;
                ErrorSink linkError;
                const int index = atspi_hypertext_get_link_index(hypertext.get(), offset, &linkError);
                if (!linkError.failed() && index >= 0) {
                    Ref<AtspiHyperlink> link(atspi_hypertext_get_link(hypertext.get(), index, &linkError));
                    if (link && !linkError.failed()) {
                        Ref<AtspiAccessible> child(atspi_hyperlink_get_object(link.get(), 0, &linkError));
                        if (child && !linkError.failed())
                            result += textOf(child.get(), false).value_or(nameOf(child.get()).value_or(QString()));
                    }
                }
            }
        }
        return result.right(AX::maxTextLength);
    }

    static std::optional<QString> selectedTextOf(AtspiAccessible *object)
    {
        Ref<AtspiText> text(atspi_accessible_get_text_iface(object));
        if (!text)
            return std::nullopt;
        ErrorSink error;
        if (atspi_text_get_n_selections(text.get(), &error) < 1 || error.failed())
            return std::nullopt;
        AtspiRange *range = atspi_text_get_selection(text.get(), 0, &error);
        if (!range || error.failed()) {
            g_free(range);
            return std::nullopt;
        }
        const int end = range->end_offset;
        const int start = std::max(range->start_offset, end - int(AX::maxTextLength));
        g_free(range);
        gchar *raw = atspi_text_get_text(text.get(), start, end, &error);
        if (error.failed() || !raw) {
            g_free(raw);
            return std::nullopt;
        }
        return takeString(raw);
    }

    // A heading's level; the text of static and editable texts (embedded
    // objects of editable text replaced by their own text); nothing for
    // containers, links and buttons, whose text is their children's; else
    // the text, or a range's current value.
    static std::optional<QString> valueOf(AtspiAccessible *object)
    {
        switch (roleOf(object)) {
        case ATSPI_ROLE_HEADING: {
            const QString level = objectAttribute(object, "level");
            return level.isEmpty() ? std::nullopt : std::optional<QString>(level);
        }
        case ATSPI_ROLE_PARAGRAPH: case ATSPI_ROLE_SECTION: case ATSPI_ROLE_PANEL: case ATSPI_ROLE_LIST_ITEM:
        case ATSPI_ROLE_LIST: case ATSPI_ROLE_LINK: case ATSPI_ROLE_PUSH_BUTTON: case ATSPI_ROLE_FILLER:
        case ATSPI_ROLE_FORM: case ATSPI_ROLE_ARTICLE: case ATSPI_ROLE_INVALID:
            return std::nullopt;
        default:
            break;
        }
        if (auto text = textOf(object, hasState(object, ATSPI_STATE_EDITABLE)))
            return text;
        Ref<AtspiValue> value(atspi_accessible_get_value_iface(object));
        if (!value)
            return std::nullopt;
        ErrorSink error;
        const double current = atspi_value_get_current_value(value.get(), &error);
        if (error.failed())
            return std::nullopt;
        return QString::number(current);
    }

    static std::optional<QString> documentAddress(AtspiAccessible *document)
    {
        Ref<AtspiDocument> iface(atspi_accessible_get_document_iface(document));
        if (!iface)
            return std::nullopt;
        for (const char *key : {"URI", "DocURL"}) {
            ErrorSink error;
            gchar *value = atspi_document_get_document_attribute_value(iface.get(), const_cast<gchar *>(key), &error);
            QString address = takeString(value);
            if (!error.failed() && !address.isEmpty())
                return address;
        }
        return std::nullopt;
    }

    // The address of a web document, of the one enclosing an element, or of
    // the one a window shows.
    static std::optional<QString> addressOf(AtspiAccessible *object)
    {
        const AtspiRole role = roleOf(object);
        if (role == ATSPI_ROLE_DOCUMENT_WEB)
            return documentAddress(object);
        if (isWindowRole(role)) {
            std::deque<std::pair<Ref<AtspiAccessible>, int>> queue;
            queue.emplace_back(Ref<AtspiAccessible>(ATSPI_ACCESSIBLE(g_object_ref(object))), 0);
            int visited = 0;
            while (!queue.empty() && visited < documentSearchBudget) {
                auto [current, depth] = std::move(queue.front());
                queue.pop_front();
                ++visited;
                if (roleOf(current.get()) == ATSPI_ROLE_DOCUMENT_WEB)
                    return documentAddress(current.get());
                if (depth < documentSearchDepth)
                    for (auto &child : childrenOf(current.get()))
                        queue.emplace_back(std::move(child), depth + 1);
            }
            return std::nullopt;
        }
        Ref<AtspiAccessible> current(ATSPI_ACCESSIBLE(g_object_ref(object)));
        for (int step = 0; step < parentWalkLimit; ++step) {
            ErrorSink error;
            Ref<AtspiAccessible> parent(atspi_accessible_get_parent(current.get(), &error));
            if (!parent || error.failed())
                return std::nullopt;
            const AtspiRole parentRole = roleOf(parent.get());
            if (parentRole == ATSPI_ROLE_DOCUMENT_WEB)
                return documentAddress(parent.get());
            if (parentRole == ATSPI_ROLE_APPLICATION || parentRole == ATSPI_ROLE_DESKTOP_FRAME)
                return std::nullopt;
            current = std::move(parent);
        }
        return std::nullopt;
    }

    // The application's active top-level (a frame, or whatever role its
    // toolkit gives a plain top-level); the only one when none is active, as
    // on a display without a window manager.
    static Ref<AtspiAccessible> activeWindow(AtspiAccessible *application)
    {
        auto windows = childrenOf(application);
        for (auto &window : windows)
            if (hasState(window.get(), ATSPI_STATE_ACTIVE))
                return std::move(window);
        if (windows.size() == 1)
            return std::move(windows.front());
        return {};
    }

    Ref<AtspiAccessible> focusedElement(AtspiAccessible *application)
    {
        if (lastFocused && busOf(lastFocused) == busOf(application) && hasState(lastFocused, ATSPI_STATE_FOCUSED))
            return Ref<AtspiAccessible>(ATSPI_ACCESSIBLE(g_object_ref(lastFocused)));
        Ref<AtspiAccessible> window = activeWindow(application);
        if (!window)
            return {};
        std::deque<Ref<AtspiAccessible>> queue;
        queue.push_back(std::move(window));
        int visited = 0;
        while (!queue.empty() && visited < focusSearchBudget) {
            Ref<AtspiAccessible> current = std::move(queue.front());
            queue.pop_front();
            ++visited;
            if (visited > 1 && hasState(current.get(), ATSPI_STATE_FOCUSED))
                return current;
            if (hasState(current.get(), ATSPI_STATE_MANAGES_DESCENDANTS))
                continue;
            for (auto &child : childrenOf(current.get()))
                queue.push_back(std::move(child));
        }
        return {};
    }
};

AtspiNode::~AtspiNode()
{
    if (auto owner = worker.lock())
        owner->post([object = object] { g_object_unref(object); });
}

namespace {
// libatspi keeps one connection and one set of listeners per process, so
// every backend shares one worker, started on first use and kept running
// until the process ends.
std::shared_ptr<AtspiAccessibility::Worker> processWorker()
{
    static std::shared_ptr<AtspiAccessibility::Worker> *worker = [] {
        auto *made = new std::shared_ptr<AtspiAccessibility::Worker>(std::make_shared<AtspiAccessibility::Worker>());
        (*made)->start();
        return made;
    }();
    return *worker;
}
} // namespace

AtspiAccessibility::AtspiAccessibility() : d(processWorker())
{
}

AtspiAccessibility::~AtspiAccessibility() = default;

namespace {
// org.a11y.Status.IsEnabled on the session bus's accessibility service.
std::optional<bool> readIsEnabled()
{
    GError *error = nullptr;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return std::nullopt;
    }
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        int(compoundBound.count()), nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        return std::nullopt;
    }
    GVariant *inner = nullptr;
    g_variant_get(reply, "(v)", &inner);
    std::optional<bool> enabled;
    if (inner && g_variant_is_of_type(inner, G_VARIANT_TYPE_BOOLEAN))
        enabled = g_variant_get_boolean(inner);
    if (inner)
        g_variant_unref(inner);
    g_variant_unref(reply);
    return enabled;
}
} // namespace

bool AtspiAccessibility::isTrusted()
{
    if (!readIsEnabled().value_or(false))
        return false;
    return d->run<bool>(
        [] {
            Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
            if (!desktop)
                return false;
            ErrorSink error;
            atspi_accessible_get_child_count(desktop.get(), &error);
            return !error.failed();
        },
        false, compoundBound);
}

bool AtspiAccessibility::requestTrust()
{
    GError *error = nullptr;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        qCWarning(lcAccessibility) << "could not switch accessibility on:" << (error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

AXElement AtspiAccessibility::application(qint32 pid)
{
    Worker *w = d.get();
    return d->run<AXElement>(
        [w, pid]() -> AXElement {
            Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
            if (!desktop)
                return nullptr;
            for (auto &application : Worker::childrenOf(desktop.get())) {
                ErrorSink error;
                const guint owner = atspi_accessible_get_process_id(application.get(), &error);
                if (!error.failed() && qint32(owner) == pid)
                    return w->wrap(std::exchange(application.p, nullptr), true);
            }
            return nullptr;
        },
        nullptr, compoundBound);
}

AXElement AtspiAccessibility::element(const AXElement &element, const QString &attribute)
{
    AtspiAccessible *object = Worker::raw(element);
    if (!object)
        return nullptr;
    Worker *w = d.get();
    if (attribute == AX::parent) {
        return d->run<AXElement>(
            [w, object, keep = element]() -> AXElement {
                ErrorSink error;
                AtspiAccessible *parent = atspi_accessible_get_parent(object, &error);
                if (error.failed() || !parent) {
                    if (parent)
                        g_object_unref(parent);
                    return nullptr;
                }
                return w->wrap(parent, true);
            },
            nullptr, readBound);
    }
    if (attribute == AX::focusedWindow) {
        return d->run<AXElement>(
            [w, object, keep = element]() -> AXElement {
                if (Worker::roleOf(object) != ATSPI_ROLE_APPLICATION)
                    return nullptr;
                Ref<AtspiAccessible> window = Worker::activeWindow(object);
                return window ? w->wrap(std::exchange(window.p, nullptr), true) : nullptr;
            },
            nullptr, compoundBound);
    }
    if (attribute == AX::focusedUIElement) {
        return d->run<AXElement>(
            [w, object, keep = element]() -> AXElement {
                if (Worker::roleOf(object) != ATSPI_ROLE_APPLICATION)
                    return nullptr;
                Ref<AtspiAccessible> focused = w->focusedElement(object);
                return focused ? w->wrap(std::exchange(focused.p, nullptr), true) : nullptr;
            },
            nullptr, compoundBound);
    }
    return nullptr;
}

std::optional<QString> AtspiAccessibility::string(const AXElement &element, const QString &attribute)
{
    AtspiAccessible *object = Worker::raw(element);
    if (!object)
        return std::nullopt;
    using Read = std::function<std::optional<QString>()>;
    Read read;
    auto bound = std::chrono::milliseconds(readBound);
    if (attribute == AX::role) {
        read = [object, keep = element] { return Worker::axRole(object); };
    } else if (attribute == AX::title || attribute == AX::description) {
        const bool wantTitle = attribute == AX::title;
        read = [object, keep = element, wantTitle]() -> std::optional<QString> {
            // Applications and windows keep their name as the title.
            const AtspiRole role = Worker::roleOf(object);
            const bool topLevel = role == ATSPI_ROLE_APPLICATION || Worker::isWindowRole(role);
            const QString nameFrom = topLevel ? QString() : Worker::objectAttribute(object, "name-from");
            if (AtspiRoles::nameIsTitle(nameFrom) != wantTitle)
                return std::nullopt;
            return Worker::nameOf(object);
        };
    } else if (attribute == AX::help) {
        read = [object, keep = element]() -> std::optional<QString> {
            ErrorSink error;
            QString text = takeString(atspi_accessible_get_description(object, &error));
            return error.failed() || text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        };
    } else if (attribute == AX::identifier) {
        read = [object, keep = element]() -> std::optional<QString> {
            ErrorSink error;
            QString text = takeString(atspi_accessible_get_accessible_id(object, &error));
            return error.failed() || text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        };
    } else if (attribute == AX::value) {
        read = [object, keep = element] { return Worker::valueOf(object); };
    } else if (attribute == AX::selectedText) {
        read = [object, keep = element] { return Worker::selectedTextOf(object); };
    } else if (attribute == AX::placeholderValue) {
        read = [object, keep = element]() -> std::optional<QString> {
            const QString text = Worker::objectAttribute(object, "placeholder-text");
            return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        };
    } else if (attribute == AX::url || attribute == AX::document) {
        read = [object, keep = element] { return Worker::addressOf(object); };
        bound = compoundBound;
    } else {
        return std::nullopt;
    }
    return d->run<std::optional<QString>>(std::move(read), std::nullopt, bound);
}

std::optional<bool> AtspiAccessibility::boolean(const AXElement &element, const QString &attribute)
{
    AtspiAccessible *object = Worker::raw(element);
    AtspiStateType state;
    if (attribute == AX::focused)
        state = ATSPI_STATE_FOCUSED;
    else if (attribute == AX::selected)
        state = ATSPI_STATE_SELECTED;
    else
        return std::nullopt;
    if (!object)
        return std::nullopt;
    return d->run<std::optional<bool>>(
        [object, keep = element, state]() -> std::optional<bool> {
            Ref<AtspiStateSet> set(atspi_accessible_get_state_set(object));
            if (!set)
                return std::nullopt;
            return bool(atspi_state_set_contains(set.get(), state));
        },
        std::nullopt, readBound);
}

void AtspiAccessibility::perform(std::function<void()> job)
{
    d->post(std::move(job));
}

QList<AXElement> AtspiAccessibility::children(const AXElement &element)
{
    AtspiAccessible *object = Worker::raw(element);
    if (!object)
        return {};
    Worker *w = d.get();
    return d->run<QList<AXElement>>(
        [w, object, keep = element] {
            QList<AXElement> result;
            for (auto &child : Worker::childrenOf(object))
                result.append(w->wrap(std::exchange(child.p, nullptr), true));
            return result;
        },
        {}, compoundBound);
}

bool AtspiAccessibility::setFocused(const AXElement &element)
{
    AtspiAccessible *object = Worker::raw(element);
    if (!object)
        return false;
    return d->run<bool>(
        [object, keep = element] {
            Ref<AtspiComponent> component(atspi_accessible_get_component_iface(object));
            if (!component)
                return false;
            ErrorSink error;
            const bool ok = atspi_component_grab_focus(component.get(), &error);
            return ok && !error.failed();
        },
        false, readBound);
}

bool AtspiAccessibility::isEqual(const AXElement &a, const AXElement &b)
{
    auto *first = dynamic_cast<const AtspiNode *>(a.get());
    auto *second = dynamic_cast<const AtspiNode *>(b.get());
    if (!first || !second)
        return false;
    return first->object == second->object
        || (!first->bus.empty() && first->bus == second->bus && first->path == second->path);
}

} // namespace Platform
