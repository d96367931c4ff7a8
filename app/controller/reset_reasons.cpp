/*
 * Turns a finished helper's outcome into failure text: its exit status, or -1 when there is none,
 * followed by its output without progress lines, or a generic message with the status when that
 * output is not valid UTF-8.
 */
#include "app/controller/reset_reasons.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include "app/controller/change_runner.h"

namespace gw::controller {

QString failureReason(const platform::ChildOutcome& task) {
    const int status = task.exitStatus.value_or(-1);
    const std::string output = withoutProgressLines(task.output);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text =
        decoder.decode(QByteArrayView(output.data(), static_cast<qsizetype>(output.size())));
    if (decoder.hasError()) {
        return QCoreApplication::translate("reset_run", "Unknown reason, code: ") +
               QString::number(status);
    }
    return QString::number(status) + u' ' + text;
}

}  // namespace gw::controller
