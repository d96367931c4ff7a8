#pragma once

#include <optional>

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace basalt {

// What one fetch of the update page gave.
struct PageResponse {
    std::optional<QByteArray> body;  // the page, when the server gave one with 200
    QString error;                   // otherwise why not, as the log and the alert say it
    QString logLine;                 // the server's answer, for the log
};

// One GET of the update page, bounded in time and size: inactivity by the
// transfer timeout, the whole fetch by a deadline (a server trickling a byte
// now and then must not keep it open), the page by a byte limit. Redirects
// are followed, never from HTTPS to plain HTTP. Ends with one finished(),
// unless aborted.
class PageFetch : public QObject {
    Q_OBJECT

  public:
    struct Limits {
        int timeoutMs = 60000;
        int deadlineMs = 120000;
        qint64 maximumBytes = qint64{1024} * 1024;
    };

    explicit PageFetch(QObject* parent = nullptr) : QObject(parent) {}

    void start(const QUrl& url, QNetworkRequest::CacheLoadControl cachePolicy, Limits limits);
    // The answer no longer matters: nothing more is announced.
    void abort();

  Q_SIGNALS:
    void finished(const basalt::PageResponse& response);

  private:
    void arrived(QNetworkReply* reply, bool tooLarge, qint64 maximumBytes);

    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    bool aborted_ = false;
};

}  // namespace basalt
