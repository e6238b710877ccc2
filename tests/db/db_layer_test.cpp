#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "db/connection.h"
#include "db/connection_string.h"
#include "db/db_error.h"
#include "db/transaction.h"
#include "support/qstring_print.h"
#include "support/test_database.h"

using namespace otherin::db;
using otherin::testing::TestDatabase;

namespace {

class DbLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        cs_ = db_.connectionString();
        c_.open(cs_);
        c_.exec(
            QStringLiteral("create table t(id integer primary key, txt text, qty numeric(18,6))"));
    }
    int rows() { return c_.scalar(QStringLiteral("select count(*) from t")).toInt(); }

    TestDatabase db_{TestDatabase::Seed::Empty, TestDatabase::Roles::None};
    QString cs_;
    Connection c_;
};

// Guards roll back unless committed and nest; closing rolls back what a failed operation left
// open but keeps the physical connection (its temporary table survives).
TEST_F(DbLayerTest, GuardsRollBackUnlessCommittedAndCloseEndsAnOpenTransaction) {
    {
        TransactionGuard outer(c_);
        c_.exec(QStringLiteral("insert into t(id) values(1)"));
        TransactionGuard inner(c_);
        c_.exec(QStringLiteral("insert into t(id) values(2)"));
        inner.commit();
    }
    EXPECT_EQ(rows(), 0);
    c_.exec(QStringLiteral("create temp table scratch(x integer)"));
    auto guard = std::make_unique<TransactionGuard>(c_);
    c_.exec(QStringLiteral("insert into t(id) values(3)"));
    c_.close();
    EXPECT_THROW(c_.exec(QStringLiteral("select 1")), DbError);
    c_.open(cs_);
    EXPECT_EQ(c_.transactionDepth(), 0);
    guard.reset();  // its rollback finds nothing left to undo
    c_.exec(QStringLiteral("insert into scratch(x) values(1)"));
    {
        TransactionGuard tx(c_);
        c_.exec(QStringLiteral("insert into t(id) values(4)"));
        tx.commit();
    }
    EXPECT_EQ(rows(), 1);
}

// Statements are parsed once per connection and handed out again: values
// bound but never run are replaced by the next use's; too few new ones are
// refused rather than completed with the old; a new physical connection parses
// afresh. (A statement shared by two uses at once fails the numbering and
// ledger tests.)
TEST_F(DbLayerTest, KeptStatementsServeEachUseWithItsOwnValues) {
    const QString insert = QStringLiteral("insert into t(id,txt) values(?,?)");
    for (int i = 1; i <= 3; ++i) c_.exec(insert, {i, QStringLiteral("r%1").arg(i)});
    c_.prepare(insert).bind(99);
    c_.exec(insert, {4, QStringLiteral("r4")});
    EXPECT_THROW(c_.exec(insert, {5}), DbError);
    c_.disconnect();
    c_.open(cs_);
    c_.exec(insert, {6, QStringLiteral("r6")});
    EXPECT_EQ(c_.scalar(QStringLiteral("select count(*) from t where txt='r'||id")).toInt(), 5);
    EXPECT_EQ(rows(), 5);  // no row with a value left from another use
}

// A kept statement keeps the positions of the names read from it: each later
// use, on another Query and with other rows, reads the same columns by name;
// two texts over the same columns in other orders keep their own.
TEST_F(DbLayerTest, KeptStatementsReadEachNameFromItsOwnColumn) {
    c_.exec(QStringLiteral("insert into t(id,txt,qty) values(1,'a',10),(2,'b',20)"));
    const QString forward = QStringLiteral("select id,txt,qty from t where id=?");
    const QString backward = QStringLiteral("select qty,txt,id from t where id=?");
    for (int round = 0; round < 2; ++round) {
        for (const QString& sql : {forward, backward}) {
            for (int id = 1; id <= 2; ++id) {
                Query q = c_.prepare(sql);
                q.bind(id).exec();
                ASSERT_TRUE(q.next());
                EXPECT_EQ(q.value(QStringLiteral("ID")).toInt(), id) << qPrintable(sql);
                EXPECT_EQ(q.text(QStringLiteral("txt")), QString::fromLatin1(id == 1 ? "a" : "b"))
                    << qPrintable(sql);
                EXPECT_DOUBLE_EQ(q.value(QStringLiteral("qty")).toDouble(), id * 10.0)
                    << qPrintable(sql);
            }
        }
    }
}

