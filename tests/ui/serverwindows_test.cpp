// The windows on a server dictionary: Find, Add and the dialog as on a
// file; two program folders with nym2.server see each other's words at
// once; a fault is shown in the critical box naming the server without its
// password, and the window keeps working.

#include "store/server/postgres.h"
#include "store/server/serverengine.h"
#include "support/pgcluster.h"
#include "support/programfolder.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

using testing_support::FakeBoxes;
using testing_support::PgCluster;
using testing_support::Program;
using testing_support::Row;

namespace {

QString newDictionary()
{
    const QString database = PgCluster::instance().newDatabase();
    store::createServerDictionary(PgCluster::instance().socket(database));
    return database;
}

TEST(ServerWindows, FindAddAndTheDialogWorkAsOnAFile)
{
    PgCluster &cluster = PgCluster::instance();
    const QString database = newDictionary();
    cluster.insert(database, {QStringLiteral(" ABC"), QStringLiteral("alpha"), 1});
    Program program(cluster.client(database));

    EXPECT_EQ(program.find(QStringLiteral("abc  ")), QStringLiteral("alpha"));
    EXPECT_EQ(program.find(QStringLiteral("zz ")), QStringLiteral("No defintion found for ZZ "));
    program.add(QStringLiteral("new"), QStringLiteral(" fresh "));
    program.add(QStringLiteral("abc"));
    program.inDialog("cmdAdd", QStringLiteral("more"));
    program.inDialog("cmdReplace", QStringLiteral("beta"));
    program.inDialog("cmdAdd", QStringLiteral("gamma"));
    EXPECT_EQ(cluster.rows(database), (QList<Row>{{QStringLiteral(" ABC"), QStringLiteral("beta - gamma"), 1},
                                                  {QStringLiteral("NEW"), QStringLiteral(" fresh "), 1}}));
    EXPECT_TRUE(program.boxes.messages().isEmpty());
}

TEST(ServerWindows, TwoProgramFoldersSeeEachOthersWordsAtOnce)
{
    PgCluster &cluster = PgCluster::instance();
    const QString database = newDictionary();
    // Two connection strings: two connections, as on two machines.
    Program first(cluster.client(database) + QStringLiteral(" application_name=first"));
    Program second(cluster.tcp(database) + QStringLiteral("?application_name=second"));
    first.add(QStringLiteral("one"), QStringLiteral("from the first"));
    EXPECT_EQ(second.find(QStringLiteral("ONE")), QStringLiteral("from the first"));
    second.add(QStringLiteral("two"), QStringLiteral("from the second"));
    EXPECT_EQ(first.find(QStringLiteral("two")), QStringLiteral("from the second"));
}

TEST(ServerWindows, AFaultIsShownNamingTheServerWithoutItsPasswordAndTheWindowGoesOn)
{
    PgCluster &cluster = PgCluster::instance();
    const QString database = newDictionary();
    cluster.exec(database, QStringLiteral("CREATE ROLE looker LOGIN; ")
                               + store::serverGrants(QStringLiteral("looker"), QStringLiteral("postgres")));
    cluster.insert(database, {QStringLiteral("ABC"), QStringLiteral("alpha"), 1});
    Program reader(cluster.tcp(database, QStringLiteral("looker")) + QStringLiteral("?password=hunter2"));

    EXPECT_EQ(reader.find(QStringLiteral("abc")), QStringLiteral("alpha"));
    // Said before a definition is asked for that could not be stored.
    reader.add(QStringLiteral("new"));
    EXPECT_TRUE(reader.boxes.inputs().isEmpty());
    ASSERT_EQ(reader.boxes.messages().size(), 1);
    const FakeBoxes::Shown box = reader.boxes.messages().at(0);
    EXPECT_EQ(box.title, QStringLiteral("orvex"));
    EXPECT_EQ(box.icon, ui::ModalBoxes::Icon::Critical);
    EXPECT_TRUE(box.text.contains(QStringLiteral("127.0.0.1:%1/%2").arg(cluster.port()).arg(database)))
        << qPrintable(box.text);
    EXPECT_TRUE(box.text.contains(QLatin1String("read-only"))) << qPrintable(box.text);
    EXPECT_FALSE(box.text.contains(QLatin1String("hunter2")));
    EXPECT_EQ(reader.find(QStringLiteral("abc")), QStringLiteral("alpha"));

    Program nowhere(QStringLiteral("postgresql://bob:hunter2@127.0.0.1:1/words?connect_timeout=3"));
    nowhere.find(QStringLiteral("abc"));
    ASSERT_EQ(nowhere.boxes.messages().size(), 1);
    EXPECT_TRUE(nowhere.boxes.messages().at(0).text.contains(QLatin1String("127.0.0.1:1/words")));
    EXPECT_FALSE(nowhere.boxes.messages().at(0).text.contains(QLatin1String("hunter2")));
}

// Another program holds the table locked: the window waits its bounded
// time for the server, handling its events meanwhile, then says why.
// The window goes on while it waits for a server held up, and its box names
// the cause: a lock another program holds, or a server process that stopped.
TEST(ServerWindows, TheWindowGoesOnWhileItWaitsForAStalledServer)
{
    PgCluster &cluster = PgCluster::instance();
    const QString database = newDictionary();
    cluster.insert(database, {QStringLiteral("ABC"), QStringLiteral("alpha"), 1});
    Program program(cluster.client(database));
    ASSERT_EQ(program.find(QStringLiteral("abc")), QStringLiteral("alpha"));
    std::optional<store::pg::Connection> other(std::in_place, cluster.socket(database));
    // Every process serving the database at that moment: the program's
    // connection is a new one after each fault.
    std::optional<store::pg::Result> serving;
    const auto signal = [&](int number) {
        if (number == SIGSTOP)
            serving = other->exec("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                                  "AND backend_type = 'client backend'");
        for (int row = 0; row < serving->rows(); ++row)
            kill(static_cast<pid_t>(serving->integer(row, 0)), number);
    };
    const struct
    {
        std::function<void()> holdUp;
        std::function<void()> letGo;
        const char *said;
    } causes[] = {
        {[&] {
             other->exec("BEGIN");
             other->exec("LOCK TABLE acronyms IN ACCESS EXCLUSIVE MODE");
         },
         [&] { other->exec("ROLLBACK"); }, "in use by another program"},
        {[&] { signal(SIGSTOP); }, [&] { signal(SIGCONT); }, "did not answer in time"},
    };
    for (const auto &cause : causes) {
        const qsizetype shown = program.boxes.messages().size();
        cause.holdUp();
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(50);
        program.find(QStringLiteral("abc"));
        timer.stop();
        cause.letGo();
        EXPECT_GE(ticks, 20) << "the window handled no events while it waited";
        ASSERT_EQ(program.boxes.messages().size(), shown + 1) << cause.said;
        const FakeBoxes::Shown box = program.boxes.messages().last();
        EXPECT_EQ(box.icon, ui::ModalBoxes::Icon::Critical);
        EXPECT_TRUE(box.text.contains(QLatin1String(cause.said))) << qPrintable(box.text);
        EXPECT_EQ(program.find(QStringLiteral("abc")), QStringLiteral("alpha"));
    }
}

} // namespace
