#include "examadmin/shell/WindowCatalog.h"

#include "examadmin/shell/ChangePasswordForm.h"
#include "examadmin/shell/xitongshezhiForm.h"

#include <QHash>

namespace WindowCatalog {
namespace {

template <class Window>
QWidget* make(QWidget* parent)
{
    return new Window(parent);
}

const QHash<QString, Factory>& factories()
{
    static const QHash<QString, Factory> all{
        {QStringLiteral("ChangePasswordForm"), make<ChangePasswordForm>},
        {QStringLiteral("xitongshezhiForm"), make<xitongshezhiForm>},
    };
    return all;
}

} // namespace

Factory factory(const QString& windowName) { return factories().value(windowName); }

} // namespace WindowCatalog