// A star's columns follow the table: after the table is made again with its
// columns in another order, the same kept text reads each name from where it
// now stands.
TEST_F(DbLayerTest, KeptStarStatementsFollowTheTablesColumns) {
    if (c_.dialect().isServer())
        GTEST_SKIP() << "the server refuses a kept statement whose columns changed";
    c_.exec(QStringLiteral("create table s(a text, b text)"));
    c_.exec(QStringLiteral("insert into s(a,b) values('A','B')"));
    const QString star = QStringLiteral("select * from s");
    const auto read = [&] {
        Query q = c_.prepare(star);
        q.exec();
        EXPECT_TRUE(q.next());
        return q.text(QStringLiteral("a")) + q.text(QStringLiteral("b"));
    };
    EXPECT_EQ(read(), QStringLiteral("AB"));
    c_.exec(QStringLiteral("drop table s"));
    c_.exec(QStringLiteral("create table s(b text, a text)"));
    c_.exec(QStringLiteral("insert into s(b,a) values('B','A')"));
    EXPECT_EQ(read(), QStringLiteral("AB"));
}

// A deferred-sync transaction leaves the connection at full sync however it ends.
TEST_F(DbLayerTest, DeferredSyncLastsOneTransactionOnly) {
    if (c_.dialect().isServer()) GTEST_SKIP() << "on a server it ends with its transaction";
    const auto sync = [&] { return c_.scalar(QStringLiteral("pragma synchronous")).toInt(); };
    const int full = 2;
    ASSERT_EQ(sync(), full);
    for (int ending = 0; ending < 4; ++ending) {
        SCOPED_TRACE(ending);
        {
            std::optional<TransactionGuard> outer;
            if (ending == 2) outer.emplace(c_);
            TransactionGuard tx(c_, TransactionGuard::Sync::WithNextCommit);
            EXPECT_EQ(sync() < full, ending != 2);
            c_.exec(QStringLiteral("insert into t(id) values(?)"), {ending});
            if (ending == 0 || ending == 2) tx.commit();
            if (ending == 2) outer->commit();
            if (ending == 3) c_.close();
        }
        c_.open(cs_);
        EXPECT_EQ(sync(), full);
    }
    EXPECT_EQ(rows(), 2);
}

// Reader and writer never block each other; the reader sees the last committed state.
TEST_F(DbLayerTest, ReaderAndWriterDoNotBlockEachOther) {
    Connection reader;
    reader.open(cs_);
    c_.exec(QStringLiteral("insert into t(id,txt) values(1,'old'),(2,'old')"));
    const QString read = QStringLiteral("select min(txt)||max(txt) from t");
    {
        Query reading = reader.prepare(QStringLiteral("select txt from t order by id"));
        reading.exec();
        TransactionGuard tx(c_);
        c_.exec(QStringLiteral("update t set txt='new'"));
        EXPECT_EQ(reader.scalar(read).toString(), QStringLiteral("oldold"));
        tx.commit();
    }
    EXPECT_EQ(reader.scalar(read).toString(), QStringLiteral("newnew"));
}

// Each URL form reads back unchanged through toConnectionString(); no refusal
// shows the password in any form, and a form not understood names the accepted ones.
TEST(ConnectionStringTest, UrlFormsReadBackUnchangedAndRefusalsHideThePassword) {
    // "user password host port database options"
    const std::pair<const char*, const char*> urls[] = {
        {"postgresql://clerk:p%40ss@db.example:6543/stock%20a?sslmode=disable",
         "clerk p@ss db.example 6543 stock a sslmode=disable"},
        {"postgres://postgres@/template?host=/tmp/pg%20sock&port=5433",
         "postgres  /tmp/pg sock 5433 template "},
        {"postgresql://[::1]/s", "  ::1 -1 s "},
    };
    const auto fields = [](const ConnectionTarget& t) {
        QStringList options;
        for (const auto& [key, value] : t.options) options << key + u'=' + value;
        return QStringList{t.user,     t.password,        t.host, QString::number(t.port),
                           t.database, options.join(u';')}
            .join(QLatin1Char(' '));
    };
    for (const auto& [url, expected] : urls) {
        const ConnectionTarget target = parseConnectionString(QString::fromLatin1(url));
        EXPECT_EQ(fields(target), expected);
        EXPECT_EQ(fields(parseConnectionString(target.toConnectionString())), expected);
    }
    for (const char* wrong : {"postgresql://u:secret@host:99999/db", "postgresql://u:secret@host",
                              "Provider=SQLOLEDB;Data Source=srv;Password=secret;User ID=sa",
                              "Driver=x;PWD = secret"}) {
        try {
            parseConnectionString(QString::fromLatin1(wrong));
            ADD_FAILURE() << "accepted " << wrong;
        } catch (const DbError& e) {
            EXPECT_FALSE(e.message().contains(QStringLiteral("secret"))) << wrong;
            EXPECT_TRUE(wrong[0] == 'p' || (e.message().contains(QStringLiteral("sqlite:")) &&
                                            e.message().contains(QStringLiteral("postgresql://"))))
                << e.message().toStdString();
        }
    }
}

}  // namespace
