/*
 * Maps window names to functions that construct the windows, so that a window can be made from its
 * name alone. One table, built on first use, serves both the lookup and the list of names. It
 * joins the windows listed by class with one entry for each ReferenceList, which all share the
 * class ReferenceListForm.
 */
#include "examadmin/shell/WindowCatalog.h"

#include "examadmin/backup/beifenshujuku.h"
#include "examadmin/backup/huifushujuku.h"
#include "examadmin/examroom/kaoshijiankong.h"
#include "examadmin/grading/chaxunkaoshiform.h"
#include "examadmin/grading/inputkaoshi.h"
#include "examadmin/grading/printshijuan.h"
#include "examadmin/questionbank/chaxunshitimulu.h"
#include "examadmin/questionbank/chaxuntimu.h"
#include "examadmin/questionbank/inputshitimulu.h"
#include "examadmin/questionbank/inputsucai.h"
#include "examadmin/questionbank/sucai.h"
#include "examadmin/reference/ReferenceListForm.h"
#include "examadmin/shell/ChangePasswordForm.h"
#include "examadmin/shell/QuanXian.h"
#include "examadmin/shell/inputteacher.h"
#include "examadmin/shell/xitongshezhiForm.h"
#include "examadmin/students/chaxunstudent.h"
#include "examadmin/students/daoruxuesheng.h"
#include "examadmin/students/inputstudent.h"

#include <QHash>

namespace WindowCatalog {
namespace {

// Gives each window class the same function signature, so that it fits the table. The class must
// have a constructor that can be called with just a parent.
template <class Window> QWidget* make(QWidget* parent)
{
    return new Window(parent);
}

const QHash<QString, Factory>& factories()
{
    // Built once by the lambda, because the reference lists have to be added in a loop, and
    // constant from then on.
    static const QHash<QString, Factory> all = [] {
        QHash<QString, Factory> windows{
            {QStringLiteral("ChangePasswordForm"), make<ChangePasswordForm>},
            {QStringLiteral("xitongshezhiForm"), make<xitongshezhiForm>},
            {QStringLiteral("QuanXian"), make<QuanXian>},
            {QStringLiteral("beifenshujuku"), make<beifenshujuku>},
            {QStringLiteral("huifushujuku"), make<huifushujuku>},
            {QStringLiteral("inputteacher"), make<inputteacher>},
            {QStringLiteral("sucai"), make<sucai>},
            {QStringLiteral("inputsucai"), make<inputsucai>},
            {QStringLiteral("printshijuan"), make<printshijuan>},
            {QStringLiteral("inputstudent"), make<inputstudent>},
            {QStringLiteral("chaxunstudent"), make<chaxunstudent>},
            {QStringLiteral("daoruxuesheng"), make<daoruxuesheng>},
            {QStringLiteral("inputshitimulu"), make<inputshitimulu>},
            {QStringLiteral("chaxunshitimulu"), make<chaxunshitimulu>},
            {QStringLiteral("chaxuntimu"), make<chaxuntimu>},
            {QStringLiteral("chaxunkaoshiform"), make<chaxunkaoshiform>},
            {QStringLiteral("inputkaoshi"), make<inputkaoshi>},
            {QStringLiteral("kaoshijiankong"), make<kaoshijiankong>},
        };
        // These windows need their list as well as a parent, so make() does not fit. The lambda
        // captures the list by value and holds its own copy when it is called later.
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
    // An unknown name gives a default-constructed Factory, so the result has to be tested before
    // it is called.
    return factories().value(windowName);
}

QStringList names()
{
    QStringList all = factories().keys();
    // QHash returns its keys in no particular order; sorting makes the result repeatable.
    all.sort();
    return all;
}

} // namespace WindowCatalog
