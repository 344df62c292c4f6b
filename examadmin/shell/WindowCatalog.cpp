#include "examadmin/shell/WindowCatalog.h"

#include "examadmin/grading/chaxunkaoshiform.h"
#include "examadmin/grading/inputkaoshi.h"
#include "examadmin/reference/ReferenceListForm.h"
#include "examadmin/shell/ChangePasswordForm.h"
#include "examadmin/shell/QuanXian.h"
#include "examadmin/shell/inputteacher.h"
#include "examadmin/shell/xitongshezhiForm.h"

#include <QHash>

namespace WindowCatalog {
namespace {

template <class Window> QWidget* make(QWidget* parent)
{
    return new Window(parent);
}

const QHash<QString, Factory>& factories()
{
    static const QHash<QString, Factory> all = [] {
        QHash<QString, Factory> windows{
            {QStringLiteral("ChangePasswordForm"), make<ChangePasswordForm>},
            {QStringLiteral("xitongshezhiForm"), make<xitongshezhiForm>},
            {QStringLiteral("QuanXian"), make<QuanXian>},
            {QStringLiteral("inputteacher"), make<inputteacher>},
            {QStringLiteral("chaxunkaoshiform"), make<chaxunkaoshiform>},
            {QStringLiteral("inputkaoshi"), make<inputkaoshi>},
        };
        for (const ReferenceList& list : ReferenceList::all())
            windows.insert(list.windowName, [list](QWidget* parent) -> QWidget* {
                return new ReferenceListForm(list, parent);
            });
        return windows;
    }();
    return all;
}

} // namespace

Factory factory(const QString& windowName)
{
    return factories().value(windowName);
}

} // namespace WindowCatalog
