// Grantwell's administrator call, on its own, for the polkit round trip:
//   elevation_probe HELPER ARGS...
// prints the status and message the caller is given, as "STATUS MESSAGE".
//   elevation_probe --stop-after-progress N HELPER ARGS...
// runs the command as the window runs a walk behind the prompt, reading its
// "progress" lines as they come and closing the pipe after the Nth (the
// window's Cancel); prints "STATUS MESSAGE" and then "progress lines: K".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <QCoreApplication>
#include <QSemaphore>

#include "basalt/desktop/authorization.h"
#include "basalt/shell_quoting.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int first = 1;
    int stopAfter = 0;
    if (argc > 2 && std::string_view(argv[1]) == "--stop-after-progress") {
        stopAfter = std::atoi(argv[2]);
        first = 3;
    }
    if (argc <= first) {
        std::fputs("usage: elevation_probe [--stop-after-progress N] HELPER ARGS...\n", stderr);
        return 2;
    }
    std::string script;
    for (int i = first; i < argc; ++i) {
        script += (i > first ? " " : "") + basalt::shellEscapedPath(argv[i]);
    }
    if (stopAfter > 0) {
        basalt::ShellScriptStatement statement{script, "Please Authorize", true};
        int lines = 0;
        const auto outcome = basalt::runShellScript(statement, [&](std::string_view line) {
            if (line.substr(0, 9) == "progress ")
                ++lines;
            return lines < stopAfter;
        });
        std::printf("probe: %d %s\nprogress lines: %d\n", outcome.errorNumber.value_or(0),
                    outcome.errorMessage.value_or(QString()).toLocal8Bit().constData(), lines);
        return 0;
    }
    QSemaphore done;
    int status = 0;
    QString message;
    basalt::executeWithAuthorization(script, "Please Authorize", {},
                                     [&](int s, const QString& m, const QPointer<QObject>&) {
                                         status = s;
                                         message = m;
                                         done.release();
                                     });
    while (!done.tryAcquire(1, 50)) {
        QCoreApplication::processEvents();
    }
    std::printf("probe: %d %s\n", status, message.toLocal8Bit().constData());
    return 0;
}
