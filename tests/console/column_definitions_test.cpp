// The column definitions read from a CREATE TABLE statement as SQLite keeps it.

#include "console/shell/column_definitions.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace shell {
namespace {

// The definitions as "name|text|collation" lines.
QStringList Lines(const QString& createTable) {
    QStringList lines;
    for (const ColumnDefinition& column : ColumnDefinitions(createTable)) {
        // The bars stay when a part is empty, so "a|a TEXT|" says that column a has no collation.
        // The name comes unquoted, while the text and the collation keep the statement's own
        // quotes, as "\"NOCASE\"" does in the second case.
        lines << column.name + QLatin1Char('|') + column.text + QLatin1Char('|') + column.collation;
    }
    return lines;
}

// Each case is a whole statement with the lines expected from it, in the statement's order. Commas
// and parentheses within quotes, brackets, comments or expressions must not split a column:
// "x,""y" is one name, x,"y. An unfinished list or quote gives no columns at all, not the ones
// read so far.
TEST(ColumnDefinitionsTest, Statements_EachColumnsOwnText) {
    const struct {
        const char* name;
        const char* createTable;
        QStringList columns;
    } cases[] = {
        {"plain",
         "CREATE TABLE t (a TEXT, b INTEGER NOT NULL DEFAULT 0)",
         {"a|a TEXT|", "b|b INTEGER NOT NULL DEFAULT 0|"}},
        {"a column added later, named in quotes, its collation too",
         "CREATE TABLE Log (ID INTEGER, \"Operator\" TEXT NOT NULL DEFAULT 'no, (one)' COLLATE "
         "\"NOCASE\")",
         {"ID|ID INTEGER|",
          "Operator|\"Operator\" TEXT NOT NULL DEFAULT 'no, (one)' COLLATE \"NOCASE\"|\"NOCASE\""}},
        {"every way of quoting a name, with the marks within",
         "CREATE TABLE \"a(b\" (\"x,\"\"y\" TEXT, [c)d] INT, `e``f` REAL, 'g''h' BLOB COLLATE "
         "RTRIM)",
         {"x,\"y|\"x,\"\"y\" TEXT|",
          "c)d|[c)d] INT|",
          "e`f|`e``f` REAL|",
          "g'h|'g''h' BLOB COLLATE RTRIM|RTRIM"}},
        {"the table's constraints left out",
         "CREATE TABLE t (id INTEGER, v TEXT CHECK (v IN ('a,b', 'c')) COLLATE NOCASE, "
         "PRIMARY KEY (id), UNIQUE (v), CONSTRAINT positive CHECK (id > 0), FOREIGN KEY (id) "
         "REFERENCES u (id)) WITHOUT ROWID",
         {"id|id INTEGER|", "v|v TEXT CHECK (v IN ('a,b', 'c')) COLLATE NOCASE|NOCASE"}},
        {"comments around and within",
         "CREATE TABLE t ( -- the key, (first)\n id INTEGER /* key, sort of ) */ PRIMARY KEY,\n"
         "/* a, b */ name TEXT -- its name, ) \n)",
         {"id|id INTEGER /* key, sort of ) */ PRIMARY KEY|", "name|name TEXT|"}},
        {"a type with a size, a generated column",
         "CREATE TABLE t (a VARCHAR(40, 2), g TEXT AS (a || ', ') STORED)",
         {"a|a VARCHAR(40, 2)|", "g|g TEXT AS (a || ', ') STORED|"}},
        {"a COLLATE within an expression is not the column's",
         "CREATE TABLE t (a TEXT CHECK (a COLLATE NOCASE <> 'x'))",
         {"a|a TEXT CHECK (a COLLATE NOCASE <> 'x')|"}},
        {"a quoted table name with a parenthesis", "CREATE TABLE [t(1] (a TEXT)", {"a|a TEXT|"}},
        {"names with the other marks and spaces within",
         "CREATE TABLE t (\"x]y\" TEXT, [a \"b\" `c`] INT, `d [e]` REAL)",
         {"x]y|\"x]y\" TEXT|", "a \"b\" `c`|[a \"b\" `c`] INT|", "d [e]|`d [e]` REAL|"}},
        // SQLite's white space is ASCII's, and it knows its words in ASCII's cases only.
        {"a no-break space within a name",
         "CREATE TABLE t (a\u00a0b TEXT, a INT)",
         {"a\u00a0b|a\u00a0b TEXT|", "a|a INT|"}},
        {"a name that is a constraint's word but for a Kelvin sign",
         "CREATE TABLE t (a TEXT, chec\u212a TEXT COLLATE NOCASE)",
         {"a|a TEXT|", "chec\u212a|chec\u212a TEXT COLLATE NOCASE|NOCASE"}},
        {"a list that does not end", "CREATE TABLE t (a TEXT, b INT", {}},
        {"a quote that does not end", "CREATE TABLE t (a TEXT, b 'x)", {}},
        {"no list", "CREATE VIRTUAL TABLE t USING fts5", {}},
        {"nothing", "", {}},
    };

    for (const auto& c : cases) {
        // EXPECT_EQ goes on after a failure and has the same line for every case, so the trace is
        // what tells which statement failed.
        SCOPED_TRACE(c.name);
        // The tables hold characters beyond ASCII, such as the no-break space and the Kelvin sign,
        // so the literals are read as UTF-8; reading them as Latin-1 would split each into several
        // characters.
        EXPECT_EQ(Lines(QString::fromUtf8(c.createTable)), c.columns)
            << Lines(QString::fromUtf8(c.createTable)).join(QLatin1Char('\n')).toStdString();
    }
}

// A definition without its type where that is the one word after its name; none where the word
// there is not the type (a constraint, another type, nothing).
TEST(ColumnDefinitionsTest, WithoutType_OnlyTheOneWordOfTheTypeLeftOut) {
    const struct {
        const char* definition;
        const char* type;
        const char* untyped;
    } cases[] = {
        {"Extra ANY", "ANY", "Extra"},
        {"Extra any", "ANY", "Extra"},
        {"Note \"ANY\" NOT NULL DEFAULT '007'", "ANY", "Note NOT NULL DEFAULT '007'"},
        {"[a b] /* why */ [ANY] CHECK (\"a b\" <> 'ANY') /* kept */ DEFAULT 1",
         "ANY",
         "[a b] CHECK (\"a b\" <> 'ANY') /* kept */ DEFAULT 1"},
        {"\"x\"\"y\" `ANY` COLLATE NOCASE", "ANY", "\"x\"\"y\" COLLATE NOCASE"},
        {"ANY ANY", "ANY", "ANY"},
        {"Extra TEXT", "ANY", ""},
        {"Extra NOT NULL", "ANY", ""},
        {"Extra ANYTHING", "ANY", ""},
        {"Extra", "ANY", ""},
        {"", "ANY", ""},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        // QString's comparison treats a null string and an empty one as equal, so either passes as
        // the refusal.
        EXPECT_EQ(WithoutType(QString::fromUtf8(c.definition), QString::fromUtf8(c.type)),
                  QString::fromUtf8(c.untyped));
    }
}

// Letter case is ignored for ASCII letters alone. The pairs with A-umlaut, the Kelvin sign and the
// dotless i would match under Unicode's case rules, so they catch a comparison done with Qt's
// case-insensitive one. A prefix is not a match: "ab" differs from "abc".
TEST(ColumnDefinitionsTest, SameName_AsSqliteComparesNames) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"dp_id", "DP_ID", true},
        {"Operator", "operator", true},
        {"\u00c4rger", "\u00e4rger", false},
        {"CHECK", "chec\u212a", false},
        {"I", "\u0131", false},
        {"a\"b", "A\"B", true},
        {"ab", "abc", false},
        {"", "", true},
    };

    for (const auto& c : cases) {
        // Both names are in the trace because the same left name could stand in several pairs; the
        // std::string makes the + join text, not pointers.
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(SameName(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same);
    }
}

}  // namespace
}  // namespace shell
