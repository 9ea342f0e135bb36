/*
 * Reads the column list of a CREATE TABLE statement and rewrites the type within one column's
 * definition. Both jobs first cut the SQL into tokens, which hold offsets into the text rather
 * than copies, so results can be sliced out with their original spelling, spacing and comments.
 * Quoted text becomes a single token and comments become none, so commas and brackets inside them
 * cannot upset the splitting. ColumnDefinitions walks the tokens by bracket depth and hands each
 * entry to DefinitionAt; Retyped needs just the first few tokens. Malformed input gives an empty
 * result.
 */
#include "console/shell/column_definitions.h"

#include <QStringView>
#include <algorithm>
#include <array>
#include <optional>

namespace shell {

namespace {

// A half-open range [begin, end) of the tokenized text. It is valid just with that same text,
// which must be passed along to TextOf and IsWord.
struct Token {
    enum class Kind { Word, Quoted, Open, Close, Comma, Other };

    Kind kind;
    qsizetype begin;
    qsizetype end;  // one past its last character
};

using Tokens = std::vector<Token>;

// The words that begin a table's constraint where a column's name would stand.
constexpr std::array<QStringView, 5> kTableConstraints{
    u"CONSTRAINT", u"PRIMARY", u"UNIQUE", u"CHECK", u"FOREIGN"};

// SQLite's white space is ASCII's: a no-break space, say, is a letter of a name to it.
bool IsSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// Digits count as well, so the 10 in VARCHAR(10) is a Word. Everything from 0x80 up is a letter,
// which also keeps both halves of a surrogate pair in one word.
bool IsWordLetter(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

// SQLite takes all four marks around a name, even the single quote of a string literal.
bool IsQuote(QChar c) {
    return c == u'"' || c == u'`' || c == u'[' || c == u'\'';
}

QChar ClosingQuote(QChar open) {
    return open == u'[' ? QChar(u']') : open;
}

// Where the quoted text that starts at `begin` ends: past its closing mark (a doubled mark, but
// within brackets, stands for one); the end of `sql` when it does not close.
qsizetype QuotedEnd(QStringView sql, qsizetype begin) {
    // For "a""b" INT starting at 0, the mark at 2 is followed by another, so the scan jumps to 4;
    // the mark at 5 stands alone and the result is 6.
    const QChar close = ClosingQuote(sql[begin]);
    qsizetype at = begin + 1;
    while (at < sql.size()) {
        if (sql[at] != close) {
            ++at;
        } else if (close != u']' && at + 1 < sql.size() && sql[at + 1] == close) {
            at += 2;
        } else {
            return at + 1;
        }
    }
    return sql.size();
}

// The tokens of `sql`, without its white space and comments.
Tokens Tokenize(QStringView sql) {
    Tokens tokens;
    qsizetype at = 0;
    while (at < sql.size()) {
        const QChar c = sql[at];
        const QStringView pair = sql.mid(at, 2);
        if (IsSpace(c)) {
            ++at;
        } else if (pair == u"--") {
            // Stops at the line break itself, which the next round skips as white space.
            const qsizetype line = sql.indexOf(u'\n', at);
            at = line < 0 ? sql.size() : line;
        } else if (pair == u"/*") {
            const qsizetype close = sql.indexOf(u"*/", at + 2);
            at = close < 0 ? sql.size() : close + 2;
        } else if (IsQuote(c)) {
            const qsizetype end = QuotedEnd(sql, at);
            tokens.push_back({Token::Kind::Quoted, at, end});
            at = end;
        } else if (IsWordLetter(c)) {
            qsizetype end = at + 1;
            while (end < sql.size() && IsWordLetter(sql[end])) {
                ++end;
            }
            tokens.push_back({Token::Kind::Word, at, end});
            at = end;
        } else {
            // A single - or / lands here as Other, since the pairs that open a comment were tested
            // above.
            const Token::Kind kind = c == u'('   ? Token::Kind::Open
                                     : c == u')' ? Token::Kind::Close
                                     : c == u',' ? Token::Kind::Comma
                                                 : Token::Kind::Other;
            tokens.push_back({kind, at, at + 1});
            ++at;
        }
    }
    return tokens;
}

QStringView TextOf(QStringView sql, const Token& token) {
    return sql.mid(token.begin, token.end - token.begin);
}

// Undoes what QuotedEnd allows for: "a""b" becomes a"b. Bracketed names have no doubling, so their
// inside is taken as it stands, and a name without quotes comes back unchanged.
QString Unquoted(QStringView name) {
    if (name.size() < 2 || !IsQuote(name.front())) {
        return name.toString();
    }
    const QChar close = ClosingQuote(name.front());
    QString inner = name.mid(1, name.size() - 2).toString();
    if (close != u']') {
        inner.replace(QString(2, close), QString(close));
    }
    return inner;
}

// A quoted token does not match, so a column named "CHECK" in quotes is still taken for a column
// and not for a constraint.
bool IsWord(QStringView sql, const Token& token, QStringView word) {
    return token.kind == Token::Kind::Word && SameName(TextOf(sql, token), word);
}

// The column that the tokens [first, last) of one entry of the column list define; none for a
// table's constraint.
std::optional<ColumnDefinition> DefinitionAt(QStringView sql,
                                             Tokens::const_iterator first,
                                             Tokens::const_iterator last) {
    // The empty test must come first, because the others read *first. An entry that begins with
    // neither a word nor a quoted name defines no column.
    if (first == last || (first->kind != Token::Kind::Word && first->kind != Token::Kind::Quoted) ||
        std::any_of(kTableConstraints.begin(), kTableConstraints.end(), [&](QStringView word) {
            return IsWord(sql, *first, word);
        })) {
        return std::nullopt;
    }
    // The definition is sliced from the first token's start to the last one's end, so comments
    // between them stay and white space around them goes. The position kept is the name's offset
    // in the whole statement.
    ColumnDefinition column{Unquoted(TextOf(sql, *first)),
                            sql.mid(first->begin, (last - 1)->end - first->begin).toString(),
                            QString(),
                            first->begin};
    // Only the column's own COLLATE; one within parentheses belongs to an expression.
    int depth = 0;
    // Starts after the name, so a column that is itself called COLLATE is not misread. In a TEXT
    // DEFAULT (b COLLATE x) COLLATE NOCASE the first COLLATE is at depth 1 and is passed over,
    // which leaves NOCASE. If several stand at depth 0, the last one wins.
    for (auto token = first + 1; token != last; ++token) {
        depth += token->kind == Token::Kind::Open ? 1 : token->kind == Token::Kind::Close ? -1 : 0;
        const auto next = token + 1;
        if (depth == 0 && next != last && IsWord(sql, *token, u"COLLATE") &&
            (next->kind == Token::Kind::Word || next->kind == Token::Kind::Quoted)) {
            // Kept as written, with any quotes still on.
            column.collation = TextOf(sql, *next).toString();
        }
    }
    return column;
}

}  // namespace

std::vector<ColumnDefinition> ColumnDefinitions(const QString& createTable) {
    const Tokens tokens = Tokenize(createTable);
    // The first open bracket outside quotes and comments is taken as the start of the column list.
    const auto open = std::find_if(tokens.begin(), tokens.end(), [](const Token& token) {
        return token.kind == Token::Kind::Open;
    });
    if (open == tokens.end()) {
        return {};
    }
    std::vector<ColumnDefinition> columns;
    int depth = 0;
    auto entry = open + 1;
    for (auto token = open + 1; token != tokens.end(); ++token) {
        // Depth counts brackets opened inside the list, so 0 means directly within it. In (a INT,
        // b DECIMAL(10,2), CHECK (a > 0)) the comma after 10 is at depth 1 and does not split; the
        // entries are a, b and the constraint, which DefinitionAt drops.
        if (depth == 0 &&
            (token->kind == Token::Kind::Comma || token->kind == Token::Kind::Close)) {
            if (const auto column = DefinitionAt(createTable, entry, token)) {
                columns.push_back(*column);
            }
            // This bracket closes the list itself, so what follows it, such as WITHOUT ROWID, is
            // not read.
            if (token->kind == Token::Kind::Close) {
                return columns;
            }
            entry = token + 1;
        } else if (token->kind == Token::Kind::Open) {
            ++depth;
        } else if (token->kind == Token::Kind::Close) {
            --depth;
        }
    }
    // The list did not close, so the columns gathered so far are discarded and the caller gets
    // none.
    return {};
}

// An empty new type makes Retyped leave the type out: a INT NOT NULL without INT becomes a NOT
// NULL. A definition of another type gives an empty string, as there.
QString WithoutType(const QString& definition, QStringView type) {
    return Retyped(definition, type, {});
}

QString Retyped(const QString& definition, QStringView type, QStringView newType) {
    const Tokens tokens = Tokenize(definition);
    // The second token must be the expected type, compared without its quotes and without regard
    // to ASCII case. A definition of a name alone has no type and also ends here; the empty result
    // means no match, as a match returns at least the name.
    if (tokens.size() < 2 ||
        (tokens[1].kind != Token::Kind::Word && tokens[1].kind != Token::Kind::Quoted) ||
        !SameName(Unquoted(TextOf(definition, tokens[1])), type)) {
        return {};
    }
    QString retyped = TextOf(definition, tokens[0]).toString();
    if (!newType.isEmpty()) {
        retyped += QLatin1Char(' ');
        retyped += newType;
    }
    // The rest is copied verbatim from the third token on, while white space and comments around
    // the old type shrink to single spaces. With INTEGER to INT, a  INTEGER  PRIMARY KEY becomes a
    // INT PRIMARY KEY.
    if (tokens.size() > 2) {
        retyped += QLatin1Char(' ');
        retyped += QStringView(definition).mid(tokens[2].begin);
    }
    return retyped;
}

// Folds just A to Z, as SQLite does for names, so É and é stay different. The sizes are compared
// first because std::equal reads as many characters of b as a has.
bool SameName(QStringView a, QStringView b) {
    const auto lower = [](QChar c) {
        return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](QChar x, QChar y) {
               return lower(x) == lower(y);
           });
}

}  // namespace shell
