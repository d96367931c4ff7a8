#include "basalt/desktop/translations.h"

#include <QCoreApplication>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace basalt {

bool installTranslations() {
    // Built into the library (see its CMakeLists), so nothing depends on
    // where the program is installed.
    static QTranslator* const translator = [] {
        auto* loaded = new QTranslator(QCoreApplication::instance());
        if (!loaded->load(u":/grantwell/translations/grantwell_en.qm"_s) ||
            !QCoreApplication::installTranslator(loaded)) {
            delete loaded;
            return static_cast<QTranslator*>(nullptr);
        }
        return loaded;
    }();
    return translator != nullptr;
}

}  // namespace basalt
