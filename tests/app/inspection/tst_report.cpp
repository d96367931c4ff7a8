// `grantwell --report` as a real process, headless.
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "support/process_runner.h"
#include "support/test_files.h"

using namespace Qt::StringLiterals;

using gw::test::Sandbox;

namespace {

// Puts the program's path first so callers pass only its arguments.
gw::test::ProcessResult report(std::vector<std::string> args) {
    args.insert(args.begin(), GRANTWELL_PATH);
    return gw::test::runProcess(args);
}

}  // namespace

class ReportTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void jsonCarriesTheFieldNames();
    void accessListsInLinuxWords();
    void unreachablePathsSetTheStatus();
    void hostileNamesAndSpecialFiles();
    void usage();
};

// A three-byte attribute value is expected to be listed as "3 b". The change time is expected in
// UTC with nine fraction digits. A plain file is expected to have an empty special-bits list, null
// capabilities and an empty labels object.
void ReportTest::jsonCarriesTheFieldNames() {
    Sandbox box;
    const std::string file = box.file("a.txt", "hello", 0644);
    QVERIFY(gw::test::setXattr(file, "color", "red"));
    const auto result = report({"--report", "--json", file});
    QCOMPARE(result.status, 0);
    QJsonParseError error{};
    const QJsonObject record =
        QJsonDocument::fromJson(QByteArray::fromStdString(result.output), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(record[u"name"_s].toString(), u"a.txt"_s);
    QCOMPARE(record[u"url"_s].toString(), QString::fromStdString(file));
    QCOMPARE(record[u"accessSummary"_s][u"value"_s].toString(), u"yes"_s);
    QCOMPARE(record[u"owner"_s][u"write"_s].toBool(), true);
    QCOMPARE(record[u"xattrsStatus"_s].toString(), u"hasXattrs"_s);
    QCOMPARE(record[u"xattrs"_s].toArray()[0].toArray()[1].toString(), u"3 b"_s);
    QCOMPARE(record[u"ACLStatus"_s].toString(), u"noACLs"_s);
    QVERIFY(record[u"criticalError"_s].isNull());
    QVERIFY(record[u"attributesModified"_s].toString().contains(
        QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{9}Z$"_s)));
    QCOMPARE(record[u"specialBits"_s].toArray(), QJsonArray());
    QVERIFY(record[u"capabilities"_s].isNull());
    QCOMPARE(record[u"securityLabels"_s].toObject(), QJsonObject());

    // A program with every layer: the special bits by name, the
    // capabilities as getcap prints them.
    const std::string program = box.file("pinger", "#!/bin/sh\n", 0755);
    // Runs only as root when setcap succeeds; otherwise this part is skipped and the test still
    // passes.
    if (geteuid() == 0 && gw::test::runProcess({"setcap", "cap_net_raw=ep", program}).status == 0) {
        QCOMPARE(::chmod(program.c_str(), 06755), 0);
        const QJsonObject layered =
            QJsonDocument::fromJson(
                QByteArray::fromStdString(report({"--report", "--json", program}).output))
                .object();
        // The special bits are expected by name, setuid before setgid.
        QCOMPARE(layered[u"specialBits"_s].toArray(), (QJsonArray{u"setuid"_s, u"setgid"_s}));
        QCOMPARE(layered[u"capabilities"_s].toString(), u"cap_net_raw=ep"_s);
    }
}

// A folder's access list and what new items get, apart, each with its mask:
// the text in Linux's words, the JSON's old keys kept and new ones beside.
void ReportTest::accessListsInLinuxWords() {
    Sandbox box;
    const std::string folder = box.folder("shared", 0750);
    // Grants nobody rwx while the mask is r-x, and adds default entries for daemon and for others,
    // so both lists and both masks are present.
    const auto set =
        gw::test::runProcess({"setfacl", "-m", "u:nobody:rwx,m::r-x,d:g:daemon:rx,d:o::-", folder});
    if (set.status != 0)
        QSKIP("no access lists on this file system");
    const auto text = report({"--report", folder});
    QCOMPARE(text.status, 0);
    // The lines must appear together in this order, with nobody's granted rights followed by the
    // effective ones the mask leaves. On failure the whole output is printed.
    QVERIFY2(text.output.find("  ACL:         hasACLs\n"
                              "    Person nobody: read, write, execute \u2014 effective: read, "
                              "execute\n"
                              "    Owning group: read, execute\n"
                              "    Mask: read, execute\n"
                              "  New items inside get:\n"
                              "    Owner: read, write, execute\n") != std::string::npos,
             text.output.c_str());
    // The text form never writes the inheritance words, though the JSON properties carry them.
    QVERIFY(text.output.find("file_inherit") == std::string::npos);
    const auto json = report({"--report", "--json", folder});
    const QJsonObject record =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.output)).object();
    QCOMPARE(record[u"ACLMask"_s].toString(), u"read, execute"_s);
    QCOMPARE(record[u"defaultACLMask"_s].toString(), u"read, execute"_s);
    const QJsonArray defaults = record[u"defaultACLS"_s].toArray();
    // Five default entries, with daemon at index 2.
    QCOMPARE(defaults.size(), 5);
    QCOMPARE(defaults[2][u"name"_s].toString(), u"daemon"_s);
    QVERIFY(defaults[2][u"properties"_s].toString().endsWith(u"file_inherit, directory_inherit"_s));
    // Every entry is still in the list it always was in.
    QCOMPARE(record[u"prettyACLS"_s].toArray().size(), 3 + 5);
}

// One unreachable path makes the exit status 1, but both records are still written, in the order
// given.
void ReportTest::unreachablePathsSetTheStatus() {
    Sandbox box;
    const std::string file = box.file("a", "x");
    const auto result = report({"--report", "--json", file, "/no/such/item"});
    QCOMPARE(result.status, 1);
    const QJsonArray records =
        QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).array();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[1][u"accessSummary"_s][u"text"_s].toString(), u"Unable to determine access"_s);
}

// A newline in a name is expected to be written as the two characters \n. A pipe and a character
// device are named by kind, and none of these items is expected to make the run fail.
void ReportTest::hostileNamesAndSpecialFiles() {
    Sandbox box;
    const std::string newline = box.file("two\nlines", "x");
    const std::string invalid = box.file("bad\xff name", "x");
    const std::string fifo = box.fifo("pipe");
    const auto result = report({"--report", newline, invalid, fifo, "/dev/zero"});
    QCOMPARE(result.status, 0);
    const QString text = QString::fromUtf8(result.output);
    QVERIFY(text.contains(u"two\\nlines"_s));
    QVERIFY(text.contains(u"Pipe"_s));
    QVERIFY(text.contains(u"Character device"_s));
}

void ReportTest::usage() {
    // No path, or an unknown option, is a usage error with status 2.
    QCOMPARE(report({"--report"}).status, 2);
    QCOMPARE(report({"--no-such-option"}).status, 2);
    // An empty path is no item, not the current folder.
    const auto empty = report({"--report", ""});
    // The empty path gives status 1, writes nothing to standard output and puts one line on
    // standard error.
    QCOMPARE(empty.status, 1);
    QCOMPARE(empty.output, std::string());
    QCOMPARE(empty.errors, std::string("grantwell: an empty path names no item\n"));
    // Without --report, an empty argument is a usage error.
    QCOMPARE(report({""}).status, 2);
}

QTEST_GUILESS_MAIN(ReportTest)
#include "tst_report.moc"
