#include "JsonTree.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Support::Json {

namespace {

constexpr int maxDepth = 64;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isNonCharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// The scalar of the well-formed UTF-8 sequence at `p` (its length in *length),
// or nothing for malformed UTF-8 or a noncharacter.
std::optional<char32_t> utf8Scalar(const unsigned char *p, const unsigned char *end, int *length)
{
    const unsigned char lead = p[0];
    char32_t c = 0;
    int n = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return std::nullopt;
    }
    if (end - p < n)
        return std::nullopt;
    for (int i = 1; i < n; ++i) {
        const unsigned char b = p[i];
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF))
            return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    if (isNonCharacter(c))
        return std::nullopt;
    *length = n;
    return c;
}

} // namespace

class Tree::Parser {
public:
    Parser(const QByteArray &text, std::vector<Node> &nodes)
        : m_begin(text.constData())
        , m_p(text.constData())
        , m_end(text.constData() + text.size())
        , m_nodes(nodes)
    {
    }

    bool document()
    {
        skipSpace();
        if (!value(0))
            return false;
        skipSpace();
        return m_p == m_end;
    }

private:
    void skipSpace()
    {
        while (m_p != m_end && isSpace(*m_p))
            ++m_p;
    }

    qint32 add(Type type)
    {
        m_nodes.push_back(Node{});
        m_nodes.back().type = type;
        return qint32(m_nodes.size() - 1);
    }

    bool literal(const char *word, qsizetype length)
    {
        if (m_end - m_p < length || std::memcmp(m_p, word, size_t(length)) != 0)
            return false;
        m_p += length;
        return true;
    }

    bool value(int depth)
    {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{': return object(depth + 1);
        case '[': return array(depth + 1);
        case '"': return string(false);
        case 't':
            if (!literal("true", 4))
                return false;
            m_nodes[size_t(add(Type::boolean))].number.boolean = true;
            return true;
        case 'f':
            if (!literal("false", 5))
                return false;
            m_nodes[size_t(add(Type::boolean))].number.boolean = false;
            return true;
        case 'n':
            if (!literal("null", 4))
                return false;
            add(Type::null);
            return true;
        default: return number();
        }
    }

