// The server engine against a real PostgreSQL that the test starts: the
// record scan's rules, writes, a role without write rights, faults named in
// the engine's words without the password, TLS, and a connection that is
// closed when idle or dropped by the server and opened again unseen; an add
// that waits for an import sees what the import added.

#include "store/server/connectionstring.h"
#include "store/server/serverengine.h"
#include "store/server/postgres.h"
#include "store/bulkimport.h"
#include "store/dictionary.h"
#include "store/file/schema.h"
#include "store/location.h"
#include "store/records.h"
#include "store/server/serversql.h"
#include "support/casename.h"
#include "support/pgcluster.h"
#include "tools/dbtool.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using store::Error;
using testing_support::PgCluster;
using testing_support::Row;

namespace {

PgCluster &cluster()
{
    return PgCluster::instance();
}

// A new database with the table and index as orvex-db makes them.
QString newDictionary()
{
    const QString database = cluster().newDatabase();
    store::createServerDictionary(cluster().socket(database));
    return database;
}

std::unique_ptr<store::Backend> open(const QString &database, const QString &user = QStringLiteral("postgres"))
{
    return store::openServerBackend(cluster().client(database, user));
}

Error::Kind kindOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const Error &error) {
        return error.kind();
    }
    ADD_FAILURE() << "no error";
    return Error::Kind::Other;
}

int sessionsOf(const QString &database)
{
    return cluster()
        .query(QStringLiteral("postgres"),
               QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = $1 "
                              "AND application_name = 'orvex'"),
               {database})
        .at(0)
        .at(0)
        ->toInt();
}

struct ScanCase
{
    std::string name;
    QList<Row> rows;
    QString key;
    int found; // the row's place, or -1
    QString definition;
};

class ServerScan : public ::testing::TestWithParam<ScanCase>
{};

const QString longPrefix(250, QLatin1Char('L'));

const ScanCase scanCases[] = {
    {"EmptyTable", {}, QStringLiteral("ABC"), -1, {}},
    {"KeyWithBlanks",
     {{QStringLiteral("ABC"), QStringLiteral("d"), 1}},
     QStringLiteral("  ABC "),
     0,
     QStringLiteral("d")},
    {"StoredWithBlank",
     {{QStringLiteral(" ABC"), QStringLiteral("d"), 1}},
     QStringLiteral("ABC"),
     0,
     QStringLiteral("d")},
    {"LowerCaseNeverFound", {{QStringLiteral("abc"), QStringLiteral("d"), 1}}, QStringLiteral("ABC"), -1, {}},
    {"InnerSpaceCounts", {{QStringLiteral("A B"), QStringLiteral("d"), 1}}, QStringLiteral("AB"), -1, {}},
    {"FirstOfTwo",
     {{QStringLiteral("X"), QStringLiteral("x"), 1},
      {QStringLiteral("ABC"), QStringLiteral("one"), 1},
      {QStringLiteral("ABC "), QStringLiteral("two"), 1}},
     QStringLiteral("ABC"),
     1,
     QStringLiteral("one")},
    {"TabIsNoBlank", {{QStringLiteral("ABC"), QStringLiteral("d"), 1}}, QStringLiteral("\tABC"), -1, {}},
    {"NullAcronymNeverMatches",
     {{std::nullopt, QStringLiteral("n"), 1}, {QStringLiteral("ABC"), QStringLiteral("d"), std::nullopt}},
     QStringLiteral("ABC"),
     1,
     QStringLiteral("d")},
    {"NullDefinitionReadsEmpty", {{QStringLiteral("ABC"), std::nullopt, 1}}, QStringLiteral("ABC"), 0, QString()},
    {"NonAsciiByteForByte",
     {{QString::fromUtf16(u"E\u0301T\u00c9"), QStringLiteral("decomposed"), 1},
      {QString::fromUtf16(u"\u00c9T\u00c9"), QStringLiteral("composed"), 1}},
     QString::fromUtf16(u"\u00c9T\u00c9"),
     1,
     QStringLiteral("composed")},
    // Past the indexed prefix only the full comparison tells them apart.
    {"LongAcronymsSharingAPrefix",
     {{longPrefix + QStringLiteral("A"), QStringLiteral("a"), 1},
      {longPrefix + QStringLiteral("B"), QStringLiteral("b"), 1}},
     longPrefix + QStringLiteral("B"),
     1,
     QStringLiteral("b")},
};

