/*
 * Fetches the update page with one GET and turns the reply into a PageResponse. start() builds the
 * request on a network manager made once, then bounds the reply with handlers that share state: a
 * size flag that both size checks set, a deadline timer that marks the reply "overdue" before
 * aborting it, and a finished handler that stops the timer. arrived() then ranks the outcomes:
 * size first, then transport errors, then a missing or non-200 status, then an empty body. abort()
 * sets a flag that the finished handler checks, so an aborted fetch emits nothing.
 */
#include "basalt/update/page_fetch.h"

#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace basalt {

namespace {

// The status's standard phrase: what a server adds is its own text and
// never reaches the user.
QString reasonPhrase(int code) {
    // Codes not listed read "unknown": 418 gives "Error: Server said 418 unknown".
    static const std::pair<int, const char*> kPhrases[] = {
        {301, "moved permanently"},
        {302, "found"},
        {303, "see other"},
        {304, "not modified"},
        {307, "temporary redirect"},
        {308, "permanent redirect"},
        {400, "bad request"},
        {401, "unauthorized"},
        {403, "forbidden"},
        {404, "not found"},
        {405, "method not allowed"},
        {408, "request timeout"},
        {410, "gone"},
        {429, "too many requests"},
        {500, "internal server error"},
        {502, "bad gateway"},
        {503, "service unavailable"},
        {504, "gateway timeout"},
    };
    for (const auto& [status, phrase] : kPhrases) {
        if (status == code) {
            return QString::fromLatin1(phrase);
        }
    }
    return u"unknown"_s;
}

// Errors Qt derives from an HTTP status: the status tells. Anything else
// (TLS, a connection cut short, too many redirects) is the transport's own.
bool isStatusError(QNetworkReply::NetworkError error) {
    // Relies on Qt numbering the content errors and the server errors as two contiguous ranges of
    // the enum.
    return (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

QString headerOrUnknown(QNetworkReply* reply, const char* name) {
    const QByteArray value = reply->rawHeader(name);
    // An absent or empty header reads as "Unknown" in the log line.
    return value.isEmpty() ? u"Unknown"_s : QString::fromLatin1(value);
}

PageResponse failure(const QString& error) {
    PageResponse response;
    response.error = error;
    return response;
}

}  // namespace

void PageFetch::start(const QUrl& url, QNetworkRequest::CacheLoadControl cachePolicy,
                      Limits limits) {
    // Cleared so that a fetch started after abort() reports again.
    aborted_ = false;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, cachePolicy);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(limits.timeoutMs);
    // Made once and parented to this object, so later fetches reuse it.
    if (!network_) {
        network_ = new QNetworkAccessManager(this);
    }
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    // Shared by both size checks and the finished handler, so the reply is aborted only once and
    // arrived() can tell a size abort from a timeout.
    auto tooLarge = std::make_shared<bool>(false);
    const auto guardSize = [reply, tooLarge, maximum = limits.maximumBytes](qint64 size) {
        if (size > maximum && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, guardSize]() {
        // A missing Content-Length reads as 0 and passes; the received count then catches an
        // oversized body as it arrives.
        guardSize(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [guardSize](qint64 received, qint64) { guardSize(received); });
    // The finished handler's capture keeps the timer alive until the reply finishes; the timeout
    // connection is tied to the reply's lifetime.
    auto deadline = std::make_shared<QTimer>();
    deadline->setSingleShot(true);
    connect(deadline.get(), &QTimer::timeout, reply, [reply]() {
        // Marks the abort as the deadline's, which arrived() reports as a timeout.
        reply->setProperty("overdue", true);
        reply->abort();
    });
    deadline->start(limits.deadlineMs);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, tooLarge, deadline, maximum = limits.maximumBytes]() {
                deadline->stop();
                reply->deleteLater();
                // After abort() the reply still finishes; this flag keeps that from being
                // announced.
                if (!aborted_) {
                    arrived(reply, *tooLarge, maximum);
                }
            });
}

void PageFetch::abort() {
    aborted_ = true;
    if (reply_) {
        reply_->abort();
    }
}

void PageFetch::arrived(QNetworkReply* reply, bool tooLarge, qint64 maximumBytes) {
    // Checked first, because the size abort also leaves OperationCanceledError, which would
    // otherwise read as a timeout.
    if (tooLarge) {
        Q_EMIT finished(failure(QCoreApplication::translate(
                                    "vexa_lite", "Error: The update page is larger than %1 bytes")
                                    .arg(maximumBytes)));
        return;
    }
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The final response decides: a transport error after a redirect, or a
    // body cut short, is not hidden behind a status seen on the way.
    if (reply->error() != QNetworkReply::NoError &&
        (!code.isValid() || !isStatusError(reply->error()))) {
        // Qt's wording is used for a transport error, except cancellation (the transfer timeout)
        // and the deadline, which both read as a timeout. A 404 instead gives ContentNotFoundError
        // with a valid status and falls through to the status check below.
        const QString description =
            reply->error() == QNetworkReply::OperationCanceledError ||
                    reply->property("overdue").toBool()
                ? QCoreApplication::translate("vexa_lite", "The request timed out.")
                : reply->errorString();
        Q_EMIT finished(failure(QCoreApplication::translate("vexa_lite", "Error: ") + description));
        return;
    }
    // Reached only with no error and no HTTP status at all.
    if (!code.isValid()) {
        Q_EMIT finished(
            failure(QCoreApplication::translate("vexa_lite", "Error: Invalid server response")));
        return;
    }
    const int statusCode = code.toInt();
    // Only 200 carries a page; for example, 503 gives "Error: Server said 503 service
    // unavailable".
    if (statusCode != 200) {
        Q_EMIT finished(failure(QCoreApplication::translate("vexa_lite", "Error: Server said ") +
                                QString::number(statusCode) + u' ' + reasonPhrase(statusCode)));
        return;
    }
    PageResponse response;
    // For example "Server response: 200; <Last-Modified>; size: 5120b; Etag: <Etag>", with each
    // missing header as "Unknown".
    response.logLine = u"Server response: "_s + QString::number(statusCode) + u"; "_s +
                       headerOrUnknown(reply, "Last-Modified") +
                       QCoreApplication::translate("vexa_lite", "; size: ") +
                       headerOrUnknown(reply, "Content-Length") +
                       QCoreApplication::translate("vexa_lite", "b; Etag: ") +
                       headerOrUnknown(reply, "Etag");
    response.body = reply->readAll();
    // An empty 200 body counts as no body, so callers see the error.
    if (response.body->isEmpty()) {
        response.body.reset();
        response.error = QCoreApplication::translate("vexa_lite", "Response data invalid");
    }
    Q_EMIT finished(response);
}

}  // namespace basalt