    bool object(int depth)
    {
        if (depth > maxDepth)
            return false;
        ++m_p; // '{'
        const qint32 self = add(Type::object);
        skipSpace();
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        qint32 previousKey = -1;
        qint32 count = 0;
        while (true) {
            skipSpace();
            if (m_p == m_end || *m_p != '"')
                return false;
            const qint32 key = qint32(m_nodes.size());
            if (!string(true) || (previousKey >= 0 && !uniqueKey(m_nodes[size_t(self)].begin, key)))
                return false;
            if (previousKey < 0)
                m_nodes[size_t(self)].begin = key;
            else
                m_nodes[size_t(previousKey)].next = key;
            previousKey = key;
            ++count;
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                return false;
            ++m_p;
            skipSpace();
            if (!value(depth))
                return false;
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p != '}')
                return false;
            ++m_p;
            m_nodes[size_t(self)].size = count;
            return true;
        }
    }

    // Keys are compared as their bytes: they carry no escapes, and equal
    // well-formed UTF-8 is equal text.
    bool uniqueKey(qint32 firstKey, qint32 key) const
    {
        const Node &added = m_nodes[size_t(key)];
        for (qint32 k = firstKey; k >= 0; k = m_nodes[size_t(k)].next) {
            const Node &other = m_nodes[size_t(k)];
            if (other.size == added.size
                && std::memcmp(m_begin + other.begin, m_begin + added.begin, size_t(added.size)) == 0)
                return false;
        }
        return true;
    }

    bool array(int depth)
    {
        if (depth > maxDepth)
            return false;
        ++m_p; // '['
        const qint32 self = add(Type::array);
        skipSpace();
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        qint32 previous = -1;
        qint32 count = 0;
        while (true) {
            skipSpace();
            const qint32 element = qint32(m_nodes.size());
            if (!value(depth))
                return false;
            if (previous < 0)
                m_nodes[size_t(self)].begin = element;
            else
                m_nodes[size_t(previous)].next = element;
            previous = element;
            ++count;
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p != ']')
                return false;
            ++m_p;
            m_nodes[size_t(self)].size = count;
            return true;
        }
    }

    bool string(bool isKey)
    {
        ++m_p; // '"'
        const char *start = m_p;
        bool ascii = true;
        bool escaped = false;
        while (true) {
            if (m_p == m_end)
                return false;
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"')
                break;
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (isKey || !escape())
                    return false;
                escaped = true;
                continue;
            }
            if (c >= 0x80) {
                int length = 0;
                if (!utf8Scalar(reinterpret_cast<const unsigned char *>(m_p),
                                reinterpret_cast<const unsigned char *>(m_end), &length))
                    return false;
                ascii = false;
                m_p += length;
                continue;
            }
            ++m_p;
        }
        Node &node = m_nodes[size_t(add(Type::string))];
        node.begin = qint32(start - m_begin);
        node.size = qint32(m_p - start);
        node.plainAscii = ascii && !escaped;
        ++m_p; // '"'
        return true;
    }

    bool escape()
    {
        if (m_end - m_p < 2)
            return false;
        switch (m_p[1]) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
            m_p += 2;
            return true;
        case 'u': {
            if (m_end - m_p < 6)
                return false;
            char32_t c = 0;
            for (int i = 2; i < 6; ++i) {
                const int digit = hexValue(m_p[i]);
                if (digit < 0)
                    return false;
                c = (c << 4) | char32_t(digit);
            }
            if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || isNonCharacter(c))
                return false;
            m_p += 6;
            return true;
        }
        default: return false;
        }
    }

    bool number()
    {
        const char *start = m_p;
        const bool negative = m_p != m_end && *m_p == '-';
        if (negative)
            ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        if (*m_p == '0') {
            ++m_p;
        } else {
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        }
        const char *integerEnd = m_p;
        bool whole = true;
        if (m_p != m_end && *m_p == '.') {
            whole = false;
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            whole = false;
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        }
        const char *digits = start + (negative ? 1 : 0);
        if (whole) {
            if (integerEnd - digits > 15)
                return false;
            qint64 n = 0;
            for (const char *d = digits; d != integerEnd; ++d)
                n = n * 10 + (*d - '0');
            if (negative && n == 0)
                return false;
            m_nodes[size_t(add(Type::integer))].number.integer = negative ? -n : n;
            return true;
        }
        double d = 0;
        const auto [end, error] = std::from_chars(start, m_p, d);
        if (error != std::errc() || end != m_p || !std::isfinite(d))
            return false;
        // Negative zero and values below the normal range are left to Qt.
        if (d == 0.0 ? std::signbit(d) : !std::isnormal(d))
            return false;
        m_nodes[size_t(add(Type::real))].number.real = d;
        return true;
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    std::vector<Node> &m_nodes;
};

std::optional<Tree> Tree::parse(const QByteArray &text)
{
    if (text.size() >= std::numeric_limits<qint32>::max())
        return std::nullopt;
    Tree tree;
    tree.m_text = text;
    // About one node for every 24 bytes of board rows.
    tree.m_nodes.reserve(size_t(text.size() / 24 + 4));
    Parser parser(tree.m_text, tree.m_nodes);
    if (!parser.document())
        return std::nullopt;
    return tree;
}

QString Tree::decodeString(const Node &node) const
{
    const char *p = m_text.constData() + node.begin;
    const char *end = p + node.size;
    if (node.plainAscii)
        return QString::fromLatin1(p, node.size);
    QString out;
    out.reserve(node.size);
    while (p != end) {
        const char *run = p;
        while (p != end && *p != '\\')
            ++p;
        if (p != run)
            out += QString::fromUtf8(run, p - run);
        if (p == end)
            break;
        const char kind = p[1];
        p += 2;
        switch (kind) {
        case 'b': out += QChar(u'\b'); break;
        case 'f': out += QChar(u'\f'); break;
        case 'n': out += QChar(u'\n'); break;
        case 'r': out += QChar(u'\r'); break;
        case 't': out += QChar(u'\t'); break;
        case 'u': {
            char16_t c = 0;
            for (int i = 0; i < 4; ++i)
                c = char16_t((c << 4) | hexValue(p[i]));
            out += QChar(c);
            p += 4;
            break;
        }
        default: out += QLatin1Char(kind); break; // '"', '\\', '/'
        }
    }
    return out;
}

// TreeValue

TreeValue::TreeValue(const TreeObject &object)
    : m_tree(object.m_tree)
    , m_index(object.m_index)
{
}

