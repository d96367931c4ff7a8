// A program's file capabilities read from the raw attribute: the text must
// be what getcap prints for the same file, and any other bytes must read as
// nothing rather than as rights.
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QTest>

#include "platform/file_capabilities.h"
#include "support/process_runner.h"
#include "support/test_files.h"

using gw::platform::decodeFileCapabilities;

namespace {

// Turns a string of hex digit pairs into bytes, two digits per byte. Callers strip spaces first.
// An empty string gives an empty vector, and an odd last digit is dropped because the loop needs a
// whole pair; for example "0a1" gives the single byte 0x0a. std::stoul throws on a pair that is
// not hex.
std::vector<unsigned char> bytesOf(const std::string& hex) {
    std::vector<unsigned char> bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(at, 2), nullptr, 16)));
    return bytes;
}

// What getcap -n prints for the file, without the file's name.
std::string getcapText(const std::string& path) {
    // getcap prints the path, a space and the capability text, then a newline; this keeps only the
    // text so it can be compared with what the decoder produces.
    std::string line = gw::test::runProcess({"getcap", "-n", path}).output;
    // rfind with start position 0 can only match at the very start, so this is a prefix test. If
    // getcap printed nothing, the line stays empty and the comparison in the test fails.
    if (line.rfind(path + " ", 0) == 0)
        line.erase(0, path.size() + 1);
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

}  // namespace

class FileCapabilitiesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Each spec is handed to setcap exactly as written and also serves as the row name. An empty
    // rootId means setcap runs without -n.
    void textIsWhatGetcapPrints_data() {
        QTest::addColumn<QString>("setcap");
        QTest::addColumn<QString>("rootId");
        for (const char* spec :
             {"cap_net_raw=ep", "cap_net_raw,cap_net_admin=ep", "cap_chown,cap_sys_admin+eip",
              "cap_net_raw+p cap_kill+i", "cap_net_raw+i", "cap_net_raw+ei", "all=p",
              "all=p cap_net_raw-p", "all=ei", "all=eip", "cap_setfcap+p cap_chown+ip",
              "cap_checkpoint_restore,cap_bpf+ep", "="}) {
            QTest::newRow(spec) << QString::fromLatin1(spec) << QString();
        }
        // Written for a user namespace whose root is the account 1000: v3.
        QTest::newRow("namespaced") << u"cap_net_raw=ep"_qs << u"1000"_qs;
    }
    // Sets real capabilities with setcap, reads back the raw attribute bytes, decodes them and
    // compares the result against getcap's own text for the same file.
    void textIsWhatGetcapPrints() {
        QFETCH(QString, setcap);
        QFETCH(QString, rootId);
        // Writing file capabilities takes root and the setcap binary, so without either the row is
        // skipped instead of failed.
        if (geteuid() != 0 || ::access("/usr/sbin/setcap", X_OK) != 0)
            QSKIP("setting file capabilities needs root and setcap");
        gw::test::Sandbox sandbox;
        const std::string program = sandbox.file("program", "#!/bin/sh\n", 0755);
        std::vector<std::string> argv{"setcap"};
        // With -n, setcap writes the record for the given namespace root id instead of the plain
        // record.
        if (!rootId.isEmpty())
            argv.insert(argv.end(), {"-n", rootId.toStdString()});
        argv.insert(argv.end(), {setcap.toStdString(), program});
        const auto set = gw::test::runProcess(argv);
        // A setcap failure is treated as the file system not taking capabilities, so the row is
        // skipped with setcap's error text rather than failed.
        if (set.status != 0)
            QSKIP(qPrintable(u"this file system takes no capabilities: "_qs +
                             QString::fromStdString(set.errors)));

        // lgetxattr returns -1 when the attribute does not fit in the buffer, so a record longer
        // than 64 bytes would fail the check below rather than be cut short.
        std::vector<unsigned char> raw(64);
        const ssize_t size = ::lgetxattr(program.c_str(), gw::platform::kCapabilityAttribute,
                                         raw.data(), raw.size());
        QVERIFY(size > 0);
        // Shrinks the buffer to the exact length read, because the decoder rejects a record that
        // is even one byte too long or too short.
        raw.resize(static_cast<size_t>(size));
        const auto caps = decodeFileCapabilities(raw);
        QVERIFY(caps);
        std::string text = gw::platform::capabilityText(*caps);
        // The rootid suffix is added only for a nonzero root id, matching the text getcap prints
        // for a namespaced record.
        if (caps->rootId != 0)
            text += " [rootid=" + std::to_string(caps->rootId) + "]";
        QCOMPARE(QString::fromStdString(text), QString::fromStdString(getcapText(program)));
        // Expects revision 2 for a plain record and revision 3 when a namespace root id was given.
        QCOMPARE(caps->revision, rootId.isEmpty() ? 2 : 3);
    }

    // Each row gives the raw record as spaced hex and the text expected from it. An empty text
    // means the decoder must return no value at all.
    void recordsTheKernelWouldRefuseAreNotRights_data() {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("text");  // empty: not capabilities at all
        QTest::newRow("v1, effective") << u"01000001 00200000 00000000"_qs << u"cap_net_raw=ep"_qs;
        QTest::newRow("v2") << u"00000002 00200000 20000000 00000000 00000000"_qs
                            << u"cap_kill=i cap_net_raw+p"_qs;
        QTest::newRow("v3") << u"01000003 00200000 00000000 00000000 00000000 e8030000"_qs
                            << u"cap_net_raw=ep"_qs;
        QTest::newRow("a bit no name is known for")
            << u"01000002 00000000 00000000 00000002 00000000"_qs << u"57=ep"_qs;
        // An empty hex string becomes an empty byte vector, so this row checks decoding of zero
        // bytes.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("magic only") << u"01000002"_qs << QString();
        QTest::newRow("v2 cut short")
            << u"01000002 00200000 00000000 00000000 000000"_qs << QString();
        QTest::newRow("v2 a byte long")
            << u"01000002 00200000 00000000 00000000 00000000 00"_qs << QString();
        QTest::newRow("v3 without its root id")
            << u"01000003 00200000 00000000 00000000 00000000"_qs << QString();
        QTest::newRow("revision 4")
            << u"01000004 00200000 00000000 00000000 00000000"_qs << QString();
        QTest::newRow("revision 0")
            << u"01000000 00200000 00000000 00000000 00000000"_qs << QString();
    }
    void recordsTheKernelWouldRefuseAreNotRights() {
        QFETCH(QString, hex);
        QFETCH(QString, text);
        // remove() changes the fetched QString in place, stripping the spaces before the hex is
        // turned into bytes.
        const auto caps = decodeFileCapabilities(bytesOf(hex.remove(u' ').toStdString()));
        // A value must come back exactly when the row expects text, so a rejected record can never
        // come back as an empty set of rights.
        QCOMPARE(caps.has_value(), !text.isEmpty());
        if (caps)
            QCOMPARE(QString::fromStdString(gw::platform::capabilityText(*caps)), text);
    }
};

QTEST_GUILESS_MAIN(FileCapabilitiesTest)
#include "tst_file_capabilities.moc"
