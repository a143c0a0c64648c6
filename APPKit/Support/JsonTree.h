#pragma once
// A read-only JSON tree parsed straight from UTF-8 text, for the hot readers
// of the board (the board file, opened sync rows). It takes only plain JSON
// whose meaning is beyond doubt and gives exactly the values QJsonDocument
// gives for it; for anything else parse() answers nothing and the caller
// reads the text with QJsonDocument instead. Left to QJsonDocument: a
// duplicate key, an escaped key, a raw control character, an escape other
// than the standard ones, a \u escape of a surrogate or of U+0000, malformed UTF-8 or a
// noncharacter, an integer of more than 15 digits, a negative zero, a number
// beyond a double's normal range, nesting deeper than 64, a byte order mark,
// text over 2 GB.
//
// Values, objects and arrays answer the questions QJsonValue, QJsonObject and
// QJsonArray answer under the same names, so one decoder template reads
// either. A decoder that meets something only QJson types can carry (a value
// it keeps verbatim) throws TreeNotHandled, and its caller reads the text
// with QJsonDocument instead.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <exception>
#include <optional>
#include <vector>

namespace Support::Json {

class Tree;
class TreeObject;
class TreeArray;

struct TreeNotHandled : std::exception {
    const char *what() const noexcept override { return "value left to QJsonDocument"; }
};

class TreeValue {
public:
    TreeValue() = default;
    // The object as a value, as a QJsonObject converts to a QJsonValue.
    TreeValue(const TreeObject &object);

    bool isUndefined() const { return m_tree == nullptr; }
    bool isNull() const;
    bool isBool() const;
    bool isDouble() const;
    bool isString() const;
    bool isArray() const;
    bool isObject() const;

    bool toBool() const;
    double toDouble() const;
    // The integer of an integral number within qint64, else the default.
    qint64 toInteger(qint64 defaultValue = 0) const;
    QString toString() const;
    TreeObject toObject() const;
    TreeArray toArray() const;

private:
    friend class Tree;
    friend class TreeObject;
    friend class TreeArray;
    TreeValue(const Tree *tree, qint32 index)
        : m_tree(tree)
        , m_index(index)
    {
    }
    const Tree *m_tree = nullptr;
    qint32 m_index = -1;
};

class TreeObject {
public:
    TreeObject() = default;
    // The member's value; an undefined value when there is no such key.
    TreeValue value(const QString &key) const;
    bool contains(const QString &key) const { return !value(key).isUndefined(); }
    qsizetype size() const;

private:
    friend class TreeValue;
    TreeObject(const Tree *tree, qint32 index)
        : m_tree(tree)
        , m_index(index)
    {
    }
    const Tree *m_tree = nullptr;
    qint32 m_index = -1;
};

class TreeArray {
public:
    class const_iterator {
    public:
        TreeValue operator*() const { return TreeValue(m_tree, m_index); }
        const_iterator &operator++();
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

    private:
        friend class TreeArray;
        const_iterator(const Tree *tree, qint32 index)
            : m_tree(tree)
            , m_index(index)
        {
        }
        const Tree *m_tree;
        qint32 m_index;
    };

    TreeArray() = default;
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    const_iterator begin() const;
    const_iterator end() const { return const_iterator(m_tree, -1); }

private:
    friend class TreeValue;
    TreeArray(const Tree *tree, qint32 index)
        : m_tree(tree)
        , m_index(index)
    {
    }
    const Tree *m_tree = nullptr;
    qint32 m_index = -1;
};

class Tree {
public:
    // Nothing when the text is not one JSON value of the plain kind above.
    // The tree keeps a (shared) copy of the bytes. Values point into the
    // tree: take them only once the tree is where it stays.
    static std::optional<Tree> parse(const QByteArray &text);

    TreeValue root() const { return TreeValue(this, 0); }

    Tree(Tree &&) = default;
    Tree &operator=(Tree &&) = default;
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;

private:
    friend class TreeValue;
    friend class TreeObject;
    friend class TreeArray;
    class Parser;

    enum class Type : quint8 { null, boolean, integer, real, string, array, object };
    struct Node {
        Type type = Type::null;
        bool plainAscii = false; // a string of ASCII bytes without escapes
        qint32 next = -1;        // the next element of the parent (for a member: the next key)
        qint32 begin = 0;        // a string's first byte after the quote; a container's first child
        qint32 size = 0;         // a string's raw byte count; a container's count of children
        union {
            bool boolean;
            qint64 integer;
            double real;
        } number{};
    };

    Tree() = default;
    QString decodeString(const Node &node) const;

    QByteArray m_text;
    std::vector<Node> m_nodes;
};

} // namespace Support::Json