bool TreeValue::isNull() const
{
    return m_tree && m_tree->m_nodes[size_t(m_index)].type == Tree::Type::null;
}

bool TreeValue::isBool() const
{
    return m_tree && m_tree->m_nodes[size_t(m_index)].type == Tree::Type::boolean;
}

bool TreeValue::isDouble() const
{
    if (!m_tree)
        return false;
    const Tree::Type type = m_tree->m_nodes[size_t(m_index)].type;
    return type == Tree::Type::integer || type == Tree::Type::real;
}

bool TreeValue::isString() const
{
    return m_tree && m_tree->m_nodes[size_t(m_index)].type == Tree::Type::string;
}

bool TreeValue::isArray() const
{
    return m_tree && m_tree->m_nodes[size_t(m_index)].type == Tree::Type::array;
}

bool TreeValue::isObject() const
{
    return m_tree && m_tree->m_nodes[size_t(m_index)].type == Tree::Type::object;
}

bool TreeValue::toBool() const
{
    return isBool() && m_tree->m_nodes[size_t(m_index)].number.boolean;
}

double TreeValue::toDouble() const
{
    if (!m_tree)
        return 0;
    const Tree::Node &node = m_tree->m_nodes[size_t(m_index)];
    if (node.type == Tree::Type::integer)
        return double(node.number.integer);
    if (node.type == Tree::Type::real)
        return node.number.real;
    return 0;
}

qint64 TreeValue::toInteger(qint64 defaultValue) const
{
    if (!m_tree)
        return defaultValue;
    const Tree::Node &node = m_tree->m_nodes[size_t(m_index)];
    if (node.type == Tree::Type::integer)
        return node.number.integer;
    if (node.type == Tree::Type::real) {
        const double d = node.number.real;
        double whole = 0;
        // Within qint64 and exactly integral, as QJsonValue::toInteger takes it.
        if (std::modf(d, &whole) == 0.0 && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return qint64(d);
    }
    return defaultValue;
}

QString TreeValue::toString() const
{
    if (!isString())
        return {};
    return m_tree->decodeString(m_tree->m_nodes[size_t(m_index)]);
}

TreeObject TreeValue::toObject() const
{
    return isObject() ? TreeObject(m_tree, m_index) : TreeObject();
}

TreeArray TreeValue::toArray() const
{
    return isArray() ? TreeArray(m_tree, m_index) : TreeArray();
}

// TreeObject

TreeValue TreeObject::value(const QString &key) const
{
    if (!m_tree)
        return {};
    const Tree::Node &self = m_tree->m_nodes[size_t(m_index)];
    if (self.size == 0)
        return {};
    const char *text = m_tree->m_text.constData();
    const qsizetype keyLength = key.size();
    const char16_t *keyChars = reinterpret_cast<const char16_t *>(key.utf16());
    bool asciiKey = true;
    for (qsizetype i = 0; i < keyLength && asciiKey; ++i)
        asciiKey = keyChars[i] < 0x80;
    const QByteArray utf8Key = asciiKey ? QByteArray() : key.toUtf8();
    for (qint32 k = self.begin; k >= 0; k = m_tree->m_nodes[size_t(k)].next) {
        const Tree::Node &node = m_tree->m_nodes[size_t(k)];
        const char *bytes = text + node.begin;
        bool equal = false;
        if (asciiKey) {
            equal = node.size == keyLength;
            for (qsizetype i = 0; equal && i < keyLength; ++i)
                equal = bytes[i] == char(keyChars[i]);
        } else {
            equal = node.size == utf8Key.size() && std::memcmp(bytes, utf8Key.constData(), size_t(node.size)) == 0;
        }
        if (equal)
            return TreeValue(m_tree, k + 1);
    }
    return {};
}

qsizetype TreeObject::size() const
{
    return m_tree ? m_tree->m_nodes[size_t(m_index)].size : 0;
}

// TreeArray

TreeArray::const_iterator &TreeArray::const_iterator::operator++()
{
    m_index = m_tree->m_nodes[size_t(m_index)].next;
    return *this;
}

qsizetype TreeArray::size() const
{
    return m_tree ? m_tree->m_nodes[size_t(m_index)].size : 0;
}

TreeArray::const_iterator TreeArray::begin() const
{
    if (size() == 0)
        return end();
    return const_iterator(m_tree, m_tree->m_nodes[size_t(m_index)].begin);
}

} // namespace Support::Json