TEST_P(ServerScan, FindsTheFirstMatchInIdOrder)
{
    const ScanCase &test = GetParam();
    const QString database = newDictionary();
    for (const Row &row : test.rows)
        cluster().insert(database, row);
    const auto entry = open(database)->find(test.key);
    ASSERT_EQ(entry.has_value(), test.found >= 0);
    if (entry) {
        EXPECT_EQ(entry->id, test.found + 1);
        EXPECT_EQ(entry->acronym, test.rows.at(test.found).acronym.value_or(QString()));
        EXPECT_EQ(entry->definition, test.definition);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, ServerScan, ::testing::ValuesIn(scanCases), testing_support::CaseName());

TEST(ServerEngine, ALookupIsOneIndexScan)
{
    const QString database = newDictionary();
    cluster().exec(database, QStringLiteral("INSERT INTO acronyms (acronym, definition, active) "
                                            "SELECT 'A' || i, 'd', 1 FROM generate_series(1, 20000) i"));
    cluster().exec(database, QStringLiteral("ANALYZE acronyms"));
    QString plan;
    for (const auto &line :
         cluster().query(database, QStringLiteral("EXPLAIN ")
                                       + QString::fromUtf8(store::serversql::find)
                                             .replace(QLatin1String("$1"), QLatin1String("'A77'::text"))))
        plan += line.at(0).value_or(QString()) + QLatin1Char('\n');
    EXPECT_FALSE(plan.contains(QLatin1String("Seq Scan"))) << qPrintable(plan);
    EXPECT_TRUE(plan.contains(QLatin1String("Index Scan using acronyms_trimmed"))) << qPrintable(plan);
}

TEST(ServerEngine, AddsAppendsAndReplacesAsTheFileDoes)
{
    const QString database = newDictionary();
    cluster().insert(database, {QStringLiteral("NUL"), std::nullopt, 1});
    auto backend = open(database);

    const auto added = backend->addUnlessStored(QStringLiteral(" ABC "), QStringLiteral(" first "));
    EXPECT_TRUE(added.added);
    EXPECT_EQ(added.entry, (store::Entry{2, QStringLiteral(" ABC "), QStringLiteral(" first ")}));
    const auto again = backend->addUnlessStored(QStringLiteral("ABC"), QStringLiteral("other"));
    EXPECT_FALSE(again.added);
    EXPECT_EQ(again.entry, added.entry);

    EXPECT_EQ(backend->append(added.entry, QStringLiteral("second")).definition, QStringLiteral(" first  - second"));
    // Appended to the definition as stored now, not as the caller last saw it.
    EXPECT_EQ(backend->append(added.entry, QStringLiteral("third")).definition,
              QStringLiteral(" first  - second - third"));
    const auto nul = backend->find(QStringLiteral("NUL"));
    ASSERT_TRUE(nul);
    EXPECT_EQ(backend->append(*nul, QStringLiteral("x")).definition, QStringLiteral(" - x"));
    EXPECT_EQ(backend->replace(added.entry, QStringLiteral("new")).definition, QStringLiteral("new"));

    const QString megabyte(1 << 20, QChar(0x00e9));
    const auto big = backend->addUnlessStored(megabyte, megabyte);
    EXPECT_TRUE(big.added);
    EXPECT_EQ(backend->find(megabyte)->definition, megabyte);

    EXPECT_EQ(cluster().rows(database).mid(0, 2), (QList<Row>{{QStringLiteral("NUL"), QStringLiteral(" - x"), 1},
                                                              {QStringLiteral(" ABC "), QStringLiteral("new"), 1}}));

    backend->remove(added.entry);
    EXPECT_EQ(kindOf([&] { backend->remove(added.entry); }), Error::Kind::RecordGone);
    EXPECT_EQ(kindOf([&] { backend->append(added.entry, QStringLiteral("x")); }), Error::Kind::RecordGone);
    EXPECT_EQ(kindOf([&] { backend->replace(added.entry, QStringLiteral("x")); }), Error::Kind::RecordGone);
    // The server's text has no NUL character: refused, not cut short.
    EXPECT_EQ(kindOf([&] { backend->addUnlessStored(QStringLiteral("N") + QChar(0), QStringLiteral("d")); }),
              Error::Kind::TextChanged);
}

TEST(ServerEngine, AnAddWaitingForAnImportFindsTheImportedAcronym)
{
    const QString database = newDictionary();
    std::optional<store::BulkImport> import(std::in_place, store::Location::server(cluster().socket(database)));
    EXPECT_EQ(import->put("race", "from the import"), store::BulkImport::Outcome::Added);

    std::optional<store::Added> added;
    std::thread adder(
        [&] { added = open(database)->addUnlessStored(QStringLiteral("RACE"), QStringLiteral("typed")); });
    // The add is queued behind the import's lock before the import commits.
    while (cluster().query(database, QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted")).at(0).at(0)
           != QStringLiteral("1"))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    import->commit();
    adder.join();

    ASSERT_TRUE(added);
    EXPECT_FALSE(added->added);
    EXPECT_EQ(cluster().rows(database), (QList<Row>{{QStringLiteral("RACE"), QStringLiteral("from the import"), 1}}));
}

TEST(ServerEngine, TheGrantedRolesReadAndWriteAndNeverDelete)
{
    const QString database = newDictionary();
    cluster().exec(database,
                   QStringLiteral("CREATE ROLE \"reader %1\" LOGIN; CREATE ROLE writer%1 LOGIN").arg(database));
    cluster().exec(database,
                   store::serverGrants(QStringLiteral("reader ") + database, QStringLiteral("writer") + database));
    cluster().insert(database, {QStringLiteral("ABC"), QStringLiteral("d"), 1});

    auto reader = open(database, QStringLiteral("reader ") + database);
    EXPECT_TRUE(reader->isReadOnly());
    EXPECT_EQ(reader->find(QStringLiteral("ABC"))->definition, QStringLiteral("d"));
    EXPECT_EQ(kindOf([&] { reader->addUnlessStored(QStringLiteral("NEW"), QStringLiteral("d")); }),
              Error::Kind::ReadOnly);
    EXPECT_EQ(kindOf([&] { reader->replace(*reader->find(QStringLiteral("ABC")), QStringLiteral("x")); }),
              Error::Kind::ReadOnly);

    auto writer = open(database, QStringLiteral("writer") + database);
    EXPECT_FALSE(writer->isReadOnly());
    EXPECT_TRUE(writer->addUnlessStored(QStringLiteral("NEW"), QStringLiteral("d")).added);
    EXPECT_EQ(kindOf([&] { writer->remove(*writer->find(QStringLiteral("NEW"))); }), Error::Kind::ReadOnly);

    // orvex-db says it as it says it of a read-only file.
    for (const auto &[user, command] :
         {std::pair{QStringLiteral("reader ") + database,
                    QStringList{QStringLiteral("add"), QStringLiteral("X"), QStringLiteral("d")}},
          std::pair{QStringLiteral("writer") + database,
                    QStringList{QStringLiteral("delete"), QStringLiteral("NEW")}}}) {
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        EXPECT_EQ(tools::runDbTool(command + QStringList{QStringLiteral("--db"), cluster().client(database, user)},
                                   outStream, errStream),
                  1);
        errStream.flush();
        EXPECT_TRUE(err.contains(QLatin1String("the dictionary is read-only"))) << qPrintable(err);
    }
    EXPECT_EQ(writer->append(*writer->find(QStringLiteral("ABC")), QStringLiteral("e")).definition,
              QStringLiteral("d - e"));
    EXPECT_EQ(cluster()
                  .query(database,
                         QStringLiteral("SELECT has_table_privilege($1, 'acronyms', 'DELETE') "
                                        "OR has_database_privilege($1, current_database(), 'CREATE')"),
                         {QStringLiteral("writer") + database})
                  .at(0)
                  .at(0),
              QStringLiteral("f"));
}

struct FaultCase
{
    std::string name;
    std::function<QString()> connection;
    Error::Kind kind;
};

class ServerFaults : public ::testing::TestWithParam<FaultCase>
{};

const FaultCase faultCases[] = {
    {"NobodyListening", [] { return QStringLiteral("postgresql://secret:hunter2@127.0.0.1:1/x?connect_timeout=3"); },
     Error::Kind::Unreachable},
    {"WrongPassword",
     [] { return QStringLiteral("postgresql://secret:hunter2@127.0.0.1:%1/postgres").arg(cluster().port()); },
     Error::Kind::NoPermission},
    {"NoSuchDatabase", [] { return cluster().tcp(QStringLiteral("nosuch")) + QStringLiteral("?password=hunter2"); },
     Error::Kind::Missing},
    {"NoTable", [] { return cluster().client(cluster().newDatabase()) + QStringLiteral(" password=hunter2"); },
     Error::Kind::NoTable},
    {"NoField",
     [] {
         const QString database = cluster().newDatabase();
         cluster().exec(database, QStringLiteral("CREATE TABLE acronyms (id bigint, acronym text, active integer)"));
         return cluster().client(database) + QStringLiteral(" password=hunter2");
     },
     Error::Kind::NoField},
    {"WrongAuthority",
     [] {
         return cluster().tcp(QStringLiteral("postgres"))
                + QStringLiteral("?sslmode=verify-full&password=hunter2&sslrootcert=") + cluster().otherAuthority();
     },
     Error::Kind::Unreachable},
};

TEST_P(ServerFaults, AreNamedWithoutThePassword)
{
    try {
        store::openServerBackend(GetParam().connection());
        FAIL() << "opened";
    } catch (const Error &error) {
        EXPECT_EQ(error.kind(), GetParam().kind) << qPrintable(error.engineMessage());
        EXPECT_FALSE(QString::fromUtf8(error.what()).contains(QLatin1String("hunter2"))) << error.what();
        EXPECT_FALSE(error.location().contains(QLatin1String("hunter2")));
        EXPECT_FALSE(error.engineMessage().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Connecting, ServerFaults, ::testing::ValuesIn(faultCases), testing_support::CaseName());

TEST(ServerEngine, TheWrongAuthorityIsSaidInWordsAndTheRightOneWorks)
{
    const QString base = cluster().tcp(QStringLiteral("postgres"));
    try {
        store::openServerBackend(base + QStringLiteral("?sslmode=verify-full&sslrootcert=")
                                 + cluster().otherAuthority());
        FAIL() << "connected";
    } catch (const Error &error) {
        EXPECT_TRUE(error.engineMessage().contains(QLatin1String("certificate verify failed")))
            << qPrintable(error.engineMessage());
    }
    const QString database = newDictionary();
    for (const QString &tls : {QStringLiteral("?sslmode=require"),
                               QStringLiteral("?sslmode=verify-full&sslrootcert=") + cluster().authority()}) {
        auto backend = store::openServerBackend(cluster().tcp(database) + tls);
        EXPECT_TRUE(
            backend->addUnlessStored(QStringLiteral("TLS") + QString::number(tls.size()), QStringLiteral("d")).added);
    }
    const auto ssl = cluster().query(QStringLiteral("postgres"),
                                     QStringLiteral("SELECT count(*) FROM pg_stat_ssl s "
                                                    "JOIN pg_stat_activity a USING (pid) "
                                                    "WHERE s.ssl AND a.datname = $1"),
                                     {database});
    EXPECT_EQ(ssl.at(0).at(0), QStringLiteral("2"));
}

TEST(ServerEngine, DescribesAServerByHostPortAndDatabaseOnly)
{
    EXPECT_EQ(
        store::describeServer(QStringLiteral("postgresql://bob:s3cr3t@db.example.org:6543/words?sslmode=require")),
        QStringLiteral("db.example.org:6543/words"));
    EXPECT_EQ(store::describeServer(QStringLiteral("host=a,b port=5433,5434 dbname=w password=s3cr3t")),
              QStringLiteral("a:5433,b:5434/w"));
    EXPECT_FALSE(store::describeServer(QStringLiteral("password='s3cr3t")).contains(QLatin1String("s3cr3t")));
}

TEST(ServerEngine, AnIdleConnectionIsClosedAndOpenedAgainUnseen)
{
    if (cluster().throughPgBouncer())
        GTEST_SKIP() << "PgBouncer keeps its own server connections";
    const QString database = newDictionary();
    cluster().insert(database, {QStringLiteral("ABC"), QStringLiteral("d"), 1});
    store::setServerIdleTimeout(std::chrono::milliseconds(300));
    auto backend = open(database);
    auto second = open(database);
    EXPECT_EQ(sessionsOf(database), 1) << "one connection per connection string";
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(sessionsOf(database), 0);
    EXPECT_TRUE(second->find(QStringLiteral("ABC")));
    EXPECT_EQ(sessionsOf(database), 1);
    store::setServerIdleTimeout(std::chrono::minutes(1));
}

TEST(ServerEngine, AConnectionDroppedByTheServerIsOpenedAgainUnseen)
{
    const QString database = newDictionary();
    auto backend = open(database);
    const auto entry = backend->addUnlessStored(QStringLiteral("ABC"), QStringLiteral("d")).entry;

    cluster().exec(QStringLiteral("postgres"),
                   QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1 "
                                  "AND pid <> pg_backend_pid()"),
                   {database});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(backend->append(entry, QStringLiteral("e")).definition, QStringLiteral("d - e"));

    cluster().restart();
    EXPECT_EQ(backend->append(entry, QStringLiteral("f")).definition, QStringLiteral("d - e - f"));
    EXPECT_TRUE(backend->find(QStringLiteral("ABC")));
}

// While it lives, every commit on the cluster waits for a standby that never
// comes, and so stays unanswered.
class CommitsWaitForever
{
public:
    CommitsWaitForever() { set(QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = 'nobody'")); }
    ~CommitsWaitForever() { set(QStringLiteral("ALTER SYSTEM RESET synchronous_standby_names")); }

private:
    static void set(const QString &sql)
    {
        cluster().exec(QStringLiteral("postgres"), sql);
        cluster().exec(QStringLiteral("postgres"), QStringLiteral("SELECT pg_reload_conf()"));
    }
};

TEST(ServerEngine, AChangeWhoseCommitWentUnansweredIsLookedUpNotReportedOrRepeated)
{
    const QString database = newDictionary();
    auto backend = open(database);
    const auto entry = backend->addUnlessStored(QStringLiteral("ABC"), QStringLiteral("d")).entry;
    std::optional<store::Entry> appended;
    {
        const CommitsWaitForever waiting;
        std::thread user([&] {
            try {
                appended = backend->append(entry, QStringLiteral("e"));
            } catch (const Error &error) {
                ADD_FAILURE() << "reported: " << error.what();
            }
        });
        // Committed here, its answer held back; then the connection dropped.
        const QString waiter = QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = $1 "
                                              "AND wait_event = 'SyncRep'");
        for (int i = 0; i < 500 && cluster().query(QStringLiteral("postgres"), waiter, {database}).isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cluster().exec(QStringLiteral("postgres"),
                       QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1 "
                                      "AND wait_event = 'SyncRep'"),
                       {database});
        user.join();
    }
    ASSERT_TRUE(appended);
    EXPECT_EQ(appended->definition, QStringLiteral("d - e"));
    EXPECT_EQ(cluster().rows(database), (QList<Row>{{QStringLiteral("ABC"), QStringLiteral("d - e"), 1}}));
}

} // namespace

namespace {

TEST(ServerLocation, ConnectionStringsAndUrisNameServersAndAnythingElseAFile)
{
    const struct
    {
        const char *text;
        bool server;
    } cases[] = {
        {"postgresql://bob@db/words", true},
        {"postgres://db/words", true},
        {"host=db dbname=words", true},
        {"host=/var/run/postgresql dbname=words", true},
        {" service = orvex", true},
        {"/srv/orvex/nym2.fdb", false},
        {"./a=b.fdb", false},
        {"C:\\Orvex\\a=b.fdb", false},
        {"nym2.fdb", false},
    };
    for (const auto &test : cases)
        EXPECT_EQ(store::Location::parse(QString::fromUtf8(test.text)).kind() == store::Location::Kind::Server,
                  test.server)
            << test.text;

    // Windows paths as Windows users write them keep their backslashes;
    // elsewhere, and where one is doubled already, libpq's escapes stand.
    const struct
    {
        const char *written, *forLibpq;
    } paths[] = {
        {R"(host=db sslrootcert=C:\Users\me\root.crt)", R"(host=db sslrootcert=C:\\Users\\me\\root.crt)"},
        {R"(sslkey='C:\Program Files\k.key' host=db)", R"(sslkey='C:\\Program Files\\k.key' host=db)"},
        {R"(sslrootcert=C:\\Users\\root.crt)", R"(sslrootcert=C:\\Users\\root.crt)"},
        {R"(host=db password=a\b\ c)", R"(host=db password=a\b\ c)"},
        {R"(postgresql://db/w?sslrootcert=C:\r.crt)", R"(postgresql://db/w?sslrootcert=C:\r.crt)"},
    };
    for (const auto &path : paths)
        EXPECT_EQ(store::readConnectionString(QString::fromUtf8(path.written)).text, QString::fromUtf8(path.forLibpq));

    QTemporaryDir folder;
    QFile named(folder.filePath(QStringLiteral("nym2.server")));
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.write("host=/var/run/postgresql dbname=words password=s3cr3t\n");
    named.close();
    const store::Location beside = store::dictionaryBeside(folder.path());
    EXPECT_EQ(beside.kind(), store::Location::Kind::Server);
    EXPECT_EQ(beside.target(), QStringLiteral("host=/var/run/postgresql dbname=words password=s3cr3t"));
    EXPECT_FALSE(beside.display().contains(QLatin1String("s3cr3t")));
}

// A window asks for the beginning of a definition only: the server sends no
// more, and says how long the whole is in bytes.
TEST(ServerEngine, ALongDefinitionComesAsItsBeginningAndItsSizeAndTheTableInBatches)
{
    const QString database = newDictionary();
    const QString whole = QStringLiteral("Ünïcode ").repeated(50000);
    cluster().insert(database, {QStringLiteral("LONG"), whole, 1});
    auto backend = open(database);
    backend->setLongestDefinition(1000);
    const std::optional<store::Entry> entry = backend->find(QStringLiteral("LONG"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->definition, whole.left(1000));
    EXPECT_EQ(entry->shortenedFrom, whole.toUtf8().size());
    backend->setLongestDefinition(-1);
    EXPECT_EQ(backend->find(QStringLiteral("LONG"))->definition, whole);

    // An import reads such a definition only when it adds to it, and the
    // whole table is read back in batches of a few megabytes, every byte.
    const QString longer = QStringLiteral("x").repeated(5 << 20);
    cluster().insert(database, {QStringLiteral("LONGER"), longer, 1});
    cluster().insert(database, {QStringLiteral("LAST"), QStringLiteral("short"), 1});
    store::BulkImport import(store::Location::server(cluster().socket(database)));
    EXPECT_EQ(import.put("long", "more"), store::BulkImport::Outcome::Appended);
    import.commit();
    QStringList read;
    store::forEachRecord(store::Location::server(cluster().socket(database)), [&](const store::StoredRecord &record) {
        read << QString::fromStdString(std::string(*record.acronym)) + QLatin1Char('=')
                    + QString::number(record.definition->size());
    });
    EXPECT_EQ(read, (QStringList{QStringLiteral("LONG=%1").arg(whole.toUtf8().size() + 7),
                                 QStringLiteral("LONGER=%1").arg(longer.size()), QStringLiteral("LAST=5")}));
    // A search reads the table in the same batches, each a statement of its
    // own, and finds in every one of them.
    QStringList found;
    for (const store::Entry &candidate : open(database)->searchCandidates({QStringLiteral("o")}))
        found << candidate.acronym;
    EXPECT_EQ(found, (QStringList{QStringLiteral("LONG"), QStringLiteral("LAST")}));
}

// A statement that goes unanswered ends within the window's wait with a
// fault naming the cause: another program's lock (the server hears the
// cancel and says who holds what), or a server that went silent (here its
// process for this connection stopped). The dictionary works again after.
TEST(ServerEngine, AnUnansweredStatementEndsInSecondsNamingTheCause)
{
    const QString database = newDictionary();
    cluster().insert(database, {QStringLiteral("ABC"), QStringLiteral("alpha"), 1});
    auto backend = open(database);
    ASSERT_TRUE(backend->find(QStringLiteral("ABC")));
    std::optional<store::pg::Connection> admin(std::in_place, cluster().socket(database));
    const auto fault = [](const std::function<void()> &operation) {
        try {
            operation();
        } catch (const Error &error) {
            return std::make_pair(error.kind(), error.engineMessage());
        }
        return std::make_pair(Error::Kind::Other, QStringLiteral("answered"));
    };
    const auto find = [&] { backend->find(QStringLiteral("ABC")); };
    const auto add = [&] { backend->addUnlessStored(QStringLiteral("NEW"), QStringLiteral("d")); };

    admin->exec("BEGIN");
    admin->exec("LOCK TABLE acronyms IN ACCESS EXCLUSIVE MODE");
    for (const auto &operation : {std::function<void()>(find), std::function<void()>(add)}) {
        const auto [kind, message] = fault(operation);
        EXPECT_EQ(kind, Error::Kind::Busy) << qPrintable(message);
        EXPECT_TRUE(message.contains(QLatin1String("locked by another program"))) << qPrintable(message);
    }
    admin->exec("ROLLBACK");

    // Every process that serves the database stops, as PgBouncer may hand
    // the lookup to any of them.
    ASSERT_TRUE(backend->find(QStringLiteral("ABC")));
    const store::pg::Result serving = admin->exec(
        "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND backend_type = 'client backend'");
    const auto signal = [&](int number) {
        for (int row = 0; row < serving.rows(); ++row)
            ASSERT_EQ(kill(static_cast<pid_t>(serving.integer(row, 0)), number), 0);
    };
    signal(SIGSTOP);
    const auto [kind, message] = fault(find);
    signal(SIGCONT);
    EXPECT_EQ(kind, Error::Kind::NoAnswer) << qPrintable(message);
    EXPECT_TRUE(message.contains(QLatin1String("did not answer within 5 s"))) << qPrintable(message);

    EXPECT_EQ(backend->find(QStringLiteral("ABC"))->definition, QStringLiteral("alpha"));
    EXPECT_FALSE(backend->find(QStringLiteral("NEW")));
}

// nym2.server as people write it (byte order marks, UTF-16, CRLF, comments,
// the scheme's letter case) and as it goes wrong: a malformed one is told by
// line and column, and the password never shows, in the tool's words either.
TEST(ServerEngine, Nym2ServerAsPeopleWriteItNeverShowsThePassword)
{
    const auto utf16 = [](const char *text) {
        const QString decoded = QString::fromUtf8(text);
        return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(decoded.utf16()), decoded.size() * 2);
    };
    const struct
    {
        QByteArray content;
        const char *shown; // the description, or where the fault is
    } cases[] = {
        {"\xEF\xBB\xBFpostgresql://u:PW0rd@db.example.org:6543/words\r\n\r\n", "db.example.org:6543/words"},
        {utf16("postgresql://u:PW0rd@db.example.org:6543/words\r\n"), "db.example.org:6543/words"},
        {"# the team's server\nPostgreSQL://u:PW0rd@db.example.org:6543/words\n", "db.example.org:6543/words"},
        {"postgresql://u:PW0rd/Xyz@db/words", "line 1, column 25"},
        {"postgresql://u:PW0rd@X@db/words", "line 1, column 23"},
        {"postgresql://u:PW0rd%zz@db/words", "line 1, column 21"},
        {"postgresql://u:PW0rd@[::1/words", "line 1, column 22"},
        {"host=db password=PW0rd Xyz dbname=words", "line 1, column 24"},
        {"host=db password=PW0rd XyzPW0rd=words", "line 1, column 24"},
        {"host=db\npassword=PW0rd\n", "line 2, column 1"},
        {" \n# a comment\npostgresql://u:PW0rd/x@db/w", "line 3, column 23"},
    };
    for (const auto &c : cases) {
        QTemporaryDir folder;
        QFile named(folder.filePath(QStringLiteral("nym2.server")));
        ASSERT_TRUE(named.open(QIODevice::WriteOnly));
        named.write(c.content);
        named.close();
        const store::Location beside = store::dictionaryBeside(folder.path());
        const QString shown = QString::fromUtf8(c.shown);
        QString said = beside.display();
        if (shown.startsWith(QLatin1String("line"))) {
            try {
                store::Dictionary dictionary(beside);
                ADD_FAILURE() << "opened " << c.content.constData();
            } catch (const Error &error) {
                EXPECT_EQ(error.kind(), Error::Kind::BadConnectionString);
                EXPECT_TRUE(error.engineMessage().contains(shown)) << qPrintable(error.engineMessage());
                said += QString::fromUtf8(error.what());
            }
        } else {
            EXPECT_EQ(said, shown) << c.content.constData();
        }
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        tools::DbToolSetup setup;
        setup.defaultDatabase = beside;
        tools::runDbTool({QStringLiteral("--help")}, outStream, errStream, setup);
        tools::runDbTool({QStringLiteral("find"), QStringLiteral("X")}, outStream, errStream, setup);
        outStream.flush();
        errStream.flush();
        EXPECT_FALSE((said + out + err).contains(QLatin1String("PW0rd"))) << qPrintable(said + out + err);
    }
}

// A nym2.server that is there but cannot be read is a fault at every use:
// the words never go to the file beside it.
TEST(ServerEngine, AnUnreadableNym2ServerIsAFaultNotTheFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("nym2.server")));
    store::createDictionary(folder.filePath(QStringLiteral("nym2.fdb")));
    try {
        store::Dictionary(store::dictionaryBeside(folder.path())).add(QStringLiteral("NEW"), QStringLiteral("d"));
        ADD_FAILURE() << "added";
    } catch (const Error &error) {
        EXPECT_EQ(error.kind(), Error::Kind::BadConnectionString);
        EXPECT_TRUE(error.engineMessage().contains(QLatin1String("it is a folder")))
            << qPrintable(error.engineMessage());
    }
    EXPECT_FALSE(store::Dictionary(store::Location::file(folder.filePath(QStringLiteral("nym2.fdb"))))
                     .find(QStringLiteral("NEW")));
}

} // namespace
