/*
 * Makes Chinese (China) the default locale and loads two Qt catalogs, each into its own
 * translator. A missing catalog does not stop the other from loading.
 */
#include "common/ui/QtChineseTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace QtChineseTexts {

bool install(QCoreApplication* app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool all = true;
    for (const char* catalog : {"qtbase", "qtmultimedia"}) {
        auto* translator = new QTranslator(app);
        if (translator->load(chinese, QString::fromLatin1(catalog), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
        } else {
            qWarning("Qt's Chinese texts (%s_zh_CN.qm) are not in %s: install "
                     "qt6-translations-l10n",
                     catalog, qPrintable(folder));
            // An installed translator lives on as a child of app; one that failed to load is freed
            // here.
            delete translator;
            all = false;
        }
    }
    return all;
}

} // namespace QtChineseTexts
