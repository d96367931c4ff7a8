/*
 * Reads the helper's text output. It recognises "progress DONE TOTAL" lines, strips them from
 * captured output, and picks out "Skipped: " lines. It also turns a failed child's exit status and
 * remaining output into the message the user sees. engineLog writes one prefixed diagnostic line.
 */
#include "app/controller/helper_output.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QStringDecoder>

#include "basalt/diagnostics.h"

namespace gw::controller {

void engineLog(std::string_view text) {
    basalt::diagnostics() << "ResetEngine_v4: " << text << '\n';
}

std::optional<std::pair<quint64, quint64>> parseProgressLine(std::string_view line) {
    constexpr std::string_view kPrefix = "progress ";
    // Example: "progress 12 40" gives (12, 40); "progress 12", "progress 12 x" or any line without
    // the prefix gives none.
    if (line.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    const QList<QByteArray> numbers =
        QByteArray(line.data() + kPrefix.size(),
                   static_cast<qsizetype>(line.size() - kPrefix.size()))
            .split(' ');
    bool doneOk = false, totalOk = false;
    // The split is on single spaces, so "progress 1  2" yields three parts, "1", "" and "2", and
    // is refused.
    if (numbers.size() != 2)
        return std::nullopt;
    const quint64 done = numbers[0].toULongLong(&doneOk);
    const quint64 total = numbers[1].toULongLong(&totalOk);
    if (!doneOk || !totalOk)
        return std::nullopt;
    return std::pair(done, total);
}

QStringList skippedItems(const QString& output) {
    QStringList items;
    for (const QString& line : output.split(u'\n')) {
        if (line.startsWith(QLatin1String("Skipped: ")))
            items << line.mid(9);
    }
    return items;
}

std::string withoutProgressLines(const std::string& output) {
    std::string kept;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // Each line is kept with its newline, and the last may have none; the newline is cut
        // before parsing so a progress line is recognised either way.
        end = end == std::string::npos ? output.size() : end + 1;
        const std::string_view line(output.data() + start, end - start);
        if (!parseProgressLine(line.substr(0, line.find('\n'))))
            kept.append(line);
        start = end;
    }
    return kept;
}

QString failureReason(const platform::ChildOutcome& task) {
    // A child with no exit status is reported as -1.
    const int status = task.exitStatus.value_or(-1);
    const std::string output = withoutProgressLines(task.output);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text =
        decoder.decode(QByteArrayView(output.data(), static_cast<qsizetype>(output.size())));
    // Output that isn't valid UTF-8 is not shown, only the status.
    if (decoder.hasError()) {
        return QCoreApplication::translate("reset_run", "Unknown reason, code: ") +
               QString::number(status);
    }
    return QString::number(status) + u' ' + text;
}

}  // namespace gw::controller
